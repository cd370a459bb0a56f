// The relay's wire vocabulary: operation codes, the typed messages a client sends and the
// server answers, and the limits both sides enforce. Encoding lives in codec.h; this file
// holds plain data only, so the client's public header can use it without MessagePack.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace gw::relay {

/// Bumped whenever a message changes shape; the server refuses other versions.
inline constexpr int kProtocolVersion = 1;

// ---- Values ----

/// A remote-call argument or room property: 32-bit integer, boolean or UTF-8 text.
using Value = std::variant<int32_t, bool, std::string>;
using Properties = std::map<std::string, Value>;

/// Where a remote call goes.
enum class Target : uint8_t {
    ToAll = 0,             ///< every other device now; the sender runs its own handler itself
    ToOthers = 1,          ///< every other device now
    ToAllBuffered = 2,     ///< as ToAll, and kept for later joiners
    ToOthersBuffered = 3,  ///< as ToOthers, and kept for later joiners
    ToAllViaServerBuffered =
        4,  ///< every device including the sender, in one room-wide order, kept
};
inline constexpr int kTargetCount = 5;

/// Why a connection ended. Sent by the server in Bye; the client adds its own causes.
enum class DisconnectCause : uint8_t {
    None = 0,           ///< the local side asked for it
    ServerTimeout = 1,  ///< the server heard nothing from this client in time
    ClientTimeout = 2,  ///< this client heard nothing from the server in time
    ClosedByServer =
        3,              ///< the server ended it (limit broken, bad message, wrong app id, shutdown)
    Kicked = 4,         ///< the connection was taken over by a rejoin of the same player
    ConnectFailed = 5,  ///< no connection could be made
    ConnectionLost = 6,  ///< the socket broke without a word from the server
};

/// Why the local player is no longer in a room.
enum class LeaveCause : uint8_t {
    Requested = 0,  ///< the client asked to leave
    Kicked = 1,     ///< the master client put this player out
};

/// Result codes of failed operations.
enum class ErrorCode : uint8_t {
    Ok = 0,
    NoMatchFound = 1,           ///< join random: no open room matches
    RoomMissing = 2,            ///< no room of that name
    RoomFull = 3,               ///< the room holds its maximum of players
    RoomClosed = 4,             ///< the room takes no new players
    RoomExists = 5,             ///< create: the name is taken
    AlreadyInRoom = 6,          ///< leave the current room first
    NotInRoom = 7,              ///< the operation needs a room / rejoin: not a member of that room
    InvalidRequest = 8,         ///< a name or option broke a rule
    NotMaster = 9,              ///< only the master client may do this
    NoSuchPlayer = 10,          ///< kick: no player with that actor number
    ServerFull = 11,            ///< the room limit is reached
    NotReady = 12,              ///< the client's connection is not ready for this
    RoomBufferFull = 13,        ///< the call was not sent: the room keeps no more buffered calls
    DirectoryUnavailable = 14,  ///< the rooms of other servers cannot be looked up right now
    NotAllowed = 15,            ///< create: this server keeps room creation to its owner
};

/// The CreateRoom property that carries a server's creation key; never stored in a room.
inline constexpr const char* kCreateKeyProperty = "createKey";

// ---- Limits ----

/// Hard bounds of the wire format. The server's options may lower but never raise them.
struct Limits {
    static constexpr size_t kMaxFrameBytes = 64 * 1024;
    static constexpr size_t kMaxNameBytes = 64;  ///< room name, call name, app id, property key
    static constexpr size_t kMaxNicknameBytes = 32;
    static constexpr size_t kMaxUserIdBytes = 128;
    static constexpr size_t kMaxArgs = 32;
    static constexpr size_t kMaxStringArgBytes = 4096;
    static constexpr size_t kMaxProperties = 16;
    static constexpr int kMaxPlayersPerRoom = 16;
    static constexpr int kMaxPlayerTtlMs = 300000;
    /// Encoded size of the properties a room shows in the lobby, so a room list entry
    /// stays small.
    static constexpr size_t kMaxLobbyPropertyBytes = 1024;
};

// ---- Shared records ----

struct RoomOptions {
    bool isVisible = true;
    bool isOpen = true;
    int maxPlayers = 4;   ///< 1..16
    int playerTtlMs = 0;  ///< how long a dropped player stays inactive; 0 removes it at once
    Properties properties;
    std::vector<std::string> lobbyProperties;  ///< keys of `properties` the room list carries
};

/// One room as the lobby's room list shows it.
struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    bool removed = false;   ///< delta entry: the room left the list
    Properties properties;  ///< only the lobby properties
};

struct PlayerInfo {
    int actor = 0;
    std::string nickname;
    bool active = true;
};

/// Everything a joiner learns about its room.
struct RoomState {
    std::string name;
    bool isOpen = true;
    bool isVisible = true;
    int maxPlayers = 0;
    int playerTtlMs = 0;
    Properties properties;
    std::vector<std::string> lobbyProperties;
    int masterActor = 0;
    std::vector<PlayerInfo> players;  ///< in actor order
};

// ---- Client to server ----

enum class Op : uint8_t {
    Hello = 1,
    Ping = 2,
    SetNickname = 3,
    JoinLobby = 4,
    LeaveLobby = 5,
    CreateRoom = 6,
    JoinRoom = 7,
    JoinRandomRoom = 8,
    RejoinRoom = 9,
    LeaveRoom = 10,
    SetRoomOpen = 11,
    SetRoomVisible = 12,
    SetPlayerTtl = 13,
    KickPlayer = 14,
    RaiseCall = 15,
    ClearRoomBuffer = 16,
    JoinRandomOrCreate = 17,
};

