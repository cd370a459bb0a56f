/*
 * Runs the online menu and the window shown while a connection is being made. Opening the menu
 * fills it from the saved profile, starts its timers and begins listening for rooms on the local
 * network; closing clears isOpen, which the timer callbacks test to end themselves. The start,
 * host and join buttons set Settings::gameMode and hand the work to LaunchManager, or to
 * LanSession when the room is on this network. The connecting window animates its text by a named
 * timer, and its stored key decides later how a cancel is carried out.
 */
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

// One name serves the start, the isInvoking guard and the cancels of the dot animation; the guards
// and cancels find the timer by it.
constexpr const char* kSetIsConnectingTxt = "SetIsConnectingTxt";

// A null object or one without an InputField reads as empty text, so callers need no check of
// their own.
std::string fieldTextOf(GameObject* obj) {
    if (!obj) return {};
    auto* f = obj->getComponent<InputField>();
    return f ? f->text() : std::string();
}

// Writes without notifying, so filling the field from code is not taken for typing by the player.
void setFieldTextOf(GameObject* obj, const std::string& s) {
    if (!obj) return;
    if (auto* f = obj->getComponent<InputField>()) f->setTextWithoutNotify(s);
}

// Code points, so a code typed with accents counts as what it shows.
size_t characterCount(const std::string& s) {
    // Counts each byte that is not a UTF-8 continuation byte (bit pattern 10xxxxxx). An "é" is
    // stored as C3 A9: C3 counts, A9 does not, so it adds one.
    size_t n = 0;
    for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}
// Measured in code points through characterCount, not in bytes.
constexpr size_t kMaxPastedCode = 6;
// The message when a typed code is claimed by two rooms on this network.
constexpr const char* kTwoRoomsWithTheCode =
    "Two rooms on this network have this code: tap the one you mean!";

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 127 would be where char is signed.
std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

// Paints a fading tail over the spinner's children instead of turning them: the rotation only says
// which dot is the head. The head is opaque and each dot behind it loses 0.2 alpha, down to a
// floor of 0.15. With 12 dots and rotation 90 the head is dot 3, dot 1 is two behind and gets 0.6,
// and dot 4 is eleven behind and gets 0.15.
void paintSpinner(GameObject& spinner) {
    const auto& dots = spinner.children();
    if (dots.empty()) return;
    const int n = static_cast<int>(dots.size());
    const int head = static_cast<int>(std::lround(spinner.transform.rotation / 30.0f)) % n;
    for (int i = 0; i < n; ++i) {
        // The second modulo keeps the distance positive, since % in C++ takes the sign of the left
        // side: head 3, dot 4 and 12 dots give -1, then 11.
        const int behind = ((head - i) % n + n) % n;
        if (auto* img = dots[static_cast<size_t>(i)]->getComponent<Image>())
            img->color = look::inkOnDark.withAlpha(std::max(0.15f, 1.0f - 0.2f * behind));
    }
}

// ---------------------------------------------------------------------------------------
// OnlineMenu
// ---------------------------------------------------------------------------------------

LaunchManager* OnlineMenu::launch() const { return LaunchManager::of(scene()); }

// Reads everything afresh from the saved profile on each opening, so coins, level and avatar
// changed elsewhere show up here. Without a LaunchManager the saved name is used.
void OnlineMenu::OpenOnlineMenu() {
    ScreenHooks& hooks = ScreenHooks::of(scene());
    LaunchManager* lm = launch();
    const std::string nick = lm ? lm->NickName() : hooks.saved->GetString("OnlineName", "Player 1");
    setFieldTextOf(inputFieldUserName, lower(nick));
    // The saved value is the avatar index plus 2000000, so 2000003 means picture 3. A missing
    // entry gives 0, and an index outside avatar_Images leaves the current picture alone.
    const int avatar = hooks.saved->GetInt("OnlinePlayer0-Product_Avatars", 2000000) - 2000000;
    if (playerAvatarImage && avatar >= 0 && avatar < static_cast<int>(avatar_Images.size()))
        if (auto* img = playerAvatarImage->getComponent<Image>())
            img->sprite = avatar_Images[avatar];
    // The count timer is not cancelled on closing but by its own next tick, so a quick reopening
    // may find it still running; the guard prevents a second one.
    if (!isInvoking(kSetPlayerCount))
        invokeRepeating(kSetPlayerCount, 1, 5, [this] { SetPlayerCount(); });
    setText(moneyTxt, std::to_string(hooks.saved->GetInt("Coins", 0)));
    setText(levelTxt, hooks.tr("Level") + " " + std::to_string(hooks.saved->GetInt("Level", 1)));
    SetLevelBar();
    if (!isInvoking(kRefreshPreviewMemos))
        invoke(kRefreshPreviewMemos, 0, [this] { RefreshPreviewMemos(); });
    if (LanSession* lan = LanSession::of(scene())) lan->StartListening();
    RefreshLanRooms();
    // SetPlayerCount and RefreshPreviewMemos keep going only while this is true.
    isOpen = true;
}

