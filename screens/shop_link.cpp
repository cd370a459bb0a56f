/*
 * Joins the menus and the shop through two adapter objects, so that neither side calls the other's
 * components directly. MenusShopLink answers the menus and looks its component up on each call;
 * ShopMenusLink answers the shop and keeps references taken when it is built. wireShopIntoMenus
 * prepares the shop's data first, installs both adapters, then wires the shop screen, the pickers
 * and the sponsor screen. Last, it hands the shop's picture lists to the menus. The menus'
 * components must already be on the controller when it runs.
 */
#include "screens/shop_link.h"

#include "engine/scene.h"
#include "engine/ui.h"
#include "screens/menu.h"
#include "screens/message_panel.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/stats.h"
#include "shop/avatars_panel.h"
#include "shop/memo_pack_panel.h"
#include "shop/shop.h"
#include "shop/shop_buy_product.h"
#include "shop/shop_context.h"
#include "shop/shop_data.h"

namespace gw {

namespace {

/// What the menus ask of the shop and its pickers.
class MenusShopLink final : public ShopHooks {
  public:
    // Keeps a plain reference, so the scene must outlive this link, which the hooks hold by
    // shared_ptr.
    explicit MenusShopLink(Scene& scene) : scene_(scene) {}
    void RefreshShop(bool isFirst) override {
        // Looked up at call time because the link is installed before the shop screen and the
        // pickers are wired. With no Shop present the call does nothing.
        if (auto* s = OnController<Shop>(scene_)) s->RefreshShop(isFirst);
    }
    bool IsShopBuyProductIsOpen() override {
        auto* b = OnController<ShopBuyProduct>(scene_);
        // A missing component reads as a closed panel, so callers need no check of their own. The
        // other two open queries work the same way.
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

/// What the shop asks of the menus.
class ShopMenusLink final : public ShopMenus {
  public:
    // Finds its four components once, here. One that is added to the controller later is not
    // picked up, and its calls stay without effect.
    explicit ShopMenusLink(Scene& scene)
        : scene_(scene),
          menu_(OnController<Menu>(scene)),
          prepare_(OnController<PrepareMenu>(scene)),
          stats_(OnController<Stats>(scene)),
          messages_(OnController<MessagePanel>(scene)) {}
    void ShowMeldePanel(const std::string& text) override {
        // The text is kept even when there is no message panel to show it.
        lastMelde = text;
        if (auto* m = messages_.get()) m->ShowMeldePanel(text);
    }
    bool IsOnline() const override { return menu_ && menu_->isOnline; }
    bool IsOnlineGame() const override { return prepare_ && prepare_->isOnlineGame; }
    // Without a PrepareMenu the answers are neutral: pack 0, and false for the online game and
    // random mode.
    int MemoPack() const override { return prepare_ ? prepare_->memoPack : 0; }
    bool IsRandomMode() const override { return prepare_ && prepare_->isRandomMode; }
    void SetRandomModeFlag(bool on) override {
        // Sets the bare flag only, while ChangeToRandomMode below runs PrepareMenu's own method
        // for the change.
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
        // Valid slots are 0 to 3. The range is tested before avatarImages is indexed, so slot 4
        // returns without touching the array.
        if (!p || slot < 0 || slot > 3 || !p->avatarImages[slot]) return;
        if (auto* img = p->avatarImages[slot]->getComponent<Image>()) img->sprite = sprite;
    }
    void ShowOnlineAvatar(const std::string& sprite) override {
        if (auto* s = stats_.get(); s && s->avatarImage) {
            if (auto* img = s->avatarImage->getComponent<Image>()) img->sprite = sprite;
        }
    }

    void RefreshChats() override { ScreenHooks::of(scene_).chats->RefreshChats(); }

  private:
    Scene& scene_;
    Ref<Menu> menu_;
    Ref<PrepareMenu> prepare_;
    Ref<Stats> stats_;
    Ref<MessagePanel> messages_;
};

}  // namespace

void wireShopIntoMenus(Scene& scene, ScreenHooks& hooks, ShopServices services) {
    // The shop shares the menus' seam.
    services.seam = hooks;
    // The seam has to be in `services` before this call, which receives them. The returned context
    // is held by reference, so setting `menus` below changes the shop's own context.
    ShopContext& context = wireShopData(scene, services);
    context.menus = std::make_shared<ShopMenusLink>(scene);
    hooks.shop = std::make_shared<MenusShopLink>(scene);
    Menu* menu = OnController<Menu>(scene);
    // The shop's content goes into the first child of the shop panel, not the panel itself. An
    // empty panel would make front() undefined, hence the check.
    if (menu && menu->shop_Panel && !menu->shop_Panel->children().empty()) {
        wireShopScreen(scene, *menu->shop_Panel->children().front());
    }
    if (GameObject* canvas = scene.find("Canvas")) {
        wireAvatarsPanel(scene, *canvas);
        wireMemoPackPanel(scene, *canvas);
    }
    wireSponsorScreen(scene);
    // The shop's lists are the pictures every screen shows.
    if (auto* data = OnController<ShopData>(scene)) {
        // An empty list leaves the menus' present pictures alone. The test looks at backgrounds
        // only, yet tables and table_Objects are replaced along with it.
        if (menu && !data->backgrounds.empty()) {
            menu->backgrounds = data->backgrounds;
            menu->tables = data->tables;
            menu->table_Objects = data->table_Objects;
            // Runs after all three lists are set, so the redraw can use the new pictures.
            menu->RefreshBackgroundImages(-1);
        }
        if (auto* prepare = OnController<PrepareMenu>(scene);
            prepare && !data->avatar_Images.empty()) {
            // The avatar list decides for the card backs too: if it is empty, both stay as they
            // were.
            prepare->avatar_Images = data->avatar_Images;
            prepare->memo_Backcards = data->memo_Backcards;
        }
        if (auto* stats = OnController<Stats>(scene); stats && !data->avatar_Images.empty()) {
            // Stats gets its own copy of the list, so later changes in ShopData do not reach the
            // statistics panel.
            stats->avatar_Images = data->avatar_Images;
        }
    }
}

}  // namespace gw
