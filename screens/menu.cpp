/*
 * Switches between the menu screens, sets the table pictures and hands over from the menus to a
 * match. A normal switch runs in two steps: OpenScreen records the target and triggers the old
 * screen's closing, and currentScreen moves on only when ScreenClosed is called. That call comes
 * from MenuUIs, a relay that turns messages sent to its own object into calls on the components of
 * the controller object. An immediate switch does both steps at once and waits for no message. The
 * subsystems outside the menu are reached through the ScreenHooks that awake fetches.
 */
#include "screens/menu.h"

#include <spdlog/spdlog.h>

#include "audio/sound_controller.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/world.h"
#include "match/game_controller.h"
#include "match/settings.h"
#include "screens/menu_game_finish.h"
#include "screens/news.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/settings_menu.h"
#include "screens/stats.h"
#include "screens/ui_kit.h"
#include "screens/vs_panel.h"

namespace gw {

using namespace screen_names;

namespace {

// Gives null both for a missing object and for one without an Animator, so callers need a single
// check.
Animator* animatorOf(GameObject* obj) { return obj ? obj->getComponent<Animator>() : nullptr; }

}  // namespace

// ---- Component ---------------------------------------------------------------------------

void Menu::awake() {
    hooks_ = &ScreenHooks::of(scene());
    // The sibling components are optional: each of these may be null, and later uses test for
    // that.
    prepareMenu_ = getComponent<PrepareMenu>();
    settingsMenu_ = getComponent<SettingsMenu>();
    stats_ = getComponent<Stats>();
    news_ = getComponent<News>();
    vsPanel_ = getComponent<VSPanel>();
    gc_ = getComponent<GameController>();

    // Both pointers start on the title, which means no switch is pending; a request to open the
    // title at this point returns at once.
    upComingOpenScreen = currentScreen = title_Screen_Panel;
    if (Settings::hasGameJustStarted) {
        // Loaded again after a match or for a rematch: the opening animation stays still.
        if (GameObject* canvas = scene().find("Canvas")) {
            if (auto* a = canvas->getComponent<Animator>()) a->setEnabled(false);
            if (GameObject* white = scene().find("White_Start_Panel", true))
                white->setActive(false);
        }
    } else {
        // The flag lives in Settings rather than in this component, so the next Menu to wake finds
        // it true and takes the branch above.
        Settings::hasGameJustStarted = true;
    }
    RefreshBackgroundImages(-1);
    // With the menu panel already inactive, StartGame skips the background animation and leaves
    // isAnimationOnStartingGame as it is.
    if (hooks_->saved->GetInt("Rematch", 0) == 1) ui_kit::setActive(menu_Panel, false);
}

void Menu::describe(FieldWriter& out) const {
    out.field("currentScreen", currentScreen ? currentScreen->name() : "");
    out.field("upComingOpenScreen", upComingOpenScreen ? upComingOpenScreen->name() : "");
    out.field("isOnline", isOnline);
    out.field("dontTouchPanel", ui_kit::isShown(dontTouchPanel));
    out.field("tempDontTouchPanel", ui_kit::isShown(tempDontTouchPanel));
}

// ---- Helpers -----------------------------------------------------------------------------

void Menu::playSound(void (*play)(SoundController&)) {
    // Takes a plain function pointer, so the lambdas passed in cannot capture anything. Without
    // hooks or sound effects the call does nothing.
    if (SoundController* s = hooks_ ? hooks_->sound->effects() : nullptr) play(*s);
}

void Menu::resetTrigger(GameObject* screen, const char* trigger) {
    if (Animator* a = animatorOf(screen)) a->resetTrigger(trigger);
}

void Menu::setTrigger(GameObject* screen, const char* trigger) {
    if (Animator* a = animatorOf(screen)) a->setTrigger(trigger);
}

// ---- Switching ---------------------------------------------------------------------------

void Menu::OpenOfflineScreen(GameObject* _openScreen) { OpenScreen(_openScreen, false, false); }

void Menu::OpenOfflineScreen(GameObject* _openScreen, bool isSofort) {
    OpenScreen(_openScreen, false, isSofort);
    if (isSofort) {
        // An immediate switch does not raise dontTouchPanel, so this second blocker covers the
        // screen for half a second instead.
        ui_kit::setActive(tempDontTouchPanel, true);
        invoke(kDeactivateTempTouchPanel, 0.5f, [this] { DeactivateTempTouchPanel(); });
    }
}

void Menu::OpenOnlineScreen(GameObject* _openScreen) { OpenScreen(_openScreen, true, false); }

void Menu::OpenOnlineScreen(GameObject* _openScreen, bool isSofort) {
    OpenScreen(_openScreen, true, isSofort);
}

// Runs in a fixed order: departure, transition, arrival, then clearing the setup. The departure
// branches need currentScreen to be still the old screen, so they come before the transition,
// which may change it.
void Menu::OpenScreen(GameObject* _openScreen, bool _isOnline, bool isSofort) {
    // Ignores a missing target, the target already pending and the screen still current. While the
    // title is closing in favour of the shop, for example, requests for either of them are
    // dropped.
    if (!_openScreen || _openScreen == upComingOpenScreen || _openScreen == currentScreen) return;
    if (!currentScreen) currentScreen = title_Screen_Panel;
    // Clears open and close triggers still pending from an earlier switch, so that they cannot
    // fire in the middle of this one. The pending screen is included because it may differ from
    // the current one.
    for (GameObject* s : {upComingOpenScreen, currentScreen, _openScreen}) {
        resetTrigger(s, "isOpen");
        resetTrigger(s, "isClose");
    }
    upComingOpenScreen = _openScreen;
    isOnline = _isOnline;
    ShopHooks& shop = *hooks_->shop;

    // Departure.
    if (currentScreen == title_Screen_Panel) {
        if (settingsMenu_) {
            if (settingsMenu_->IsCreditsPanelOpened()) settingsMenu_->CloseCreditsPanel();
            if (settingsMenu_->IsSettingsMenuOpened()) settingsMenu_->CloseMenu();
        }
    } else if (currentScreen == online_Menu_Panel) {
        if (shop.IsShopBuyProductIsOpen()) shop.CloseBuyProductPanel();
        if (stats_ && stats_->IsPanelOpened()) stats_->CloseStatsPanel();
        if (news_ && news_->IsNewsPanelOpen()) news_->CloseNewsPanel();
        hooks_->online->CloseOnlineMenu();
    } else if (currentScreen == game_Prepare_Panel) {
        if (shop.IsAvatarsPanelIsOpen()) shop.CloseAvatarsPanel();
        if (shop.IsMemoPackPanelIsOpen()) shop.CloseMemoPackPanel();
        if (shop.IsShopBuyProductIsOpen()) shop.CloseBuyProductPanel();
        // The argument -1 selects the player's own saved background, so a table set by an explicit
        // index does not outlast the setup screen.
        RefreshBackgroundImages(-1);
        ui_kit::setActive(hooks_->chats->chatsButton, false);
    } else if (currentScreen == shop_Panel) {
        if (shop.IsShopBuyProductIsOpen()) shop.CloseBuyProductPanel();
    }

    // Transition.
    if (isSofort)
        OpenSofortNewScreen();
    else
        CloseCurrentScreen();

    // Arrival.
    if (_openScreen == title_Screen_Panel) {
        // Going to the title as an online switch drops the online session, unless the online game
        // has already started; an offline switch leaves it alone.
        if (_isOnline && !Settings::onlineGameHasAlreadyStarted) {
            hooks_->online->hasBeenKicked = true;
            hooks_->online->LeaveEverything();
            if (prepareMenu_) prepareMenu_->isOnlineGame = false;
        }
    } else if (_openScreen == online_Menu_Panel) {
        hooks_->online->OpenOnlineMenu();
    } else if (_openScreen == game_Prepare_Panel) {
        if (_isOnline)
            hooks_->online->CallOnlinePrepareMenu(true);
        else if (prepareMenu_)
            prepareMenu_->CallMenu();
    } else if (_openScreen == shop_Panel) {
        shop.RefreshShop(true);
    }

    // Leaving the setup screen empties its names. An immediate switch has already made the
    // setup current when it is the target: its freshly loaded names stay, or the match
    // would start with empty ones.
    if (currentScreen == game_Prepare_Panel && _openScreen != game_Prepare_Panel && prepareMenu_) {
        // After an animated switch currentScreen is still the setup here, because ScreenClosed has
        // not run yet. The room is left only for an online switch before the game has started,
        // while the names below are emptied in either mode.
        if (_isOnline && !Settings::onlineGameHasAlreadyStarted) {
            hooks_->online->LeaveRoom();
            prepareMenu_->isOnlineGame = false;
            ui_kit::setActive(prepareMenu_->kickPlayerPanel, false);
        }
        prepareMenu_->playerNames.fill("");
        prepareMenu_->playerNamesSuffix.fill("");
    }
}

// Only starts the closing: currentScreen stays unchanged and touches stay blocked until
// ScreenClosed finishes the switch.
void Menu::CloseCurrentScreen() {
    setTrigger(currentScreen, "isClose");
    ui_kit::setActive(dontTouchPanel, true);
    playSound([](SoundController& s) { s.PlayMenuSwitchedSound(); });
}

// Second half of an animated switch, reached through MenuUIs::ObjectClosed. The target is read
// from upComingOpenScreen, so that must not change between the two halves except through
// OpenScreen.
void Menu::ScreenClosed() {
    setTrigger(upComingOpenScreen, "isOpen");
    currentScreen = upComingOpenScreen;
    ui_kit::setActive(dontTouchPanel, false);
}

void Menu::OpenSofortNewScreen() {
    setTrigger(currentScreen, "isSofortClose");
    setTrigger(upComingOpenScreen, "isSofortOpen");
    currentScreen = upComingOpenScreen;
}

void Menu::DeactivateTempTouchPanel() { ui_kit::setActive(tempDontTouchPanel, false); }

void Menu::BackPrepareMenu() {
    // isOnline holds the mode of the last accepted switch, and that decides which screen lies
    // behind the setup.
    if (isOnline)
        OpenScreen(online_Menu_Panel, true, false);
    else
        OpenScreen(title_Screen_Panel, false, false);
    playSound([](SoundController& s) { s.PlayClickBackSound(); });
}

// Also counts a switch still under way, so the online menu is not requested again while it is
// opening.
void Menu::CheckIfOnlineMenuStillNotOpen() {
    if (upComingOpenScreen != online_Menu_Panel && currentScreen != online_Menu_Panel) {
        OpenScreen(online_Menu_Panel, true, false);
    }
}

// ---- Table and match start ---------------------------------------------------------------

void Menu::RefreshBackgroundImages(int _onlineBackground) {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());  // the wiring may call before awake
    // Once a match has started its table stays as it is, whatever background is asked for.
    if (gc_ && gc_->hasStartedGame) return;
    // Saved backgrounds are product numbers counted from 3000000: 3000002 gives index 2, and a
    // missing entry gives index 0. An explicit argument is used as the index directly.
    int index = _onlineBackground != -1
                    ? _onlineBackground
                    : hooks_->saved->GetInt("Product_Backgrounds", 3000000) - 3000000;
    // Each list is checked on its own, so they may differ in length: index 5 with four tables
    // shows the first table, and an empty list gives an empty picture name.
    auto pick = [index](const std::vector<std::string>& list) {
        if (list.empty()) return std::string();
        return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : list.front();
    };
    // The pictures are UI images or world sprites, whichever the scene gives.
    auto show = [](GameObject* obj, const std::string& sprite) {
        if (!obj) return;
        if (auto* img = obj->getComponent<Image>()) img->sprite = sprite;
        if (auto* sr = obj->getComponent<SpriteRenderer>()) sr->sprite = sprite;
    };
    show(backGroundImage, pick(backgrounds));
    show(tableBlankedImage, pick(tables));
    show(tableObjectsImage, pick(table_Objects));
}