void OnlineMenu::CloseOnlineMenu() {
    isOpen = false;
    cancelInvoke(kRefreshPreviewMemos);
    if (LanSession* lan = LanSession::of(scene())) lan->StopListening();
}

// Shows either the list of local rooms or the memo previews, never both. Buttons beyond the number
// of rooms are hidden, and rooms beyond the number of buttons get no entry.
void OnlineMenu::RefreshLanRooms() {
    LanSession* lan = LanSession::of(scene());
    // Stands in when there is no session. The list is then empty, so the loop never reaches the
    // line that uses lan.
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
    // A full or negative value is drawn as an empty bar: 150 of 200 XP gives 0.75, 200 of 200
    // gives 0. A maximum of zero or less was already turned into 0 above, which avoids the
    // division.
    bar->fillAmount = fill >= 1.0f || fill < 0.0f ? 0.0f : fill;
}

// Cancels its own pending call first, so a direct call cannot leave two chains running. The next
// round is booked before the early returns, so an open shop skips only this one.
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

// Returns the first pack whose saved flag is not 1; a missing flag counts as not bought. The
// result 0 also stands for nothing left to buy.
int OnlineMenu::GetNextNotBoughtMemoPack() const {
    const ProfileData& saved = *ScreenHooks::of(scene()).saved;
    for (int k = 0; k < static_cast<int>(memoPackNames.size()); ++k) {
        if (saved.GetInt(GekauftKey(kMemoPacksFirst + k), 0) != 1) return k;
    }
    return 0;
}

// Each tick moves the spinner 30 degrees every 0.08 seconds, so a full turn takes 12 steps, just
// under a second. Calling it again while it turns does not speed it up.
void OnlineMenu::ActivateLoadingPanel() {
    setActive(noConnectionPanel, true);
    setActive(loading_Panel, true);
    if (!isInvoking(kRotateLoadingPanel))
        invokeRepeating(kRotateLoadingPanel, 0, 0.08f, [this] { RotateLoadingPanel(); });
}

void OnlineMenu::RotateLoadingPanel() {
    if (!loading_Panel) return;
    float& r = loading_Panel->transform.rotation;
    // Keeps the angle below 360, so 330 goes to 0 and not to 360.
    r = std::fmod(r + 30.0f, 360.0f);
    paintSpinner(*loading_Panel);
}

void OnlineMenu::DeactivateLoadingPanel() {
    // Also drops a delayed activation still waiting under this name, which would otherwise bring
    // the panel back after it was closed.
    cancelInvoke(kActivateLoadingPanel);
    cancelInvoke(kRotateLoadingPanel);
    setActive(loading_Panel, false);
    setActive(noConnectionPanel, false);
}

// Timer callback that ends itself at the first tick after the menu has closed. Without a
// LaunchManager it shows 0.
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

// The join panel and the touch blocker go up together, and CancelJoiningRoom takes both down
// again. The game mode stays on friends after a cancel.
void OnlineMenu::OpenJoinRoomPanel() {
    setActive(joinFriendsPanel, true);
    if (Menu* m = getComponent<Menu>()) setActive(m->dontTouchPanel, true);
    Settings::gameMode = Settings::friends;
}

void OnlineMenu::CancelJoiningRoom() {
    setActive(joinFriendsPanel, false);
    if (Menu* m = getComponent<Menu>()) setActive(m->dontTouchPanel, false);
}

// Builds the room name that is used for the kick check, the local search and the online join, so
// all three compare the same spelling. The code is upper-cased: "ab1c" becomes "Friends AB1C".
std::string OnlineMenu::FriendsRoomName(const std::string& typed) {
    std::string code;
    for (char ch : name_rules::RemoveLeerzeichen(typed))
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return "Friends " + code;
}

