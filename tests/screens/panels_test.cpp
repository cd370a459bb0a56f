// Every panel that opens over a screen covers it: with the panel open, a touch on any button
// of the screens below lands on the panel. Played on the whole main scene with the shop,
// the pickers and the tutorial over a real saved-data store.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "match/game_controller.h"
#include "match/settings.h"
#include "profile/player_reward.h"
#include "screens/main_scene.h"
#include "screens/menu.h"
#include "screens/menu_game_finish.h"
#include "screens/message_panel.h"
#include "screens/news.h"
#include "screens/online_menu.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/settings_menu.h"
#include "screens/stats.h"
#include "screens/tutorial/tutorial.h"
#include "tests/screens/whole_scene_fixture.h"

namespace gw::test {
namespace {

class PanelsTest : public WholeSceneFixture {
  protected:
    // Climbs from the object through its parents, and the panel itself counts as inside. A null
    // object gives false, so a touch that hits nothing is treated as not reaching the panel.
    static bool inside(const GameObject* o, const GameObject& panel) {
        for (; o; o = o->parent()) {
            if (o == &panel) return true;
        }
        return false;
    }

    /// The controls (buttons, toggles, fields, sliders) outside `panel` that a touch on their
    /// centre does not bring to the panel.
    std::vector<std::string> reachableBelow(GameObject& panel,
                                            const std::set<std::string>& allowed) {
        std::vector<std::string> out;
        // One pass for each kind of control, all adding to the same list, so a single failure
        // names everything still reachable.
        collectReachable<Button>(panel, allowed, out);
        collectReachable<Toggle>(panel, allowed, out);
        collectReachable<InputField>(panel, allowed, out);
        collectReachable<Slider>(panel, allowed, out);
        return out;
    }

