/*
 * Lets a player pick an avatar for one slot and carries the choice to the screen and the saved
 * settings. OpenAvatarsPanel stores the slot in currentPlayerChosen; the entries read it from
 * there when they are filled, and again when a tap leads to the shop. A tap on an owned entry goes
 * back to the panel's ChooseAvatar, which shows, saves and closes, while any other tap goes on to
 * the buy panel with the same slot.
 */
#include "shop/avatars_panel.h"

#include <spdlog/spdlog.h>

#include "engine/scene.h"
#include "engine/ui.h"
#include "shop/shop_buy_product.h"
#include "shop/shop_context.h"
#include "shop/shop_data.h"

namespace gw {

// ---- AvatarsPanel ---------------------------------------------------------------------

void AvatarsPanel::RefreshAvatarPanel() { refreshEntries(); }

void AvatarsPanel::OpenAvatarsPanel(int _player) {
    if (_player < 0 || _player > 3) {
        spdlog::warn("AvatarsPanel: no player slot {}", _player);
        return;
    }
    // Set before the pop-up opens, because AvatarObj::SetData reads the slot to decide which entry
    // carries the mark.
    currentPlayerChosen = _player;
    shopContext(scene()).sound->PlayClickSound();
    openPopup();
}

void AvatarsPanel::CloseAvatarsPanel() { closePopup(); }

bool AvatarsPanel::IsAvatarsPanelIsOpen() const { return popupOpen(); }

void AvatarsPanel::ChooseAvatar(int productNr) {
    if (CategoryOf(productNr) != categories::avatars) {
        spdlog::warn("AvatarsPanel: {} is no avatar", productNr);
        return;
    }
    ShopContext& hooks = shopContext(scene());
    auto* data = OnController<ShopData>(scene());
    // Without a ShopData the sprite name is empty, but the choice is still passed on.
    const std::string sprite = data ? data->AvatarSprite(productNr) : std::string();
    const int slot = currentPlayerChosen;
    const bool online = hooks.menus->IsOnline();
    if (online) {
        // Online, only slot 0 updates a picture here; the choice is handed to Choose below for
        // whatever slot is set.
        if (slot == 0) hooks.menus->ShowOnlineAvatar(sprite);
    } else {
        hooks.menus->ShowSetupAvatar(slot, sprite);
    }
    (void)hooks.Choose(categories::avatars, productNr, AvatarKey(online, slot), slot, online);
    if (!hooks.sound->IsPlaying()) hooks.sound->PlayItemChooseSound();
    // During the tutorial the avatar is also chosen under the online key of slot 0, whatever slot
    // was being edited.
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
    if (auto* button = getComponent<Button>())
        button->onClick.addListener(*this, [this] { ChooseAvatar(); });
    if (GameObject* overlay = notAvailableObj()) {
        if (auto* button = overlay->getComponent<Button>())
            button->onClick.addListener(*this, [this] { OpenShop(); });
    }
}

void AvatarObj::SetData(int _productNr) {
    // Entries with isVorlage set are never filled and ignore taps; ChooseAvatar and OpenShop make
    // the same test.
    if (isVorlage) return;
    auto* data = OnController<ShopData>(scene());
    if (!data) return;
    ShopContext& hooks = shopContext(scene());
    productNr = _productNr;
    // The lookup leaves its result in fields of the shared ShopData, so copy them before another
    // lookup runs.
    data->GetProductData(productNr);
    title = data->_title;
    price = data->_price;
    if (Image* img = part<Image>(kImage)) img->sprite = data->_image;
    int slot = 0;
    if (auto* panel = OnController<AvatarsPanel>(scene())) slot = panel->currentPlayerChosen;
    // The key must be built as in AvatarsPanel::ChooseAvatar, or the mark would not follow the
    // choice. With nothing saved, -1 is compared and matches no ordinary product number.
    showTitleAndMark(hooks.saved->GetInt(AvatarKey(hooks.menus->IsOnline(), slot), -1) ==
                     productNr);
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
    // Passes the slot as it stands at the moment of the tap, so the purchase is meant for the
    // player whose picker is open.
    buy->CallBuyProductPanel(productNr, true, panel->currentPlayerChosen);
}

}  // namespace gw
