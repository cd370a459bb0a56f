/*
 * Keeps the game's picture of its relay connection and turns calls into messages for the server.
 * An operation checks the current state, sends a message and sets a waiting state such as
 * JoiningRoom; the answer arrives later through the transport. Both pump() functions take what has
 * arrived, apply each item to the shared Impl state and hand on the resulting event, so results
 * show only after pumping. When a room lives on another server, the client opens a connection
 * there and repeats the operation, without reporting a disconnect to the game. The last room's
 * name and rejoin token outlive a connection, which is what makes a later rejoin possible.
 */
#include "relay/client/relay_client.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "relay/client/transport.h"
#include "relay/protocol/codec.h"

namespace gw::relay {

// Rejects a secure address instead of dropping its TLS silently. The other overload has already
// filled host and port by then, so the return value has to be checked before they are used.
bool parseServerAddress(std::string_view text, std::string& host, uint16_t& port) {
    bool secure = false;
    return parseServerAddress(text, host, port, secure) && !secure;
}

bool parseServerAddress(std::string_view text, std::string& host, uint16_t& port, bool& secure) {
    secure = text.starts_with("wss://");
    if (secure)
        text.remove_prefix(6);
    else if (text.starts_with("ws://"))
        text.remove_prefix(5);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    // The last colon is the one before the port, so a host that itself contains colons stays
    // whole. A missing colon, an empty host (":80") and an empty port ("host:") all fail here.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
    unsigned value = 0;
    const auto digits = text.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Requiring end to reach the last character refuses trailing text such as "80/path" or "80x".
    // A number too large for unsigned sets ec, and the range check keeps the cast to uint16_t
    // below from wrapping: 65536 would otherwise become 0.
    if (ec != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
        return false;
    host = std::string(text.substr(0, colon));
    port = uint16_t(value);
    return true;
}

const char* toString(ClientState state) {
    switch (state) {
        case ClientState::Disconnected:
            return "Disconnected";
        case ClientState::Connecting:
            return "Connecting";
        case ClientState::ConnectedToMaster:
            return "ConnectedToMaster";
        case ClientState::JoiningLobby:
            return "JoiningLobby";
        case ClientState::InLobby:
            return "InLobby";
        case ClientState::MovingToRoomServer:
            return "MovingToRoomServer";
        case ClientState::JoiningRoom:
            return "JoiningRoom";
        case ClientState::InRoom:
            return "InRoom";
        case ClientState::LeavingRoom:
            return "LeavingRoom";
        case ClientState::Disconnecting:
            return "Disconnecting";
    }
    // Reached only by a value outside the enum. With no default case in the switch, a compiler can
    // warn when a new state lacks a name.
    return "?";
}

// Mixes data of the present connection (state, inLobby, room, localActor, movedFor) with data that
// must survive it (settings, nickname, lastRoomName, rejoinToken). Nothing here is locked: it is
// all used on the thread that calls the client, and only the transport deals with the socket's
// thread.
struct RelayClient::Impl {
    Transport transport;
    ClientSettings settings;
    // The number transport.open() gave for the connection in use. Items carrying another number
    // are ignored by apply().
    uint64_t generation = 0;
    ClientState state = ClientState::Disconnected;
    // Kept apart from state because a join may be under way while the client is still in the
    // lobby; restState() needs it to know where to return when that join fails.
    bool inLobby = false;
    // Set by reconnectAndRejoin() and used up by the next Welcome, which then sends the rejoin by
    // itself.
    bool rejoinAfterConnect = false;
    std::vector<RoomInfo> roomList;
    int playersOnline = 0;
    int roomCount = 0;
    RoomState room;
    int localActor = 0;
    std::string lastRoomName;
    std::string rejoinToken;
    // The name in use, which setNickname() may have changed since connect(). Greetings are built
    // from this and not from settings.nickname.
    std::string nickname;
    /// While moving: the operation asked for, answered on the room's server.
    std::optional<Op> movedFor;
    int moves = 0;         ///< moves since the operation was sent; a loop of moves is given up
    std::string moveHost;  ///< the server this connection went to (after moves, the room's)
    JoinRandomOrCreate joinOrCreate;  ///< the last one asked for: a move asks it again there
    uint16_t movePort = 0;

    // The waiting states JoiningLobby, JoiningRoom and LeavingRoom count as ready, since the
    // connection can carry further messages then. MovingToRoomServer does not: its operation has
    // already gone out with the greeting, and nothing may be added before the Welcome.
    bool ready() const {
        return state != ClientState::Disconnected && state != ClientState::Connecting &&
               state != ClientState::Disconnecting && state != ClientState::MovingToRoomServer;
    }

    bool canSend(const char* what) {
        if (ready()) return true;
        spdlog::info("relay client: {} ignored while {}", what, toString(state));
        return false;
    }

    /// Free for a room operation: ready and neither in nor entering a room.
    bool canJoin(const char* what) {
        if (!canSend(what)) return false;
        // Each new room operation gets its own allowance of moves.
        moves = 0;
        if (state == ClientState::InRoom || state == ClientState::JoiningRoom ||
            state == ClientState::LeavingRoom) {
            spdlog::info("relay client: {} ignored while {}", what, toString(state));
            return false;
        }
        return true;
    }

    void send(ClientMessage m) {
        fitToLimits(m);  // a text cut mid-letter or past its limit would cost the connection
        std::string bytes;
        encode(m, bytes);
        transport.send(bytes);
    }

    // The state to fall back to when an operation ends without a room.
    void restState() { state = inLobby ? ClientState::InLobby : ClientState::ConnectedToMaster; }

    PlayerInfo* player(int actor) {
        for (auto& p : room.players)
            if (p.actor == actor) return &p;
        return nullptr;
    }

    void leaveRoomState() {
        room = RoomState{};
        localActor = 0;
    }

    /// Applies one item to the client's state; returns the event to deliver, if any.
    std::optional<RelayEvent> apply(Inbound& in) {
        // This check is what hides a move from the game: once onMessage(MoveToServer&) has stored
        // the new generation, the old connection's close no longer matches and yields no
        // Disconnected event.
        if (in.generation != generation) return std::nullopt;  // from a connection already left
        if (std::holds_alternative<TransportOpened>(in.item)) {
            // The socket opened for a move is an internal step, so the game does not get a second
            // Connected.
            if (state == ClientState::MovingToRoomServer) return std::nullopt;
            return event::Connected{};
        }
        if (auto* closed = std::get_if<TransportClosed>(&in.item)) {
            state = ClientState::Disconnected;
            inLobby = false;
            rejoinAfterConnect = false;
            movedFor.reset();
            leaveRoomState();  // lastRoomName and rejoinToken stay for a rejoin
            return event::Disconnected{closed->cause, closed->reason};
        }
        // Picks the onMessage overload for the message's type. The message is passed as non-const,
        // so handlers may move its contents out, and every overload has to return the same
        // optional type for std::visit to compile.
        return std::visit([this](auto& m) { return onMessage(m); },
                          std::get<ServerMessage>(in.item));
    }

    std::optional<RelayEvent> onMessage(Welcome& m) {
        playersOnline = m.playersOnline;
        roomCount = m.roomCount;
        if (state == ClientState::MovingToRoomServer) {
            // The operation went out right behind Hello; now its answer is awaited.
            state = ClientState::JoiningRoom;
            return std::nullopt;
        }
        state = ClientState::ConnectedToMaster;
        if (rejoinAfterConnect) {
            rejoinAfterConnect = false;
            // Sent before the ConnectedToMaster event is returned, so a listener reacting to that
            // event already finds JoiningRoom, and a join it asks for there is refused by
            // canJoin().
            send(RejoinRoom{lastRoomName, rejoinToken});
            state = ClientState::JoiningRoom;
        }
        return event::ConnectedToMaster{};
    }
    std::optional<RelayEvent> onMessage(Bye&) { return std::nullopt; }  // the close follows
    std::optional<RelayEvent> onMessage(Pong&) { return std::nullopt; }
    std::optional<RelayEvent> onMessage(OperationFailed& m) {
        // Falls back only if the failed operation is the one the state is waiting for. A failed
        // raiseCall(), for instance, leaves InRoom as it is.
        if (state == ClientState::LeavingRoom && m.op == Op::LeaveRoom) restState();
        if (state == ClientState::JoiningLobby && m.op == Op::JoinLobby) restState();
        return event::OperationFailed{m.op, m.code};
    }
    std::optional<RelayEvent> onMessage(LobbyJoined&) {
        inLobby = true;
        // A room operation may be sent while the lobby answer is still outstanding. JoiningRoom
        // must then stay, and only inLobby records the lobby, so a failed join comes to rest in
        // InLobby.
        if (state == ClientState::JoiningLobby || state == ClientState::ConnectedToMaster)
            state = ClientState::InLobby;
        return event::JoinedLobby{};
    }
    std::optional<RelayEvent> onMessage(LobbyLeft&) {
        inLobby = false;
        roomList.clear();
        if (state == ClientState::InLobby) state = ClientState::ConnectedToMaster;
        return event::LeftLobby{};
    }
    std::optional<RelayEvent> onMessage(RoomList& m) {
        // A full list replaces the old one; otherwise the message holds changes only, matched by
        // room name. With A and B listed, a change of "B removed, C" leaves A and C.
        if (m.full) roomList.clear();
        for (auto& r : m.rooms) {
            auto it = std::find_if(roomList.begin(), roomList.end(),
                                   [&](const RoomInfo& e) { return e.name == r.name; });
            // Removal of a room that was not listed is ignored.
            if (r.removed) {
                if (it != roomList.end()) roomList.erase(it);
            } else if (it != roomList.end()) {
                *it = std::move(r);
            } else {
                roomList.push_back(std::move(r));
            }
        }
        return event::RoomListChanged{};
    }
    std::optional<RelayEvent> onMessage(LobbyStats& m) {
        playersOnline = m.playersOnline;
        roomCount = m.roomCount;
        return event::LobbyStatsChanged{m.playersOnline, m.roomCount};
    }
    std::optional<RelayEvent> onMessage(JoinFailed& m) {
        // A client that asked from the lobby is back in InLobby after the failure, since inLobby
        // was left untouched when the operation was sent.
        if (state == ClientState::JoiningRoom) restState();
        if (movedFor) {
            // Asked for by a random join: the room taken meanwhile means no match.
            const Op op = *movedFor;
            movedFor.reset();
            if (op == Op::JoinRandomRoom && m.op == Op::JoinRoom &&
                m.code != ErrorCode::DirectoryUnavailable)
                return event::JoinFailed{op, ErrorCode::NoMatchFound,
                                         toString(ErrorCode::NoMatchFound)};
            return event::JoinFailed{op, m.code, m.message};
        }
        return event::JoinFailed{m.op, m.code, m.message};
    }
    std::optional<RelayEvent> onMessage(MoveToServer& m) {
        if (state != ClientState::JoiningRoom) return std::nullopt;  // nothing asked for
        // Three moves are followed; the fourth ends the operation with RoomMissing, so servers
        // that keep pointing at each other cannot hold the client forever.
        if (++moves > 3) {
            restState();
            return event::JoinFailed{m.op, ErrorCode::RoomMissing, "moved too often"};
        }
        // Only the first move records the operation. On a second move m.op may already be the
        // JoinRoom sent by the first, which would hide that the game asked for a random join.
        if (!movedFor) movedFor = m.op;
        // Hello and the operation for that room go out together as the new connection's
        // first frame; this connection ends when the new one opens.
        TransportSettings t{m.host.empty() ? moveHost : m.host,
                            m.port == 0 ? movePort : uint16_t(m.port),
                            m.path.empty() ? "/" : m.path,
                            settings.heartbeatMs,
                            settings.timeoutMs,
                            settings.connectTimeoutMs,
                            settings.secure,
                            settings.caFile};
        // Stored so that a further move fills its gaps from this server and not from the one first
        // connected to.
        moveHost = t.host;
        movePort = t.port;
        std::string first;
        ClientMessage greeting =
            Hello{kProtocolVersion, settings.appId, settings.appVersion, settings.userId, nickname};
        fitToLimits(greeting);
        encode(greeting, first);
        // The rejoin token must go along, or the player could not come back as the same actor; a
        // plain JoinRoom carries none.
        if (m.op == Op::RejoinRoom) {
            encode(ClientMessage{RejoinRoom{m.room, rejoinToken}}, first);
        } else if (m.op == Op::JoinRandomOrCreate) {
            // The room's server joins it if it is still open, or else matches or creates
            // again: a room filled meanwhile never leaves the client without one.
            ClientMessage again = joinOrCreate;
            fitToLimits(again);
            encode(again, first);
        } else {
            encode(ClientMessage{JoinRoom{m.room}}, first);
        }
        // The new connection has not joined a lobby, so if the join fails there the client rests
        // in ConnectedToMaster, even if it began in InLobby.
        inLobby = false;
        roomList.clear();
        state = ClientState::MovingToRoomServer;
        // Replacing the generation cuts off the old connection: whatever it still delivers is
        // dropped by apply(). No event is returned, as the game's answer comes from the room's
        // server.
        generation = transport.open(t, std::move(first));
        return std::nullopt;
    }
    std::optional<RelayEvent> onMessage(RoomJoined& m) {
        inLobby = false;  // entering a room leaves the lobby
        roomList.clear();
        room = std::move(m.room);
        localActor = m.localActor;
        // Remembered for rejoinRoom() and reconnectAndRejoin(). Leaving the room or losing the
        // connection does not clear them.
        lastRoomName = room.name;
        rejoinToken = m.rejoinToken;
        state = ClientState::InRoom;
        // The operation is answered; left set, it would put the wrong operation name on a later
        // JoinFailed.
        movedFor.reset();
        return event::JoinedRoom{m.created, m.rejoined};
    }
    std::optional<RelayEvent> onMessage(RoomLeft& m) {
        leaveRoomState();
        // Always outside the lobby, because RoomJoined cleared inLobby; the game has to call
        // joinLobby() again to see the room list.
        state = ClientState::ConnectedToMaster;
        return event::LeftRoom{m.cause};
    }
    std::optional<RelayEvent> onMessage(PlayerEntered& m) {
        // A returning actor still in the list is updated in place, so it does not appear twice. A
        // new one is sorted in by actor number: 2 joining 1 and 3 gives 1, 2, 3. The insertion can
        // move entries, so a pointer from findPlayer() must not be kept across a pump.
        if (PlayerInfo* p = player(m.player.actor)) {
            *p = m.player;
        } else {
            room.players.push_back(m.player);
            std::sort(room.players.begin(), room.players.end(),
                      [](const PlayerInfo& a, const PlayerInfo& b) { return a.actor < b.actor; });
        }
        return event::PlayerEntered{m.player, m.rejoined};
    }
    std::optional<RelayEvent> onMessage(PlayerLeft& m) {
        PlayerInfo gone{m.actor, "", false};
        auto it = std::find_if(room.players.begin(), room.players.end(),
                               [&](const PlayerInfo& p) { return p.actor == m.actor; });
        if (it != room.players.end()) {
            gone = *it;
            room.players.erase(it);
        }
        return event::PlayerLeft{gone};
    }
    std::optional<RelayEvent> onMessage(PlayerInactive& m) {
        PlayerInfo info{m.actor, "", false};
        if (PlayerInfo* p = player(m.actor)) {
            // The entry stays in the list, marked inactive, until PlayerLeft removes it or
            // PlayerEntered updates it.
            p->active = false;
            info = *p;
        }
        return event::PlayerInactive{info};
    }
    std::optional<RelayEvent> onMessage(MasterSwitched& m) {
        room.masterActor = m.masterActor;
        return event::MasterSwitched{m.masterActor};
    }
    std::optional<RelayEvent> onMessage(NicknameChanged& m) {
        if (PlayerInfo* p = player(m.actor)) p->nickname = m.nickname;
        return event::NicknameChanged{m.actor, m.nickname};
    }
    std::optional<RelayEvent> onMessage(RoomChanged& m) {
        room.isOpen = m.isOpen;
        room.isVisible = m.isVisible;
        room.playerTtlMs = m.playerTtlMs;
        return event::RoomChanged{};
    }
    // The call is moved into the event, so its arguments are not copied.
    std::optional<RelayEvent> onMessage(RemoteCall& m) { return event::CallReceived{std::move(m)}; }
    std::optional<RelayEvent> onMessage(RoomBufferCleared&) { return event::RoomBufferCleared{}; }
};

RelayClient::RelayClient() : impl_(std::make_unique<Impl>()) {}
RelayClient::~RelayClient() = default;

// ---- Connection ----

void RelayClient::connect(const ClientSettings& settings) {
    impl_->settings = settings;
    impl_->nickname = fitText(settings.nickname, Limits::kMaxNicknameBytes);
    impl_->state = ClientState::Connecting;
    impl_->inLobby = false;
    impl_->rejoinAfterConnect = false;
    impl_->movedFor.reset();
    impl_->moves = 0;
    // Starting point for a move whose message leaves out the host or port.
    impl_->moveHost = settings.host;
    impl_->movePort = settings.port;
    // Clears the room but keeps lastRoomName and rejoinToken, on which reconnectAndRejoin()
    // depends.
    impl_->leaveRoomState();
    impl_->roomList.clear();
    std::string hello;
    ClientMessage greeting = Hello{kProtocolVersion, settings.appId, settings.appVersion,
                                   settings.userId, impl_->nickname};
    fitToLimits(greeting);
    encode(greeting, hello);
    TransportSettings t{settings.host,        settings.port,      "/",
                        settings.heartbeatMs, settings.timeoutMs, settings.connectTimeoutMs,
                        settings.secure,      settings.caFile};
    // The greeting is handed over with the open call, so it needs no separate send once the socket
    // is up. From here on, items of an earlier connection that were not pumped yet are ignored.
    impl_->generation = impl_->transport.open(t, std::move(hello));
}

bool RelayClient::reconnectAndRejoin() {
    if (impl_->lastRoomName.empty() || impl_->rejoinToken.empty()) return false;
    // A copy, so that the current nickname can replace the one first given. It leads to the
    // original host even if the room was reached through a move; the server there may answer the
    // rejoin with a move again.
    ClientSettings s = impl_->settings;
    s.nickname = impl_->nickname;
    connect(s);
    // Must come after connect(), which resets this flag.
    impl_->rejoinAfterConnect = true;
    return true;
}

void RelayClient::disconnect() {
    if (impl_->state == ClientState::Disconnected) return;
    // Only a request: the state becomes Disconnected when pump() applies the transport's close.
    // Until then ready() is false and operations are refused.
    impl_->state = ClientState::Disconnecting;
    impl_->transport.close();
}

ClientState RelayClient::state() const { return impl_->state; }
bool RelayClient::isReady() const { return impl_->ready(); }
int RelayClient::rttMs() const { return impl_->transport.rttMs(); }

// ---- Lobby ----

bool RelayClient::joinLobby() {
    if (!impl_->canJoin("joinLobby")) return false;
    impl_->send(JoinLobby{});
    // A client already in the lobby keeps its state, as there is nothing to wait for.
    if (!impl_->inLobby) impl_->state = ClientState::JoiningLobby;
    return true;
}

bool RelayClient::leaveLobby() {
    if (!impl_->canSend("leaveLobby")) return false;
    // The state and room list stay as they are until LobbyLeft arrives.
    impl_->send(LeaveLobby{});
    return true;
}

bool RelayClient::inLobby() const { return impl_->inLobby; }
const std::vector<RoomInfo>& RelayClient::roomList() const { return impl_->roomList; }
int RelayClient::playersOnline() const { return impl_->playersOnline; }
int RelayClient::roomCount() const { return impl_->roomCount; }

// ---- Rooms ----

bool RelayClient::createRoom(const std::string& name, const RoomOptions& options) {
    if (!impl_->canJoin("createRoom")) return false;
    impl_->send(CreateRoom{name, options});
    // Set at once, before the server has answered, so a second room operation in the same frame is
    // refused by canJoin(). True means sent, not joined.
    impl_->state = ClientState::JoiningRoom;
    return true;
}

bool RelayClient::joinRoom(const std::string& name) {
    if (!impl_->canJoin("joinRoom")) return false;
    impl_->send(JoinRoom{name});
    impl_->state = ClientState::JoiningRoom;
    return true;
}

bool RelayClient::joinRandomRoom(const Properties& expected, int expectedMaxPlayers) {
    if (!impl_->canJoin("joinRandomRoom")) return false;
    impl_->send(JoinRandomRoom{expected, expectedMaxPlayers});
    impl_->state = ClientState::JoiningRoom;
    return true;
}

bool RelayClient::joinRandomOrCreate(const Properties& expected, int expectedMaxPlayers,
                                     const std::string& name, const RoomOptions& options) {
    if (!impl_->canJoin("joinRandomOrCreate")) return false;
    // Stored before sending because a move to another server has to repeat the whole request,
    // including the options for creating a room.
    impl_->joinOrCreate = JoinRandomOrCreate{{expected, expectedMaxPlayers}, {name, options}};
    impl_->send(impl_->joinOrCreate);
    impl_->state = ClientState::JoiningRoom;
    return true;
}

bool RelayClient::rejoinRoom() {
    if (!impl_->canJoin("rejoinRoom") || impl_->lastRoomName.empty()) return false;
    impl_->send(RejoinRoom{impl_->lastRoomName, impl_->rejoinToken});
    impl_->state = ClientState::JoiningRoom;
    return true;
}

bool RelayClient::leaveRoom() {
    // LeavingRoom fails this check too, so a repeated call sends nothing. room() keeps its
    // contents until RoomLeft arrives, while inRoom() is false at once.
    if (impl_->state != ClientState::InRoom) return false;
    impl_->send(LeaveRoom{});
    impl_->state = ClientState::LeavingRoom;
    return true;
}

bool RelayClient::setNickname(const std::string& nickname) {
    impl_->nickname = fitText(nickname, Limits::kMaxNicknameBytes);
    if (!impl_->ready()) return true;  // given to the server with the next connection
    impl_->send(SetNickname{impl_->nickname});
    return true;
}

const std::string& RelayClient::nickname() const { return impl_->nickname; }

bool RelayClient::inRoom() const { return impl_->state == ClientState::InRoom; }
const RoomState& RelayClient::room() const { return impl_->room; }
int RelayClient::localActor() const { return impl_->localActor; }
bool RelayClient::isMaster() const {
    // The inRoom() test matters: outside a room both actor numbers can be at their empty values
    // and compare equal.
    return inRoom() && impl_->room.masterActor == impl_->localActor;
}

const PlayerInfo* RelayClient::findPlayer(int actor) const {
    for (const auto& p : impl_->room.players)
        if (p.actor == actor) return &p;
    return nullptr;
}

const std::string& RelayClient::lastRoomName() const { return impl_->lastRoomName; }

// ---- Master client ----

bool RelayClient::setRoomOpen(bool isOpen) {
    if (!inRoom()) return false;
    impl_->send(SetRoomOpen{isOpen});
    return true;
}

bool RelayClient::setPlayerTtl(int playerTtlMs) {
    if (!inRoom()) return false;
    // Values outside the range are brought to its nearest end, so -5 is sent as 0.
    impl_->send(SetPlayerTtl{std::clamp(playerTtlMs, 0, Limits::kMaxPlayerTtlMs)});
    return true;
}

bool RelayClient::kickPlayer(int actor) {
    if (!inRoom()) return false;
    impl_->send(KickPlayer{actor});
    return true;
}

// ---- Remote calls ----

bool RelayClient::raiseCall(Target target, const std::string& name, std::vector<Value> args) {
    if (!inRoom()) return false;
    impl_->send(RaiseCall{target, name, std::move(args)});
    return true;
}

bool RelayClient::clearRoomBuffer() {
    if (!inRoom()) return false;
    impl_->send(ClearRoomBuffer{});
    return true;
}

// ---- Pumping ----

void RelayClient::pump(RelayListener& listener) {
    // Each item is applied just before its event is delivered, so the listener sees the state as
    // of that event and may start operations from within it. If it calls connect(), the rest of
    // the batch belongs to an old generation and is skipped.
    for (auto& in : impl_->transport.take())
        if (auto ev = impl_->apply(in)) listener.onRelayEvent(*ev);
}

std::vector<RelayEvent> RelayClient::pump() {
    std::vector<RelayEvent> events;
    // The whole batch is applied before the caller sees any event, so state() and room() already
    // reflect the last one: a JoinedRoom may be read when the client has since left that room.
    for (auto& in : impl_->transport.take())
        if (auto ev = impl_->apply(in)) events.push_back(std::move(*ev));
    return events;
}

size_t RelayClient::waitingBytes() const { return impl_->transport.inboundBytes(); }

// Waits without applying anything; pump() must still be called to change the state.
bool RelayClient::waitForEvents(std::chrono::milliseconds timeout) {
    return impl_->transport.wait(timeout);
}

}  // namespace gw::relay
