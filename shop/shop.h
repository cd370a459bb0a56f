// Shop: the shop screen on the controller object. One tab per category, each a grid of
// ShopProduct entries built once from the catalogue (owned products first), the animated
// coin counter with its pop-up label, purchases recorded as chosen, and rewarded coins.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/component.h"
#include "shop/shop_context.h"
#include "shop/shop_product.h"

namespace gw {

class Animator;
class Text;

class Shop : public ComponentOf<Shop> {
  public:
    std::string_view typeName() const override { return "Shop"; }

    // Names of the delayed calls and the pop-up's triggers.
    static constexpr std::string_view kErsterSet = "ErsterSet";
    static constexpr std::string_view kSubtractCoins = "SubtractCoins";
    static constexpr std::string_view kTriggerOpen = "isOpen";
    static constexpr std::string_view kTriggerClose = "isClose";
    static constexpr std::string_view kHidePopup = "HidePopup";
    /// The pop-up's closing animation; after it the pop-up leaves the screen.
    static constexpr float kPopupClosingSeconds = 0.2f;
    static constexpr float kErsterSetDelay = 0.1f;
    static constexpr float kCounterStep = 0.01f;

    // ---- Scene-wired fields ----
    /// Entry templates: [0] small (card backs, avatars), [1] large (memo packs, backgrounds,
    /// chats).
    std::array<GameObject*, 2> products{};
    std::array<GameObject*, 2> products_Images{};  ///< the picture area of each template
    std::array<GameObject*, kCategoryCount> scrollViewPanels{};
    std::array<GameObject*, kCategoryCount> productsPanel{};  ///< grid container per category
    std::array<GameObject*, kCategoryCount>
        shopTabs{};  ///< the tab buttons; the open one stands out
    GameObject* panel_Bottom = nullptr;
    GameObject* minusCashPanel = nullptr;  ///< the pop-up; its Animator takes "isOpen"/"isClose"
    Ref<Text> minusCashTxt;
    Ref<Text> coinsTxt;

    // ---- State ----
    categories category = categories::memo_Packs;
    std::array<float, 2> productsImageRectWidths{};
    std::array<float, 2> productsImageRectHeights{};
    std::array<Vec2, 2> anchorsMin{};
    std::array<Vec2, 2> anchorsMax{};
    int coins = 0;        ///< what the counter shows
    int shouldCoins = 0;  ///< what it runs towards
    int minusCoins = 0;   ///< the amount in the pop-up label (negative for rewards)

    // ---- Building ----
    /// Builds every grid once (0.1 s after the first activation).
    void ErsterSet();
    /// Builds the grid of one category from template `size` with `_count` entries.
    void LoadProductsPanel(int size, int _count, categories _category);
    bool isBuilt() const { return built_; }

    // ---- Tabs and refresh ----
    void ChangeShopCategory(int _category);
    /// Gives the current tab's entries their products in display order.
    void RefreshShop(bool isRefreshMemos);
    /// Indices of a category's products: owned ones ascending, then the others ascending.
    std::vector<int> GetOrderOfProducts(categories c) const;
    /// The entries of a category in the order they were created.
    std::vector<ShopProduct*> Entries(categories c) const;

    // ---- Coins ----
    /// Records a bought product as the chosen one of its category and starts the counter.
    void ProductBought(int _minusCoins, int _productNr, int optionalPlayerNr);
    /// Adds coins through the hashed write and runs the counter up.
    void RewardCoins(int _addCoins);
    /// One step of the counter animation.
    void SubtractCoins();
    bool isCounting() const { return isInvoking(kSubtractCoins); }

    /// "Product_" followed by the category word ("Product_" alone outside 0-4).
    static std::string GetTag(int c) { return ProductTag(c); }

    void start() override;
    void describe(FieldWriter& out) const override;

  private:
    void showCoins();
    void showPopup(const std::string& text, Color color);
    void openPopup();
    Animator* popupAnimator() const;

    bool built_ = false;
    // Entries in creation order; kept here because hidden tabs are not found by tag.
    std::array<std::vector<Ref<ShopProduct>>, kCategoryCount> entries_;
};

}  // namespace gw