    template <typename Control>
    void collectReachable(GameObject& panel, const std::set<std::string>& allowed,
                          std::vector<std::string>& out) {
        for (Control* b : scene().findComponents<Control>()) {
            GameObject& o = b->gameObject();
            // Controls that are hidden or not interactable cannot be used anyway, and the allowed
            // names are meant to stay usable, so none of them count as reachable.
            if (!o.activeInHierarchy() || !b->interactable || allowed.count(o.name())) continue;
            // The panel's own buttons are supposed to take touches.
            if (inside(&o, panel)) continue;
            const RectTransform* rt = o.getComponent<RectTransform>();
            if (!rt) continue;
            // One touch at the centre stands for the whole control. The hit may be a child of the
            // panel, such as a label or button, which is why the result goes through inside() and
            // is not compared with the panel directly.
            GameObject* hit = engine.ui().raycast(scene(), rt->screenRect().center());
            if (inside(hit, panel)) continue;
            // Names what was touched and what took it, for example "shopButton (hit nothing)", so
            // a failure can be understood without running the scene.
            out.push_back(o.name() + " (hit " + (hit ? hit->name() : std::string("nothing")) + ")");
        }
    }
};

TEST_F(PanelsTest, EveryPanelOverAScreenTakesTheTouchesOfTheButtonsBelow) {
    struct Case {
        const char* panel;
        std::function<void()> openIt;
        std::set<std::string> allowed = {};  // stays usable on purpose
    };
    // The lambdas look up the scene and its components only when they run. That is why the table
    // can be built once, before launch() has prepared the scene for each case.
    const std::vector<Case> cases = {
        {"settingsMenu", [&] { on<SettingsMenu>().OpenMenu(); }},
        {"creditsPanel",
         [&] {
             // Credits and the privacy policy are opened with the settings menu already up, so the
             // settings' own controls are among those that must be covered.
             on<SettingsMenu>().OpenMenu();
             on<SettingsMenu>().OpenCreditsPanel();
         }},
        {"privacyPolicyPanel",
         [&] {
             on<SettingsMenu>().OpenMenu();
             on<Tutorial>().OpenPrivacyPolicy();
         }},
        {"reallyWantsToExitApplicationPanel", [&] { execute("key back"); }},
        {"skipTutorialPanel",
         [&] {
             on<Tutorial>().StartTutorial();
             // Lets the tutorial run for two seconds before asking for its skip panel.
             backend.advance(2);
             on<Tutorial>().OpenSkipTutorialPanel();
         }},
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
             // Goes through the shop entry showing product 1000001, since the buy panel is opened
             // by an entry and not by a call on the shop itself.
             entryShowing(categories::back_Cards, 1000001)->BuyProduct();
         }},
        // Paused, the pause button stays in reach: pressed again it continues.
        {"menuGameFinish_Content",
         [&] {
             // A match needs the setup screen, the start and three seconds to get going; the leave
             // and reward cases below follow the same steps.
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
             // The key's effect depends on the state: on the title screen it opens the quit panel,
             // in a running match this one.
             execute("key back");
         }},
        {"joinFriendsPanel",
         [&] {
             open(menu().online_Menu_Panel);
             on<OnlineMenu>().OpenJoinRoomPanel();
         }},
        {"isConnectingPanel",
         [&] {
             open(menu().online_Menu_Panel);
             on<ConnectingWindow>().ShowIsConnectingWindow("RandomRoom");
         }},
        {"noConnectionPanel", [&] { on<OnlineMenu>().ActivateLoadingPanel(); }},
        {"playerRewardPanel",
         [&] {
             open(menu().game_Prepare_Panel);
             OnController<PrepareMenu>(scene())->StartGame();
             backend.advance(3);
             on<PlayerReward>().CallPlayerRewardPanel("ada", 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        // Each case launches anew, so a panel opened by one case cannot cover the buttons in the
        // next.
        launch();
        c.openIt();
        backend.advance(1);
        GameObject* panel = scene().find(c.panel, true);
        // A panel that is missing and one that exists but is inactive both count as not opened.
        // The failure is recorded and the loop goes on, so the remaining panels are still checked.
        if (!panel || !panel->activeInHierarchy()) {
            ADD_FAILURE() << "the panel did not open";
            continue;
        }
        // Comparing with an empty list, and not just its size, makes the failure message print the
        // reachable controls.
        EXPECT_EQ(reachableBelow(*panel, c.allowed), std::vector<std::string>{});
    }
}

namespace {
// The comparisons are strict, so rectangles that only share an edge do not overlap: with x 0,
// width 10 beside x 10, the test 10 < 0 + 10 is false.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
}  // namespace

TEST_F(PanelsTest, NoticesAndOverlaysLeaveTheButtonsAndCardsAsTheyAre) {
    const std::vector<std::pair<const char*, std::function<void()>>> screens = {
        {"title", [] {}},
        {"setup", [&] { open(menu().game_Prepare_Panel); }},
        {"shop", [&] { open(menu().shop_Panel); }},
        {"online", [&] { open(menu().online_Menu_Panel); }},
        // A friends' room shows the code's Copy and Share beside the title.
        {"friends' lobby",
         [&] {
             open(menu().game_Prepare_Panel);
             // No room is joined here; the two lobby panels are switched on by hand to get the
             // layout of a friends' room.
             auto& lobby = *OnController<PrepareMenu>(scene());
             lobby.shareCopyPanel->setActive(true);
             lobby.panelEXPCash->setActive(true);
         }},
    };
    for (const auto& [where, openIt] : screens) {
        SCOPED_TRACE(where);
        launch();
        openIt();
        // A notice (bought, coming soon ...) covers no button.
        MessagePanel::of(scene())->ShowMeldePanel("Successfully bought Owl!");
        // One frame is enough to bring the notice into the layout, and its rectangle is measured
        // while it is showing.
        backend.stepFrame();
        const Rect notice =
            scene().find("meldungPanel")->getComponent<RectTransform>()->screenRect();
        for (Button* b : scene().findComponents<Button>()) {
            GameObject& o = b->gameObject();
            if (!o.activeInHierarchy() || !o.getComponent<RectTransform>()) continue;
            EXPECT_FALSE(overlaps(notice, o.getComponent<RectTransform>()->screenRect()))
                << o.name();
        }
        // A layer laid over a whole rounded card keeps the card's corners.
        for (Image* img : scene().findComponents<Image>()) {
            GameObject& o = img->gameObject();
            // Only plain coloured layers matter: fully transparent images draw nothing, and images
            // with a sprite are left out.
            if (!o.activeInHierarchy() || img->color.a <= 0 || !img->sprite.empty()) continue;
            const Rect r = o.getComponent<RectTransform>()->screenRect();
            // Looks for the nearest ancestor that has an image and compares with that one alone;
            // the break below ends the climb there.
            for (GameObject* p = o.parent(); p; p = p->parent()) {
                const Image* under = p->getComponent<Image>();
                if (!under) continue;
                const Rect u = p->getComponent<RectTransform>()->screenRect();
                // Less than one unit of difference on position and size counts as the same
                // rectangle, which leaves room for rounding in the layout.
                const bool same = std::abs(u.x - r.x) < 1 && std::abs(u.y - r.y) < 1 &&
                                  std::abs(u.w - r.w) < 1 && std::abs(u.h - r.h) < 1;
                // A layer that fills its card needs at least the card's corner radius. Over a card
                // with radius 20, a layer with radius 0 would paint square corners and fails,
                // while 20 passes; a layer of another size is not judged.
                EXPECT_FALSE(same && img->cornerRadius < under->cornerRadius)
                    << o.name() << " over " << p->name();
                break;
            }
        }
    }
}

}  // namespace
}  // namespace gw::test
