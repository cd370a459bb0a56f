// The menus with the real shop and its pickers over a real saved-data store.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/driver.h"
#include "engine/headless/headless_backend.h"
#include "match/settings.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_data.h"
#include "screens/main_scene.h"
#include "screens/menu.h"
#include "screens/screen_hooks.h"

namespace gw::test {
namespace {

// Runs the main scene with the shop switched on, over a store opened in a temporary directory, and
// checks that the menus and the shop's panels work together. SetUp opens the store, attaches the
// anti-cheat system, wraps both as the saved data and only then loads the scene that uses it. The
// tests act through driver commands and advance the backend to let panels open or close before
// they look.
class ShopLinkTest : public ::testing::Test {
  protected:
    // The random seed and the fixture's address go into the name to keep runs at the same time out
    // of each other's directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("gw-menus-shop-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::unique_ptr<KeyValueStore> store;
    AntiCheatSystem antiCheat;
    std::shared_ptr<ProfileData> saved;
    // Members are destroyed in reverse order, so the engine and its scene go before the saved
    // data, the anti-cheat system and the store declared above.
    Engine engine;
    HeadlessBackend backend{engine};
    Driver driver{engine, [this] { backend.stepFrame(); }, backend.frameStep()};

    void SetUp() override {
        // Settings holds static state, which would otherwise carry over from an earlier test in
        // the same process.
        Settings::ResetProcessState();
        std::filesystem::create_directories(dir);
        auto opened = KeyValueStore::open(dir / "profile.db");
        ASSERT_TRUE(opened.result.ok()) << opened.result.message;
        store = std::move(opened.store);
        antiCheat.attach(*store, "test-device");
        ASSERT_TRUE(antiCheat.FirstStart());
        saved = std::make_shared<StoreProfileData>(*store, antiCheat);
        engine.registerScene("Main Scene", [this](Scene& s) {
            MainSceneDeps deps;
            deps.saved = saved;
            deps.withShop = true;
            wireMainScene(s, deps);
        });
        engine.loadScene("Main Scene");
        backend.advance(1.0);
    }
    void TearDown() override {
        engine.loadScene("Main Scene");  // components let go of the store before it closes
        // With an error code remove_all does not throw, so a directory that cannot be deleted does
        // not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool shown(const std::string& name) {
        GameObject* o = driver.findObject(name);
        return o && o->activeInHierarchy();
    }
    Menu& menu() { return *engine.scene().findWithTag("GameController")->getComponent<Menu>(); }
};

TEST_F(ShopLinkTest, TheAvatarPickerOpensFromTheSetupAndTheBackKeyClosesItFirst) {
    driver.execute("tap playOfflineButton");
    backend.advance(1.0);
    ASSERT_EQ(menu().currentScreen, menu().game_Prepare_Panel);
    driver.execute("tap avatarImages_0");
    backend.advance(0.5);
    EXPECT_TRUE(ScreenHooks::of(engine.scene()).shop->IsAvatarsPanelIsOpen());
    driver.execute("key back");
    backend.advance(0.5);
    EXPECT_FALSE(ScreenHooks::of(engine.scene()).shop->IsAvatarsPanelIsOpen());
    // The back key must be used up by the picker: the setup is still the screen in front, not the
    // title.
    EXPECT_EQ(menu().upComingOpenScreen, menu().game_Prepare_Panel);
}

TEST_F(ShopLinkTest, TheShopScreenHostsTheShopContent) {
    driver.execute("tap shopButton");
    backend.advance(1.0);
    ASSERT_EQ(menu().currentScreen, menu().shop_Panel);
    EXPECT_TRUE(shown("shopScreen"));
    driver.execute("tap shopBackButton");
    backend.advance(1.0);
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
}

}  // namespace
}  // namespace gw::test