// The trigger number counts from one while the index counts from zero: index 2 gives the prefix
// followed by "03".
std::string Menu::StartTrigger(int backgroundIndex) {
    std::string t(kIsStarting);
    if (backgroundIndex <= 9) t += "0";
    return t + std::to_string(backgroundIndex + 1);
}

void Menu::StartGame() {
    // Drops this component's pending delayed calls before the match begins.
    cancelInvoke();
    const int index = hooks_->saved->GetInt("Product_Backgrounds", 3000000) - 3000000;
    const std::string trigger = StartTrigger(index);
    if (GameObject* cam = scene().findWithTag(kTagMainCamera)) {
        if (auto* a = cam->getComponent<Animator>()) a->setTrigger(std::string(kIsStarting));
    }
    // Must be tested before the panel is hidden below. The flag set here stays true until
    // FinishAnimStartGame clears it, and it is set before the match controller starts.
    if (menu_Panel && menu_Panel->activeSelf()) {
        if (Animator* a = animatorOf(startGameBackgrounds)) a->setTrigger(trigger);
        Settings::isAnimationOnStartingGame = true;
    }
    ui_kit::setActive(menu_Panel, false);
    // The menus' touch block goes with them: an online start comes straight from the
    // connecting window or the lobby, which left it up for the screen switch that never comes.
    ui_kit::setActive(dontTouchPanel, false);
    if (gc_)
        gc_->StartGame();
    else
        spdlog::warn("Menu::StartGame: no match controller on the controller object");
    // The versus panel appears only for online matches in the random mode, after the match
    // controller has been started.
    if (isOnline && Settings::gameMode == Settings::random && vsPanel_) vsPanel_->StartVSPanel();
}

