// ShopProduct: one entry of a shop tab's grid. It shows one product (picture, title, price
// or its state) and is the entry's tap handler. The hidden template entry carries
// isVorlage and ignores every call; its copies find their parts by name when first used.
#pragma once

#include <array>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "shop/shop_context.h"

namespace gw {

class Image;
class Text;

/// Price-tag colours by entry state.
inline constexpr Color kPriceTagNotOwned = Color(255 / 255.0f, 208 / 255.0f, 0, 1);
inline constexpr Color kPriceTagOwned = Color(1, 0, 0, 1);
inline constexpr Color kPriceTagInUse = Color(0, 245 / 255.0f, 0, 1);

/// The title as entries show it: followed by one no-break space.
std::string EntryTitle(const std::string& title);

class ShopProduct : public ComponentOf<ShopProduct>, private FindsShopContext {
  public:
    std::string_view typeName() const override { return "ShopProduct"; }

    // ---- Names of the parts inside an entry ----
    static constexpr std::string_view kImage = "image";
    static constexpr std::string_view kMemoImage = "memo_Images_";             ///< + 0..3
    static constexpr std::string_view kBackGroundImage = "backGroundImages_";  ///< + 0..2
    static constexpr std::string_view kChatsPanel = "chatsPanel";
    static constexpr std::string_view kChatText = "chatTexts_";  ///< + 0..5
    static constexpr std::string_view kTitleTxt = "titleTxt";
    static constexpr std::string_view kPriceTxt = "priceTxt";
    static constexpr std::string_view kSoldOutTxt = "soldOutTxt";
    static constexpr std::string_view kCurrency = "currency";
    static constexpr std::string_view kPriceImageImg = "priceImageImg";

    // ---- Fields ----
    int productNr = 0;
    categories category = categories::memo_Packs;
    bool isVorlage = false;
    std::string title;
    float price = 0;
    /// The four preview pictures shown (kept between refreshes unless new ones are drawn).
    std::array<std::string, 4> memoSprites{};

    // ---- Operations ----
    /// Fills the entry for a product; isRefreshMemos draws new memo-pack previews.
    void SetData(int _productNr, bool isRefreshMemos);
    /// The entry's tap: choose an owned product, or open the buy-product panel.
    void BuyProduct();

    // ---- Shown state (for tests and the driver) ----
    std::string shownTitle() const;
    std::string shownState() const;  ///< the price, "Sold out!" or "In use!" as shown
    Color priceTagColor() const;

    void awake() override;
    void describe(FieldWriter& out) const override;

  private:
    struct Parts {
        Ref<Image> image;
        std::array<Ref<Image>, 4> memoImages;
        std::array<Ref<Image>, 3> backGroundImages;
        GameObject* chatsPanel = nullptr;
        std::array<Ref<Text>, 6> chatTexts;
        Ref<Text> titleTxt, priceTxt, soldOutTxt;
        Ref<Image> currency, priceImageImg;
    };
    Parts& parts();
    Parts parts_;
    std::uint64_t partsOf_ = 0;  // the object the parts were found in (copies look again)
};

}  // namespace gw
