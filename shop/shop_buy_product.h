// ShopBuyProduct: the buy-product panel on the controller object. It shows one product with
// its price, checks the saved coins at the moment of buying, charges the price and makes the
// product owned and chosen in one hashed write.
#pragma once

#include <array>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "shop/shop_context.h"

namespace gw {

class Image;
class Text;

inline constexpr Color kBuyButtonAffordable = Color(0, 243 / 255.0f, 0, 1);
inline constexpr Color kBuyButtonTooDear = Color(1, 0, 0, 1);

class ShopBuyProduct : public ComponentOf<ShopBuyProduct>, private FindsShopContext {
  public:
    std::string_view typeName() const override { return "ShopBuyProduct"; }

    // ---- Scene-wired fields ----
    GameObject* shopBuyProductPanel = nullptr;
    Ref<Text> productTitleTxt;
    Ref<Text> priceTxt;
    Ref<Image> productImage;
    std::array<Ref<Image>, 4> memoImages{};
    std::array<Ref<Image>, 3> backgrounds{};
    GameObject* chatsPanel = nullptr;
    std::array<Ref<Text>, 6> chatTexts{};
    Ref<Image> currency;
    Ref<Image> buttonPriceImg;

    // ---- State ----
    int productNr = 0;
    std::string title;
    float price = 0;
    bool isAvatarPanel = false;  ///< opened from the avatar picker
    int optionalPlayerNr = 0;    ///< the slot whose avatar is being bought

    // ---- Operations ----
    /// Opens the panel for a product: by a shop entry with (false, 0), by the avatar picker
    /// with (true, slot).
    void CallBuyProductPanel(int _productNr, bool _isAvatarPanel, int _optionalPlayerNr);
    /// The buy button: re-reads the saved coins; with too few it shows a notice and stays open.
    void BuyProduct();
    void CloseBuyProductPanel();
    bool IsShopBuyProductIsOpen() const;

    void describe(FieldWriter& out) const override;
};

}  // namespace gw
