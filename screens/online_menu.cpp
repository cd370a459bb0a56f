#include "screens/online_menu.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/picture_lists.h"
#include "match/settings.h"
#include "online/launch_manager.h"
#include "online/match_link.h"
#include "online/multiplayer_manager.h"
#include "profile/anti_cheat_system.h"
#include "profile/level_manager.h"
#include "screens/menu.h"
#include "screens/menu_game_finish.h"
#include "screens/message_panel.h"
#include "screens/online_lobby.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/ui_kit.h"
#include "text/name_filter.h"
#include "text/name_rules.h"
#include "text/translator.h"

namespace gw {

using namespace ui_kit;

namespace {

constexpr const char* kSetIsConnectingTxt = "SetIsConnectingTxt";

// The UTC clock of the kick marks may be shifted by the driver (tests of the minute rule).
long long gUtcShiftSeconds = 0;

std::tm shiftedUtcNow() {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(gUtcShiftSeconds);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

GameObject* controllerOf(Scene& scene) { return scene.findWithTag("GameController"); }

template <class C>
C* onController(Scene& scene) {
    GameObject* c = controllerOf(scene);
    return c ? c->getComponent<C>() : nullptr;
}

std::string fieldTextOf(GameObject* obj) {
    if (!obj) return {};
    auto* f = obj->getComponent<InputField>();
    return f ? f->text() : std::string();
}

void setFieldTextOf(GameObject* obj, const std::string& s) {
    if (!obj) return;
    if (auto* f = obj->getComponent<InputField>()) f->setTextWithoutNotify(s);
}

// Code points, so a code typed with accents counts as what it shows.
size_t characterCount(const std::string& s) {
    size_t n = 0;
    for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}
constexpr size_t kMaxPastedCode = 6;
// The message when a typed code is claimed by two rooms on this network.
constexpr const char* kTwoRoomsWithTheCode =
    "Two rooms on this network have this code: tap the one you mean!";

// The spinner's dots: the one at the panel's turn is brightest, the ones behind it fade.
void paintSpinner(GameObject& spinner) {
    const auto& dots = spinner.children();
    if (dots.empty()) return;
    const int n = static_cast<int>(dots.size());
    const int head = static_cast<int>(std::lround(spinner.transform.rotation / 30.0f)) % n;
    for (int i = 0; i < n; ++i) {
        const int behind = ((head - i) % n + n) % n;
        if (auto* img = dots[static_cast<size_t>(i)]->getComponent<Image>())
            img->color = look::inkOnDark.withAlpha(std::max(0.15f, 1.0f - 0.2f * behind));
    }
}

std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// OnlineMenu
// ---------------------------------------------------------------------------------------

LaunchManager* OnlineMenu::launch() const { return LaunchManager::of(scene()); }

void OnlineMenu::OpenOnlineMenu() {
    ScreenHooks& hooks = ScreenHooks::of(scene());
    LaunchManager* lm = launch();
    const std::string nick = lm ? lm->NickName() : hooks.saved->GetString("OnlineName", "Player 1");
    setFieldTextOf(inputFieldUserName, lower(nick));
    const int avatar = hooks.saved->GetInt("OnlinePlayer0-Product_Avatars", 2000000) - 2000000;
    if (playerAvatarImage && avatar >= 0 && avatar < static_cast<int>(avatar_Images.size()))
        if (auto* img = playerAvatarImage->getComponent<Image>())
            img->sprite = avatar_Images[avatar];
    if (!isInvoking(kSetPlayerCount))
        invokeRepeating(kSetPlayerCount, 1, 5, [this] { SetPlayerCount(); });
    setText(moneyTxt, std::to_string(hooks.saved->GetInt("Coins", 0)));
    setText(levelTxt, hooks.tr("Level") + " " + std::to_string(hooks.saved->GetInt("Level", 1)));
    SetLevelBar();
    if (!isInvoking(kRefreshPreviewMemos))
        invoke(kRefreshPreviewMemos, 0, [this] { RefreshPreviewMemos(); });
    if (LanSession* lan = LanSession::of(scene())) lan->StartListening();
    RefreshLanRooms();
    isOpen = true;
}

void OnlineMenu::CloseOnlineMenu() {
    isOpen = false;
    cancelInvoke(kRefreshPreviewMemos);
    if (LanSession* lan = LanSession::of(scene())) lan->StopListening();
}

void OnlineMenu::RefreshLanRooms() {
    LanSession* lan = LanSession::of(scene());
    const std::vector<LanRoom> none;
    const std::vector<LanRoom>& rooms = lan ? lan->Rooms() : none;
    setActive(lanRoomsPanel, !rooms.empty());
    setActive(memoPreviewsPanel, rooms.empty());
    for (size_t i = 0; i < lanRoomButtons.size(); ++i) {
        setActive(lanRoomButtons[i], i < rooms.size());
        if (i >= rooms.size() || !lanRoomButtons[i]) continue;
        setText(i < lanRoomTxts.size() ? lanRoomTxts[i] : nullptr, lower(lan->RoomLabel(i)));
    }
}

void OnlineMenu::SetLevelBar() {
    auto* bar = levelBar ? levelBar->getComponent<Image>() : nullptr;
    if (!bar) return;
    ScreenHooks& hooks = ScreenHooks::of(scene());
    const int level = hooks.saved->GetInt("Level", 1);
    const int max = LevelManager::GetMaxXpForLevel(level);
    const float fill =
        max > 0 ? static_cast<float>(hooks.saved->GetInt("XP", 0)) / static_cast<float>(max) : 0;
    bar->fillAmount = fill >= 1.0f || fill < 0.0f ? 0.0f : fill;
}

void OnlineMenu::RefreshPreviewMemos() {
    cancelInvoke(kRefreshPreviewMemos);
    if (isOpen) invoke(kRefreshPreviewMemos, 15, [this] { RefreshPreviewMemos(); });
    ScreenHooks& hooks = ScreenHooks::of(scene());
    if (hooks.shop->IsShopBuyProductIsOpen()) return;
    currentMemoPack = GetNextNotBoughtMemoPack();
    if (currentMemoPack != 0) return;  // every memo pack is owned from the first start
    for (GameObject* o : memoPreviews) setActive(o, false);
    memoPacksAreSoldOut = true;
    setText(memoPreviewsTitle, hooks.tr("More memo packs are coming soon!"));
    setActive(soldOutMemoPreviews, true);
    setText(soldOutMemoPreviewsTxt, hooks.tr("Thank you! All memo packs are sold out!") + "\u00A0");
}

int OnlineMenu::GetNextNotBoughtMemoPack() const {
    const ProfileData& saved = *ScreenHooks::of(scene()).saved;
    for (int k = 0; k < static_cast<int>(memoPackNames.size()); ++k) {
        if (saved.GetInt(GekauftKey(kMemoPacksFirst + k), 0) != 1) return k;
    }
    return 0;
}

void OnlineMenu::ActivateLoadingPanel() {
    setActive(noConnectionPanel, true);
    setActive(loading_Panel, true);
    if (!isInvoking(kRotateLoadingPanel))
        invokeRepeating(kRotateLoadingPanel, 0, 0.08f, [this] { RotateLoadingPanel(); });
}

void OnlineMenu::RotateLoadingPanel() {
    if (!loading_Panel) return;
    float& r = loading_Panel->transform.rotation;
    r = std::fmod(r + 30.0f, 360.0f);
    paintSpinner(*loading_Panel);
}

void OnlineMenu::DeactivateLoadingPanel() {
    cancelInvoke(kActivateLoadingPanel);
    cancelInvoke(kRotateLoadingPanel);
    setActive(loading_Panel, false);
    setActive(noConnectionPanel, false);
}

void OnlineMenu::SetPlayerCount() {
    if (!isOpen) {
        cancelInvoke(kSetPlayerCount);
        return;
    }
    LaunchManager* lm = launch();
    setText(playerCountTxt, std::to_string(lm ? lm->PlayersOnline() : 0));
}

void OnlineMenu::StartRandomGame() {
    Settings::gameMode = Settings::random;
    if (LaunchManager* lm = launch()) lm->JoinRandomRoom();
}

void OnlineMenu::HostFriendsRoom() {
    Settings::gameMode = Settings::friends;
    if (LaunchManager* lm = launch()) lm->CreateFriendsRoom();
}

void OnlineMenu::OpenJoinRoomPanel() {
    setActive(joinFriendsPanel, true);
    if (Menu* m = getComponent<Menu>()) setActive(m->dontTouchPanel, true);
    Settings::gameMode = Settings::friends;
}

void OnlineMenu::CancelJoiningRoom() {
    setActive(joinFriendsPanel, false);
    if (Menu* m = getComponent<Menu>()) setActive(m->dontTouchPanel, false);
}

std::string OnlineMenu::FriendsRoomName(const std::string& typed) {
    std::string code;
    for (char ch : name_rules::RemoveLeerzeichen(typed))
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return "Friends " + code;
}

void OnlineMenu::JoinFriendsRoom() {
    const std::string typed = fieldTextOf(inputFriendsRoom);
    const std::string room = FriendsRoomName(typed);
    CancelJoiningRoom();
    ScreenHooks& hooks = ScreenHooks::of(scene());
    (void)hooks.saved->SetString("LastRoomInput", typed);
    LaunchManager* lm = launch();
    if (!lm) return;
    if (lm->IsKickedFrom(room)) {
        if (MessagePanel* p = MessagePanel::of(scene()))
            p->ShowWarningMeldePanel(hooks.translator->GetMeldeTranslation("You was Kicked!"));
        return;
    }
    // A code of a room hosted on this network is joined on its host's relay; one that two
    // hosts claim is not joined on a guess: the player taps the one meant.
    if (LanSession* lan = LanSession::of(scene())) {
        const std::vector<size_t> claimed = lan->RoomsNamed(room);
        if (claimed.size() > 1) {
            if (MessagePanel* p = MessagePanel::of(scene()))
                p->ShowWarningMeldePanel(hooks.translator->TranslateMelde(kTwoRoomsWithTheCode));
            return;
        }
        if (claimed.size() == 1) {
            lan->JoinLanRoom(static_cast<int>(claimed.front()));
            return;
        }
    }
    lm->JoinFriendsRoom(room);
}

void OnlineMenu::JoinLanRoom(int index) {
    LanSession* lan = LanSession::of(scene());
    LaunchManager* lm = launch();
    if (!lan || !lm || index < 0 || index >= static_cast<int>(lan->Rooms().size())) return;
    if (lm->IsKickedFrom(lan->Rooms()[static_cast<size_t>(index)].announcement.room)) {
        ScreenHooks& hooks = ScreenHooks::of(scene());
        if (MessagePanel* p = MessagePanel::of(scene()))
            p->ShowWarningMeldePanel(hooks.translator->GetMeldeTranslation("You was Kicked!"));
        return;
    }
    lan->JoinLanRoom(index);
}

void OnlineMenu::PasteRoomName() {
    const std::string clip = getClipboard ? getClipboard() : std::string();
    const bool fits = characterCount(clip) <= kMaxPastedCode;
    if (auto* f = inputFriendsRoom ? inputFriendsRoom->getComponent<InputField>() : nullptr)
        f->setText(fits ? clip : std::string("Error"));
    if (MessagePanel* p = MessagePanel::of(scene()))
        p->ShowMeldePanel(ScreenHooks::of(scene()).translator->TranslateMelde(
            fits ? "Pasted Successfully!" : "Too long to Paste!"));
}

void OnlineMenu::AfterAppWasPausesPasteRoomName() {
    const std::string clip = getClipboard ? getClipboard() : std::string();
    if (clip == prePaste) return;
    prePaste = clip;
    if (characterCount(clip) > kMaxPastedCode) return;
    if (auto* f = inputFriendsRoom ? inputFriendsRoom->getComponent<InputField>() : nullptr)
        f->setText(clip);
    if (MessagePanel* p = MessagePanel::of(scene()))
        p->ShowMeldePanel(
            ScreenHooks::of(scene()).translator->TranslateMelde("Pasted Successfully!"));
}

void OnlineMenu::describe(FieldWriter& out) const {
    out.field("isOpen", isOpen);
    out.field("currentMemoPack", currentMemoPack);
    out.field("memoPacksAreSoldOut", memoPacksAreSoldOut);
}

// ---------------------------------------------------------------------------------------
// ConnectingWindow
// ---------------------------------------------------------------------------------------

LaunchManager* ConnectingWindow::launch() const { return LaunchManager::of(scene()); }

bool ConnectingWindow::IsShown() const { return isShown(isConnectingPanel); }

void ConnectingWindow::ShowIsConnectingWindow(const std::string& whatConnecting) {
    if (IsShown() && isConnectingToTitle == whatConnecting) return;
    setActive(isConnectingPanel, true);
    isConnectingToTitle = whatConnecting;
    ScreenHooks& hooks = ScreenHooks::of(scene());
    struct Row {
        const char* key;
        const char* title;
        const char* text;
        bool translateTitle;
    };
    static const Row rows[] = {
        {"NexoServer", "Online Multiplayer", "Is Connecting To Server", false},
        {"RandomRoom", "Play Match", "Searching for opponent", true},
        {"FriendsRoom", "Play Match", "Is Joining Friends Room", true},
        {"HostFriendsRoom", "Create Match", "Is Creating Friends Room", true},
    };
    for (const Row& r : rows) {
        if (whatConnecting != r.key) continue;
        setText(isConnetingTitle, r.translateTitle ? hooks.tr(r.title) : std::string(r.title));
        isConnectingTo = hooks.tr(r.text);
    }
    if (Menu* m = getComponent<Menu>()) setActive(m->dontTouchPanel, true);
    setText(isConnectingTxt, " " + isConnectingTo + " .");
    if (!isInvoking(kSetIsConnectingTxt))
        invokeRepeating(kSetIsConnectingTxt, 0.5f, 0.5f, [this] { SetIsConnectingTxt(); });
}

int ConnectingWindow::CountPointsInString(const std::string& s) {
    int n = 0;
    for (char ch : s) n += ch == '.' ? 1 : 0;
    return n;
}

void ConnectingWindow::SetIsConnectingTxt() {
    const std::string line = getText(isConnectingTxt);
    if (CountPointsInString(line) > 2)
        setText(isConnectingTxt, " " + isConnectingTo + " .");
    else
        setText(isConnectingTxt, " " + line + ".");
}

void ConnectingWindow::ConnectionSuccess() {
    if (Settings::isJoiningRoom) return;
    setText(isConnectingTxt, ScreenHooks::of(scene()).tr("Connected!"));
    cancelInvoke(kSetIsConnectingTxt);
}

void ConnectingWindow::CancelConnectionSoCLoseIsConnectionWindow() {
    LaunchManager* lm = launch();
    if (isConnectingToTitle == "RandomRoom" && lm && lm->PlayerList().size() > 1) {
        if (MessagePanel* p = MessagePanel::of(scene()))
            p->ShowWarningMeldePanel(
                ScreenHooks::of(scene()).translator->GetMeldeTranslation("Game has just begun!"));
        return;
    }
    setActive(isConnectingPanel, false);
    if (Menu* m = getComponent<Menu>()) setActive(m->dontTouchPanel, false);
    Settings::isJoiningRoom = false;
    if (lm) {
        lm->isLeavingRoomFreiwillig = true;
        lm->CancelInvokeJoiningRooms();
        if (isConnectingToTitle == "NexoServer") {
            if (!Settings::onlineGameHasAlreadyStarted) {
                lm->isCancelingConnection = true;
                lm->CancelConnectToNexoServer();
                if (PrepareMenu* pm = getComponent<PrepareMenu>()) pm->isOnlineGame = false;
            }
        } else {
            lm->CancelJoiningRoom();
        }
        lm->CancelInvokeJoiningRooms();
    }
    cancelInvoke(kSetIsConnectingTxt);
}

void ConnectingWindow::CancelConnectionToServer() {
    if (LaunchManager* lm = launch()) lm->CancelConnectToNexoServer();
    CloseIsConnectedWindow();
}

void ConnectingWindow::CloseIsConnectedWindow() {
    setActive(isConnectingPanel, false);
    cancelInvoke(kSetIsConnectingTxt);
}

void ConnectingWindow::describe(FieldWriter& out) const {
    out.field("shown", IsShown());
    out.field("isConnectingToTitle", isConnectingToTitle);
    out.field("text", getText(isConnectingTxt));
}

// ---------------------------------------------------------------------------------------
// Adapters between the online layer and the menus
// ---------------------------------------------------------------------------------------

namespace {

struct MenuOnlineScreens final : OnlineScreens {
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
        if (Menu* m = menu()) m->OpenOnlineScreen(m->online_Menu_Panel, true);
        if (PrepareMenu* pm = onController<PrepareMenu>(scene)) pm->isOnlineGame = true;
    }
    void CheckIfOnlineMenuStillNotOpen() override {
        if (Menu* m = menu()) m->CheckIfOnlineMenuStillNotOpen();
    }
    void ShowDontTouchPanel() override {
        if (Menu* m = menu()) setActive(m->dontTouchPanel, true);
    }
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
    void ActivateLoadingPanel() override {
        if (OnlineMenu* om = onController<OnlineMenu>(scene)) om->ActivateLoadingPanel();
    }
    void DeactivateLoadingPanel() override {
        if (OnlineMenu* om = onController<OnlineMenu>(scene)) om->DeactivateLoadingPanel();
    }
};

// What the menus ask of online play (ScreenHooks::online).
struct MenuOnlineHooks final : OnlineHooks {
    Scene& scene;
    explicit MenuOnlineHooks(Scene& s) : scene(s) {}
    LaunchManager* lm() { return LaunchManager::of(scene); }
    OnlineMenu* om() { return onController<OnlineMenu>(scene); }
    void LeaveEverything() override {
        if (LaunchManager* l = lm()) {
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
        if (LaunchManager* l = lm()) l->links.lobby->CallOnlinePrepareMenu(isFriendsGame);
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
        return l && l->service && l->service->inRoom();
    }
    void SendPlayerWantsRematch(int slot, int gameCount) override {
        MultiplayerManager::PlayerWantsRematch(scene, slot, gameCount);
    }
    void SendRematch(int gameCount) override { MultiplayerManager::Rematch(scene, gameCount); }
    void SendPlayerExitedGame(int slot) override {
        MultiplayerManager::PlayerExitedGame(scene, slot);
    }
    void KickPlayer(int actorNumber) override {
        LaunchManager* l = lm();
        if (l && l->service && l->service->inRoom()) l->service->kickPlayer(actorNumber);
    }
    void ChooseRematchMemoPack() override {
        LaunchManager* l = lm();
        if (l && l->links.lobby->isRandomMode()) l->links.lobby->ChangeToRandomMode(true);
    }
};

// What the room's rematch and leaving messages ask of the result screen.
struct MenuOnlineResult final : OnlineResult {
    Scene& scene;
    explicit MenuOnlineResult(Scene& s) : scene(s) {}
    MenuGameFinish* finish() { return onController<MenuGameFinish>(scene); }
    int me() {
        GameController* gc = onController<GameController>(scene);
        return gc ? std::clamp(gc->myOnlineTurn, 0, 3) : 0;
    }
    void PlayerStartedRematching(int player) override {
        if (MenuGameFinish* f = finish()) f->PlayerStartedRematching(player);
    }
    bool hasAskedForRematch() override {
        MenuGameFinish* f = finish();
        return f && f->playersIsRematching[me()];
    }
    void RematchJustStarted() override {
        if (MenuGameFinish* f = finish()) f->RematchJustStarted();
    }
    void Rematch() override {
        if (MenuGameFinish* f = finish()) {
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
};

template <class Fn>
void onClick(Button& b, Component& owner, Fn fn) {
    b.onClick.addListener(owner, fn);
}

Button* buttonNamed(Scene& scene, const std::string& name) {
    GameObject* o = scene.find(name, true);
    return o ? o->getComponent<Button>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Wiring
// ---------------------------------------------------------------------------------------

void wireOnlineIntoMenus(Scene& scene, const OnlineDeps& deps) {
    GameObject* controller = controllerOf(scene);
    Menu* menu = controller ? controller->getComponent<Menu>() : nullptr;
    PrepareMenu* pm = controller ? controller->getComponent<PrepareMenu>() : nullptr;
    if (!controller || !menu || !pm || !menu->online_Menu_Panel) {
        spdlog::error("online: the main scene has no menus to join");
        return;
    }
    ScreenHooks& hooks = ScreenHooks::of(scene);

    // ---- The connection logic ----
    GameObject& lmObj = scene.create("LaunchManager");
    lmObj.setTag(online_names::kLaunchManagerTag);
    auto& lm = lmObj.addComponent<LaunchManager>();
    lm.service = deps.net;
    static_cast<SceneSeam&>(lm.links) = hooks;  // the same saved data, sound and translator
    lm.links.screens = std::make_shared<MenuOnlineScreens>(scene);
    auto lobby = std::make_shared<OnlineLobbyScreen>(*pm, *menu);
    lm.links.lobby = lobby;
    lm.links.result = std::make_shared<MenuOnlineResult>(scene);
    lm.links.utcNow = shiftedUtcNow;
    auto filter = std::make_shared<NameFilter>(
        [&scene](std::string_view n) { return scene.engine().resources().loadText(n); });
    lm.links.isNameAllowed = [filter](std::string_view n) { return filter->IsAllowed(n); };
    hooks.online = std::make_shared<MenuOnlineHooks>(scene);
    wireOnlineMatch(scene, lm);

    // ---- Online menu ----
    auto& om = controller->addComponent<OnlineMenu>();
    om.avatar_Images = pm->avatar_Images;
    GameObject& content = *menu->online_Menu_Panel->children().front();
    GameObject& card = panel(scene, content, "onlineProfilePanel", at(0.5f, 0, 960, 70, 0, 163),
                             look::panelHeader, look::radiusLarge);
    om.playerAvatarImage =
        &picture(scene, card, "playerAvatarImage", "🦊", at(0, 0.5f, 56, 56, 45, 0)).gameObject();
    InputField& nameField =
        inputField(scene, card, "inputFieldUserName", at(0, 0.5f, 260, 52, 220, 0));
    om.inputFieldUserName = &nameField.gameObject();
    pm->onlineNameField = &nameField.gameObject();
    nameField.onValueChanged.addListener(
        *pm, [pm](const std::string&) { pm->CheckEditOnlineNameForLetterAndNumbers(-1); });
    nameField.onEndEdit.addListener(*pm,
                                    [pm](const std::string&) { pm->EditPlayersOnlineNamen(); });
    om.levelTxt =
        &label(scene, card, "levelTxt", "Level 1", at(0, 0.5f, 150, 36, 440, -11), look::textSmall)
             .gameObject();
    GameObject& barBack = panel(scene, card, "levelBarBack", at(0, 0.5f, 130, 12, 440, 20),
                                look::ink.withAlpha(0.18f), look::radiusPill);
    barBack.getComponent<Image>()->raycastTarget = false;
    barBack.getComponent<Image>()->shadow = false;
    Image& bar = picture(scene, barBack, "levelBar", "", at(0.5f, 0.5f, 130, 12));
    bar.color = look::gold;
    bar.cornerRadius = look::radiusPill;
    bar.fillAmount = 0;
    bar.raycastTarget = false;
    om.levelBar = &bar.gameObject();
    om.moneyTxt = &label(scene, card, "moneyTxt", "0", at(0, 0.5f, 90, 50, 560, 0)).gameObject();
    label(scene, card, "coinIcon", "🪙", at(0, 0.5f, 44, 44, 625, 0));
    label(scene, card, "playerCountTitle", "Players Online", at(1, 0.5f, 210, 50, -165, 0),
          look::textSmall, look::ink, true);
    om.playerCountTxt =
        &label(scene, card, "playerCountTxt", "?", at(1, 0.5f, 60, 50, -35, 0)).gameObject();

    // ---- The memo-pack area, beside the buttons ----
    for (const char* name : pictures::packNames) om.memoPackNames.emplace_back(name);
    GameObject& memoArea =
        panel(scene, content, "memoPreviewsPanel", at(0.5f, 0, 230, 300, 345, 360),
              look::panelHeader, look::radiusLarge);
    memoArea.getComponent<Image>()->raycastTarget = false;
    Text& memoTitle = label(scene, memoArea, "memoPreviewsTitle", "", at(0.5f, 0, 210, 104, 0, 60),
                            look::textSmall, look::ink, false);
    memoTitle.bold = true;
    om.memoPreviewsTitle = &memoTitle.gameObject();
    for (int k = 0; k < 3; ++k) {
        Image& pic = picture(scene, memoArea, "memoPreviews_" + std::to_string(k), "🃏",
                             at(0.5f, 0, 64, 64, -72.0f + 72.0f * static_cast<float>(k), 170));
        pic.raycastTarget = false;
        om.memoPreviews.push_back(&pic.gameObject());
    }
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

    // ---- Rooms on this network, in the memo-pack area's place while any are heard ----
    if (deps.lan.state) {
        auto& lan = lmObj.addComponent<LanSession>();
        lan.deps = deps.lan;
        lan.onRoomsChanged = [&om] { om.RefreshLanRooms(); };
        GameObject& lanArea =
            panel(scene, content, "lanRoomsPanel", at(0.5f, 0, 230, 300, 345, 360),
                  look::panelHeader, look::radiusLarge);
        lanArea.getComponent<Image>()->raycastTarget = false;
        Text& lanTitle = label(scene, lanArea, "lanRoomsTitle", "On this network",
                               at(0.5f, 0, 210, 60, 0, 40), look::textSmall, look::ink, true);
        lanTitle.bold = true;
        for (int k = 0; k < 3; ++k) {
            const std::string name = "lanRoomButton_" + std::to_string(k);
            Button& entry = button(scene, lanArea, name, "",
                                   at(0.5f, 0, 200, 60, 0, 110.0f + 72.0f * static_cast<float>(k)),
                                   look::secondaryButton, false, name + "Txt");
            onClick(entry, om, [&om, k] { om.JoinLanRoom(k); });
            om.lanRoomButtons.push_back(&entry.gameObject());
            om.lanRoomTxts.push_back(scene.find(name + "Txt", true));
        }
        om.lanRoomsPanel = &lanArea;
        lanArea.setActive(false);
        if (Button* host = buttonNamed(scene, "hostLanRoomButton")) {
            host->onClick.removeAllListeners();
            onClick(*host, lan, [&lan] { lan.HostOnThisNetwork(); });
        }
    } else if (GameObject* host = scene.find("hostLanRoomButton", true)) {
        host->setActive(false);
    }

    // The statistics and news panels open over the menu, so they stay above what was added here.
    for (const char* name : {"statsPanel", "newsPanel"}) {
        if (GameObject* p = scene.find(name, true); p && p->parent() == &content)
            p->setAsLastSibling();
    }

    // ---- Join dialog (over the touch block that comes with it) ----
    GameObject* canvas = menu->dontTouchPanel ? menu->dontTouchPanel->parent() : nullptr;
    GameObject& join = blocker(scene, canvas ? *canvas : content, "joinFriendsPanel", look::dim);
    GameObject& jcard = panel(scene, join, "joinFriendsPanel_Card", at(0.5f, 0.5f, 640, 360));
    label(scene, jcard, "joinFriendsTitle", "Room Name", at(0.5f, 0, 560, 60, 0, 50),
          look::textHeading, look::ink, true);
    InputField& roomField =
        inputField(scene, jcard, "inputFriendsRoom", at(0.5f, 0, 420, 60, 0, 140));
    setFieldTextOf(&roomField.gameObject(), hooks.saved->GetString("LastRoomInput", ""));
    om.joinFriendsPanel = &join;
    om.inputFriendsRoom = &roomField.gameObject();
    Button& paste = button(scene, jcard, "pasteRoomButton", "Paste", at(0.5f, 0, 180, 56, 0, 215),
                           look::quietButton);
    om.getClipboard = deps.getClipboard;
    onClick(paste, om, [&om] { om.PasteRoomName(); });
    Button& jb = button(scene, jcard, "joinRoomButton", "Join", at(0.5f, 1, 200, 64, 120, -50));
    onClick(jb, om, [&om] { om.JoinFriendsRoom(); });
    Button& jc = button(scene, jcard, "cancelJoinRoomButton", "Cancel",
                        at(0.5f, 1, 200, 64, -120, -50), look::quietButton);
    onClick(jc, om, [&om] { om.CancelJoiningRoom(); });
    join.setActive(false);

    // ---- Connecting window (over the whole canvas) ----
    auto& cw = controller->addComponent<ConnectingWindow>();
    GameObject& win = blocker(scene, canvas ? *canvas : content, "isConnectingPanel", look::dim);
    GameObject& wcard = panel(scene, win, "isConnectingPanel_Card", at(0.5f, 0.5f, 700, 340));
    cw.isConnectingPanel = &win;
    cw.isConnetingTitle =
        &label(scene, wcard, "isConnetingTitle", "", at(0.5f, 0, 640, 60, 0, 50), look::textHeading)
             .gameObject();
    cw.isConnectingTxt =
        &label(scene, wcard, "isConnectingTxt", "", at(0.5f, 0.5f, 640, 60)).gameObject();
    Button& cancel = button(scene, wcard, "isConnectingCancelButton", "Cancel",
                            at(0.5f, 1, 220, 64, 0, -50), look::quietButton);
    onClick(cancel, cw, [&cw] { cw.CancelConnectionSoCLoseIsConnectionWindow(); });
    win.setActive(false);

    // ---- The loading spinner over its backdrop (over the match too) ----
    GameObject& backdrop =
        blocker(scene, canvas ? *canvas : content, "noConnectionPanel", look::dim);
    om.noConnectionPanel = &backdrop;
    GameObject& spinner = group(scene, canvas ? *canvas : content, "loading_Panel");
    spinner.getComponent<RectTransform>()->place({0.5f, 0.5f}, {150, 150});
    // A dark disc under the dots, so they read over any screen.
    Image& disc = spinner.addComponent<Image>();
    disc.color = look::ink.withAlpha(0.92f);
    disc.cornerRadius = look::radiusPill;
    disc.raycastTarget = false;
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 6.0f;
        Image& dot = picture(scene, spinner, "loadingDot_" + std::to_string(i), "",
                             at(0.5f, 0.5f, 16, 16, 46 * std::sin(a), -46 * std::cos(a)));
        dot.cornerRadius = look::radiusPill;
        dot.raycastTarget = false;
    }
    paintSpinner(spinner);
    om.loading_Panel = &spinner;
    backdrop.setActive(false);
    spinner.setActive(false);
    // Notices stay above every window built here.
    if (MessagePanel* mp = MessagePanel::of(scene)) {
        if (mp->meldungPlate) mp->meldungPlate->setAsLastSibling();
        if (mp->meldungPanel) mp->meldungPanel->setAsLastSibling();
    }

    // ---- The menu's online buttons ----
    if (Button* b = buttonNamed(scene, "onlineButton")) {
        b->onClick.removeAllListeners();
        auto prepareRelay = deps.prepareRelay;
        onClick(*b, lm, [&lm, prepareRelay] {
            if (prepareRelay) prepareRelay();
            lm.ConnectToNexoServer();
        });
    }

    // ---- Lobby controls on the setup screen ----
    for (int n = 0; n < 4; ++n) {
        const std::string i = "_" + std::to_string(n);
        if (Button* b = pm->removePlayerButtons[n]
                            ? pm->removePlayerButtons[n]->getComponent<Button>()
                            : nullptr) {
            b->onClick.removeAllListeners();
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
        for (auto [obj, harder] :
             {std::pair{pm->kiEasierButtons[n], false}, std::pair{pm->kiHarderButtons[n], true}}) {
            Button* b = obj ? obj->getComponent<Button>() : nullptr;
            if (!b) continue;
            b->onClick.removeAllListeners();
            onClick(*b, *pm, [pm, lobby, n, harder = harder] {
                if (pm->isOnlineGame)
                    harder ? lobby->KIHarder(n) : lobby->KIEasier(n);
                else
                    harder ? pm->KIHarder(n) : pm->KIEasier(n);
            });
        }
        if (auto* f = pm->inputField_Names[n] ? pm->inputField_Names[n]->getComponent<InputField>()
                                              : nullptr) {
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
            GameObject& veil =
                panel(scene, *pm->playerNamePanels[n]->parent(), "playerTransparentPanels" + i,
                      at(0.5f, 0.5f, 300, 330), look::dim, look::radiusLarge);
            veil.getComponent<Image>()->raycastTarget = false;
            veil.setActive(false);
            lobby->playerTransparentPanels[n] = &veil;
        }
    }
    for (int s = 0; s < 4; ++s) {
        Button* b =
            pm->gameSizeButtons[s] ? pm->gameSizeButtons[s]->getComponent<Button>() : nullptr;
        if (!b) continue;
        b->onClick.removeAllListeners();
        onClick(*b, *pm, [pm, lobby, s] {
            if (pm->isOnlineGame)
                lobby->ChangeGameSize(s + 1);
            else
                pm->ChangeGameSize(s + 1);
        });
    }
    if (Button* play =
            pm->playButtonPanel ? pm->playButtonPanel->getComponent<Button>() : nullptr) {
        play->onClick.removeAllListeners();
        onClick(*play, *pm, [pm, lobby] {
            if (pm->isOnlineGame)
                lobby->StartGame();
            else
                pm->StartGame();
        });
    }

    // Kick confirmation, over the touch block that comes with it.
    if (pm->kickPlayerPanel && canvas) pm->kickPlayerPanel->setParent(canvas);
    if (pm->kickPlayerPanel) {
        GameObject& kcard = *pm->kickPlayerPanel->children().front();
        lobby->kickPlayerTxt =
            &label(scene, kcard, "kickPlayerTxt", "", at(0.5f, 0, 560, 120, 0, 90)).gameObject();
        Button& yes = button(scene, kcard, "kickPlayerButton", "Yes",
                             at(0.5f, 1, 200, 64, 120, -50), look::dangerButton);
        onClick(yes, *pm, [lobby] { lobby->KickPlayer(); });
        Button& no = button(scene, kcard, "cancelKickPlayerButton", "No",
                            at(0.5f, 1, 200, 64, -120, -50), look::quietButton);
        onClick(no, *pm, [lobby] { lobby->CancelKickingPlayer(); });
    }

    // The coins in the lobby.
    if (pm->panelEXPCash) {
        lobby->moneyTxt =
            &label(scene, *pm->panelEXPCash, "lobbyMoneyTxt", "0", at(0.5f, 0.5f, 200, 50, -15, 0))
                 .gameObject();
        label(scene, *pm->panelEXPCash, "lobbyCoinIcon", "🪙", at(1, 0.5f, 44, 44, -35, 0));
    }

    // Copying and sharing the room code.
    if (pm->shareCopyPanel) {
        auto setClip = deps.setClipboard;
        const bool shareIsCopy = deps.shareIsCopy;
        Button& copy = button(scene, *pm->shareCopyPanel, "copyRoomButton", "Copy",
                              at(0.25f, 0.5f, 130, 50), look::quietButton);
        Button& share = button(scene, *pm->shareCopyPanel, "shareRoomButton", "Share",
                               at(0.75f, 0.5f, 130, 50), look::quietButton);
        auto copyCode = [&scene, setClip](bool sharing, bool shareIsCopyNow) {
            LaunchManager* l = LaunchManager::of(scene);
            if (!l || !setClip) return;
            const std::string& room = l->isInRoom;
            const size_t at = room.rfind(' ');
            setClip(at == std::string::npos ? room : room.substr(at + 1));
            ScreenHooks& h = ScreenHooks::of(scene);
            if (MessagePanel* p = MessagePanel::of(scene))
                p->ShowMeldePanel(h.translator->GetMeldeTranslation(
                    sharing && !shareIsCopyNow ? "Shared Successfully!" : "Copied!"));
        };
        onClick(copy, *pm, [copyCode, shareIsCopy] { copyCode(false, shareIsCopy); });
        onClick(share, *pm, [copyCode, shareIsCopy] { copyCode(true, shareIsCopy); });
    }
}

// ---------------------------------------------------------------------------------------
// Driver
// ---------------------------------------------------------------------------------------

void addOnlineCommands(Driver& driver, Engine& engine, std::shared_ptr<NetService> net) {
    driver.addCommand("net", [&driver, &engine, net](const std::vector<std::string>& args) {
        if (args.size() >= 2) {
            if (args[1] == "off" || args[1] == "on") {
                if (!net) return Driver::error("no networking service");
                net->setForcedOffline(args[1] == "off");
                return driver.execute("advance 0.05");
            }
            if (args[1] == "clock" && args.size() >= 3) {
                gUtcShiftSeconds = std::atoll(args[2].c_str());
                return Driver::ok();
            }
            return Driver::error("net takes no argument, off, on or clock SECONDS");
        }
        Scene& scene = engine.scene();
        LaunchManager* lm = LaunchManager::of(scene);
        JsonWriter w;
        w.beginObject().kv("ok", true);
        w.kv("state", toString(lm ? lm->State() : NetState::Disconnected));
        w.kv("reachable", net && net->isReachable());
        w.kv("connected", lm && lm->hasBeenConnected);
        w.kv("room", net && net->inRoom() ? net->roomName() : std::string());
        w.kv("master", lm && lm->IsMasterClient());
        w.kv("localIndex", lm ? lm->LocalPlayerIndex() : -1);
        w.key("players").beginArray();
        if (lm)
            for (const auto& p : lm->PlayerList()) w.value(p.nickname);
        w.endArray();
        w.kv("started", Settings::onlineGameHasAlreadyStarted);
        if (PrepareMenu* pm = onController<PrepareMenu>(scene)) {
            w.key("lobby").beginObject();
            w.kv("isOnlineGame", pm->isOnlineGame);
            w.kv("gameSize", pm->gameSize);
            w.kv("memoPack", pm->memoPack);
            w.key("names").beginArray();
            for (int n = 0; n < 4; ++n)
                w.value(
                    name_rules::RemoveBreitenlosesLeerzeichenVonString(pm->playerNamesSuffix[n]));
            w.endArray().key("slots").beginArray();
            for (int n = 0; n < 4; ++n) w.value(pm->isHuman[n] ? "human" : pm->isKI[n] ? "ki" : "");
            w.endArray().key("kiDifficulties").beginArray();
            for (int n = 0; n < 4; ++n) w.value(pm->kiDifficulties[n]);
            w.endArray().key("avatars").beginArray();
            for (int n = 0; n < 4; ++n) {
                Image* img =
                    pm->avatarImages[n] ? pm->avatarImages[n]->getComponent<Image>() : nullptr;
                w.value(img ? img->sprite : std::string());
            }
            w.endArray();
            w.kv("playable", pm->playButtonPanel && pm->playButtonPanel->getComponent<Button>() &&
                                 pm->playButtonPanel->getComponent<Button>()->interactable);
            w.endObject();
        }
        if (MessagePanel* mp = MessagePanel::of(scene))
            w.kv("message", mp->IsShown() ? getText(mp->meldungTxt) : std::string());
        w.endObject();
        return w.str();
    });
}

}  // namespace gw
