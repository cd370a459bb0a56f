// LaunchManager: the connection to the networking service and the rooms. Connects and keeps
// retrying, joins a random room or creates one, creates and joins friends' rooms, leaves,
// writes the kick mark, and reacts to every event of the service (polled once a frame). It
// creates the room's message endpoint (MultiplayerManager) on entering a room.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "online/net_service.h"
#include "online/online_links.h"

namespace gw {

namespace online_names {
inline constexpr const char* kLaunchManagerTag = "LaunchManager";
inline constexpr const char* kMultiplayerManagerTag = "MultiplayerManager";
// Delayed calls.
inline constexpr const char* kConnectToNexoServer = "ConnectToNexoServer";
inline constexpr const char* kJoinRandomRoom = "JoinRandomRoom";
inline constexpr const char* kJoinToFriendsRoom = "JoinToFriendsRoom";
inline constexpr const char* kCreateFriendsRoom = "CreateFriendsRoom";
// Room kinds and the saved keys of this part.
inline constexpr const char* kRandom = "Random";
inline constexpr const char* kFriends = "Friends";
inline constexpr const char* kLastHostedFriendsRoomName = "LastHostedFriendsRoomName";
inline constexpr const char* kNoLastRoom = " x";
}  // namespace online_names

/// "Kicked" + room + day-month-year-hour-minute of `utc`, numbers without leading zeros.
std::string KickMarkKey(const std::string& roomName, const std::tm& utc);
/// The minute after `utc` by the game's own calendar (February has 28 days).
std::tm NextKickMinute(const std::tm& utc);

class LaunchManager : public ComponentOf<LaunchManager> {
  public:
    std::string_view typeName() const override { return "LaunchManager"; }

    // ---- Wiring ----
    std::shared_ptr<NetService> service;  ///< null: every operation logs and does nothing
    OnlineLinks links;

    // ---- State ----
    bool hasBeenConnected = false;
    bool isCancelingConnection = false;
    bool hasBeenKicked = false;
    /// Calls the room refused because its buffer was full, since the scene began.
    int refusedCalls = 0;
    bool isCancelingJoiningRoom = false;
    bool isJoiningRoom = false;
    std::string isJoiningToRoom;
    std::vector<NetRoomEntry> currentRoomList;
    std::string isInRoom;
    bool isLeavingRoomFreiwillig = false;

    // ---- Connection ----
    void CallOnlineMultiplayer();
    void ConnectToNexoServer();
    void CancelConnectToNexoServer();
    void CancelInvokeJoiningRooms();

    // ---- Rooms ----
    void JoinRandomRoom();
    void JoinFriendsRoom(const std::string& roomName);
    void JoinToFriendsRoom();
    void CreateFriendsRoom();
    void IsJoiningRoom();
    void CancelJoiningRoom();
    void LeaveRoom();
    void LeaveEverything();
    void CreateAndJoinRoom(bool isFriendsRoom);
    std::string GetRandomRoomName(const std::string& roomArt);
    void CheckIfEnoughPlayersForRandomGame();
    /// Whether a kick mark forbids joining `roomName` now or in the coming minute.
    bool IsKickedFrom(const std::string& roomName);

    // ---- The room, for the lobby ----
    std::vector<NetPlayer> PlayerList() const;
    /// The local player's index in the player list; -1 outside a room.
    int LocalPlayerIndex() const;
    bool IsMasterClient() const;
    /// The master client's actor as the room's events last said; 0 outside a room.
    int MasterActor() const { return service && service->inRoom() ? masterActor_ : 0; }
    bool IsConnectedAndReady() const;
    NetState State() const;
    /// Asks the player at `index` of the player list to leave (master client only).
    bool KickPlayerAt(int index);
    void SetNickName(const std::string& name);
    std::string NickName() const;
    int PlayersOnline() const;
    /// The match start: close the room and keep dropped players for 20 s.
    void CloseRoomForMatch();
    /// During a match, after a lost connection: connects again and rejoins the room as the
    /// same actor (only when disconnected; an attempt under way is left to finish). The
    /// lobby and the menus are left alone meanwhile.
    bool ReconnectAndRejoin();
    bool isRejoining = false;

    // ---- Component ----
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;
    void describe(FieldWriter& out) const override;

    /// The scene's LaunchManager (tag "LaunchManager"), or nullptr.
    static LaunchManager* of(Scene& scene);

  private:
    void onEvent(const NetEvent& e);
    void onConnected();
    void onConnectedToMaster();
    void onJoinedRoom();
    void onJoinFailed(const net::JoinFailed& e);
    void onLeftRoom();
    void onPlayerEntered(const net::PlayerEntered& e);
    void onPlayerLeft(const net::PlayerLeft& e);
    void onMasterSwitched(const net::MasterSwitched& e);
    void onRoomBufferFull();
    void onDisconnected(const net::Disconnected& e);
    /// The shared steps of joining; `request` runs when the service is ready in the lobby.
    bool prepareJoin(const char* retryName, void (LaunchManager::*retry)());
    void refillActorNumbers();
    void createEndpoint();
    void destroyEndpoints();
    bool isFriendsRoom() const;
    void message(const std::string& key, bool warning);

    std::string lastOnlineName() const;

    // ---- Making rooms ----
    void createNamed(bool isFriendsRoom, const std::string& name);
    /// The room asked for was refused because its name is taken: asks again under a new one
    /// (a host whose last name was taken is told). False when there is nothing to ask again.
    bool createAgain();
    /// A generated name: passes the name filter, is not listed, is not the last hosted one.
    std::string newRoomName(const std::string& roomArt);
    enum class Creating { Nothing, Friends, Random, RandomOrJoin };
    Creating creating_ = Creating::Nothing;  ///< the room this device asked to make
    std::string creatingName_;
    bool reusingLastName_ = false;  ///< the friends' room asked for has the host's last name
    int createAttempts_ = 0;

    // The room as far as its events have been handled (the service already knows the rest).
    std::vector<NetPlayer> players_;
    int masterActor_ = 0;
    /// Attempts of the rejoin under way: the first is logged, the others are not, until the
    /// room is back or refused.
    int rejoinTries_ = 0;
};

}  // namespace gw
