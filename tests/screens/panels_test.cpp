// Every panel that opens over a screen covers it: with the panel open, a touch on any button
// of the screens below lands on the panel. Played on the whole main scene with the shop,
// the pickers and the tutorial over a real saved-data store.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "match/game_controller.h"
#include "match/settings.h"
#include "screens/main_scene.h"
#include "screens/menu.h"
#include "screens/menu_game_finish.h"
#include "screens/news.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/settings_menu.h"
#include "screens/stats.h"
#include "screens/tutorial/tutorial.h"
#include "tests/shop/shop_fixture.h"

namespace gw::test {
namespace {

class PanelsTest : public ShopFixture {
  protected:
    PanelsTest() {
        EXPECT_TRUE(store->setInt("Tutorial", 1).ok());
        engine.registerScene("Main Scene", [this](Scene& s) {
            MainSceneDeps deps;
            deps.store = store.get();
            deps.antiCheat = &antiCheat;
            deps.seed = 11;
            deps.withShop = true;
            deps.withTutorial = true;
            deps.chat = &chat;
            deps.ads = &ads;
            wireMainScene(s, deps);
        });
    }
    void TearDown() override { engine.setTimeScale(1); }

    Driver driver{engine, [this] { backend.stepFrame(); }, backend.frameStep()};
    void driverKey(const std::string& line) { driver.execute(line); }
    static bool inside(const GameObject* o, const GameObject& panel) {
        for (; o; o = o->parent()) {
            if (o == &panel) return true;
        }
        return false;
    }

    template <class T>
    T& on() {
        return *OnController<T>(scene());
    }
    Menu& menu() { return on<Menu>(); }
    void open(GameObject* screen) {
        menu().OpenOfflineScreen(screen);
        backend.advance(1);
    }

    /// The buttons outside `panel` that a touch on their centre does not bring to the panel.
    std::vector<std::string> reachableBelow(GameObject& panel,
                                            const std::set<std::string>& allowed) {
        std::vector<std::string> out;
        for (Button* b : scene().findComponents<Button>()) {
            GameObject& o = b->gameObject();
            if (!o.activeInHierarchy() || !b->interactable || allowed.count(o.name())) continue;
            if (inside(&o, panel)) continue;
            const RectTransform* rt = o.getComponent<RectTransform>();
            if (!rt) continue;
            GameObject* hit = engine.ui().raycast(scene(), rt->screenRect().center());
            if (inside(hit, panel)) continue;
            out.push_back(o.name() + " (hit " + (hit ? hit->name() : std::string("nothing")) + ")");
        }
        return out;
    }
};

TEST_F(PanelsTest, EveryPanelOverAScreenTakesTheTouchesOfTheButtonsBelow) {
    struct Case {
        const char* panel;
        std::function<void()> openIt;
        std::set<std::string> allowed = {};  // stays usable on purpose
    };
    const std::vector<Case> cases = {
        {"settingsMenu", [&] { on<SettingsMenu>().OpenMenu(); }},
        {"creditsPanel",
         [&] {
             on<SettingsMenu>().OpenMenu();
             on<SettingsMenu>().OpenCreditsPanel();
         }},
        {"privacyPolicyPanel",
         [&] {
             on<SettingsMenu>().OpenMenu();
             on<Tutorial>().OpenPrivacyPolicy();
         }},
        {"reallyWantsToExitApplicationPanel", [&] { driverKey("key back"); }},
        {"statsPanel",
         [&] {
             open(menu().online_Menu_Panel);
             on<Stats>().CallStatsPanel();
         }},
        {"newsPanel",
         [&] {
             open(menu().online_Menu_Panel);
             on<News>().OpenNewsPanel(0);
         }},
        {"avatarsPanel",
         [&] {
             open(menu().game_Prepare_Panel);
             ScreenHooks::of(scene()).shop->OpenAvatarsPanel(0);
         }},
        {"memoPackPanel",
         [&] {
             open(menu().game_Prepare_Panel);
             ScreenHooks::of(scene()).shop->OpenMemoPackPanel();
         }},
        {"shopBuyProductPanel",
         [&] {
             open(menu().shop_Panel);
             entryShowing(categories::back_Cards, 1000001)->BuyProduct();
         }},
        // Paused, the pause button stays in reach: pressed again it continues.
        {"menuGameFinish_Content",
         [&] {
             open(menu().game_Prepare_Panel);
             OnController<PrepareMenu>(scene())->StartGame();
             backend.advance(3);
             on<MenuGameFinish>().Pause();
         },
         {"pauseButton"}},
        {"reallyExitGamePanel",
         [&] {
             open(menu().game_Prepare_Panel);
             OnController<PrepareMenu>(scene())->StartGame();
             backend.advance(3);
             driverKey("key back");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        Settings::ResetProcessState();
        engine.setTimeScale(1);
        load();
        backend.advance(1);
        c.openIt();
        backend.advance(1);
        GameObject* panel = scene().find(c.panel, true);
        if (!panel || !panel->activeInHierarchy()) {
            ADD_FAILURE() << "the panel did not open";
            continue;
        }
        EXPECT_EQ(reachableBelow(*panel, c.allowed), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace gw::test
