/*
 * Fills one shop entry from the product data and answers taps on it. SetData looks the product up,
 * chooses between price and ownership state, and shows just the picture parts its category uses.
 * It reads ownership and the current choice from the saved values, which is why BuyProduct stores
 * a choice before it refreshes the shop. SetData and the shown-state getters reach labels and
 * images through parts(), which finds them by name and caches them per game object.
 */
#include "shop/shop_product.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/shop.h"
#include "shop/shop_buy_product.h"
#include "shop/shop_data.h"

namespace gw {

std::string EntryTitle(const std::string& title) { return title + "\u00a0"; }

namespace {
// Tolerates a missing object and skips setActive when the state already matches, so repeated
// refreshes cause no needless activation changes.
void show(GameObject* obj, bool on) {
    if (obj && obj->activeSelf() != on) obj->setActive(on);
}
template <class T>
void show(const Ref<T>& part, bool on) {
    if (T* p = part.get()) show(&p->gameObject(), on);
}
// Gives an empty Ref when no descendant has the name, so an entry built without some part still
// works: callers test get() before use.
template <class T>
Ref<T> partNamed(GameObject& root, std::string_view name) {
    GameObject* obj = root.findDescendant(name);
    return obj ? Ref<T>(obj->getComponent<T>()) : Ref<T>();
}
std::string numbered(std::string_view prefix, std::size_t k) {
    return std::string(prefix) + std::to_string(k);
}
}  // namespace

void ShopProduct::awake() {
    if (auto* button = getComponent<Button>())
        button->onClick.addListener(*this, [this] { BuyProduct(); });
}

// The cache is keyed by object id. A copied entry brings along the id of the object it was copied
// from, which differs from its own, so the first call searches the copy's own children instead of
// using the source's parts.
ShopProduct::Parts& ShopProduct::parts() {
    if (partsOf_ == gameObject().id()) return parts_;
    GameObject& root = gameObject();
    parts_ = Parts{};
    parts_.image = partNamed<Image>(root, kImage);
    for (std::size_t k = 0; k < parts_.memoImages.size(); ++k)
        parts_.memoImages[k] = partNamed<Image>(root, numbered(kMemoImage, k));
    for (std::size_t k = 0; k < parts_.backGroundImages.size(); ++k) {
        parts_.backGroundImages[k] = partNamed<Image>(root, numbered(kBackGroundImage, k));
    }
    parts_.chatsPanel = root.findDescendant(kChatsPanel);
    for (std::size_t k = 0; k < parts_.chatTexts.size(); ++k)
        parts_.chatTexts[k] = partNamed<Text>(root, numbered(kChatText, k));
    parts_.titleTxt = partNamed<Text>(root, kTitleTxt);
    parts_.priceTxt = partNamed<Text>(root, kPriceTxt);
    parts_.soldOutTxt = partNamed<Text>(root, kSoldOutTxt);
    parts_.currency = partNamed<Image>(root, kCurrency);
    parts_.priceImageImg = partNamed<Image>(root, kPriceImageImg);
    partsOf_ = root.id();
    return parts_;
}

void ShopProduct::SetData(int _productNr, bool isRefreshMemos) {
    if (isVorlage) return;
    auto* data = OnController<ShopData>(scene());
    if (!data) return;
    ShopContext& hooks = shopContext(scene());
    Parts& p = parts();

    productNr = _productNr;
    // Called for its effect: the title, price and sprites below are read from ShopData's own
    // fields, so nothing may look up another product before this method has finished with them.
    data->GetProductData(productNr);
    title = data->_title;
    price = data->_price;
    // A number that belongs to no category leaves the previous category in place.
    if (const auto c = CategoryOf(productNr)) category = *c;
    if (Text* t = p.titleTxt.get()) t->text = EntryTitle(title);

    Color tag = kPriceTagNotOwned;
    if (hooks.saved->GetInt(GekauftKey(productNr), 0) != 0) {
        show(p.priceTxt, false);
        show(p.currency, false);
        show(p.soldOutTxt, true);
        std::string state = hooks.translator->Translate("Sold out!");
        tag = kPriceTagOwned;
        const bool online = hooks.menus->IsOnline();
        // Avatars have separate keys for online and offline play, here for slot 0; other
        // categories use one key per category tag.
        const std::string key = category == categories::avatars
                                    ? AvatarKey(online, 0)
                                    : Shop::GetTag(static_cast<int>(category));
        // While random mode is on no single memo pack is in use, so even the chosen one reads
        // "Sold out!".
        const bool randomHidesPack =
            category == categories::memo_Packs && hooks.menus->IsRandomMode();
        // With 12 saved under the key, product 12 reads "In use!" and an owned 13 stays "Sold
        // out!". The default of -1 keeps product 0 from matching when nothing is saved. Every
        // owned chat pack counts as in use.
        if ((hooks.saved->GetInt(key, -1) == productNr && !randomHidesPack) ||
            category == categories::chats) {
            state = hooks.translator->Translate("In use!");
            tag = kPriceTagInUse;
        }
        if (Text* t = p.soldOutTxt.get()) t->text = state;
    } else {
        show(p.priceTxt, true);
        show(p.currency, true);
        show(p.soldOutTxt, false);
        // Rounds to the nearest whole number, so 499.6 shows as "500".
        if (Text* t = p.priceTxt.get())
            t->text = std::to_string(static_cast<long long>(std::lround(price)));
    }
    if (Image* img = p.priceImageImg.get()) img->color = tag;
    if (Image* img = p.currency.get()) img->sprite = data->_currency;

    const bool single = category == categories::back_Cards || category == categories::avatars;
    show(p.image, single);
    if (single) {
        if (Image* img = p.image.get()) img->sprite = data->_image;
    }
    const bool memo = category == categories::memo_Packs;
    // Previews change only on request or when none were taken yet; an ordinary refresh keeps the
    // pictures the player already sees.
    if (memo && (isRefreshMemos || memoSprites[0].empty())) memoSprites = data->memo_Images;
    for (std::size_t k = 0; k < p.memoImages.size(); ++k) {
        show(p.memoImages[k], memo);
        if (Image* img = p.memoImages[k].get(); img && memo) img->sprite = memoSprites[k];
    }
    const bool background = category == categories::backgrounds;
    for (std::size_t k = 0; k < p.backGroundImages.size(); ++k) {
        show(p.backGroundImages[k], background);
        if (Image* img = p.backGroundImages[k].get(); img && background)
            img->sprite = data->background_Images[k];
    }
    const bool chat = category == categories::chats;
    show(p.chatsPanel, chat);
    if (chat) {
        for (std::size_t k = 0; k < p.chatTexts.size(); ++k) {
            if (Text* t = p.chatTexts[k].get()) t->text = data->chatTexts[k];
        }
    }
}

void ShopProduct::BuyProduct() {
    if (isVorlage) return;
    ShopContext& hooks = shopContext(scene());
    if (hooks.IsOwned(productNr)) {
        const bool online = hooks.menus->IsOnline();
        if (category == categories::memo_Packs) {
            // Picking a specific pack ends random mode, both in the running menus and in the save
            // under "OnlineRandomMode" or "OfflineRandomMode". Left on, SetData would not mark the
            // pack as in use.
            hooks.menus->SetRandomModeFlag(false);
            (void)hooks.saved->SetInt(std::string(online ? "Online" : "Offline") + "RandomMode", 0);
        }
        const std::string key = category == categories::avatars
                                    ? AvatarKey(online, 0)
                                    : Shop::GetTag(static_cast<int>(category));
        (void)hooks.Choose(category, productNr, key, 0, online);
        // Comes after Choose because entries compare their number with the saved choice when they
        // are filled again.
        if (auto* shop = OnController<Shop>(scene())) shop->RefreshShop(false);
        if (category == categories::backgrounds) hooks.menus->RefreshBackgroundImages(-1);
        hooks.sound->PlayItemChooseSound();
        return;
    }
    auto* buy = OnController<ShopBuyProduct>(scene());
    if (!buy) {
        spdlog::warn("ShopProduct: no buy-product panel on the controller object");
        return;
    }
    buy->CallBuyProductPanel(productNr, false, 0);
}

std::string ShopProduct::shownTitle() const {
    // parts() may fill its cache, hence the cast; the getter changes nothing else.
    auto& self = const_cast<ShopProduct&>(*this);
    Text* t = self.parts().titleTxt.get();
    return t ? t->text : std::string();
}

std::string ShopProduct::shownState() const {
    auto& self = const_cast<ShopProduct&>(*this);
    Parts& p = self.parts();
    // Tests the label's own active flag, the one SetData switches, so the answer is the same while
    // the whole shop screen is hidden.
    if (Text* t = p.soldOutTxt.get(); t && t->gameObject().activeSelf()) return t->text;
    Text* t = p.priceTxt.get();
    return t ? t->text : std::string();
}

Color ShopProduct::priceTagColor() const {
    auto& self = const_cast<ShopProduct&>(*this);
    Image* img = self.parts().priceImageImg.get();
    return img ? img->color : Color::clear();
}

void ShopProduct::describe(FieldWriter& out) const {
    out.field("productNr", productNr);
    out.field("category", static_cast<int>(category));
    out.field("isVorlage", isVorlage);
    out.field("title", title);
    out.field("price", price);
    out.field("state", shownState());
}

}  // namespace gw