struct Hello {
    int protocolVersion = kProtocolVersion;
    std::string appId;
    std::string appVersion;
    std::string userId;
    std::string nickname;
};
struct Ping {
    uint64_t clientTimeMs = 0;
};
struct SetNickname {
    std::string nickname;
};
struct JoinLobby {};
struct LeaveLobby {};
struct CreateRoom {
    std::string name;
    RoomOptions options;
};
struct JoinRoom {
    std::string name;
};
struct JoinRandomRoom {
    Properties expectedProperties;
    int expectedMaxPlayers = 0;  ///< 0 matches any size
};
struct RejoinRoom {
    std::string name;
    std::string rejoinToken;
};
struct LeaveRoom {};
struct SetRoomOpen {
    bool isOpen = true;
};
struct SetRoomVisible {
    bool isVisible = true;
};
struct SetPlayerTtl {
    int playerTtlMs = 0;
};
struct KickPlayer {
    int actor = 0;
};
struct RaiseCall {
    Target target = Target::ToAll;
    std::string name;
    std::vector<Value> args;
};
struct ClearRoomBuffer {};  ///< master only: the room forgets every buffered call
/// JoinRandomRoom, and when nothing matches CreateRoom, decided in one step by the server:
/// two clients asking at once end in one room.
struct JoinRandomOrCreate {
    JoinRandomRoom match;
    CreateRoom create;  ///< the room made when nothing matches
};

using ClientMessage =
    std::variant<Hello, Ping, SetNickname, JoinLobby, LeaveLobby, CreateRoom, JoinRoom,
                 JoinRandomRoom, RejoinRoom, LeaveRoom, SetRoomOpen, SetRoomVisible, SetPlayerTtl,
                 KickPlayer, RaiseCall, ClearRoomBuffer, JoinRandomOrCreate>;

// ---- Server to client ----

enum class Ev : uint8_t {
    Welcome = 100,
    Bye = 101,
    Pong = 102,
    OperationFailed = 103,
    LobbyJoined = 104,
    LobbyLeft = 105,
    RoomList = 106,
    LobbyStats = 107,
    JoinFailed = 108,
    RoomJoined = 109,
    RoomLeft = 110,
    PlayerEntered = 111,
    PlayerLeft = 112,
    PlayerInactive = 113,
    MasterSwitched = 114,
    NicknameChanged = 115,
    RoomChanged = 116,
    RemoteCall = 117,
    RoomBufferCleared = 118,
    MoveToServer = 119,
};

struct Welcome {
    int protocolVersion = kProtocolVersion;
    int timeoutMs = 0;  ///< the server drops a client it has not heard from for this long
    int playersOnline = 0;
    int roomCount = 0;
};
struct Bye {
    DisconnectCause cause = DisconnectCause::ClosedByServer;
    std::string reason;
};
struct Pong {
    uint64_t clientTimeMs = 0;
};
struct OperationFailed {
    Op op = Op::Hello;
    ErrorCode code = ErrorCode::Ok;
    std::string message;
};
struct LobbyJoined {};
struct LobbyLeft {};
struct RoomList {
    bool full = false;  ///< true: replaces the list; false: changes to apply
    std::vector<RoomInfo> rooms;
};
struct LobbyStats {
    int playersOnline = 0;
    int roomCount = 0;
};
struct JoinFailed {
    Op op = Op::JoinRoom;
    ErrorCode code = ErrorCode::Ok;
    std::string message;
};
struct RoomJoined {
    bool created = false;
    bool rejoined = false;
    int localActor = 0;
    std::string rejoinToken;  ///< secret; presented by RejoinRoom after a lost connection
    RoomState room;
};
struct RoomLeft {
    LeaveCause cause = LeaveCause::Requested;
};
struct PlayerEntered {
    PlayerInfo player;
    bool rejoined = false;
};
struct PlayerLeft {
    int actor = 0;
};
struct PlayerInactive {
    int actor = 0;
};
struct MasterSwitched {
    int masterActor = 0;
};
struct NicknameChanged {
    int actor = 0;
    std::string nickname;
};
struct RoomChanged {
    bool isOpen = true;
    bool isVisible = true;
    int playerTtlMs = 0;
};
struct RemoteCall {
    int senderActor = 0;  ///< stamped by the server
    Target target = Target::ToAll;
    uint32_t sequence = 0;  ///< room-wide order of ToAllViaServerBuffered calls; 0 for the others
    std::string name;
    std::vector<Value> args;
};

struct RoomBufferCleared {};

/// The room asked for lives on another server (another node, or another event loop of this
/// one): connect there, send Hello, then the operation again for that room by name.
struct MoveToServer {
    Op op = Op::JoinRoom;  ///< JoinRoom, JoinRandomRoom, RejoinRoom or JoinRandomOrCreate
    std::string room;      ///< the room to ask for there
    std::string host;      ///< empty: the host this connection went to
    int port = 0;          ///< 0: the port this connection went to
    std::string path;      ///< WebSocket path, e.g. "/loop/2"
};

using ServerMessage =
    std::variant<Welcome, Bye, Pong, OperationFailed, LobbyJoined, LobbyLeft, RoomList, LobbyStats,
                 JoinFailed, RoomJoined, RoomLeft, PlayerEntered, PlayerLeft, PlayerInactive,
                 MasterSwitched, NicknameChanged, RoomChanged, RemoteCall, RoomBufferCleared,
                 MoveToServer>;

// ---- Names ----

const char* toString(Target target);
const char* toString(DisconnectCause cause);
const char* toString(ErrorCode code);
const char* toString(Op op);

}  // namespace gw::relay
