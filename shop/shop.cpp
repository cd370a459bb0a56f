/*
 * Fills the shop's category grids from the catalogue, switches between their tabs and animates the
 * coin counter. Entries are places in a grid: RefreshShop gives those of the open category new
 * product numbers so that owned products come first. The counter works with two values, coins as
 * shown and shouldCoins as the target. Purchases and rewards move the target, and a repeating
 * SubtractCoins brings the shown number to it, with a popup naming the amount.
 */
#include "shop/shop.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/animator.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/grid_layout.h"
#include "shop/shop_data.h"
#include "shop/shop_product.h"

namespace gw {

namespace {
constexpr Color kMinusRed = Color(0.86f, 0.12f, 0.10f, 1);
constexpr Color kPlusGreen = Color(0.10f, 0.62f, 0.25f, 1);

}  // namespace

void Shop::start() {
    // The grids are built once, just after the first activation, when the layout has settled.
    if (!built_ && !isInvoking(kErsterSet))
        invoke(kErsterSet, kErsterSetDelay, [this] { ErsterSet(); });
}

// ---- Building -------------------------------------------------------------------------

void Shop::ErsterSet() {
    // Returning without a catalogue leaves built_ false, so a later start can try again.
    if (built_) return;
    auto* data = OnController<ShopData>(scene());
    if (!data) {
        spdlog::warn("Shop: no catalogue on the controller object");
        return;
    }
    // There are two entry templates: 0 serves back cards and avatars, 1 serves memo packs,
    // backgrounds and chats. Their picture sizes are kept because LoadProductsPanel needs them for
    // each grid.
    for (int t = 0; t < 2; ++t) {
        if (!products[t]) continue;
        const Vec2 picture = LayoutSize(products_Images[t]);
        productsImageRectWidths[t] = picture.x;
        productsImageRectHeights[t] = picture.y;
        if (auto* rt = products[t]->getComponent<RectTransform>()) {
            anchorsMin[t] = rt->anchorMin;
            anchorsMax[t] = rt->anchorMax;
        }
        products[t]->setActive(false);
    }
    built_ = true;
    LoadProductsPanel(1, data->ProductCount(categories::memo_Packs), categories::memo_Packs);
    LoadProductsPanel(0, data->ProductCount(categories::back_Cards), categories::back_Cards);
    LoadProductsPanel(0, data->ProductCount(categories::avatars), categories::avatars);
    LoadProductsPanel(1, data->ProductCount(categories::backgrounds), categories::backgrounds);
    LoadProductsPanel(1, data->ProductCount(categories::chats), categories::chats);
    // Each LoadProductsPanel call leaves category on its own grid, so the opening tab has to be
    // chosen after the last one.
    ChangeShopCategory(static_cast<int>(categories::memo_Packs));
    // Both values start from the saved balance, so opening the shop sets off no counting.
    coins = shouldCoins = ShopContext::of(scene()).GetInt("Coins", 0);
    showCoins();
}

void Shop::LoadProductsPanel(int size, int _count, categories _category) {
    const int c = static_cast<int>(_category);
    GameObject* tmpl = (size == 0 || size == 1) ? products[size] : nullptr;
    GameObject* panel = productsPanel[c];
    if (!tmpl || !panel) {
        spdlog::warn("Shop: the grid of category {} is not wired", c);
        return;
    }
    // RefreshShop works on the current category, so this must be set for the call at the end to
    // sort the new grid.
    category = _category;
    const Vec2 picture{productsImageRectWidths[size], productsImageRectHeights[size]};
    const float factor = _category == categories::backgrounds ? kBackgroundGridFactor : 1.0f;
    const std::string tag = GetTag(c);
    const auto made = BuildGridEntries(scene(), *tmpl, picture, factor, *panel, _count);
    for (std::size_t k = 0; k < made.size(); ++k) {
        GameObject& entry = *made[k];
        entry.setName(tag + "_" + std::to_string(k));
        entry.setTag(tag);
        auto* product = entry.getComponent<ShopProduct>();
        if (!product) continue;
        product->isVorlage = false;
        product->category = _category;
        entry.setActive(true);
        entries_[c].push_back(product);
        // Filled in catalogue order at first; k counts within the category, and FirstProductNr
        // turns it into a product number.
        product->SetData(FirstProductNr(_category) + static_cast<int>(k), true);
    }
    RefreshShop(true);
}

// ---- Tabs and refresh -----------------------------------------------------------------

void Shop::ChangeShopCategory(int _category) {
    // A number outside the range is ignored and the open tab stays as it is.
    if (_category < 0 || _category >= kCategoryCount) return;
    for (GameObject* view : scrollViewPanels) {
        if (view) view->setActive(false);
    }
    if (GameObject* view = scrollViewPanels[_category]) view->setActive(true);
    category = static_cast<categories>(_category);
    // The open tab in the game's orange, the others quiet.
    for (int c = 0; c < kCategoryCount; ++c) {
        GameObject* tab = shopTabs[c];
        if (!tab) continue;
        const look::ButtonColors& colors = c == _category ? look::primaryButton : look::quietButton;
        if (auto* img = tab->getComponent<Image>()) img->color = colors.normal;
        for (Text* t : tab->getComponentsInChildren<Text>(true)) t->color = colors.text;
    }
    // Purchases refresh only the category open at the time, so a tab is brought up to date when it
    // opens.
    RefreshShop(true);
}

// Entries whose object no longer exists are left out, so a position in the result can differ from
// the one in entries_.
std::vector<ShopProduct*> Shop::Entries(categories c) const {
    std::vector<ShopProduct*> out;
    for (const auto& ref : entries_[static_cast<int>(c)]) {
        if (ShopProduct* p = ref.get()) out.push_back(p);
    }
    return out;
}

// Returns positions within the category, not product numbers. If the category starts at 10 and
// only 12 of its three products is owned, the result is 2, 0, 1 and the first entry shows product
// 12.
std::vector<int> Shop::GetOrderOfProducts(categories c) const {
    const ShopContext& hooks = ShopContext::of(scene());
    const int n = static_cast<int>(Entries(c).size());
    std::vector<int> owned, others;
    for (int k = 0; k < n; ++k) {
        (hooks.IsOwned(FirstProductNr(c) + k) ? owned : others).push_back(k);
    }
    owned.insert(owned.end(), others.begin(), others.end());
    return owned;
}

void Shop::RefreshShop(bool isRefreshMemos) {
    const auto entries = Entries(category);
    const auto order = GetOrderOfProducts(category);
    for (std::size_t i = 0; i < entries.size() && i < order.size(); ++i) {
        entries[i]->SetData(FirstProductNr(category) + order[i], isRefreshMemos);
    }
}

// ---- Coins ----------------------------------------------------------------------------

void Shop::ProductBought(int _minusCoins, int _productNr, int optionalPlayerNr) {
    ShopContext& hooks = ShopContext::of(scene());
    if (const auto c = CategoryOf(_productNr)) {
        const bool online = hooks.menus->IsOnline();
        // An avatar is stored per player slot and separately for online and offline play; the
        // other categories have one key each.
        std::string key = *c == categories::avatars ? AvatarKey(online, optionalPlayerNr)
                                                    : GetTag(static_cast<int>(*c));
        hooks.Choose(*c, _productNr, std::move(key), optionalPlayerNr, online);
    }
    RefreshShop(true);

    const int a = _minusCoins;
    // The target moves before the test, so a count already running simply continues to the new
    // value.
    shouldCoins -= a;
    if (isCounting() || a <= 0) {
        // Purchases made during a count add up in the popup: 300 followed by 200 reads -500. No
        // second timer is started.
        minusCoins += a;
        if (minusCashTxt) minusCashTxt->text = "-" + std::to_string(minusCoins);
        return;
    }
    openPopup();
    showPopup("-" + std::to_string(a), kMinusRed);
    minusCoins = a;
    invokeRepeating(kSubtractCoins, kCounterStep, kCounterStep, [this] { SubtractCoins(); });
}

void Shop::RewardCoins(int _addCoins) {
    ShopContext& hooks = ShopContext::of(scene());
    // The saved balance is the base, because coins may still be on its way to the target.
    const int saved = hooks.GetInt("Coins", 0);
    // If the save is not written, neither sound nor counter follows, so the display promises no
    // coins that were not stored.
    if (hooks.SaveData("Coins", saved + _addCoins) != SaveOutcome::written) return;
    hooks.sound->PlayEarnCoinsSound();
    shouldCoins += _addCoins;
    if (isCounting() || _addCoins <= 0) {
        minusCoins -= _addCoins;
        if (minusCashTxt) minusCashTxt->text = "+" + std::to_string(_addCoins);
        return;
    }
    openPopup();
    showPopup("+" + std::to_string(_addCoins), kPlusGreen);
    // A gain is held as a negative amount, since minusCoins counts what is taken away.
    minusCoins = -_addCoins;
    invokeRepeating(kSubtractCoins, kCounterStep, kCounterStep, [this] { SubtractCoins(); });
}

void Shop::SubtractCoins() {
    // Worked out afresh at each test, after the steps already taken in this tick.
    auto d = [this] { return coins - shouldCoins; };
    if (coins > shouldCoins) {
        // Large differences shrink faster: at 1200 all the tests pass and one tick takes 9 coins,
        // leaving 1191. The extra steps need more than 50 still to go, so the count cannot
        // overshoot, and the equality test below relies on that.
        coins -= 1;
        if (d() > 50) coins -= 1;
        if (d() > 100) coins -= 1;
        if (d() > 250) coins -= 2;
        if (d() > 500) coins -= 2;
        if (d() > 1000) coins -= 2;
    } else if (coins < shouldCoins) {
        // Upwards a tick adds at most 3. A reward of 100 takes 25 ticks of 2 and then 50 ticks of
        // 1.
        coins += 1;
        if (d() < -50) coins += 1;
        if (d() < -100) coins += 1;
    }
    showCoins();
    if (coins == shouldCoins) {
        cancelInvoke(kSubtractCoins);
        if (Animator* anim = popupAnimator()) {
            // An open trigger not yet used up could otherwise open the popup again after the
            // close.
            anim->resetTrigger(std::string(kTriggerOpen));
            anim->setTrigger(std::string(kTriggerClose));
        }
        // Shrunk to nothing its text would still be drawn: it leaves the screen instead.
        invoke(kHidePopup, kPopupClosingSeconds + kCounterStep, [this] {
            if (minusCashPanel) minusCashPanel->setActive(false);
        });
    }
}

void Shop::showCoins() {
    if (coinsTxt) coinsTxt->text = std::to_string(coins);
}

void Shop::showPopup(const std::string& text, Color color) {
    if (!minusCashTxt) return;
    minusCashTxt->text = text;
    minusCashTxt->color = color;
}

void Shop::openPopup() {
    // The hide call of an earlier count may still be waiting and would switch off the popup now
    // being opened.
    cancelInvoke(kHidePopup);
    if (minusCashPanel) minusCashPanel->setActive(true);
    if (Animator* anim = popupAnimator()) anim->setTrigger(std::string(kTriggerOpen));
}

// Null without a panel or an Animator; callers test for it, so the coins also count when there is
// no popup to animate.
Animator* Shop::popupAnimator() const {
    return minusCashPanel ? minusCashPanel->getComponent<Animator>() : nullptr;
}

void Shop::describe(FieldWriter& out) const {
    out.field("category", static_cast<int>(category));
    out.field("coins", coins);
    out.field("shouldCoins", shouldCoins);
    out.field("minusCoins", minusCoins);
    out.field("isBuilt", built_);
}

}  // namespace gw
