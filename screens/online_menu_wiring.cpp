/*
 * Joins the connection logic to a main scene that is already built. Three adapters carry the
 * calls: MenuOnlineScreens and MenuOnlineResult let the online layer drive the menus and the
 * result screen, and MenuOnlineHooks lets the menus call the online layer. wireOnlineIntoMenus
 * creates the lobby and the LaunchManager first, then the menu's controls and windows, and last
 * redirects the setup screen's buttons, which choose between lobby and PrepareMenu at each tap.
 * The net driver command reads and alters the same state for tests.
 */
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/picture_lists.h"
#include "match/settings.h"
#include "online/join_at_start.h"
#include "online/launch_manager.h"
#include "online/match_link.h"
#include "online/multiplayer_manager.h"
#include "profile/anti_cheat_system.h"
#include "profile/level_manager.h"
#include "screens/menu.h"
#include "screens/menu_game_finish.h"
#include "screens/message_panel.h"
#include "screens/online_lobby.h"
#include "screens/online_menu.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/share_panel.h"
#include "screens/ui_kit.h"
#include "text/name_filter.h"
#include "text/name_rules.h"
#include "text/translator.h"

namespace gw {

using namespace ui_kit;

namespace {

// The UTC clock of the kick marks may be shifted by the driver (tests of the minute rule).
long long gUtcShiftSeconds = 0;

// Adds the driver's shift to the real time before splitting it into UTC fields: after "net clock
// 120" the result is two minutes ahead. gmtime_r writes into the local struct, so no static buffer
// is shared with other callers.
std::tm shiftedUtcNow() {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(gUtcShiftSeconds);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

// Menu, PrepareMenu, OnlineMenu and ConnectingWindow all sit on this one tagged object, which is
// why the adapters below need no more than the scene to reach them. Null when the scene has no
// such object.
GameObject* controllerOf(Scene& scene) { return scene.findWithTag("GameController"); }

template <class C>
C* onController(Scene& scene) {
    // Looked up anew at each call. Both a missing controller and a missing component give null, so
    // callers have one case to test.
    GameObject* c = controllerOf(scene);
    return c ? c->getComponent<C>() : nullptr;
}

constexpr const char* kOpenOnlineMenuSofort = "OpenOnlineMenuSofort";

// Null covers two cases, no object of that name and an object without a Button, so callers can
// skip a missing control with a single test.
Button* buttonNamed(Scene& scene, const std::string& name) {
    GameObject* o = scene.find(name, true);
    return o ? o->getComponent<Button>() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Adapters between the online layer and the menus
// ---------------------------------------------------------------------------------------

struct MenuOnlineScreens final : OnlineScreens {
    // Holds nothing but the scene and finds its targets at each call. It has to, because
    // wireLaunchManager creates this adapter before the OnlineMenu and ConnectingWindow components
    // are added. A call whose target is missing does nothing. The scene must outlive the adapter.
    Scene& scene;
    explicit MenuOnlineScreens(Scene& s) : scene(s) {}
    Menu* menu() { return onController<Menu>(scene); }
    ConnectingWindow* window() { return onController<ConnectingWindow>(scene); }
    void OpenOnlineMenu() override {
        if (Menu* m = menu()) m->OpenOnlineScreen(m->online_Menu_Panel);
    }
    void OpenTitleScreen() override {
        if (Menu* m = menu()) m->OpenOnlineScreen(m->title_Screen_Panel);
    }
    void OpenSetupScreen() override {
        if (Menu* m = menu()) m->OpenOnlineScreen(m->game_Prepare_Panel);
    }
    void OpenOnlineMenuSofort() override {
        Menu* m = menu();
        if (!m) return;
        // Asked while the reloaded scene wakes: the screens' animators enter their first
        // state after that and would drop the switch, so it runs on the first frame.
        m->invoke(kOpenOnlineMenuSofort, 0, [m] {
            m->OpenOnlineScreen(m->online_Menu_Panel, true);
            // Set together with the switch, because the setup screen's handlers test this flag at
            // each tap: once it is true they act through the lobby and no longer through
            // PrepareMenu.
            if (auto* pm = m->getComponent<PrepareMenu>()) pm->isOnlineGame = true;
        });
    }
    void CheckIfOnlineMenuStillNotOpen() override {
        if (Menu* m = menu()) m->CheckIfOnlineMenuStillNotOpen();
    }
    // While this panel is shown isScreenReady answers false, so the title and the online menu both
    // count as not ready until it is hidden again.
    void ShowDontTouchPanel() override {
        if (Menu* m = menu()) setActive(m->dontTouchPanel, true);
    }
    // A scene without a message panel drops the text silently, so the online layer may call this
    // at any time.
    void ShowMessage(const std::string& text, bool warning) override {
        MessagePanel* p = MessagePanel::of(scene);
        if (!p) return;
        if (warning)
            p->ShowWarningMeldePanel(text);
        else
            p->ShowMeldePanel(text);
    }
    void CancelJoiningRoom() override {
        if (OnlineMenu* om = onController<OnlineMenu>(scene)) om->CancelJoiningRoom();
    }
    void ShowIsConnectingWindow(const std::string& key) override {
        if (ConnectingWindow* w = window()) w->ShowIsConnectingWindow(key);
    }
    void CloseIsConnectedWindow() override {
        if (ConnectingWindow* w = window()) w->CloseIsConnectedWindow();
    }
    void ConnectionSuccess() override {
        if (ConnectingWindow* w = window()) w->ConnectionSuccess();
    }
    void CancelConnectionSoCLoseIsConnectionWindow() override {
        if (ConnectingWindow* w = window()) w->CancelConnectionSoCLoseIsConnectionWindow();
    }
    // A missing window counts as not shown, so it does not hold back isScreenReady.
    bool isConnectingPanelShown() override {
        ConnectingWindow* w = window();
        return w && w->IsShown();
    }
    void AfterAppWasPausesPasteRoomName() override {
        if (OnlineMenu* om = onController<OnlineMenu>(scene)) om->AfterAppWasPausesPasteRoomName();
    }
    bool isOnlineScreens() override {
        Menu* m = menu();
        return m && m->isOnline;
    }
    // A screen is ready when it is current, no switch is under way and nothing blocks it.
    bool isScreenReady(GameObject*(Menu::*screen)) {
        Menu* m = menu();
        // Both pointers must name the asked screen. With the title current and the online menu
        // upcoming, the title fails the second test and the online menu the first, so neither is
        // ready during the switch.
        return m && m->currentScreen == m->*screen && m->upComingOpenScreen == m->*screen &&
               !isShown(m->dontTouchPanel) && !isConnectingPanelShown();
    }
    // The tutorial also runs with the title as its screen, so the flag is tested first;
    // isOnlineMenuReady has no such condition.
    bool isTitleScreenReady() override {
        return !Settings::isTutorial && isScreenReady(&Menu::title_Screen_Panel);
    }
    bool isOnlineMenuReady() override { return isScreenReady(&Menu::online_Menu_Panel); }
    void ActivateLoadingPanel() override {
        if (OnlineMenu* om = onController<OnlineMenu>(scene)) om->ActivateLoadingPanel();
    }
    void DeactivateLoadingPanel() override {
        if (OnlineMenu* om = onController<OnlineMenu>(scene)) om->DeactivateLoadingPanel();
    }
};

// What the menus ask of online play (ScreenHooks::online).
struct MenuOnlineHooks final : OnlineHooks {
    // The opposite direction to MenuOnlineScreens: the menus call this and it passes the call on
    // to the LaunchManager, the lobby or the OnlineMenu. With no LaunchManager, questions get
    // false or an empty name and requests are dropped.
    Scene& scene;
    explicit MenuOnlineHooks(Scene& s) : scene(s) {}
    LaunchManager* lm() { return LaunchManager::of(scene); }
    OnlineMenu* om() { return onController<OnlineMenu>(scene); }
    void LeaveEverything() override {
        if (LaunchManager* l = lm()) {
            // The kick mark is handed over before leaving, so that it is already set while
            // LeaveEverything runs. It is passed on only when true, so a mark the manager already
            // has is not erased, and cleared here afterwards so that the next ordinary leaving
            // does not count as a kick.
            if (hasBeenKicked) l->hasBeenKicked = true;
            hasBeenKicked = false;
            l->LeaveEverything();
        }
    }
    void LeaveRoom() override {
        if (LaunchManager* l = lm()) l->LeaveRoom();
    }
    bool IsConnected() override {
        LaunchManager* l = lm();
        return l && l->IsConnectedAndReady();
    }
    void OpenOnlineMenu() override {
        if (OnlineMenu* o = om()) o->OpenOnlineMenu();
    }
    void CloseOnlineMenu() override {
        if (OnlineMenu* o = om()) o->CloseOnlineMenu();
    }
    void StartRandomGame() override {
        if (OnlineMenu* o = om()) o->StartRandomGame();
    }
    void HostFriendsRoom() override {
        if (OnlineMenu* o = om()) o->HostFriendsRoom();
    }
    void OpenJoinRoomPanel() override {
        if (OnlineMenu* o = om()) o->OpenJoinRoomPanel();
    }
    std::string NickName() override {
        LaunchManager* l = lm();
        return l ? l->NickName() : std::string();
    }
    void SetNickName(const std::string& name) override {
        if (LaunchManager* l = lm()) l->SetNickName(name);
    }
    void CallOnlinePrepareMenu(bool isFriendsGame) override {
        // links.lobby is the same object that the setup screen's buttons hold, so a mode set
        // through here is the one their handlers then work with.
        if (LaunchManager* l = lm()) l->links.lobby->CallOnlinePrepareMenu(isFriendsGame);
    }
    // The result tells whether there is a LaunchManager to take the change, not whether the mode
    // came out different: false means that nothing was done here and the caller has to handle the
    // offline case itself.
    bool ChangeLobbyToRandomMode(bool isRandom) override {
        LaunchManager* l = lm();
        if (!l) return false;
        l->links.lobby->ChangeToRandomMode(isRandom);
        return true;
    }
    bool isConnectingPanelShown() override {
        ConnectingWindow* w = onController<ConnectingWindow>(scene);
        return w && w->IsShown();
    }
    void CancelConnectionSoCLoseIsConnectionWindow() override {
        if (auto* w = onController<ConnectingWindow>(scene))
            w->CancelConnectionSoCLoseIsConnectionWindow();
    }
    bool HasMultiplayerManager() override { return MultiplayerManager::of(scene) != nullptr; }
    bool IsInRoom() override {
        LaunchManager* l = lm();
        // The service is tested apart from the manager because the application may supply none;
        // the LaunchManager is created all the same.
        return l && l->service && l->service->inRoom();
    }
    void SendPlayerWantsRematch(int slot, int gameCount) override {
        MultiplayerManager::PlayerWantsRematch(scene, slot, gameCount);
    }
    // Differs from SendPlayerWantsRematch in the final false alone, which that call leaves out.
    // Both carry the slot and the game count.
    void ResendPlayerWantsRematch(int slot, int gameCount) override {
        MultiplayerManager::PlayerWantsRematch(scene, slot, gameCount, false);
    }
    void SendRematch(int gameCount) override { MultiplayerManager::Rematch(scene, gameCount); }
    void SendPlayerExitedGame(int slot) override {
        MultiplayerManager::PlayerExitedGame(scene, slot);
    }
    void KickPlayer(int actorNumber) override {
        LaunchManager* l = lm();
        // Takes the network's actor number, not a lobby slot from 0 to 3. Outside a room there is
        // nobody to remove and the call is dropped.
        if (l && l->service && l->service->inRoom()) l->service->kickPlayer(actorNumber);
    }
    void PrepareRoomForRematch() override {
        LaunchManager* l = lm();
        // Limited to the room's master, so that one device prepares the room and not every
        // player's at once.
        if (!l || !l->service || !l->IsMasterClient()) return;
        (void)l->service->clearRoomBuffer();
        l->CloseRoomForMatch();
    }
    void ChooseRematchMemoPack() override {
        LaunchManager* l = lm();
        // Random mode is set again although it is already on, so that the lobby goes through its
        // random setup anew for the rematch. In a friends' room the call is skipped and the pack
        // stays as chosen.
        if (l && l->links.lobby->isRandomMode()) l->links.lobby->ChangeToRandomMode(true);
    }
};

// What the room's rematch and leaving messages ask of the result screen.
struct MenuOnlineResult final : OnlineResult {
    // The third adapter: messages from the room reach the result screen through it. Like the
    // others it finds its target at each call and does nothing when there is none.
    Scene& scene;
    explicit MenuOnlineResult(Scene& s) : scene(s) {}
    MenuGameFinish* finish() { return onController<MenuGameFinish>(scene); }
    int me() {
        GameController* gc = onController<GameController>(scene);
        // Keeps the index within the four player slots, since hasAskedForRematch uses it on an
        // array: a turn of -1 gives 0 and 5 gives 3. Without a GameController slot 0 is used.
        return gc ? std::clamp(gc->myOnlineTurn, 0, 3) : 0;
    }
    void PlayerStartedRematching(int player) override {
        if (MenuGameFinish* f = finish()) f->PlayerStartedRematching(player);
    }
    bool hasAskedForRematch() override {
        MenuGameFinish* f = finish();
        // Reads the local player's own flag and not those of the others, which
        // PlayerStartedRematching passes on by player number.
        return f && f->playersIsRematching[me()];
    }
    void RematchJustStarted() override {
        if (MenuGameFinish* f = finish()) f->RematchJustStarted();
    }
    void Rematch() override {
        if (MenuGameFinish* f = finish()) {
            // Raised before the call so that the permission already holds when Rematch looks at
            // it; StartRematch below is passed on without touching it.
            f->allowRematching = true;
            f->Rematch();
        }
    }
    void StartRematch() override {
        if (MenuGameFinish* f = finish()) f->StartRematch();
    }
    void PlayerExitedGame(int slot) override {
        if (MenuGameFinish* f = finish()) f->PlayerExitedGame(slot);
    }
    void NotAbleToRematch() override {
        if (MenuGameFinish* f = finish()) f->NotAbleToRematch();
    }
    void AskForRematchAgain() override {
        if (MenuGameFinish* f = finish()) f->AskForRematchAgain();
    }
};

// ---------------------------------------------------------------------------------------
// The online menu
// ---------------------------------------------------------------------------------------

// The connection logic, with the same saved data, sound and translator as the menus.
LaunchManager& wireLaunchManager(Scene& scene, const OnlineDeps& deps, ScreenHooks& hooks,
                                 std::shared_ptr<OnlineLobbyScreen> lobby) {
    // The manager gets an object of its own, apart from the menus' controller. LanSession and
    // JoinAtStart are added to the same object later.
    GameObject& lmObj = scene.create("LaunchManager");
    lmObj.setTag(online_names::kLaunchManagerTag);
    auto& lm = lmObj.addComponent<LaunchManager>();
    lm.service = deps.net;
    // The cast selects the base part of the links, so the assignment fills the shared members and
    // leaves screens, lobby, result and the clock to the lines below.
    static_cast<SceneSeam&>(lm.links) = hooks;  // the same saved data, sound and translator
    lm.links.screens = std::make_shared<MenuOnlineScreens>(scene);
    lm.links.lobby = std::move(lobby);
    lm.links.result = std::make_shared<MenuOnlineResult>(scene);
    lm.links.utcNow = shiftedUtcNow;
    // The filter loads its word lists through the scene's engine, by reference, so it must not be
    // used after the scene is gone. The lambda below holds the shared pointer and so keeps the
    // filter alive after this function returns.
    auto filter = std::make_shared<NameFilter>(
        [&scene](std::string_view n) { return scene.engine().resources().loadText(n); });
    lm.links.isNameAllowed = [filter](std::string_view n) { return filter->IsAllowed(n); };
    // From here on the play buttons built by buildOnlineMenu reach the OnlineMenu component, since
    // they read this member at each tap. The component itself is added later and found by lookup.
    hooks.online = std::make_shared<MenuOnlineHooks>(scene);
    // Comes after the links are filled, so the match wiring is handed a manager that already has
    // its screens, lobby, result and clock.
    wireOnlineMatch(scene, lm);
    return lm;
}

// Name, avatar, level, coins and the players online, over the buttons.
void buildProfileCard(Scene& scene, GameObject& content, OnlineMenu& om, PrepareMenu* pm) {
    // Upright: two rows, the players online below the rest.
    GameObject& card = panel(scene, content, "onlineProfilePanel", at(0.5f, 0, 960, 70, 0, 163),
                             look::panelHeader, look::radiusLarge);
    // The upright card is 130 high with its middle at 65. Offsets of -30 put the avatar, name and
    // coins at 35, and 32 puts the player count at 97. The 56-high avatar ends at 63 and the
    // 50-high count starts at 72, so the rows stay clear of each other.
    upright(card, at(0.5f, 0, 696, 130, 0, 215));
    om.playerAvatarImage =
        &upright(picture(scene, card, "playerAvatarImage", "🦊", at(0, 0.5f, 56, 56, 45, 0)),
                 at(0, 0.5f, 56, 56, 45, -30))
             .gameObject();
    InputField& nameField =
        upright(inputField(scene, card, "inputFieldUserName", at(0, 0.5f, 260, 52, 220, 0)),
                at(0, 0.5f, 260, 52, 220, -30));
    om.inputFieldUserName = &nameField.gameObject();
    // Two components hold the same field: OnlineMenu shows the name in it, while PrepareMenu
    // checks and applies what is typed. Both pointers have to be changed together.
    pm->onlineNameField = &nameField.gameObject();
    // The check runs at each change while the player types; EditPlayersOnlineNamen waits until
    // editing ends. Both handlers drop the text they are passed, since PrepareMenu has the field
    // itself.
    nameField.onValueChanged.addListener(
        *pm, [pm](const std::string&) { pm->CheckEditOnlineNameForLetterAndNumbers(-1); });
    nameField.onEndEdit.addListener(*pm,
                                    [pm](const std::string&) { pm->EditPlayersOnlineNamen(); });
    om.levelTxt = &upright(label(scene, card, "levelTxt", "Level 1", at(0, 0.5f, 150, 36, 440, -11),
                                 look::textSmall),
                           at(0, 0.5f, 150, 36, 440, -41))
                       .gameObject();
    GameObject& barBack = upright(panel(scene, card, "levelBarBack", at(0, 0.5f, 130, 12, 440, 20),
                                        look::ink.withAlpha(0.18f), look::radiusPill),
                                  at(0, 0.5f, 130, 12, 440, -10));
    // The bar is decoration, so neither its back nor its fill takes touches from what lies around
    // it.
    barBack.getComponent<Image>()->raycastTarget = false;
    barBack.getComponent<Image>()->shadow = false;
    Image& bar = picture(scene, barBack, "levelBar", "", at(0.5f, 0.5f, 130, 12));
    bar.color = look::gold;
    bar.cornerRadius = look::radiusPill;
    // Starts empty and stays so until SetLevelBar works out the share. The bar is as large as its
    // back, so the fill amount alone decides how much gold shows.
    bar.fillAmount = 0;
    bar.raycastTarget = false;
    om.levelBar = &bar.gameObject();
    om.moneyTxt = &upright(label(scene, card, "moneyTxt", "0", at(0, 0.5f, 90, 50, 560, 0)),
                           at(0, 0.5f, 90, 50, 560, -30))
                       .gameObject();
    upright(label(scene, card, "coinIcon", "🪙", at(0, 0.5f, 44, 44, 625, 0)),
            at(0, 0.5f, 44, 44, 625, -30));
    upright(label(scene, card, "playerCountTitle", "Players Online", at(1, 0.5f, 210, 50, -165, 0),
                  look::textSmall, look::ink, true),
            at(1, 0.5f, 300, 50, -210, 32));
    om.playerCountTxt =
        &upright(label(scene, card, "playerCountTxt", "?", at(1, 0.5f, 60, 50, -35, 0)),
                 at(1, 0.5f, 60, 50, -35, 32))
             .gameObject();
}

void buildMemoPackArea(Scene& scene, GameObject& content, OnlineMenu& om) {
    // The position in this list is the pack number that currentMemoPack refers to, so the order of
    // pictures::packNames must be kept.
    for (const char* name : pictures::packNames) om.memoPackNames.emplace_back(name);
    GameObject& memoArea =
        upright(panel(scene, content, "memoPreviewsPanel", at(0.5f, 0, 230, 300, 345, 360),
                      look::panelHeader, look::radiusLarge),
                at(0.5f, 0, 230, 300, 0, 910));
    memoArea.getComponent<Image>()->raycastTarget = false;
    Text& memoTitle = label(scene, memoArea, "memoPreviewsTitle", "", at(0.5f, 0, 210, 104, 0, 60),
                            look::textSmall, look::ink, false);
    memoTitle.bold = true;
    om.memoPreviewsTitle = &memoTitle.gameObject();
    // Offsets of -72, 0 and 72 put three 64-wide pictures side by side with gaps of 8. Together
    // they span 208 of the area's 230, so a fourth would not fit in the row.
    for (int k = 0; k < 3; ++k) {
        Image& pic = picture(scene, memoArea, "memoPreviews_" + std::to_string(k), "🃏",
                             at(0.5f, 0, 64, 64, -72.0f + 72.0f * static_cast<float>(k), 170));
        pic.raycastTarget = false;
        om.memoPreviews.push_back(&pic.gameObject());
    }
    // Icon and text hang under one group, so a single setActive shows or hides both. It starts
    // hidden, and the pack pictures show until a refresh finds every pack owned.
    GameObject& soldOut = group(scene, memoArea, "soldOutMemoPreviews");
    picture(scene, soldOut, "soldOutMemoPreviewsIcon", "🎁", at(0.5f, 0, 56, 56, 0, 144))
        .raycastTarget = false;
    om.soldOutMemoPreviewsTxt =
        &label(scene, soldOut, "soldOutMemoPreviewsTxt", "", at(0.5f, 0, 210, 110, 0, 232),
               look::textSmall, look::ink, false)
             .gameObject();
    om.soldOutMemoPreviews = &soldOut;
    soldOut.setActive(false);
    om.memoPreviewsPanel = &memoArea;
}

// Rooms on this network, in the memo-pack area's place while any are heard.
void buildLanRooms(Scene& scene, GameObject& content, OnlineMenu& om, GameObject& lmObj,
                   const OnlineDeps& deps) {
    // The state decides whether this device can play on the local network at all. With it the
    // session, the list and the button's action are set up together; without it none of them
    // exist, and lanRoomsPanel stays null.
    if (deps.lan.state) {
        auto& lan = lmObj.addComponent<LanSession>();
        lan.deps = deps.lan;
        // Set before the list's widgets exist, so it must not fire during this function. It
        // captures the OnlineMenu by reference, and both components belong to the same scene.
        lan.onRoomsChanged = [&om] { om.RefreshLanRooms(); };
        // Has the same size and the same two placements as the memo-pack area, so showing both
        // would draw one over the other. RefreshLanRooms has to swap them.
        GameObject& lanArea =
            upright(panel(scene, content, "lanRoomsPanel", at(0.5f, 0, 230, 300, 345, 360),
                          look::panelHeader, look::radiusLarge),
                    at(0.5f, 0, 230, 300, 0, 910));
        lanArea.getComponent<Image>()->raycastTarget = false;
        Text& lanTitle = label(scene, lanArea, "lanRoomsTitle", "On this network",
                               at(0.5f, 0, 210, 60, 0, 40), look::textSmall, look::ink, true);
        lanTitle.bold = true;
        // Entries sit at 110, 182 and 254. The last ends at 284 in an area 300 high; a fourth
        // would be centred at 326, outside it.
        for (int k = 0; k < 3; ++k) {
            const std::string name = "lanRoomButton_" + std::to_string(k);
            Button& entry = button(scene, lanArea, name, "",
                                   at(0.5f, 0, 200, 60, 0, 110.0f + 72.0f * static_cast<float>(k)),
                                   look::secondaryButton, false, name + "Txt");
            // k is captured by value, so each button keeps its own index after the loop has moved
            // on. JoinLanRoom gets the place in the list, not a room name.
            onClick(entry, om, [&om, k] { om.JoinLanRoom(k); });
            om.lanRoomButtons.push_back(&entry.gameObject());
            // The label is found by the name just given to the button. Buttons and labels are
            // pushed in step, so index k means the same entry in both lists.
            om.lanRoomTxts.push_back(scene.find(name + "Txt", true));
        }
        om.lanRoomsPanel = &lanArea;
        lanArea.setActive(false);
        if (Button* host = buttonNamed(scene, "hostLanRoomButton")) {
            // Clearing first leaves one action on the button, so that a tap hosts once.
            host->onClick.removeAllListeners();
            onClick(*host, lan, [&lan] { lan.HostOnThisNetwork(); });
        }
    } else if (GameObject* host = scene.find("hostLanRoomButton", true)) {
        // Hidden, since without a session it would be a button that does nothing.
        host->setActive(false);
    }
}

void buildJoinDialog(Scene& scene, GameObject& over, OnlineMenu& om, const OnlineDeps& deps,
                     ScreenHooks& hooks) {
    GameObject& join = blocker(scene, over, "joinFriendsPanel", look::dim);
    GameObject& jcard = panel(scene, join, "joinFriendsPanel_Card", at(0.5f, 0.5f, 640, 360));
    label(scene, jcard, "joinFriendsTitle", "Room Name", at(0.5f, 0, 560, 60, 0, 50),
          look::textHeading, look::ink, true);
    InputField& roomField =
        inputField(scene, jcard, "inputFriendsRoom", at(0.5f, 0, 420, 60, 0, 140));
    // Brings back the code saved under LastRoomInput, or an empty field when there is none. Set
    // without notifying, so that filling the field does not count as typing.
    roomField.setTextWithoutNotify(hooks.saved->GetString("LastRoomInput", ""));
    om.joinFriendsPanel = &join;
    om.inputFriendsRoom = &roomField.gameObject();
    Button& paste = button(scene, jcard, "pasteRoomButton", "Paste", at(0.5f, 0, 180, 56, 0, 215),
                           look::quietButton);
    om.getClipboard = deps.getClipboard;
    om.clipboardPending = deps.clipboardPending;
    onClick(paste, om, [&om] { om.PasteRoomName(); });
    Button& jb = button(scene, jcard, "joinRoomButton", "Join", at(0.5f, 1, 220, 64, 125, -50));
    onClick(jb, om, [&om] { om.JoinFriendsRoom(); });
    Button& jc = button(scene, jcard, "cancelJoinRoomButton", "Cancel",
                        at(0.5f, 1, 220, 64, -125, -50), look::quietButton);
    // The same method that the online layer calls through MenuOnlineScreens, so a cancel by the
    // player and one by the program take the same path.
    onClick(jc, om, [&om] { om.CancelJoiningRoom(); });
    join.setActive(false);
}

void buildConnectingWindow(Scene& scene, GameObject& over, GameObject& controller) {
    // The component sits on the controller and not on the panel it shows, because the adapters
    // look for it there. It also stays reachable while the panel is inactive.
    auto& cw = controller.addComponent<ConnectingWindow>();
    GameObject& win = blocker(scene, over, "isConnectingPanel", look::dim);
    GameObject& wcard = panel(scene, win, "isConnectingPanel_Card", at(0.5f, 0.5f, 700, 340));
    cw.isConnectingPanel = &win;
    cw.isConnetingTitle =
        &label(scene, wcard, "isConnetingTitle", "", at(0.5f, 0, 640, 60, 0, 50), look::textHeading)
             .gameObject();
    cw.isConnectingTxt =
        &label(scene, wcard, "isConnectingTxt", "", at(0.5f, 0.5f, 640, 60)).gameObject();
    Button& cancel = button(scene, wcard, "isConnectingCancelButton", "Cancel",
                            at(0.5f, 1, 220, 64, 0, -50), look::quietButton);
    // The button, the menus and the online layer all cancel through this one method, so whatever
    // must be undone on a cancel belongs there.
    onClick(cancel, cw, [&cw] { cw.CancelConnectionSoCLoseIsConnectionWindow(); });
    win.setActive(false);
}

void buildLoadingSpinner(Scene& scene, GameObject& over, OnlineMenu& om) {
    // Created before the spinner so that it lies under it. The two are siblings, not parent and
    // child, so both have to be shown and hidden, each on its own.
    GameObject& backdrop = blocker(scene, over, "noConnectionPanel", look::dim);
    om.noConnectionPanel = &backdrop;
    GameObject& spinner = group(scene, over, "loading_Panel");
    spinner.getComponent<RectTransform>()->place({0.5f, 0.5f}, {150, 150});
    // A dark disc under the dots, so they read over any screen.
    Image& disc = spinner.addComponent<Image>();
    disc.color = look::ink.withAlpha(0.92f);
    disc.cornerRadius = look::radiusPill;
    disc.raycastTarget = false;
    for (int i = 0; i < 12; ++i) {
        // Dots are 30 degrees apart on a circle of radius 46. As y grows downwards, dot 0 is at
        // the top (0, -46), dot 3 at the right (46, 0) and dot 6 at the bottom, so numbers run
        // clockwise. The step matches the turn of RotateLoadingPanel.
        const float a = static_cast<float>(i) * 3.14159265f / 6.0f;
        Image& dot = picture(scene, spinner, "loadingDot_" + std::to_string(i), "",
                             at(0.5f, 0.5f, 16, 16, 46 * std::sin(a), -46 * std::cos(a)));
        dot.cornerRadius = look::radiusPill;
        dot.raycastTarget = false;
    }
    // Needs the dots to exist already. Painting once here gives them their fade before the first
    // turn.
    paintSpinner(spinner);
    om.loading_Panel = &spinner;
    backdrop.setActive(false);
    spinner.setActive(false);
}

void wireOnlineButton(Scene& scene, LaunchManager& lm, const OnlineDeps& deps) {
    Button* b = buttonNamed(scene, "onlineButton");
    if (!b) return;
    // The action given by the main scene is dropped, so that a tap no longer runs it beside the
    // online one.
    b->onClick.removeAllListeners();
    // Copied because the handler outlives this call, while deps is a reference to the caller's
    // struct.
    auto prepareRelay = deps.prepareRelay;
    onClick(*b, lm, [&lm, prepareRelay] {
        // The relay comes first, since the connection on the next line may need it running. An
        // empty function means there is nothing to prepare.
        if (prepareRelay) prepareRelay();
        lm.ConnectToNexoServer();
    });
}

// ---------------------------------------------------------------------------------------
// The lobby's controls on the setup screen: online they act through the lobby
// ---------------------------------------------------------------------------------------

void wireLobbySlot(Scene& scene, PrepareMenu* pm, const std::shared_ptr<OnlineLobbyScreen>& lobby,
                   int n) {
    // Gives the objects made for this slot distinct names: slot 2 gets
    // "playerTransparentPanels_2".
    const std::string i = "_" + std::to_string(n);
    // Each control is optional, and one that is missing is skipped without stopping the rest of
    // the slot.
    if (Button* b = pm->removePlayerButtons[n] ? pm->removePlayerButtons[n]->getComponent<Button>()
                                               : nullptr) {
        b->onClick.removeAllListeners();
        // Online or offline is decided at the tap, not at wiring, because the same screen serves
        // both and the flag changes while the scene lives. The captured shared pointer also keeps
        // the lobby alive as long as the button has its handler.
        onClick(*b, *pm, [pm, lobby, n] {
            if (pm->isOnlineGame)
                lobby->RemoveSlot(n);
            else
                pm->RemovePlayer(n);
        });
    }
    if (Button* b = pm->kiButtons[n] ? pm->kiButtons[n]->getComponent<Button>() : nullptr) {
        b->onClick.removeAllListeners();
        onClick(*b, *pm, [pm, lobby, n] {
            if (pm->isOnlineGame)
                lobby->AddKIFromButton(n);
            else
                pm->AddKI(n);
        });
    }
    // Runs the same wiring for both difficulty buttons, with the flag telling them apart: false
    // for easier, true for harder.
    for (auto [obj, harder] :
         {std::pair{pm->kiEasierButtons[n], false}, std::pair{pm->kiHarderButtons[n], true}}) {
        Button* b = obj ? obj->getComponent<Button>() : nullptr;
        if (!b) continue;
        b->onClick.removeAllListeners();
        // The copy "harder = harder" is needed because harder is a structured binding, which a
        // lambda cannot capture by its plain name before C++20.
        onClick(*b, *pm, [pm, lobby, n, harder = harder] {
            if (pm->isOnlineGame)
                harder ? lobby->KIHarder(n) : lobby->KIEasier(n);
            else
                harder ? pm->KIHarder(n) : pm->KIEasier(n);
        });
    }
    if (auto* f = pm->inputField_Names[n] ? pm->inputField_Names[n]->getComponent<InputField>()
                                          : nullptr) {
        // The listener set for offline play is removed, since it would otherwise also run after an
        // online edit. The new one covers both cases.
        f->onEndEdit.removeAllListeners();
        f->onEndEdit.addListener(*pm, [pm, lobby, n](const std::string&) {
            if (pm->isOnlineGame)
                lobby->EditOnlineNameKI(n);
            else
                pm->EditOnlineNameKI(n);
        });
    }
    // The greyed veil over a human being kicked.
    if (pm->playerNamePanels[n] && pm->playerNamePanels[n]->parent()) {
        // Placed beside the name panel under the same parent and later in order, so it covers the
        // slot. It lets touches through, so it shows the state but does not block the controls by
        // itself.
        GameObject& veil =
            panel(scene, *pm->playerNamePanels[n]->parent(), "playerTransparentPanels" + i,
                  at(0.5f, 0.5f, 300, 330), look::dim, look::radiusLarge);
        veil.getComponent<Image>()->raycastTarget = false;
        veil.setActive(false);
        lobby->playerTransparentPanels[n] = &veil;
    }
}

void wireLobbyStart(PrepareMenu* pm, const std::shared_ptr<OnlineLobbyScreen>& lobby) {
    for (int s = 0; s < 4; ++s) {
        Button* b =
            pm->gameSizeButtons[s] ? pm->gameSizeButtons[s]->getComponent<Button>() : nullptr;
        if (!b) continue;
        b->onClick.removeAllListeners();
        // Button positions start at 0 and sizes at 1: the first button asks for one player, the
        // last (s = 3) for four.
        onClick(*b, *pm, [pm, lobby, s] {
            if (pm->isOnlineGame)
                lobby->ChangeGameSize(s + 1);
            else
                pm->ChangeGameSize(s + 1);
        });
    }
    if (Button* play =
            pm->playButtonPanel ? pm->playButtonPanel->getComponent<Button>() : nullptr) {
        // Without the removal a tap online would also start the offline game through the old
        // listener.
        play->onClick.removeAllListeners();
        onClick(*play, *pm, [pm, lobby] {
            if (pm->isOnlineGame)
                lobby->StartGame();
            else
                pm->StartGame();
        });
    }
}

void buildKickPanel(Scene& scene, GameObject* canvas, PrepareMenu* pm,
                    const std::shared_ptr<OnlineLobbyScreen>& lobby) {
    // Moved to the canvas so that it can cover the whole screen and not just the part it was built
    // in. Without a canvas it stays where it is and still gets its buttons.
    if (pm->kickPlayerPanel && canvas) pm->kickPlayerPanel->setParent(canvas);
    if (pm->kickPlayerPanel) {
        // Takes the panel's first child as its card, so the panel must have a child and the card
        // must come first.
        GameObject& kcard = *pm->kickPlayerPanel->children().front();
        lobby->kickPlayerTxt =
            &label(scene, kcard, "kickPlayerTxt", "", at(0.5f, 0, 560, 120, 0, 90)).gameObject();
        Button& yes = button(scene, kcard, "kickPlayerButton", "Yes",
                             at(0.5f, 1, 200, 64, 120, -50), look::dangerButton);
        onClick(yes, *pm, [lobby] { lobby->KickPlayer(); });
        Button& no = button(scene, kcard, "cancelKickPlayerButton", "No",
                            at(0.5f, 1, 220, 64, -125, -50), look::quietButton);
        onClick(no, *pm, [lobby] { lobby->CancelKickingPlayer(); });
    }
}

void buildLobbyCoins(Scene& scene, PrepareMenu* pm,
                     const std::shared_ptr<OnlineLobbyScreen>& lobby) {
    // The lobby's text pointers stay null when this panel is missing, so code using them has to
    // allow for that.
    if (pm->panelEXPCash) {
        lobby->moneyTxt =
            &label(scene, *pm->panelEXPCash, "lobbyMoneyTxt", "0", at(0.5f, 0.5f, 200, 50, -15, 0))
                 .gameObject();
        label(scene, *pm->panelEXPCash, "lobbyCoinIcon", "🪙", at(1, 0.5f, 44, 44, -35, 0));
        // The room's player count, left of the coins; it shows and hides with them.
        GameObject& count = panel(scene, *pm->panelEXPCash, "lobbyPlayerCountPanel",
                                  at(0, 0.5f, 120, 60, -75, 0), look::panelHeader);
        label(scene, count, "lobbyPlayerCountIcon", "👥", at(0, 0.5f, 44, 44, 32, 0));
        // This object has the same name as the count in the online menu's profile card. Use the
        // pointers held by the lobby and by OnlineMenu, since a search by name could return
        // either.
        lobby->playerCountTxt =
            &label(scene, count, "playerCountTxt", "?", at(1, 0.5f, 60, 50, -36, 0)).gameObject();
    }
}

void buildShareCopy(Scene& scene, PrepareMenu* pm, const OnlineDeps& deps, GameObject& over,
                    GameObject& controller) {
    if (pm->shareCopyPanel) {
        // Copied for the same reason as the relay function: the tap comes long after deps may be
        // gone.
        auto setClip = deps.setClipboard;
        Button& copy = button(scene, *pm->shareCopyPanel, "copyRoomButton", "Copy",
                              at(0.25f, 0.5f, 130, 50), look::quietButton);
        Button& share = button(scene, *pm->shareCopyPanel, "shareRoomButton", "Share",
                               at(0.75f, 0.5f, 130, 50), look::quietButton);
        // Two short pills side by side: "Compartir" and "Kopieren" need a smaller label.
        for (Button* b : {&copy, &share}) {
            // Relies on the label being the button's first child. A button without children is
            // left as it is.
            if (GameObject* label = b->gameObject().children().empty()
                                        ? nullptr
                                        : b->gameObject().children().front())
                label->getComponent<Text>()->fontSize = 18;
        }
        onClick(copy, *pm, [&scene, setClip] {
            LaunchManager* l = LaunchManager::of(scene);
            if (!l || !setClip) return;
            // isInRoom holds the room's name, not a flag. The part after the last blank is copied:
            // "Friends AB12CD" has it at index 7, so "AB12CD" goes to the clipboard.
            // FriendsRoomName strips blanks from the typed code, so the last blank is the one
            // before the code. A name without a blank is copied whole.
            const std::string& room = l->isInRoom;
            const size_t at = room.rfind(' ');
            setClip(at == std::string::npos ? room : room.substr(at + 1));
            if (MessagePanel* p = MessagePanel::of(scene))
                p->ShowMeldePanel(
                    ScreenHooks::of(scene).translator->GetMeldeTranslation("Copied!"));
        });
        SharePanel& panel = buildSharePanel(
            scene, over, controller,
            ShareDeps{deps.linkBase, deps.setClipboard, deps.shareSheet, deps.lan.state});
        // The panel is captured by reference, so it must live as long as the button; both belong
        // to this scene.
        onClick(share, *pm, [&panel] { panel.OpenSharePanel(); });
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Wiring
// ---------------------------------------------------------------------------------------

void wireOnlineIntoMenus(Scene& scene, const OnlineDeps& deps) {
    GameObject* controller = controllerOf(scene);
    Menu* menu = controller ? controller->getComponent<Menu>() : nullptr;
    PrepareMenu* pm = controller ? controller->getComponent<PrepareMenu>() : nullptr;
    // Tested before anything is created, so a scene that lacks one of these parts is left exactly
    // as it was, without online play. Below this point the pointers are used untested.
    if (!controller || !menu || !pm || !menu->online_Menu_Panel) {
        spdlog::error("online: the main scene has no menus to join");
        return;
    }
    ScreenHooks& hooks = ScreenHooks::of(scene);

    // Made first because the LaunchManager's links need it, and shared because the links and many
    // button handlers hold it. It works on the same PrepareMenu and Menu as offline play.
    auto lobby = std::make_shared<OnlineLobbyScreen>(*pm, *menu);
    LaunchManager& lm = wireLaunchManager(scene, deps, hooks, lobby);
    GameObject& lmObj = lm.gameObject();

    // ---- Online menu ----
    auto& om = controller->addComponent<OnlineMenu>();
    // The list is taken from PrepareMenu so that an avatar number means the same picture on both
    // screens.
    om.avatar_Images = pm->avatar_Images;
    GameObject& content = *menu->online_Menu_Panel->children().front();
    buildProfileCard(scene, content, om, pm);
    buildMemoPackArea(scene, content, om);
    buildLanRooms(scene, content, om, lmObj, deps);

    // The statistics and news panels open over the menu, so they stay above what was added here.
    for (const char* name : {"statsPanel", "newsPanel"}) {
        // The parent is compared because sibling order counts only within one parent; a panel that
        // hangs elsewhere is left alone.
        if (GameObject* p = scene.find(name, true); p && p->parent() == &content)
            p->setAsLastSibling();
    }

    // ---- Windows over the whole canvas (the join dialog, connecting, the spinner) ----
    GameObject* canvas = menu->dontTouchPanel ? menu->dontTouchPanel->parent() : nullptr;
    // Without a touch blocker to lead to the canvas, the windows go into the menu's own content.
    // They then work, but show only with that screen.
    GameObject& over = canvas ? *canvas : content;
    buildJoinDialog(scene, over, om, deps, hooks);
    buildConnectingWindow(scene, over, *controller);
    buildLoadingSpinner(scene, over, om);
    buildShareCopy(scene, pm, deps, over, *controller);
    // Notices stay above every window built here.
    if (MessagePanel* mp = MessagePanel::of(scene)) {
        // The order of the two lines matters: the panel moved last ends above its plate. Windows
        // added to the canvas after this point would lie over both.
        if (mp->meldungPlate) mp->meldungPlate->setAsLastSibling();
        if (mp->meldungPanel) mp->meldungPanel->setAsLastSibling();
    }

    wireOnlineButton(scene, lm, deps);

    // ---- Lobby controls on the setup screen ----
    for (int n = 0; n < 4; ++n) wireLobbySlot(scene, pm, lobby, n);
    wireLobbyStart(pm, lobby);
    buildKickPanel(scene, canvas, pm, lobby);
    buildLobbyCoins(scene, pm, lobby);
    // The string is shared with the process, so a code used once stays used when the scene is
    // loaded and wired again. This path does not go through the online button, so it gets the
    // relay function for itself.
    if (deps.joinAtStart) {
        auto& join = lmObj.addComponent<JoinAtStart>();
        join.pendingCode = deps.joinAtStart;
        join.prepareRelay = deps.prepareRelay;
    }
}

// ---------------------------------------------------------------------------------------
// Driver
// ---------------------------------------------------------------------------------------

void addOnlineCommands(Driver& driver, Engine& engine, std::shared_ptr<NetService> net) {
    // The service is moved into the command, which keeps it alive. Driver and engine are held by
    // reference and must outlive the registration.
    driver.addCommand("net", [&driver, &engine,
                              net = std::move(net)](const std::vector<std::string>& args) {
        if (args.size() >= 2) {
            if (args[1] == "off" || args[1] == "on") {
                if (!net) return Driver::error("no networking service");
                // "off" gives true and "on" gives false. The short advance lets the scene react
                // before the answer goes out, and its result is the answer.
                net->setForcedOffline(args[1] == "off");
                return driver.execute("advance 0.05");
            }
            if (args[1] == "clock" && args.size() >= 3) {
                // Replaces the shift and does not add to it: "net clock 60" sent twice still means
                // 60 seconds. Text that is not a number gives 0, which brings back the real time.
                // Without the seconds the command falls through to the error below.
                gUtcShiftSeconds = std::atoll(args[2].c_str());
                return Driver::ok();
            }
            return Driver::error("net takes no argument, off, on or clock SECONDS");
        }
        // Asked for at each command, because a reload puts a new scene and a new LaunchManager in
        // place of the old ones.
        Scene& scene = engine.scene();
        LaunchManager* lm = LaunchManager::of(scene);
        JsonWriter w;
        w.beginObject().kv("ok", true);
        // The report works without a LaunchManager too: the state is then Disconnected, localIndex
        // -1 and the list of players empty, so a script can read the same keys in each case.
        w.kv("state", toString(lm ? lm->State() : NetState::Disconnected));
        w.kv("reachable", net && net->isReachable());
        w.kv("connected", lm && lm->hasBeenConnected);
        // Taken from the service, while the state and the players come from the manager. Outside a
        // room the value is an empty string.
        w.kv("room", net && net->inRoom() ? net->roomName() : std::string());
        w.kv("master", lm && lm->IsMasterClient());
        w.kv("localIndex", lm ? lm->LocalPlayerIndex() : -1);
        w.key("players").beginArray();
        if (lm)
            for (const auto& p : lm->PlayerList()) w.value(p.nickname);
        w.endArray();
        w.kv("started", Settings::onlineGameHasAlreadyStarted);
        w.kv("refusedCalls", lm ? lm->refusedCalls : 0);
        // The lobby's part is left out entirely when there is no PrepareMenu. Its lists have four
        // entries each, in slot order, so position 2 is the same slot in all of them.
        if (PrepareMenu* pm = onController<PrepareMenu>(scene)) {
            w.key("lobby").beginObject();
            w.kv("isOnlineGame", pm->isOnlineGame);
            w.kv("gameSize", pm->gameSize);
            w.kv("memoPack", pm->memoPack).kv("randomMode", pm->isRandomMode);
            w.key("names").beginArray();
            for (int n = 0; n < 4; ++n)
                w.value(
                    name_rules::RemoveBreitenlosesLeerzeichenVonString(pm->playerNamesSuffix[n]));
            w.endArray().key("slots").beginArray();
            // Human is tested first, so a slot marked as both reports "human". A slot that is
            // neither gives an empty string and keeps its place.
            for (int n = 0; n < 4; ++n) w.value(pm->isHuman[n] ? "human" : pm->isKI[n] ? "ki" : "");
            w.endArray().key("kiDifficulties").beginArray();
            for (int n = 0; n < 4; ++n) w.value(pm->kiDifficulties[n]);
            w.endArray().key("avatars").beginArray();
            for (int n = 0; n < 4; ++n) {
                Image* img =
                    pm->avatarImages[n] ? pm->avatarImages[n]->getComponent<Image>() : nullptr;
                // A missing picture is written as an empty string and not skipped, which would
                // shift the later slots.
                w.value(img ? img->sprite : std::string());
            }
            w.endArray();
            // Reports whether the play button can be pressed now, read from the button itself, so
            // it shows what the player would meet.
            w.kv("playable", pm->playButtonPanel && pm->playButtonPanel->getComponent<Button>() &&
                                 pm->playButtonPanel->getComponent<Button>()->interactable);
            w.endObject();
        }
        // The text is given only while the panel is shown, so an old message left in it is not
        // reported. With no message panel the key is missing.
        if (MessagePanel* mp = MessagePanel::of(scene))
            w.kv("message", mp->IsShown() ? getText(mp->meldungTxt) : std::string());
        w.endObject();
        return w.str();
    });
}

}  // namespace gw
