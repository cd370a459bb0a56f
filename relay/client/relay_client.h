// The game's side of the relay: connect, the lobby and its room list, creating, joining and
// rejoining rooms, the player list and master client, master-only room settings and remote
// calls. The socket runs on a thread of its own; events reach the game only in pump(), on
// the thread that calls it (the main thread, once per frame). Not thread-safe otherwise.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "relay/protocol/protocol.h"

namespace gw::relay {

// ---- Settings ----

struct ClientSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    std::string appId;       ///< must equal the server's --app-id
    std::string appVersion;  ///< rooms are only shared between equal versions
    std::string userId;      ///< stable per device; identifies the player on rejoin
    std::string nickname;    ///< cut to 32 bytes at a whole letter
    int heartbeatMs = 1000;  ///< a ping goes out after this long without traffic
    int timeoutMs = 5000;    ///< the server is given up after this long in silence
    int connectTimeoutMs = 5000;
    /// wss://: TLS, with the server's certificate checked against `caFile` (or the system's
    /// certificates when empty) and its name against `host`.
    bool secure = false;
    std::string caFile;  ///< PEM certificates to trust instead of the system's
};

/// Reads "ws://HOST:PORT" (the scheme is optional). False when it is not of that form, and
/// for "wss://", which the overload below reads.
bool parseServerAddress(std::string_view text, std::string& host, uint16_t& port);
/// Reads "ws://HOST:PORT" or "wss://HOST:PORT"; `secure` tells which.
bool parseServerAddress(std::string_view text, std::string& host, uint16_t& port, bool& secure);

/// Where the connection stands.
enum class ClientState {
    Disconnected,       ///< never connected, or the connection ended
    Connecting,         ///< socket, handshake and greeting under way
    ConnectedToMaster,  ///< ready, outside the lobby and rooms
    JoiningLobby,
    InLobby,
    MovingToRoomServer,  ///< the room lives on another server: connecting there to join it
    JoiningRoom,         ///< create, join, random join or rejoin sent
    InRoom,
    LeavingRoom,
    Disconnecting,
};
const char* toString(ClientState state);

// ---- Events, delivered by pump() ----

namespace event {
struct Connected {};          ///< the socket is open; the greeting follows
struct ConnectedToMaster {};  ///< ready for operations
struct JoinedLobby {};
struct LeftLobby {};
struct RoomListChanged {};  ///< roomList() holds the new list
struct LobbyStatsChanged {
    int playersOnline = 0;
    int roomCount = 0;
};
struct JoinedRoom {
    bool created = false;
    bool rejoined = false;
};
struct JoinFailed {
    Op op = Op::JoinRoom;  ///< CreateRoom, JoinRoom, JoinRandomRoom, RejoinRoom, JoinRandomOrCreate
    ErrorCode code = ErrorCode::Ok;
    std::string message;
};
struct LeftRoom {
    LeaveCause cause = LeaveCause::Requested;
};
struct PlayerEntered {
    PlayerInfo player;
    bool rejoined = false;  ///< the same actor came back within the room's time-to-live
};
struct PlayerLeft {
    PlayerInfo player;  ///< as it was before it left
};
struct PlayerInactive {
    PlayerInfo player;  ///< lost its connection; the room keeps its place for the time-to-live
};
struct MasterSwitched {
    int masterActor = 0;
};
struct NicknameChanged {
    int actor = 0;
    std::string nickname;
};
struct RoomChanged {};  ///< open, visible or time-to-live changed; see room()
struct CallReceived {
    RemoteCall call;  ///< senderActor is stamped by the server
};
struct RoomBufferCleared {};  ///< the master had the room forget its buffered calls
struct OperationFailed {
    Op op = Op::Hello;
    ErrorCode code = ErrorCode::Ok;
};
struct Disconnected {
    DisconnectCause cause = DisconnectCause::None;
    std::string reason;
};
}  // namespace event

