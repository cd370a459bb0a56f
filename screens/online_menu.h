// The online screens: OnlineMenu (name, avatar, level, coins, players online, random match,
// hosting, joining by code with the kick-mark check), the connecting window with its dots and
// cancelling, and the wiring that puts the connection logic (LaunchManager) into the main
// scene and joins it to the menus, the lobby and the message panel.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"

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
    GameObject* joinFriendsPanel = nullptr;
    GameObject* inputFriendsRoom = nullptr;
    std::vector<std::string> avatar_Images;
    bool isOpen = false;
    /// Reads the system clipboard; empty: nothing to paste.
    std::function<std::string()> getClipboard;
    /// The clipboard text seen at the last automatic paste.
    std::string prePaste;

    void OpenOnlineMenu();
    void CloseOnlineMenu();
    void SetPlayerCount();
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

/// What the online screens are given by the application.
struct OnlineDeps {
    std::shared_ptr<NetService> net;  ///< lives as long as the process; null: no online play
    std::function<std::string()> getClipboard;
    std::function<void(const std::string&)> setClipboard;
    bool shareIsCopy = true;  ///< desktop: sharing copies and says so
    /// Called when the player first opens online play: starts the embedded relay when needed.
    std::function<void()> prepareRelay;
};

/// Adds the LaunchManager, the online menu's controls, the join dialog, the connecting
/// window and the lobby to a main scene built by wireMainScene.
void wireOnlineIntoMenus(Scene& scene, const OnlineDeps& deps);

/// Driver commands: `net` (connection state, room, players and the lobby's slots),
/// `net off` / `net on` (internet reachability), `net clock SECONDS` (shifts the UTC clock of
/// the kick marks).
void addOnlineCommands(Driver& driver, Engine& engine, std::shared_ptr<NetService> net);

}  // namespace gw
