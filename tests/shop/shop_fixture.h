// A main scene with the shop, the pickers and the sponsor screen wired over a real saved-data
// store (fresh folder, start-up grants run), the game's text tables, the local advertising
// service and menus that record what the shop asks of them. Time runs on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/game_sound.h"
#include "audio/vibration.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/ui.h"
#include "platform/advertising_service.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_data.h"
#include "profile/profile_start_up.h"
#include "shop/avatars_panel.h"
#include "shop/memo_pack_panel.h"
#include "shop/rewarded_ads.h"
#include "shop/shop.h"
#include "shop/shop_buy_product.h"
#include "shop/shop_context.h"
#include "shop/shop_data.h"
#include "shop/shop_product.h"
#include "shop/shop_wiring.h"
#include "shop/sponsor_screen.h"
#include "tests/platform/temp_dir.h"
#include "text/chat.h"
#include "text/resource_text.h"
#include "text/translator.h"

namespace gw::test {

/// Menus that remember every call of the shop.
class RecordingMenus : public ShopMenus {
  public:
    // Hands the call on to the base before recording it, so the base behaviour stays in place
    // under test.
    void ChangeToRandomMode(bool isRandom) override {
        ShopMenus::ChangeToRandomMode(isRandom);
        calls.push_back(std::string("ChangeToRandomMode(") + (isRandom ? "true" : "false") + ")");
    }
    void RefreshMemoPreviews(int pack) override {
        calls.push_back("RefreshMemoPreviews(" + std::to_string(pack) + ")");
    }
    // The argument becomes part of the recorded text, so a call with -1 is found as
    // "RefreshBackgroundImages(-1)".
    void RefreshBackgroundImages(int bg) override {
        calls.push_back("RefreshBackgroundImages(" + std::to_string(bg) + ")");
    }
    // Notices go into a list of their own, so notices.back() is the latest message whatever other
    // calls came after it.
    void ShowMeldePanel(const std::string& text) override {
        ShopMenus::ShowMeldePanel(text);
        notices.push_back(text);
    }
    // Slot and sprite are joined by a comma without a space; a search text has to be written the
    // same way.
    void ShowSetupAvatar(int slot, const std::string& sprite) override {
        calls.push_back("ShowSetupAvatar(" + std::to_string(slot) + "," + sprite + ")");
    }
    void ShowOnlineAvatar(const std::string& sprite) override {
        calls.push_back("ShowOnlineAvatar(" + sprite + ")");
    }
    void ShowTutorialAvatar(const std::string& sprite) override {
        calls.push_back("ShowTutorialAvatar(" + sprite + ")");
    }
    void RefreshChats() override { calls.push_back("RefreshChats()"); }
    bool IsTutorial() const override { return tutorial; }

    // Compares the whole text including the arguments. It tells neither how often a call came nor
    // in which order.
    bool called(const std::string& call) const {
        for (const auto& c : calls) {
            if (c == call) return true;
        }
        return false;
    }
    // Answer given by IsTutorial(); a test sets it directly.
    bool tutorial = false;
    std::vector<std::string> calls;
    std::vector<std::string> notices;
};

// Base of the shop tests. The constructor prepares the saved data and registers the scene but does
// not load it, so a derived class has to call load() before using any accessor. GoogleTest makes a
// new fixture for each test, so coins and purchases do not carry over.
class ShopFixture : public ::testing::Test {
  protected:
    ShopFixture()
        : translator(std::make_shared<Translator>(resourceLoaderFor(defaultResourceRoot()))),
          chat(resourceLoaderFor(defaultResourceRoot())) {
        // The order matters: the store is opened first, antiCheat is attached to it, the start-up
        // grants are written through antiCheat, and only then is the profile data built on both.
        // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow.
        auto opened = KeyValueStore::open(dir / "profile.db");
        EXPECT_TRUE(opened.result.ok()) << opened.result.message;
        store = std::move(opened.store);
        antiCheat.attach(*store, "shop-test-device");
        EXPECT_TRUE(RunProfileStartUp(antiCheat, "en", 424242).saved);
        saved = std::make_shared<StoreProfileData>(*store, antiCheat);
        chat.LoadChat("english");
        // Tests that advance the clock rely on these two times: an advert is ready after 1 s and
        // runs for 5 s.
        ads.loadSeconds = 1.0;
        ads.advertSeconds = 5.0f;
        // Only stores the function. wire() runs when the scene is loaded, and again on a reload,
        // with the same store, menus and advertising service but new game objects.
        engine.registerScene("Main Scene", [this](Scene& s) { wire(s); });
    }

