// NetService: the networking service as the online layer sees it: connection states, the
// lobby's room list, rooms with their player list and master client, remote calls and the
// events that report all of it. RelayNetService is the one over the game's relay; the
// screens and the match see only these types, never the relay's.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace gw {

/// The service's connection states, by meaning.
enum class NetState {
    Disconnecting,
    Disconnected,
    Establishing,       ///< up to and including the connection to the master server
    ConnectedToMaster,  ///< ready, outside the lobby and rooms
    JoiningLobby,
    InLobby,
    MovingToRoomServer,  ///< a node sent the client to the one holding its room
    JoiningRoom,
    InRoom,
};
const char* toString(NetState state);

enum class NetTarget : std::uint8_t {
    ToAll,
    ToOthers,
    ToAllBuffered,
    ToOthersBuffered,
    ToAllViaServerBuffered,
};

enum class NetDisconnectCause {
    None,
    ServerTimeout,
    ClientTimeout,
    ClosedByServer,
    Kicked,
    ConnectFailed,
    ConnectionLost,
};

using NetValue = std::variant<std::int32_t, bool, std::string>;

struct NetPlayer {
    int actor = 0;
    std::string nickname;
    bool active = true;
};

struct NetRoomEntry {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
};

/// One remote call; senderActor is stamped by the server (or the local actor for ToAll).
struct NetCall {
    int senderActor = 0;
    NetTarget target = NetTarget::ToAll;
    std::string name;
    std::vector<NetValue> args;
};

namespace net {
struct Connected {};
struct ConnectedToMaster {};
struct JoinedLobby {};
struct RoomListChanged {};
struct LobbyStats {
    int playersOnline = 0;
};
/// The room as it stood when it was entered; later entrants come as their own events.
struct JoinedRoom {
    std::vector<NetPlayer> players;
    int masterActor = 0;
};
struct JoinRandomFailed {};
struct JoinFailed {
    int code = 0;
    std::string message;
    bool creating =
        false;  ///< the request would have created the room (a create or join-or-create)
};
struct LeftRoom {
    bool kicked = false;  ///< put out by the master client
};
struct PlayerEntered {
    NetPlayer player;
    bool rejoined = false;
};
struct PlayerLeft {
    NetPlayer player;
};
struct MasterSwitched {
    int masterActor = 0;
};
struct Disconnected {
    NetDisconnectCause cause = NetDisconnectCause::None;
};
struct Error {
    std::string text;
    /// The room's buffer was full: the call was sent to no one (the master may clear it).
    bool roomBufferFull = false;
};
struct CallReceived {
    NetCall call;
};
}  // namespace net

using NetEvent =
    std::variant<net::Connected, net::ConnectedToMaster, net::JoinedLobby, net::RoomListChanged,
                 net::LobbyStats, net::JoinedRoom, net::JoinRandomFailed, net::JoinFailed,
                 net::LeftRoom, net::PlayerEntered, net::PlayerLeft, net::MasterSwitched,
                 net::Disconnected, net::Error, net::CallReceived>;

class NetService {
  public:
    virtual ~NetService() = default;

    // ---- Connection ----
    /// Starts connecting with the configured settings and the given nickname.
    virtual void connect(const std::string& nickname) = 0;
    virtual void disconnect() = 0;
    /// After disconnect(): blocks until the connection has closed (what was sent before it
    /// has gone out) or `limit` has passed; false then. Events arriving meanwhile are
    /// dropped, so it is for the app's last moments only.
    virtual bool finishDisconnecting(std::chrono::milliseconds /*limit*/) { return true; }
    /// Connects again with the last settings and rejoins the last room as the same actor,
    /// while the room keeps the player. False when there is no room to go back to.
    virtual bool reconnectAndRejoin() { return false; }
    virtual NetState state() const = 0;
    virtual bool isReady() const = 0;  ///< connected and able to send operations
    /// Whether the device has a route to the service.
    virtual bool isReachable() const = 0;
    /// Forces reachability off (true) or back to what the system says (false).
    virtual void setForcedOffline(bool /*offline*/) {}

    // ---- Lobby ----
    virtual bool joinLobby() = 0;
    virtual bool leaveLobby() = 0;
    virtual std::vector<NetRoomEntry> roomList() const = 0;
    virtual int playersOnline() const = 0;

    // ---- Rooms ----
    /// Error code of a failed join whose room name is taken (a create asks again).
    static constexpr int kNameTaken = 5;
    virtual bool joinRandomRoom(int gameMode, int maxPlayers) = 0;
    /// The oldest open room of `gameMode` for `maxPlayers`, or else a new listed one named
    /// `name` for them, decided by the service in one step: two devices asking at once
    /// meet. Fails with kNameTaken when `name` is taken.
    virtual bool joinRandomOrCreate(int gameMode, int maxPlayers, const std::string& name) = 0;
    virtual bool joinRoom(const std::string& name) = 0;
    /// `listed`: the room appears in the lobby's room list; an unlisted one is found by its
    /// name only.
    virtual bool createRoom(const std::string& name, int maxPlayers, int gameMode, bool listed) = 0;
    virtual bool leaveRoom() = 0;
    virtual bool setNickname(const std::string& nickname) = 0;
    virtual std::string nickname() const = 0;
    virtual bool inRoom() const = 0;
    virtual std::string roomName() const = 0;
    /// "gameMode" of the current room; -1 when unknown.
    virtual int roomGameMode() const = 0;
    /// The room's players in list (actor) order; empty outside a room.
    virtual std::vector<NetPlayer> players() const = 0;
    virtual int localActor() const = 0;
    virtual bool isMaster() const = 0;

    // ---- Master client only ----
    virtual bool setRoomOpen(bool isOpen) = 0;
    virtual bool setPlayerTtl(int ms) = 0;
    virtual bool kickPlayer(int actor) = 0;
    /// Master only: the room forgets its buffered calls (when a rematch starts).
    virtual bool clearRoomBuffer() { return false; }

    // ---- Remote calls ----
    virtual bool raiseCall(NetTarget target, const std::string& name,
                           std::vector<NetValue> args) = 0;

    /// Everything that happened since the last call, in order (once per frame).
    virtual std::vector<NetEvent> poll() = 0;
};

/// Where the relay is and how the game presents itself to it.
struct RelayNetSettings {
    std::string address;  ///< ws://HOST:PORT or wss://HOST:PORT
    std::string appId = "gallowind";
    std::string appVersion;
    std::string userId;  ///< the device id
    /// Sent with every room creation: the key of the game's own home-network relay; empty
    /// elsewhere. Goes only to a relay on this machine (loopback).
    std::string roomCreateKey;
};

/// The service over the game's relay. Reachability: a loopback host always, else whether
/// the system has a route to the host, as a thread of the service last saw it (the name is
/// resolved once; isReachable() only reads a flag).
std::shared_ptr<NetService> createRelayNetService(const RelayNetSettings& settings);

}  // namespace gw
