// The two links between the menus and the shop, as the main scene needs them: the menus'
// shop hooks (ScreenHooks::shop) served by the shop's components, and the shop's calls into
// the menus (ShopContext::menus) served by Menu, PrepareMenu and Stats. They belong to the
// main-scene wiring, which sees both sides; the tests use them as they stand.
#pragma once

#include <memory>
#include <string>

#include "engine/scene.h"
#include "engine/ui.h"
#include "screens/menu.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/stats.h"
#include "shop/avatars_panel.h"
#include "shop/memo_pack_panel.h"
#include "shop/shop.h"
#include "shop/shop_buy_product.h"
#include "shop/shop_context.h"
#include "shop/shop_wiring.h"

namespace gw {

/// ScreenHooks::shop: what the menus ask of the shop and its pickers.
class MenusShopLink : public ShopHooks {
  public:
    explicit MenusShopLink(Scene& scene) : scene_(scene) {}
    void RefreshShop(bool isFirst) override {
        if (auto* s = OnController<Shop>(scene_)) s->RefreshShop(isFirst);
    }
    bool IsShopBuyProductIsOpen() override {
        auto* b = OnController<ShopBuyProduct>(scene_);
        return b && b->IsShopBuyProductIsOpen();
    }
    void CloseBuyProductPanel() override {
        if (auto* b = OnController<ShopBuyProduct>(scene_)) b->CloseBuyProductPanel();
    }
    bool IsAvatarsPanelIsOpen() override {
        auto* a = OnController<AvatarsPanel>(scene_);
        return a && a->IsAvatarsPanelIsOpen();
    }
    void CloseAvatarsPanel() override {
        if (auto* a = OnController<AvatarsPanel>(scene_)) a->CloseAvatarsPanel();
    }
    void OpenAvatarsPanel(int slot) override {
        if (auto* a = OnController<AvatarsPanel>(scene_)) a->OpenAvatarsPanel(slot);
    }
    bool IsMemoPackPanelIsOpen() override {
        auto* m = OnController<MemoPackPanel>(scene_);
        return m && m->IsMemoPackPanelIsOpen();
    }
    void CloseMemoPackPanel() override {
        if (auto* m = OnController<MemoPackPanel>(scene_)) m->CloseMemoPackPanel();
    }
    void OpenMemoPackPanel() override {
        if (auto* m = OnController<MemoPackPanel>(scene_)) m->OpenMemoPackPanel();
    }
    std::string GetAvatarTag() override {
        return Shop::GetTag(static_cast<int>(categories::avatars));
    }

  private:
    Scene& scene_;
};

/// ShopContext::menus: what the shop asks of the menus.
class ShopMenusLink : public ShopMenus {
  public:
    explicit ShopMenusLink(Scene& scene)
        : menu_(OnController<Menu>(scene)),
          prepare_(OnController<PrepareMenu>(scene)),
          stats_(OnController<Stats>(scene)) {}
    bool IsOnline() const override { return menu_ && menu_->isOnline; }
    bool IsOnlineGame() const override { return prepare_ && prepare_->isOnlineGame; }
    int MemoPack() const override { return prepare_ ? prepare_->memoPack : 0; }
    bool IsRandomMode() const override { return prepare_ && prepare_->isRandomMode; }
    void SetRandomModeFlag(bool on) override {
        if (auto* p = prepare_.get()) p->isRandomMode = on;
    }
    void ChangeToRandomMode(bool isRandom) override {
        if (auto* p = prepare_.get()) p->ChangeToRandomMode(isRandom);
    }
    void RefreshMemoPreviews(int pack) override {
        if (auto* p = prepare_.get()) p->RefreshMemoPreviews(pack);
    }
    void RefreshBackgroundImages(int background) override {
        if (auto* m = menu_.get()) m->RefreshBackgroundImages(background);
    }
    void ShowSetupAvatar(int slot, const std::string& sprite) override {
        auto* p = prepare_.get();
        if (!p || slot < 0 || slot > 3 || !p->avatarImages[slot]) return;
        if (auto* img = p->avatarImages[slot]->getComponent<Image>()) img->sprite = sprite;
    }
    void ShowOnlineAvatar(const std::string& sprite) override {
        // The online menu's own picture belongs to the online layer; the statistics panel's is
        // here.
        if (auto* s = stats_.get(); s && s->avatarImage) {
            if (auto* img = s->avatarImage->getComponent<Image>()) img->sprite = sprite;
        }
    }

  private:
    Ref<Menu> menu_;
    Ref<PrepareMenu> prepare_;
    Ref<Stats> stats_;
};

/// The shop, its pickers and the sponsor screen added to the menus' main scene (after
/// wireMainScene), with both links in place. services.translator defaults to the menus' one.
inline void wireShopIntoMainScene(Scene& scene, ShopServices services) {
    if (!services.translator) services.translator = ScreenHooks::of(scene).translator.get();
    ShopContext& context = wireShopData(scene, services);
    context.menus = std::make_shared<ShopMenusLink>(scene);
    ScreenHooks::of(scene).shop = std::make_shared<MenusShopLink>(scene);
    Menu& menu = *OnController<Menu>(scene);
    wireShopScreen(scene, *menu.shop_Panel->children().front());
    GameObject* canvas = scene.find("Canvas");
    wireAvatarsPanel(scene, *canvas);
    wireMemoPackPanel(scene, *canvas);
    wireSponsorScreen(scene);
}

}  // namespace gw
