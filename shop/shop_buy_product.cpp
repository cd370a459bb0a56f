/*
 * Offers one product in a panel and carries out its purchase. Opening has the catalogue fill its
 * shared description and copies title, price and pictures out straight away, because the next
 * lookup overwrites it. Buying then works from the panel's own number, title and price: it checks
 * the saved coins, writes the purchase, closes the panel, and only then informs the shop, the
 * avatar picker and the menus. A refused or failed purchase changes nothing and leaves the panel
 * open.
 */
#include "shop/shop_buy_product.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/avatars_panel.h"
#include "shop/shop.h"
#include "shop/shop_data.h"

namespace gw {

namespace {
// Ignores a null object and calls setActive only when the state really changes.
void show(GameObject* obj, bool on) {
    if (obj && obj->activeSelf() != on) obj->setActive(on);
}
template <class T>
void show(const Ref<T>& part, bool on) {
    if (T* p = part.get()) show(&p->gameObject(), on);
}
// Rounds to the nearest coin, where a plain cast would turn 999.99 into 999. The label and the
// charge both use it, so the amount shown is the amount taken.
int wholeCoins(float price) { return static_cast<int>(std::lround(price)); }
}  // namespace

void ShopBuyProduct::CallBuyProductPanel(int _productNr, bool _isAvatarPanel,
                                         int _optionalPlayerNr) {
    auto* data = OnController<ShopData>(scene());
    // Tested before anything is touched, so a rejected number leaves an open panel and its product
    // as they were.
    if (!data || !CategoryOf(_productNr)) {
        spdlog::warn("ShopBuyProduct: cannot offer product {}", _productNr);
        return;
    }
    ShopContext& hooks = shopContext(scene());
    show(shopBuyProductPanel, true);
    hooks.sound->PlayShopItemAufgerufenSound();
    isAvatarPanel = _isAvatarPanel;
    optionalPlayerNr = _optionalPlayerNr;

    productNr = _productNr;
    data->GetProductData(productNr);
    title = data->_title;
    price = data->_price;
    if (Text* t = productTitleTxt.get()) t->text = title;
    if (Text* t = priceTxt.get()) t->text = std::to_string(wholeCoins(price));
    // Card backs and avatars have one picture; the other categories use their own groups of parts
    // below.
    const bool single =
        data->category == categories::back_Cards || data->category == categories::avatars;
    show(productImage, single);
    if (Image* img = productImage.get()) img->sprite = data->_image;
    if (Image* img = currency.get()) img->sprite = data->_currency;

    const bool memo = data->category == categories::memo_Packs;
    // Runs for every category, not just memo packs, so that pictures left from the product shown
    // before are hidden.
    for (std::size_t k = 0; k < memoImages.size(); ++k) {
        show(memoImages[k], memo);
        if (Image* img = memoImages[k].get()) img->sprite = data->memo_Images[k];
    }
    const bool background = data->category == categories::backgrounds;
    for (std::size_t k = 0; k < backgrounds.size(); ++k) {
        show(backgrounds[k], background);
        if (Image* img = backgrounds[k].get()) img->sprite = data->background_Images[k];
    }
    const bool chat = data->category == categories::chats;
    show(chatsPanel, chat);
    for (std::size_t k = 0; k < chatTexts.size(); ++k) {
        if (Text* t = chatTexts[k].get()) t->text = data->chatTexts[k];
    }
    if (Image* img = buttonPriceImg.get()) {
        // A price equal to the coins counts as affordable, matching BuyProduct, which refuses only
        // a greater price.
        img->color = price <= static_cast<float>(hooks.saved->GetInt("Coins", 0))
                         ? kBuyButtonAffordable
                         : kBuyButtonTooDear;
    }
}

void ShopBuyProduct::BuyProduct() {
    // A second press after a successful purchase finds the panel closed and ends here, so the
    // product is not charged twice.
    if (!IsShopBuyProductIsOpen()) return;
    ShopContext& hooks = shopContext(scene());
    // The coins count as they are saved now, not as the panel showed them when it opened.
    const int coins = hooks.saved->GetInt("Coins", 0);
    if (price > static_cast<float>(coins)) {
        hooks.menus->ShowMeldePanel(hooks.translator->TranslateMelde("Not enough coins!"));
        return;
    }
    const int charged = wholeCoins(price);
    // Coins and ownership in one hashed write: never the one without the other.
    if (!hooks.saved->SaveData({{"Coins", coins - charged}, {GekauftKey(productNr), 1}}).ok())
        return;
    hooks.sound->PlayItemGekauftSound();
    CloseBuyProductPanel();

    if (auto* shop = OnController<Shop>(scene())) {
        shop->ProductBought(charged, productNr, optionalPlayerNr);
    } else {
        // The coins and the ownership are already saved at this point; only the shop's record of
        // the choice and its counter are left out.
        spdlog::warn("ShopBuyProduct: no shop to record product {}", productNr);
    }
    if (isAvatarPanel) {
        if (auto* avatars = OnController<AvatarsPanel>(scene())) {
            avatars->ChooseAvatar(productNr);
            avatars->CloseAvatarsPanel();
        }
    }
    const auto c = CategoryOf(productNr);
    if (c == categories::chats) hooks.menus->RefreshChats();
    if (c == categories::backgrounds) hooks.menus->RefreshBackgroundImages(-1);
    hooks.menus->ShowMeldePanel(hooks.translator->TranslateMelde("Successfully bought") + " " +
                                title + "!");
}

void ShopBuyProduct::CloseBuyProductPanel() {
    show(shopBuyProductPanel, false);
    shopContext(scene()).sound->PlayClickBackSound();
}

bool ShopBuyProduct::IsShopBuyProductIsOpen() const {
    // An unwired panel counts as closed, which makes BuyProduct do nothing.
    return shopBuyProductPanel && shopBuyProductPanel->activeSelf();
}

void ShopBuyProduct::describe(FieldWriter& out) const {
    out.field("productNr", productNr);
    out.field("title", title);
    out.field("price", price);
    out.field("isAvatarPanel", isAvatarPanel);
    out.field("optionalPlayerNr", optionalPlayerNr);
    out.field("isOpen", IsShopBuyProductIsOpen());
}

}  // namespace gw