    void wire(Scene& s) {
        GameObject& controller = s.create("GameController");
        controller.setTag("GameController");
        ShopServices services;
        services.seam = {saved, std::make_shared<GameSound>(), translator,
                         std::make_shared<RecordingVibration>()};
        services.chat = &chat;
        services.ads = &ads;
        services.adsGameId = "test-game";
        // Has to come before the screens: it returns the context that receives the menus and the
        // listener, and it puts ShopData on the controller.
        ShopContext& hooks = wireShopData(s, services);
        hooks.menus = menus;
        hooks.onProductChosen.addListener([this](const ProductChosen& c) { chosen.push_back(c); });
        // A fixed seed keeps the random memo previews the same from run to run.
        hooks.gameObject().getComponent<ShopData>()->seedRandom(7);
        GameObject& canvas = s.create("Canvas");
        canvas.addComponent<Canvas>();
        canvas.addComponent<RectTransform>().stretch();
        wireShopScreen(s, canvas);
        wireAvatarsPanel(s, canvas);
        wireMemoPackPanel(s, canvas);
        wireSponsorScreen(s);
    }

    /// Loads the scene and lets the grids build.
    void load() {
        engine.loadScene("Main Scene");
        backend.advance(0.2);
    }

    Scene& scene() { return engine.scene(); }
    // Looked up on every call, so after a reload the accessors below reach the new scene's
    // components. A reference kept from before the reload must not be used. The result is
    // dereferenced unchecked, so the scene has to be loaded.
    GameObject& controller() { return *ControllerObject(scene()); }
    Shop& shop() { return *controller().getComponent<Shop>(); }
    ShopData& data() { return *controller().getComponent<ShopData>(); }
    ShopBuyProduct& buy() { return *controller().getComponent<ShopBuyProduct>(); }
    AvatarsPanel& avatars() { return *controller().getComponent<AvatarsPanel>(); }
    MemoPackPanel& memoPacks() { return *controller().getComponent<MemoPackPanel>(); }
    RewardedAds& rewarded() { return *controller().getComponent<RewardedAds>(); }
    SponsorScreen& sponsor() { return *controller().getComponent<SponsorScreen>(); }

    /// Sets the saved coins the way the game does: through the hashed write.
    void setCoins(int coins) { ASSERT_TRUE(saved->SaveData("Coins", coins)); }
    // Reads the store itself, not the counter on screen, which lags behind while it counts. A
    // missing key reads as 0.
    int savedCoins() const { return store->getInt("Coins", 0); }

    /// The entry of a tab that currently shows productNr.
    ShopProduct* entryShowing(categories c, int productNr) {
        // Entries show other products once the order changes, so the search goes by the number
        // shown and not by position. It returns null when no entry of the tab shows it.
        for (ShopProduct* p : shop().Entries(c)) {
            if (p->productNr == productNr) return p;
        }
        return nullptr;
    }
    std::vector<int> shownNumbers(categories c) {
        std::vector<int> out;
        for (ShopProduct* p : shop().Entries(c)) out.push_back(p->productNr);
        return out;
    }
    /// Opens the buy-product panel from the shop's entry and presses the buy button.
    void buyFromShop(int productNr) {
        // The optional is dereferenced unchecked, so productNr has to lie inside one of the
        // category blocks.
        const auto c = *CategoryOf(productNr);
        shop().ChangeShopCategory(static_cast<int>(c));
        ShopProduct* entry = entryShowing(c, productNr);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(entry, nullptr) << productNr;
        entry->BuyProduct();
        ASSERT_TRUE(buy().IsShopBuyProductIsOpen());
        buy().BuyProduct();
    }

    // Members are destroyed in reverse order: backend and engine go first, then the services the
    // scene points to, then antiCheat and the store, and the folder last. Moving a member up or
    // down can leave a user outliving what it uses.
    TempDir dir;
    std::unique_ptr<KeyValueStore> store;
    AntiCheatSystem antiCheat;
    std::shared_ptr<ProfileData> saved;
    std::shared_ptr<Translator> translator;
    Chat chat;
    LocalAdvertisingService ads;
    std::shared_ptr<RecordingMenus> menus = std::make_shared<RecordingMenus>();
    std::vector<ProductChosen> chosen;
    Engine engine;
    HeadlessBackend backend{engine};
};

}  // namespace gw::test