// Reached through MenuUIs::StartGameAnimFinished. The flag is cleared first, so the controller and
// the tutorial already see the animation as over.
void Menu::FinishAnimStartGame() {
    Settings::isAnimationOnStartingGame = false;
    if (gc_) gc_->StartAnimationFinished();
    if (Settings::isTutorial) hooks_->tutorial->ContinueTutorial();
}

// ---- MenuUIs -------------------------------------------------------------------------------

GameObject* MenuUIs::controller() const { return scene().findWithTag(kTagGameController); }

// Registers the handlers on this component's own object, so the relay has to sit on the object
// that receives the messages.
void MenuUIs::awake() {
    hooks_ = &ScreenHooks::of(scene());
    GameObject& o = gameObject();
    o.addMessageHandler(std::string(kObjectClosed), *this, [this] { ObjectClosed(); });
    o.addMessageHandler(std::string(kObjectOpened), *this, [this] { ObjectOpened(); });
    o.addMessageHandler(std::string(kPauseMenuClosed), *this, [this] { PauseMenuClosed(); });
    o.addMessageHandler(std::string(kStartGameAnimFinished), *this,
                        [this] { StartGameAnimFinished(); });
    o.addMessageHandler(std::string(kPlayerRewardClosed), *this, [this] { PlayerRewardClosed(); });
    o.addMessageHandler(std::string(kStartExplosionAnim), *this, [this] { StartExplosionAnim(); });
    o.addMessageHandler(std::string(kCloseVSPanel), *this, [this] { CloseVSPanel(); });
    o.addMessageHandler(std::string(kDisableAnimator), *this, [this] { DisableAnimator(); });
}