using RelayEvent =
    std::variant<event::Connected, event::ConnectedToMaster, event::JoinedLobby, event::LeftLobby,
                 event::RoomListChanged, event::LobbyStatsChanged, event::JoinedRoom,
                 event::JoinFailed, event::LeftRoom, event::PlayerEntered, event::PlayerLeft,
                 event::PlayerInactive, event::MasterSwitched, event::NicknameChanged,
                 event::RoomChanged, event::CallReceived, event::RoomBufferCleared,
                 event::OperationFailed, event::Disconnected>;

class RelayListener {
  public:
    virtual ~RelayListener() = default;
    /// Called from pump(); the client's state already includes this event.
    virtual void onRelayEvent(const RelayEvent& event) = 0;
};

class RelayClient {
  public:
    RelayClient();
    ~RelayClient();
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    // ---- Connection ----
    /// Starts connecting (ending any connection first). Connected, then ConnectedToMaster
    /// or Disconnected follow in pump().
    void connect(const ClientSettings& settings);
    /// Connects with the last settings and rejoins the last room as the same actor.
    /// False when no room was joined before.
    bool reconnectAndRejoin();
    void disconnect();
    ClientState state() const;
    bool isReady() const;  ///< connected and able to send operations
    bool isConnected() const { return isReady(); }
    int rttMs() const;

    // ---- Lobby ----
    bool joinLobby();
    bool leaveLobby();
    bool inLobby() const;
    const std::vector<RoomInfo>& roomList() const;
    int playersOnline() const;
    int roomCount() const;

    // ---- Rooms (each answered by JoinedRoom or JoinFailed) ----
    bool createRoom(const std::string& name, const RoomOptions& options);
    bool joinRoom(const std::string& name);
    /// Joins the oldest open visible room whose properties include `expected` and, unless
    /// `expectedMaxPlayers` is 0, whose maximum equals it. JoinFailed NoMatchFound when none.
    bool joinRandomRoom(const Properties& expected, int expectedMaxPlayers);
    /// joinRandomRoom, and when nothing matches createRoom(name, options), decided by the
    /// server in one step: two clients asking together end in one room. JoinedRoom says
    /// whether the room was created; JoinFailed RoomExists means the name is taken (ask
    /// again with another). A move to the room's server is followed like the others.
    bool joinRandomOrCreate(const Properties& expected, int expectedMaxPlayers,
                            const std::string& name, const RoomOptions& options);
    /// Back into the last room as the same actor, while it keeps this player.
    bool rejoinRoom();
    bool leaveRoom();
    bool setNickname(const std::string& nickname);
    const std::string& nickname() const;

    // ---- The current room ----
    bool inRoom() const;
    const RoomState& room() const;  ///< empty outside a room
    int localActor() const;         ///< 0 outside a room
    bool isMaster() const;
    const PlayerInfo* findPlayer(int actor) const;
    const std::string& lastRoomName() const;

    // ---- Master client only (refused by the server for others) ----
    bool setRoomOpen(bool isOpen);
    bool setPlayerTtl(int playerTtlMs);
    bool kickPlayer(int actor);

    // ---- Remote calls ----
    /// Sends a call to the room. ToAll and ToAllBuffered reach the other devices only: the
    /// caller runs its own handler at once. ToAllViaServerBuffered comes back to the sender
    /// too, in the room's common order.
    /// A call the room cannot keep (its buffer is full) is not sent to anyone: an
    /// OperationFailed event with RoomBufferFull says so, and the connection stays.
    bool raiseCall(Target target, const std::string& name, std::vector<Value> args = {});
    /// Master only: the room forgets its buffered calls (say, when a rematch starts);
    /// everyone in it gets RoomBufferCleared.
    bool clearRoomBuffer();

    // ---- Pumping ----
    /// Applies and delivers everything that arrived, in order. Once per frame.
    void pump(RelayListener& listener);
    /// The same, returning the events.
    std::vector<RelayEvent> pump();
    /// Blocks until something arrived or the time is up (for tools and tests).
    bool waitForEvents(std::chrono::milliseconds timeout);
    /// Bytes received and not pumped yet; bounded, see Transport::kMaxInboundBytes.
    size_t waitingBytes() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gw::relay
