/*
 * Turns one press of the back key into the step back that fits the current state. The key arrives
 * from update or from the match through OnBackKey, which lets one call per frame go on to
 * BackButtonWasPressed. That method walks from the topmost state down to the screen being opened,
 * and the first state that matches ends the walk, so a covered screen does not react as well. The
 * component references are fetched once, on first need, and shared by all these steps.
 */
#include "screens/back_button_handler.h"

#include "audio/sound_controller.h"
#include "engine/engine.h"
#include "match/game_controller.h"
#include "match/settings.h"
#include "screens/menu.h"
#include "screens/menu_game_finish.h"
#include "screens/missed_chances.h"
#include "screens/news.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/settings_menu.h"
#include "screens/share_panel.h"
#include "screens/stats.h"
#include "screens/ui_kit.h"

namespace gw {

void BackButtonHandler::onEnable() {
    if (!fetched_) fetch();
}

// Fills the references a single time; a component that is absent at that moment stays an empty
// reference, which is why the users test them. The replay and the share panel are looked up at
// each press instead, and the main scene adds the replay after this handler.
void BackButtonHandler::fetch() {
    fetched_ = true;
    hooks_ = &ScreenHooks::of(scene());
    _menu = getComponent<Menu>();
    gc = getComponent<GameController>();
    _menuGameFinish = getComponent<MenuGameFinish>();
    _prepareMenu = getComponent<PrepareMenu>();
    _statsPanel = getComponent<Stats>();
    _newsPanel = getComponent<News>();
    _settingsPanel = getComponent<SettingsMenu>();
}

void BackButtonHandler::update(float /*dt*/) {
    if (engine().input().backKey) OnBackKey();
}

void BackButtonHandler::OnBackKey() {
    // If update and the match both report the key in frame 120, the first call stores 120 and the
    // second returns here. The start value ~0 matches no real frame, so a press in frame 0 still
    // counts.
    if (lastBackFrame_ == engine().frameCount()) return;
    lastBackFrame_ = engine().frameCount();
    BackButtonWasPressed();
}

void BackButtonHandler::playBack() {
    if (!fetched_) fetch();
    if (auto* s = hooks_->sound->effects()) s->PlayClickBackSound();
}

void BackButtonHandler::BackButtonWasPressed() {
    if (!fetched_) fetch();
    ShopHooks& shop = *hooks_->shop;

    // 1. The tutorial is never left by the back key.
    if (Settings::isTutorial) {
        // An open shop panel closes before the skip question is offered, and that question needs a
        // saved "Tutorial" of exactly 1.
        if (shop.IsShopBuyProductIsOpen())
            shop.CloseBuyProductPanel();
        else if (shop.IsAvatarsPanelIsOpen())
            shop.CloseAvatarsPanel();
        else if (hooks_->saved->GetInt("Tutorial", 0) == 1)
            hooks_->tutorial->OpenSkipTutorialPanel();
        // Returns even if no branch applied; otherwise the press would fall through and leave a
        // screen behind the tutorial.
        return;
    }
    // 2. The connecting window.
    if (hooks_->online->isConnectingPanelShown()) {
        hooks_->online->CancelConnectionSoCLoseIsConnectionWindow();
        return;
    }
    // 3. The quick-chat panel lies over the lobby and the match: it closes first.
    if (hooks_->chats && hooks_->chats->IsChatsPanelOpen()) {
        hooks_->chats->CloseChatsPanel();
        playBack();
        return;
    }
    // The share panel lies over the lobby: it closes before the lobby is left.
    if (SharePanel* share = getComponent<SharePanel>(); share && share->IsSharePanelOpen()) {
        share->CloseSharePanel();
        playBack();
        return;
    }
    // 4. A running or finished match.
    if (gc && gc->hasStartedGame) {
        // Without the result component a running match swallows the press rather than passing it
        // on to the menus.
        if (!_menuGameFinish) return;
        MissedChancesReplay* replay = getComponent<MissedChancesReplay>();
        if (gc->isGameFinished && replay && replay->IsOpen())
            replay->Close();  // the replay lies over the result screen
        else if (gc->isGameFinished)
            _menuGameFinish->CallReallyWantToExitPanel();
        else if (_menuGameFinish->CheckIfMenuIsSchonOpen())
            _menuGameFinish->Rematch();
        else if (hooks_->reward->IsPanelOpen())
            hooks_->reward->SkipPlayerRewardPanel();
        else
            _menuGameFinish->CallReallyWantToExitPanel();
        return;
    }
    // 5. By the screen being opened.
    if (!_menu) return;
    Menu& m = *_menu.get();
    GameObject* target = m.upComingOpenScreen;
    // Compares with the screen being opened, so a press during a change of screens acts for the
    // one arriving. A target that is none of these four does nothing.
    if (target == m.title_Screen_Panel) {
        // The credits belong to the settings, so they close first and a second press closes the
        // settings. With no settings open, the press toggles the quit question.
        if (!_settingsPanel || !_settingsPanel->IsSettingsMenuOpened())
            OpenReallyWantsToExitAppPanel();
        else if (_settingsPanel->IsCreditsPanelOpened())
            _settingsPanel->CloseCreditsPanel();
        else
            _settingsPanel->CloseMenu();
    } else if (target == m.online_Menu_Panel) {
        if (shop.IsShopBuyProductIsOpen())
            shop.CloseBuyProductPanel();
        else if (_statsPanel && _statsPanel->IsPanelOpened())
            _statsPanel->CloseStatsPanel();
        else if (_newsPanel && _newsPanel->IsNewsPanelOpen())
            _newsPanel->CloseNewsPanel();
        else {
            // Reached only with no panel open over the online menu, so each press undoes one
            // layer.
            m.OpenOnlineScreen(m.title_Screen_Panel);
            playBack();
        }
    } else if (target == m.game_Prepare_Panel) {
        if (shop.IsShopBuyProductIsOpen())
            shop.CloseBuyProductPanel();
        else if (shop.IsAvatarsPanelIsOpen())
            shop.CloseAvatarsPanel();
        else if (shop.IsMemoPackPanelIsOpen())
            shop.CloseMemoPackPanel();
        else {
            // The setup screen serves both the lobby and offline play; this flag picks the way
            // back, and a missing PrepareMenu counts as offline.
            if (_prepareMenu && _prepareMenu->isOnlineGame)
                m.OpenOnlineScreen(m.online_Menu_Panel);
            else
                m.OpenOfflineScreen(m.title_Screen_Panel);
            playBack();
        }
    } else if (target == m.shop_Panel) {
        if (shop.IsShopBuyProductIsOpen())
            shop.CloseBuyProductPanel();
        else
            m.BackPrepareMenu();
    }
}

void BackButtonHandler::OpenReallyWantsToExitAppPanel() {
    // Toggles: a second back press on the title takes the question away again.
    ui_kit::setActive(reallyWantsToExitApplicationPanel,
                      !ui_kit::isShown(reallyWantsToExitApplicationPanel));
}

void BackButtonHandler::CloseReallyWantsToExitAppPanel() {
    ui_kit::setActive(reallyWantsToExitApplicationPanel, false);
}

void BackButtonHandler::CloseApplication() { engine().quit(); }

}  // namespace gw