// Tries the ways into a room in a fixed order: the kick check first, so it covers local and online
// rooms alike, then rooms on this network, then the online join.
void OnlineMenu::JoinFriendsRoom() {
    const std::string typed = fieldTextOf(inputFriendsRoom);
    const std::string room = FriendsRoomName(typed);
    CancelJoiningRoom();
    // The text is remembered as typed, before any check, so it is kept even when the join is
    // refused.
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
        // Holds indexes into the session's room list. Two or more end in the message, exactly one
        // is joined locally, and none falls through to the online join.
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
    // The index is checked against the list as it is now, before it is used to read the room's
    // name for the kick check.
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
    // The clipboard is asked for first and the pending state tested afterwards; while a read is
    // pending its result is ignored, and neither field nor message changes.
    if (clipboardPending && clipboardPending()) return;
    const bool fits = characterCount(clip) <= kMaxPastedCode;
    if (auto* f = inputFriendsRoom ? inputFriendsRoom->getComponent<InputField>() : nullptr)
        f->setText(fits ? clip : std::string("Error"));
    if (MessagePanel* p = MessagePanel::of(scene()))
        p->ShowMeldePanel(ScreenHooks::of(scene()).translator->TranslateMelde(
            fits ? "Pasted Successfully!" : "Too long to Paste!"));
}

// Pastes a given clipboard text only once: prePaste holds the last one seen, so returning to the
// app with the same text does not overwrite what the player has typed since. A text that is too
// long is remembered too and skipped without a message, unlike in PasteRoomName.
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
    // A repeated call for the same purpose changes nothing, so the dots do not jump back to one.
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
    // The keys are also compared in CancelConnectionSoCLoseIsConnectionWindow, so renaming one
    // here means changing it there. A key without a row leaves the previous title and text
    // standing.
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
    // When the purpose changes while the window is open, the running timer is kept and simply
    // picks up the new text.
    if (!isInvoking(kSetIsConnectingTxt))
        invokeRepeating(kSetIsConnectingTxt, 0.5f, 0.5f, [this] { SetIsConnectingTxt(); });
}

// Counts dots anywhere in the line, including any in the translated text itself.
int ConnectingWindow::CountPointsInString(const std::string& s) {
    int n = 0;
    for (char ch : s) n += ch == '.' ? 1 : 0;
    return n;
}

// Adds a space in front and a dot behind on each tick, so the line grows on both sides. With no
// dots in the text it runs through one, two and three dots; the next tick finds 3 > 2 and starts
// again with one.
void ConnectingWindow::SetIsConnectingTxt() {
    const std::string line = getText(isConnectingTxt);
    if (CountPointsInString(line) > 2)
        setText(isConnectingTxt, " " + isConnectingTo + " .");
    else
        setText(isConnectingTxt, " " + line + ".");
}

void ConnectingWindow::ConnectionSuccess() {
    // While a room is being joined, reaching the server is only a step on the way, so the window
    // keeps its text and its moving dots.
    if (Settings::isJoiningRoom) return;
    setText(isConnectingTxt, ScreenHooks::of(scene()).tr("Connected!"));
    // Without this the next tick would add a dot to the final text.
    cancelInvoke(kSetIsConnectingTxt);
}

// The player's cancel. What is undone depends on the key the window was opened with: the server
// connection for "NexoServer", the room for all others.
void ConnectingWindow::CancelConnectionSoCLoseIsConnectionWindow() {
    LaunchManager* lm = launch();
    // A random room with more than one player counts as a match already begun: the cancel is
    // refused and the window stays open.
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
        // Set before the cancel calls below, so code running inside them already sees the leaving
        // as the player's own choice.
        lm->isLeavingRoomFreiwillig = true;
        lm->CancelInvokeJoiningRooms();
        if (isConnectingToTitle == "NexoServer") {
            // Once an online game has started, cancelling only closes the window and stops the
            // joining timers; the connection and the online flag stay.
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

// Drops the server connection whatever the window's key is, with none of the checks of the
// player's cancel.
void ConnectingWindow::CancelConnectionToServer() {
    if (LaunchManager* lm = launch()) lm->CancelConnectToNexoServer();
    CloseIsConnectedWindow();
}

// Hides the panel and stops the dots, nothing more: the touch blocker, Settings::isJoiningRoom and
// LaunchManager keep their state.
void ConnectingWindow::CloseIsConnectedWindow() {
    setActive(isConnectingPanel, false);
    cancelInvoke(kSetIsConnectingTxt);
}

void ConnectingWindow::describe(FieldWriter& out) const {
    out.field("shown", IsShown());
    out.field("isConnectingToTitle", isConnectingToTitle);
    out.field("text", getText(isConnectingTxt));
}

}  // namespace gw