void MenuUIs::ObjectClosed() {
    if (GameObject* c = controller()) {
        if (auto* m = c->getComponent<Menu>()) m->ScreenClosed();
    }
}

// Lifts the touch block as ScreenClosed does; doing it twice is harmless, as it only hides the
// panel.
void MenuUIs::ObjectOpened() {
    if (GameObject* c = controller()) {
        if (auto* m = c->getComponent<Menu>()) ui_kit::setActive(m->dontTouchPanel, false);
    }
}

void MenuUIs::PauseMenuClosed() {
    // The relay sits on the panel; MenuGameFinish lives on the controller object.
    if (auto* f = getComponent<MenuGameFinish>()) {
        f->HidePauseMenu();
    } else if (GameObject* c = controller()) {
        if (auto* cf = c->getComponent<MenuGameFinish>()) cf->HidePauseMenu();
    }
}

void MenuUIs::StartGameAnimFinished() {
    if (GameObject* c = controller()) {
        if (auto* m = c->getComponent<Menu>()) m->FinishAnimStartGame();
    }
}

// Hides its own object first, then calls the finish menu, but only if a match has started;
// otherwise closing the reward just hides it.
void MenuUIs::PlayerRewardClosed() {
    gameObject().setActive(false);
    if (GameObject* c = controller()) {
        auto* g = c->getComponent<GameController>();
        auto* f = c->getComponent<MenuGameFinish>();
        if (g && f && g->hasStartedGame) f->CallMenu();
    }
}

void MenuUIs::StartExplosionAnim() {
    if (GameObject* c = controller()) {
        if (auto* v = c->getComponent<VSPanel>()) v->StartExplosion();
    }
    // The sound does not depend on the versus panel: it plays even if no controller object or
    // panel is found.
    if (SoundController* s = hooks_ ? hooks_->sound->effects() : nullptr) s->PlayExplosionSound();
}

void MenuUIs::CloseVSPanel() {
    if (GameObject* c = controller()) {
        if (auto* v = c->getComponent<VSPanel>()) v->CloseVSPanel();
    }
}

void MenuUIs::DisableAnimator() {
    if (auto* a = getComponent<Animator>()) a->setEnabled(false);
    // The relay can sit on several objects, but the white start panel is hidden only when the
    // canvas itself reports.
    if (gameObject().name() == "Canvas") {
        if (GameObject* white = scene().find("White_Start_Panel", true)) white->setActive(false);
    }
}

}  // namespace gw
