// The online screens: OnlineMenu (name, avatar, level bar, coins, players online, random match,
// hosting, joining by code with the kick-mark check, the memo-pack area, the loading spinner)
// and the connecting window with its dots and cancelling. wireOnlineIntoMenus (in
// online_menu_wiring.cpp) puts the connection logic (LaunchManager) into the main scene and
// joins it to the menus, the lobby and the message panel.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "online/lan_session.h"

namespace gw {

class Driver;
class Engine;
class LaunchManager;
class NetService;
class OnlineLobbyScreen;

class OnlineMenu : public ComponentOf<OnlineMenu> {
  public:
    std::string_view typeName() const override { return "OnlineMenu"; }

    GameObject* playerCountTxt = nullptr;
    GameObject* moneyTxt = nullptr;
    GameObject* playerAvatarImage = nullptr;
    GameObject* inputFieldUserName = nullptr;
    GameObject* levelTxt = nullptr;
    GameObject* levelBar = nullptr;  ///< its Image is filled from 0 to 1
    GameObject* joinFriendsPanel = nullptr;
    GameObject* inputFriendsRoom = nullptr;
    GameObject* loading_Panel = nullptr;      ///< the spinner; its dots follow its rotation
    GameObject* noConnectionPanel = nullptr;  ///< the spinner's backdrop, which takes touches
    GameObject* memoPreviewsTitle = nullptr;
    GameObject* soldOutMemoPreviews = nullptr;  ///< shown with its text when every pack is owned
    GameObject* soldOutMemoPreviewsTxt = nullptr;
    GameObject* memoPreviewsPanel = nullptr;  ///< the memo-pack area, which rooms nearby replace
    GameObject* lanRoomsPanel = nullptr;      ///< rooms hosted on this network
    std::vector<GameObject*> lanRoomButtons;  ///< one per room heard
    std::vector<GameObject*> lanRoomTxts;     ///< their labels: "name  n/4"
    std::vector<GameObject*> memoPreviews;    ///< pictures of the next pack, hidden when sold out
    std::vector<std::string> avatar_Images;
    /// The memo packs by number (MemoCards.memoPackNames).
    std::vector<std::string> memoPackNames;
    bool isOpen = false;
    int currentMemoPack = 0;  ///< the first pack not owned; 0 when every pack is owned
    bool memoPacksAreSoldOut = false;
    /// Reads the system clipboard; empty: nothing to paste.
    std::function<std::string()> getClipboard;
    /// True while the clipboard's text is still on its way (a browser answers later): the
    /// paste then waits and is called again once it is in. Unset: the text is there at once.
    std::function<bool()> clipboardPending;
    /// The clipboard text seen at the last automatic paste.
    std::string prePaste;

    // ---- Delayed-call names ----
    static constexpr const char* kSetPlayerCount = "SetPlayerCount";
    static constexpr const char* kRefreshPreviewMemos = "RefreshPreviewMemos";
    static constexpr const char* kActivateLoadingPanel = "ActivateLoadingPanel";
    static constexpr const char* kRotateLoadingPanel = "RotateLoadingPanel";

    // ---- Arrival and departure ----
    void OpenOnlineMenu();
    /// Clears isOpen and cancels a pending refresh of the memo-pack area.
    void CloseOnlineMenu();
    void SetPlayerCount();
    /// Fill = "XP" / XP that completes "Level", or 0 when that is 1 or more.
    void SetLevelBar();

    // ---- The memo-pack area ----
    /// Refreshes the area and, while the menu is open, again in 15 seconds; nothing changes
    /// while the buy-product panel is open.
    void RefreshPreviewMemos();
    /// The first memo pack whose "Gekauft: " key is not 1; 0 when every pack is owned.
    int GetNextNotBoughtMemoPack() const;

    // ---- The loading spinner (used during online matches) ----
    /// Shows the spinner over its backdrop and turns it by 30 degrees every 0.08 seconds.
    void ActivateLoadingPanel();
    void RotateLoadingPanel();
    void DeactivateLoadingPanel();

    // ---- Playing online ----
    void StartRandomGame();
    void HostFriendsRoom();
    void OpenJoinRoomPanel();
    void CancelJoiningRoom();
    void JoinFriendsRoom();
    /// The paste button: a room code (up to 6 characters) goes into the join field; a longer
    /// text puts "Error" there and says it is too long.
    void PasteRoomName();
    /// On returning to the foreground: a new short clipboard text goes into the join field.
    /// A text already seen, or a long one, is left alone.
    void AfterAppWasPausesPasteRoomName();
    /// The rooms heard on this network, in place of the memo-pack area while there are any.
    void RefreshLanRooms();
    /// The tap on a room heard on this network: joins it unless a kick mark forbids it.
    void JoinLanRoom(int index);
    /// "Friends " and the typed text in capitals without blanks.
    static std::string FriendsRoomName(const std::string& typed);

    void describe(FieldWriter& out) const override;

  private:
    LaunchManager* launch() const;
};

/// The connecting window: a title, an activity line with growing dots, and cancelling.
class ConnectingWindow : public ComponentOf<ConnectingWindow> {
  public:
    std::string_view typeName() const override { return "ConnectingWindow"; }

    GameObject* isConnectingPanel = nullptr;
    GameObject* isConnetingTitle = nullptr;
    GameObject* isConnectingTxt = nullptr;
    std::string isConnectingToTitle;
    std::string isConnectingTo;

    void ShowIsConnectingWindow(const std::string& whatConnecting);
    void SetIsConnectingTxt();
    static int CountPointsInString(const std::string& s);
    void ConnectionSuccess();
    void CancelConnectionSoCLoseIsConnectionWindow();
    void CancelConnectionToServer();
    void CloseIsConnectedWindow();
    bool IsShown() const;

    void describe(FieldWriter& out) const override;

  private:
    LaunchManager* launch() const;
};

/// Paints the spinner's dots for its turn: the one at the head brightest, the ones behind it
/// fading.
void paintSpinner(GameObject& spinner);

/// What the online screens are given by the application.
struct OnlineDeps {
    std::shared_ptr<NetService> net;  ///< lives as long as the process; null: no online play
    std::function<std::string()> getClipboard;
    std::function<void(const std::string&)> setClipboard;
    /// Called when the player first opens online play: starts the embedded relay when needed.
    std::function<void()> prepareRelay;
    /// Hosting and joining rooms on this network; without a state, no such buttons.
    LanDeps lan;
    /// The base of room links ("https://host"): where the page is served for other phones;
    /// empty: there is none, and Share gives the room code only.
    std::string linkBase;
    /// The platform's share sheet (a title and a text); none on the desktop.
    std::function<void(const std::string&, const std::string&)> shareSheet;
    /// A friends' room code to join once the title shows (what the game was opened with);
    /// shared with the process so that it is used once.
    std::shared_ptr<std::string> joinAtStart;
    std::function<bool()> clipboardPending;  ///< see OnlineMenu::clipboardPending
};

/// Adds the LaunchManager, the online menu's controls, the join dialog, the connecting
/// window and the lobby to a main scene built by wireMainScene.
void wireOnlineIntoMenus(Scene& scene, const OnlineDeps& deps);

/// Driver commands: `net` (connection state, room, players and the lobby's slots),
/// `net off` / `net on` (internet reachability), `net clock SECONDS` (shifts the UTC clock of
/// the kick marks).
void addOnlineCommands(Driver& driver, Engine& engine, std::shared_ptr<NetService> net);

}  // namespace gw
