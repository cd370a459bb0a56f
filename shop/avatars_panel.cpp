/*
 * Fills a grid with one entry per avatar product and lets the player pick an avatar for one of
 * four player slots. ErsterSet builds the grid once from a template; later openings only hand the
 * existing entries new product numbers, owned avatars first. Choosing an entry leads back to the
 * panel when the avatar is owned and to the buy panel otherwise. The entries find the panel
 * through the controller object and read its currentPlayerChosen, which decides whose saved choice
 * the marks show.
 */
#include "shop/avatars_panel.h"

#include <spdlog/spdlog.h>

#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/grid_layout.h"
#include "shop/shop_buy_product.h"
#include "shop/shop_context.h"
#include "shop/shop_data.h"
#include "shop/shop_product.h"

namespace gw {

namespace {
template <class T>
T* partOf(const GameObject& root, std::string_view name) {
    GameObject* obj = root.findDescendant(name);
    return obj ? obj->getComponent<T>() : nullptr;
}
}  // namespace

// ---- AvatarsPanel ---------------------------------------------------------------------

void AvatarsPanel::start() {
    // The grid is built 0.1 seconds after the start; the two checks keep it from being scheduled
    // twice.
    if (!built_ && !isInvoking(kErsterSet)) invoke(kErsterSet, 0.1f, [this] { ErsterSet(); });
}

void AvatarsPanel::ErsterSet() {
    if (built_ || !product) return;
    const Vec2 picture = LayoutSize(products_Image);
    productsImageWidth = picture.x;
    productsImageHeight = picture.y;
    if (auto* rt = product->getComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
    }
    // The template is measured first, then hidden; LoadProductsPanel switches on each finished
    // entry itself.
    product->setActive(false);
    built_ = true;
    auto* data = OnController<ShopData>(scene());
    LoadProductsPanel(data ? data->ProductCount(categories::avatars) : 0);
    RefreshAvatarPanel();
}

void AvatarsPanel::LoadProductsPanel(int _count) {
    if (!product || !products_Panel) return;
    const auto made = BuildGridEntries(scene(), *product, {productsImageWidth, productsImageHeight},
                                       1.0f, *products_Panel, _count);
    for (std::size_t k = 0; k < made.size(); ++k) {
        made[k]->setName(std::string(kEntryTag) + "_" + std::to_string(k));
        made[k]->setTag(std::string(kEntryTag));
        auto* obj = made[k]->getComponent<AvatarObj>();
        if (!obj) continue;
        // Must be cleared before SetData, which returns at once for a template and would leave the
        // entry unfilled.
        obj->isVorlage = false;
        made[k]->setActive(true);
        avatarObjs.push_back(obj);
        obj->SetData(FirstProductNr(categories::avatars) + static_cast<int>(k));
    }
}

std::string AvatarsPanel::SlotKey(int slot) const {
    return AvatarKey(shopContext(scene()).menus->IsOnline(), slot);
}

// Collects zero-based offsets from the first avatar number, owned ones in front and both groups in
// ascending order: of four avatars with 1 and 3 owned, the result is 1, 3, 0, 2.
std::vector<int> AvatarsPanel::GetOrderOfProducts() const {
    const ShopContext& hooks = shopContext(scene());
    std::vector<int> owned, others;
    for (int k = 0; k < static_cast<int>(avatarObjs.size()); ++k) {
        (hooks.IsOwned(FirstProductNr(categories::avatars) + k) ? owned : others).push_back(k);
    }
    owned.insert(owned.end(), others.begin(), others.end());
    return owned;
}

// The entries keep their grid places and only their data moves: with the order 1, 3, 0, 2 the
// first entry shows the first avatar number plus 1. The overlay therefore follows the new number,
// not the one the entry held before.
void AvatarsPanel::RefreshAvatarPanel() {
    const ShopContext& hooks = shopContext(scene());
    const auto order = GetOrderOfProducts();
    for (std::size_t i = 0; i < avatarObjs.size() && i < order.size(); ++i) {
        AvatarObj* obj = avatarObjs[i].get();
        if (!obj) continue;
        const int nr = FirstProductNr(categories::avatars) + order[i];
        if (GameObject* overlay = obj->notAvailableObj()) overlay->setActive(!hooks.IsOwned(nr));
        obj->SetData(nr);
    }
}

void AvatarsPanel::OpenAvatarsPanel(int _player) {
    if (_player < 0 || _player > 3) {
        spdlog::warn("AvatarsPanel: no player slot {}", _player);
        return;
    }
    // Set before the refresh, because each entry reads this slot to decide whether its avatar is
    // in use.
    currentPlayerChosen = _player;
    shopContext(scene()).sound->PlayClickSound();
    if (avatarsPanel) avatarsPanel->setActive(true);
    RefreshAvatarPanel();
}

void AvatarsPanel::CloseAvatarsPanel() {
    if (avatarsPanel) avatarsPanel->setActive(false);
    shopContext(scene()).sound->PlayClickBackSound();
}

bool AvatarsPanel::IsAvatarsPanelIsOpen() const {
    return avatarsPanel && avatarsPanel->activeSelf();
}

// Online, only slot 0 shows its new picture here, while offline the chosen slot does; the choice
// itself goes to Choose in both cases. The key passed there is the one SetData looks up for the
// mark, so the two must be built alike.
void AvatarsPanel::ChooseAvatar(int productNr) {
    if (CategoryOf(productNr) != categories::avatars) {
        spdlog::warn("AvatarsPanel: {} is no avatar", productNr);
        return;
    }
    ShopContext& hooks = shopContext(scene());
    auto* data = OnController<ShopData>(scene());
    const std::string sprite = data ? data->AvatarSprite(productNr) : std::string();
    const int slot = currentPlayerChosen;
    const bool online = hooks.menus->IsOnline();
    if (online) {
        if (slot == 0) hooks.menus->ShowOnlineAvatar(sprite);
    } else {
        hooks.menus->ShowSetupAvatar(slot, sprite);
    }
    (void)hooks.Choose(categories::avatars, productNr, AvatarKey(online, slot), slot, online);
    if (!hooks.sound->IsPlaying()) hooks.sound->PlayItemChooseSound();
    // In the tutorial the choice is also made under the online key of slot 0, so an avatar picked
    // offline goes to the online player as well.
    if (hooks.menus->IsTutorial()) {
        (void)hooks.Choose(categories::avatars, productNr, AvatarKey(true, 0), 0, true);
        hooks.menus->ShowTutorialAvatar(sprite);
    }
    CloseAvatarsPanel();
}

void AvatarsPanel::describe(FieldWriter& out) const {
    out.field("currentPlayerChosen", currentPlayerChosen);
    out.field("isOpen", IsAvatarsPanelIsOpen());
    out.field("entries", static_cast<int>(avatarObjs.size()));
}

// ---- AvatarObj ------------------------------------------------------------------------

void AvatarObj::awake() {
    // Two buttons lead on: the entry's own chooses the avatar, the overlay's opens the shop. The
    // second is wired only if the overlay exists when awake runs.
    if (auto* button = getComponent<Button>())
        button->onClick.addListener(*this, [this] { ChooseAvatar(); });
    if (GameObject* overlay = notAvailableObj()) {
        if (auto* button = overlay->getComponent<Button>())
            button->onClick.addListener(*this, [this] { OpenShop(); });
    }
}

GameObject* AvatarObj::notAvailableObj() const {
    return gameObject().findDescendant(kNotAvailableObj);
}

void AvatarObj::SetData(int _productNr) {
    if (isVorlage) return;
    auto* data = OnController<ShopData>(scene());
    if (!data) return;
    ShopContext& hooks = shopContext(scene());
    productNr = _productNr;
    // GetProductData leaves its result in ShopData's own fields, so they are read here before
    // another product is asked for.
    data->GetProductData(productNr);
    title = data->_title;
    price = data->_price;
    if (Image* img = partOf<Image>(gameObject(), kImage)) img->sprite = data->_image;
    if (Text* t = partOf<Text>(gameObject(), kTitleTxt)) t->text = EntryTitle(title);
    int slot = 0;
    if (auto* panel = OnController<AvatarsPanel>(scene())) slot = panel->currentPlayerChosen;
    // A slot with nothing saved yields -1, which matches no entry numbered from 0 up, so its
    // avatars read as not in use.
    const bool inUse =
        hooks.saved->GetInt(AvatarKey(hooks.menus->IsOnline(), slot), -1) == productNr;
    if (Text* t = partOf<Text>(gameObject(), kInUseTxt))
        t->text = hooks.translator->Translate(inUse ? "In use!" : "Not in use!");
    if (Image* img = partOf<Image>(gameObject(), kInUsePanel))
        img->color = inUse ? kPriceTagInUse : kPriceTagOwned;
}

void AvatarObj::ChooseAvatar() {
    if (isVorlage) return;
    // A not-owned avatar is covered by its overlay, which opens the shop instead.
    if (!shopContext(scene()).IsOwned(productNr)) {
        OpenShop();
        return;
    }
    if (auto* panel = OnController<AvatarsPanel>(scene())) panel->ChooseAvatar(productNr);
}

void AvatarObj::OpenShop() {
    if (isVorlage) return;
    auto* panel = OnController<AvatarsPanel>(scene());
    auto* buy = OnController<ShopBuyProduct>(scene());
    if (!panel || !buy) return;
    buy->CallBuyProductPanel(productNr, true, panel->currentPlayerChosen);
}

// Reads the text on screen, which went through EntryTitle, rather than the title field.
std::string AvatarObj::shownTitle() const {
    Text* t = partOf<Text>(gameObject(), kTitleTxt);
    return t ? t->text : std::string();
}
std::string AvatarObj::shownMark() const {
    Text* t = partOf<Text>(gameObject(), kInUseTxt);
    return t ? t->text : std::string();
}
Color AvatarObj::markColor() const {
    Image* img = partOf<Image>(gameObject(), kInUsePanel);
    return img ? img->color : Color::clear();
}
bool AvatarObj::isNotAvailableShown() const {
    GameObject* overlay = notAvailableObj();
    return overlay && overlay->activeSelf();
}

void AvatarObj::describe(FieldWriter& out) const {
    out.field("productNr", productNr);
    out.field("isVorlage", isVorlage);
    out.field("title", title);
    out.field("mark", shownMark());
    out.field("notAvailable", isNotAvailableShown());
}

}  // namespace gw
