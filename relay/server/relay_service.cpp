/*
 * Runs one event loop's share of the relay: client frames become room, lobby and call actions,
 * answered through each client's Peer. receive() charges the rate budgets, decodes and passes
 * messages in order to handle(), which picks the handler; tick() does what time brings, such as
 * expired places, silent clients and lobby updates. With a shared directory some handlers wait for
 * its answer, and resume() then goes on with the messages held meanwhile. A handler may erase the
 * client it was given, so callers look it up again by id. The service's own state has no lock and
 * belongs to the loop's thread.
 */
#include "relay/server/relay_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "relay/protocol/codec.h"
#include "relay/server/shared_directory.h"

namespace gw::relay {
namespace {

// Drops the fraction: 5000.9 ms counts as 5000, so a test for more than 5000 passes from 5001 ms
// on.
int64_t millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

/// Encoded size of the properties a room shows in the lobby.
size_t lobbyPropertyBytes(const RoomOptions& o) {
    // Measured by encoding a list of one room with a one-letter name, so the result includes what
    // the message and the entry add around the properties. Listed keys that have no value in the
    // room add nothing.
    RoomInfo info;
    info.name = "x";
    for (const auto& key : o.lobbyProperties) {
        auto it = o.properties.find(key);
        if (it != o.properties.end()) info.properties.insert(*it);
    }
    std::string bytes;
    encode(ServerMessage{RoomList{false, {info}}}, bytes);
    return bytes.size();
}

bool isBuffered(Target t) {
    return t == Target::ToAllBuffered || t == Target::ToOthersBuffered ||
           t == Target::ToAllViaServerBuffered;
}

}  // namespace

RelayService::RelayService(ServerOptions options, std::unique_ptr<RoomDirectory> rooms)
    : options_(std::move(options)),
      budget_(std::make_shared<MemoryBudget>(options_.maxMemoryBytes)),
      caps_(std::make_shared<ProcessCaps>(options_.maxConnections, options_.maxRooms,
                                          options_.maxConnectionsPerAddress)),
      rooms_(std::move(rooms)) {
    // The configured limits can tighten the protocol's own but not exceed them, so later checks
    // need to look at options_ alone.
    options_.maxFrameBytes = std::min(options_.maxFrameBytes, Limits::kMaxFrameBytes);
    options_.maxPlayersPerRoom =
        std::clamp(options_.maxPlayersPerRoom, 1, Limits::kMaxPlayersPerRoom);
    // Every client is looked at once per sweep; a sweep takes a quarter of the timeout (at
    // most a second), spread over the ticks so no tick checks everyone.
    const int sweepMs = std::clamp(options_.clientTimeoutMs / 4, kTickMs, 1000);
    // A timeout of 10000 ms has a quarter of 2500, cut to 1000; ticks of 50 ms would then make 20
    // buckets. tick() takes ids modulo this count, so it must not be 0.
    sweepBuckets_ = std::max(1, sweepMs / kTickMs);
}

// Gives back a place for each client and room still held, the counterpart of takeClient() in
// connect() and takeRoom() in createAndEnter(). Nothing is sent to the peers here; shutdown() does
// that.
RelayService::~RelayService() {
    // Shared caps outlive this loop's clients and rooms.
    for (size_t i = 0; i < clients_.size(); ++i) caps_->giveClient();
    for (size_t i = 0; i < rooms_->size(); ++i) caps_->giveRoom();
}

// ---- Connections ----

ClientId RelayService::connect(Peer& peer, Clock::time_point now) {
    now_ = now;
    // An id of 0 tells the caller that the process is full. A place taken here is given back
    // wherever the client is erased: in forget(), in rejoinHere() or by the destructor.
    if (!caps_->takeClient()) return 0;
    Client c;
    c.id = nextClient_++;
    // Borrowed, not owned: the Peer must outlive this entry, since later sends go through the
    // pointer.
    c.peer = &peer;
    c.connectedAt = c.lastHeard = c.lastRefill = now;
    c.messageTokens = options_.messageBurst;
    c.byteTokens = options_.byteBurst;
    c.roomOpTokens = kRoomOpBurst;
    const ClientId id = c.id;
    clients_.emplace(id, std::move(c));
    LoopMetrics::add(metrics_.connectionsTotal);
    return id;
}

// The whole frame is charged in bytes before it is decoded; messages are charged one by one as
// they are reached. A frame for an id that is already gone is ignored.
void RelayService::receive(ClientId id, std::string_view frame, Clock::time_point now) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    Client& c = it->second;
    now_ = now;
    c.lastHeard = now;
    if (!withinRate(c, frame.size(), now)) {
        cutOff(c, DisconnectCause::ClosedByServer, "too many bytes");
        return;
    }
    auto decoded = decodeClientFrame(frame, options_.maxMessagesPerFrame);
    LoopMetrics::add(metrics_.messagesIn, decoded.messages.size());
    // Each message is handled in order; a fault later in the frame still cuts the client
    // off, but only after what came before it (which was valid) took effect.
    for (const auto& message : decoded.messages) {
        const bool ping = std::holds_alternative<Ping>(message);
        if (!ping) {
            // Pings cost no message token, though their bytes were charged with the frame.
            c.messageTokens -= 1;
            if (c.messageTokens < 0) {
                cutOff(c, DisconnectCause::ClosedByServer, "too many messages");
                return;
            }
        }
        // While an operation waits for the cluster, what comes after it waits too (Pings
        // are answered at once: they change nothing).
        if (c.awaiting != 0 && !ping) {
            if (c.held.size() >= kMaxHeldMessages) {
                cutOff(c, DisconnectCause::ClosedByServer, "too many messages");
                return;
            }
            // Its message token was paid above, so resume() passes it to handle() without charging
            // again.
            c.held.push_back(message);
            continue;
        }
        // handle() can erase the client and leave c dangling. The lookup by id has to come before
        // c is used again, by the next message or by the check after the loop.
        handle(c, message);
        if (!clients_.contains(id)) return;  // the message ended the connection
    }
    if (!decoded.ok()) cutOff(c, DisconnectCause::ClosedByServer, "bad message: " + decoded.error);
}

void RelayService::disconnected(ClientId id, Clock::time_point now) {
    now_ = now;
    // After cutOff() or a takeover in rejoinHere() the id is no longer known, so the transport's
    // report of the closed connection does nothing.
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    forget(it->second, now);
}

// Three token buckets are refilled by the time passed and capped at their burst, but only bytes
// are charged here; receive() and takeRoomOp() charge the others. With 1000 bytes per second, a
// burst of 4000 and 500 tokens left, two seconds bring the bucket to 2500; a frame of 2600 bytes
// then leaves -100 and is refused.
bool RelayService::withinRate(Client& c, size_t frameBytes, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - c.lastRefill).count();
    c.lastRefill = now;
    c.messageTokens =
        std::min(options_.messageBurst, c.messageTokens + seconds * options_.maxMessagesPerSecond);
    c.byteTokens =
        std::min(options_.byteBurst, c.byteTokens + seconds * options_.maxBytesPerSecond);
    c.roomOpTokens = std::min(kRoomOpBurst, c.roomOpTokens + seconds * kRoomOpsPerSecond);
    c.byteTokens -= double(frameBytes);
    return c.byteTokens >= 0;
}

// Charged on top of the message token. When this returns false the client has been cut off and
// erased, so the caller must return without touching c.
bool RelayService::takeRoomOp(Client& c) {
    c.roomOpTokens -= 1;
    if (c.roomOpTokens >= 0) return true;
    cutOff(c, DisconnectCause::ClosedByServer, "too many room operations");
    return false;
}

// ---- Dispatch ----

void RelayService::handle(Client& c, const ClientMessage& message) {
    // Since nothing but Hello gets past this point before the greeting, the other handlers can
    // rely on appVersion and a non-empty userId.
    if (!c.greeted && !std::holds_alternative<Hello>(message)) {
        cutOff(c, DisconnectCause::ClosedByServer, "Hello expected first");
        return;
    }
    // Types without a branch of their own fall through to onRoomSetting(), which takes whatever is
    // not SetRoomOpen or SetRoomVisible for SetPlayerTtl. A new message type therefore needs its
    // own branch here.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Hello>)
                onHello(c, m);
            else if constexpr (std::is_same_v<M, Ping>)
                send(c, Pong{m.clientTimeMs});
            else if constexpr (std::is_same_v<M, SetNickname>)
                onSetNickname(c, m);
            else if constexpr (std::is_same_v<M, JoinLobby>)
                onJoinLobby(c);
            else if constexpr (std::is_same_v<M, LeaveLobby>)
                onLeaveLobby(c);
            else if constexpr (std::is_same_v<M, CreateRoom>)
                onCreateRoom(c, m);
            else if constexpr (std::is_same_v<M, JoinRoom>)
                onJoinRoom(c, m);
            else if constexpr (std::is_same_v<M, JoinRandomRoom>)
                onJoinRandomRoom(c, m);
            else if constexpr (std::is_same_v<M, RejoinRoom>)
                onRejoinRoom(c, m);
            else if constexpr (std::is_same_v<M, LeaveRoom>)
                onLeaveRoom(c);
            else if constexpr (std::is_same_v<M, KickPlayer>)
                onKickPlayer(c, m);
            else if constexpr (std::is_same_v<M, RaiseCall>)
                onRaiseCall(c, m);
            else if constexpr (std::is_same_v<M, ClearRoomBuffer>)
                onClearRoomBuffer(c);
            else if constexpr (std::is_same_v<M, JoinRandomOrCreate>)
                onJoinRandomOrCreate(c, m);
            else
                onRoomSetting(c, message);
        },
        message);
}

void RelayService::onHello(Client& c, const Hello& m) {
    if (c.greeted) return cutOff(c, DisconnectCause::ClosedByServer, "Hello sent twice");
    if (m.protocolVersion != kProtocolVersion)
        return cutOff(c, DisconnectCause::ClosedByServer,
                      "unsupported protocol version " + std::to_string(m.protocolVersion));
    if (m.appId != options_.appId)
        return cutOff(c, DisconnectCause::ClosedByServer, "unknown application id");
    if (m.userId.empty()) return cutOff(c, DisconnectCause::ClosedByServer, "user id missing");
    // The flag and the count of players change together: forget() and rejoinHere() take a client
    // off the count only when greeted is set.
    c.greeted = true;
    c.appVersion = m.appVersion;
    c.userId = m.userId;
    c.nickname = m.nickname;
    countPlayer(1);
    send(c, Welcome{kProtocolVersion, options_.clientTimeoutMs, onlineFigure(), roomFigure()});
}

void RelayService::onSetNickname(Client& c, const SetNickname& m) {
    // The name is held twice: in the client, for rooms it enters later, and in its player entry in
    // the current room.
    c.nickname = m.nickname;
    if (!c.room) return;
    if (RoomPlayer* p = c.room->findActor(c.actor)) p->nickname = m.nickname;
    broadcast(*c.room, NicknameChanged{c.actor, m.nickname});
}

// Also accepted from a client already in the lobby, which then gets the list again from the start.
void RelayService::onJoinLobby(Client& c) {
    if (!takeRoomOp(c)) return;
    if (c.room) return fail(c, Op::JoinLobby, ErrorCode::AlreadyInRoom);
    c.inLobby = true;
    send(c, LobbyJoined{});
    startListing(c);
}

void RelayService::startListing(Client& c) {
    // Deltas wait for the first page, which replaces whatever the client held.
    lobby_.remove(c.id, c.appVersion);
    c.listCursor = 0;
    c.listStarted = false;
    // Entered before the first page goes out, because continueListing() may finish at once and
    // erase the id. The other way round, the tick would go on with a list that is already
    // complete.
    listing_.insert(c.id);
    continueListing(c);
}

// Each pass reads a batch of rooms after listCursor, packs what fits into one page and sends it.
// The cursor is kept in the client, so a later tick goes on where this call stopped.
void RelayService::continueListing(Client& c) {
    // A page goes out only while the client keeps up, so the list never counts against its
    // outbound limit however long it is; the tick sends on.
    const size_t window = std::min(kListWindowBytes, options_.maxOutboundBytes);
    // A batch thus holds at least as many entries as one page can take: frames of 65536 bytes ask
    // for 8192 rooms.
    const size_t fetch = options_.maxFrameBytes / 8;  // an entry takes at least 8 bytes
    std::string page;
    // With nothing queued a page goes out even when a whole frame is larger than the window;
    // otherwise such a list would never start. With a window of 256 KiB and frames of 64 KiB,
    // further pages follow while at most 192 KiB are unsent.
    while (c.peer->unsentBytes() == 0 || c.peer->unsentBytes() + options_.maxFrameBytes <= window) {
        const auto rooms = shared_ ? shared_->listedAfter(c.appVersion, c.listCursor, fetch)
                                   : rooms_->listedAfter(c.appVersion, c.listCursor, fetch);
        const size_t taken =
            Lobby::page(rooms, !c.listStarted, options_.maxFrameBytes, c.listCursor, page);
        c.peer->send(page);
        if (!c.listStarted) lobby_.add(c.id, c.appVersion);
        c.listStarted = true;
        // The list ends when the page took the whole batch and the batch was shorter than asked
        // for. If exactly 8192 rooms come back for a fetch of 8192, more may follow, so one more
        // pass is made.
        if (taken == rooms.size() && rooms.size() < fetch) {
            listing_.erase(c.id);
            send(c, LobbyStats{onlineFigure(), roomFigure()});
            return;
        }
    }
}

// Can be called for a client outside the lobby. The id must leave listing_ too, or the tick would
// keep sending pages to a client that has left.
void RelayService::quitLobby(Client& c) {
    if (c.inLobby) lobby_.remove(c.id, c.appVersion);
    c.inLobby = false;
    listing_.erase(c.id);
}

void RelayService::onLeaveLobby(Client& c) {
    quitLobby(c);
    send(c, LobbyLeft{});
}

namespace {

// The same time whatever the first wrong byte, so the key cannot be guessed byte by byte.
bool sameKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered with OR, so the loop visits every byte and a mismatch anywhere
    // leaves a bit set.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

// Tells whether the client may create a room, and strips the key from m whatever the answer. With
// no key configured everyone may create; a key property that is not a string counts as not given.
bool RelayService::takeCreateKey(CreateRoom& m) const {
    const auto key = m.options.properties.find(kCreateKeyProperty);
    const std::string* given =
        key != m.options.properties.end() ? std::get_if<std::string>(&key->second) : nullptr;
    // Decided before the erase below, because given points into the property that is erased.
    const bool keyOk = options_.createKey.empty() || (given && sameKey(*given, options_.createKey));
    if (key != m.options.properties.end()) m.options.properties.erase(key);
    std::erase(m.options.lobbyProperties, std::string(kCreateKeyProperty));
    return keyOk;
}

ErrorCode RelayService::optionsRefusal(const RoomOptions& o) const {
    // A room asking for more players than the server allows is refused, not cut down to the limit.
    if (o.maxPlayers > options_.maxPlayersPerRoom) return ErrorCode::InvalidRequest;
    // Every lobby member gets each room's entry: it stays small.
    if (lobbyPropertyBytes(o) > Limits::kMaxLobbyPropertyBytes) return ErrorCode::InvalidRequest;
    return ErrorCode::Ok;
}

// An early answer that reserves nothing. It knows the names on this loop only; with a shared
// directory a name used elsewhere shows up in the claim, and the place for the room is taken in
// createAndEnter().
ErrorCode RelayService::placeRefusal(const std::string& name) const {
    if (rooms_->find(name)) return ErrorCode::RoomExists;
    if (caps_->roomsFull()) return ErrorCode::ServerFull;
    return ErrorCode::Ok;
}

// With a shared directory the name must already be claimed for this loop. If no place is left the
// claim is released, or the name would stay taken without a room. The place taken here is given
// back by closeRoomIfEmpty().
void RelayService::createAndEnter(Client& c, Op op, const CreateRoom& m) {
    // Another loop may have taken the last place since the refusal was checked.
    if (!caps_->takeRoom()) {
        if (shared_) shared_->release(m.name);
        return joinFailed(c, op, ErrorCode::ServerFull);
    }
    Room& room = rooms_->add(
        std::make_unique<Room>(m.name, c.appVersion, m.options, nextRoomSerial_++, budget_.get()));
    enterRoom(c, room, true);
}

void RelayService::onCreateRoom(Client& c, const CreateRoom& asked) {
    if (!takeRoomOp(c)) return;
    // The key is taken out before anything is stored or listed, so no player ever sees it.
    CreateRoom m = asked;
    if (!takeCreateKey(m)) return joinFailed(c, Op::CreateRoom, ErrorCode::NotAllowed);
    if (c.room) return joinFailed(c, Op::CreateRoom, ErrorCode::AlreadyInRoom);
    ErrorCode refusal = optionsRefusal(m.options);
    if (refusal == ErrorCode::Ok) refusal = placeRefusal(m.name);
    if (refusal != ErrorCode::Ok) return joinFailed(c, Op::CreateRoom, refusal);
    if (!shared_) return createAndEnter(c, Op::CreateRoom, m);
    // The answer arrives through resume(), which looks the client up again. The continuation must
    // use who instead of c, and it holds its own copy of m because this call may have returned by
    // then.
    whenAnswered<Lookup>(
        c,
        [&](Later<Lookup> later) {
            return shared_->claim(m.name, c.appVersion, loop_, std::move(later));
        },
        [this, m](Client* who, Lookup claimed) {
            if (!who) {
                if (claimed == Lookup::Found) shared_->release(m.name);  // nobody to enter it
                return;
            }
            // For a claim, Found means the name is now held for this loop, and Missing that it
            // could not be had because a room has it.
            if (claimed == Lookup::Missing)
                return joinFailed(*who, Op::CreateRoom, ErrorCode::RoomExists);
            if (claimed == Lookup::Unavailable)
                return joinFailed(*who, Op::CreateRoom, ErrorCode::DirectoryUnavailable);
            createAndEnter(*who, Op::CreateRoom, m);
        });
}

void RelayService::onJoinRoom(Client& c, const JoinRoom& m) {
    if (!takeRoomOp(c)) return;
    if (c.room) return joinFailed(c, Op::JoinRoom, ErrorCode::AlreadyInRoom);
    if (rooms_->find(m.name) || !shared_) return joinHere(c, m.name);
    whenAnswered<Located>(
        c,
        [&](Later<Located> later) {
            return shared_->locate(m.name, c.appVersion, std::move(later));
        },
        [this, name = m.name](Client* who, const Located& found) {
            if (!who) return;
            // A room found on this very loop goes to joinHere(), as there is nowhere to move to. A
            // missing one goes there as well and gets its RoomMissing reply.
            if (found.lookup == Lookup::Found && !(found.place.here && found.place.loop == loop_))
                return moveTo(*who, Op::JoinRoom, name, found.place);
            if (found.lookup == Lookup::Unavailable)
                return joinFailed(*who, Op::JoinRoom, ErrorCode::DirectoryUnavailable);
            joinHere(*who, name);
        });
}

// Makes all the checks itself, since the room may have closed, filled up or appeared while the
// directory was asked. A room of another app version is reported as missing.
void RelayService::joinHere(Client& c, const std::string& name) {
    Room* room = rooms_->find(name);
    if (!room || room->appVersion() != c.appVersion)
        return joinFailed(c, Op::JoinRoom, ErrorCode::RoomMissing);
    if (c.room) return joinFailed(c, Op::JoinRoom, ErrorCode::AlreadyInRoom);
    // A player the room still keeps comes back through RejoinRoom with its token.
    if (room->findUser(c.userId)) return joinFailed(c, Op::JoinRoom, ErrorCode::AlreadyInRoom);
    if (!room->options().isOpen) return joinFailed(c, Op::JoinRoom, ErrorCode::RoomClosed);
    if (room->isFull()) return joinFailed(c, Op::JoinRoom, ErrorCode::RoomFull);
    enterRoom(c, *room, false);
}

// Rooms that already hold this user, active or not, are passed over: joinHere() would refuse them,
// and the way back in is RejoinRoom.
Room* RelayService::findRandomHere(Client& c, const JoinRandomRoom& m) {
    const RandomQuery query{c.appVersion, m.expectedProperties, m.expectedMaxPlayers};
    return rooms_->findRandom(
        query, [&](const Room& r) { return !const_cast<Room&>(r).findUser(c.userId); },
        kMaxRandomCandidates);
}

void RelayService::onJoinRandomRoom(Client& c, const JoinRandomRoom& m) {
    if (!takeRoomOp(c)) return;
    if (c.room) return joinFailed(c, Op::JoinRandomRoom, ErrorCode::AlreadyInRoom);
    Room* room = findRandomHere(c, m);
    if (!room && shared_) {
        // This loop's rooms first (no move needed), then the oldest match anywhere else.
        std::string name;
        RoomPlace place;
        // This search answers at once instead of through whenAnswered(), so c is still valid
        // below.
        const Lookup found = shared_->findRandom(c.appVersion, m.expectedProperties,
                                                 m.expectedMaxPlayers, loop_, name, place);
        if (found == Lookup::Found) return moveTo(c, Op::JoinRandomRoom, name, place);
        if (found == Lookup::Unavailable)
            return joinFailed(c, Op::JoinRandomRoom, ErrorCode::DirectoryUnavailable);
    }
    if (!room) return joinFailed(c, Op::JoinRandomRoom, ErrorCode::NoMatchFound);
    enterRoom(c, *room, false);
}

void RelayService::onJoinRandomOrCreate(Client& c, const JoinRandomOrCreate& asked) {
    constexpr Op op = Op::JoinRandomOrCreate;
    if (!takeRoomOp(c)) return;
    JoinRandomOrCreate m = asked;
    // Joining needs no key; only making the room does.
    const bool keyOk = takeCreateKey(m.create);
    if (c.room) return joinFailed(c, op, ErrorCode::AlreadyInRoom);
    if (const ErrorCode bad = optionsRefusal(m.create.options); bad != ErrorCode::Ok)
        return joinFailed(c, op, bad);
    // This loop's rooms first: one loop handles one message at a time, so of two clients
    // asking here together the second finds the room of the first.
    if (Room* room = findRandomHere(c, m.match)) return enterRoom(c, *room, false);
    // With a shared directory a refusal does not end the request yet, since a room elsewhere may
    // still match. The request only carries whether creating is allowed. A client with a wrong key
    // is thus moved to a matching room if there is one, and gets NotAllowed on NoMatch.
    const ErrorCode refusal = keyOk ? placeRefusal(m.create.name) : ErrorCode::NotAllowed;
    if (!shared_) {
        if (refusal != ErrorCode::Ok) return joinFailed(c, op, refusal);
        return createAndEnter(c, op, m.create);
    }
    RandomRequest request{
        c.appVersion,  m.match.expectedProperties, m.match.expectedMaxPlayers, loop_,
        m.create.name, m.create.options,           refusal == ErrorCode::Ok};
    whenAnswered<RandomOutcome>(
        c,
        [&](Later<RandomOutcome> later) { return shared_->findOrClaim(request, std::move(later)); },
        [this, match = m.match, create = m.create, refusal](Client* who, const RandomOutcome& out) {
            using Kind = RandomOutcome::Kind;
            if (!who) {
                if (out.kind == Kind::Created) shared_->release(create.name);
                return;
            }
            // A client sent here by another node may have come before the room it was sent
            // to: claimed on this loop, its answer not yet handled, so the directory passed
            // over it. The answers come back in the order they were asked, so by now it is
            // made: join it rather than make a second room.
            if (Room* room = findRandomHere(*who, match)) {
                // The directory claimed the name for a room that is no longer needed; without the
                // release it would stay taken.
                if (out.kind == Kind::Created) shared_->release(create.name);
                return enterRoom(*who, *room, false);
            }
            switch (out.kind) {
                case Kind::Found:
                    return moveTo(*who, op, out.name, out.place);
                case Kind::Created:
                    return createAndEnter(*who, op, create);
                case Kind::NoMatch:
                    return joinFailed(*who, op,
                                      refusal != ErrorCode::Ok ? refusal : ErrorCode::NoMatchFound);
                case Kind::NameTaken:
                    return joinFailed(*who, op, ErrorCode::RoomExists);
                case Kind::Unavailable:
                    return joinFailed(*who, op, ErrorCode::DirectoryUnavailable);
            }
        });
}

void RelayService::onRejoinRoom(Client& c, const RejoinRoom& m) {
    if (!takeRoomOp(c)) return;
    if (c.room) return joinFailed(c, Op::RejoinRoom, ErrorCode::AlreadyInRoom);
    // As in onJoinRoom(), the directory is asked only when the room is not on this loop.
    if (rooms_->find(m.name) || !shared_) return rejoinHere(c, m);
    whenAnswered<Located>(
        c,
        [&](Later<Located> later) {
            return shared_->locate(m.name, c.appVersion, std::move(later));
        },
        [this, m](Client* who, const Located& found) {
            if (!who) return;
            if (found.lookup == Lookup::Found && !(found.place.here && found.place.loop == loop_))
                return moveTo(*who, Op::RejoinRoom, m.name, found.place);
            if (found.lookup == Lookup::Unavailable)
                return joinFailed(*who, Op::RejoinRoom, ErrorCode::DirectoryUnavailable);
            rejoinHere(*who, m);
        });
}

// Gives a kept player its place back under the same actor number. An unknown user, a player
// without a token and a wrong token all get the same NotInRoom.
void RelayService::rejoinHere(Client& c, const RejoinRoom& m) {
    Room* room = rooms_->find(m.name);
    if (!room || room->appVersion() != c.appVersion)
        return joinFailed(c, Op::RejoinRoom, ErrorCode::RoomMissing);
    if (c.room) return joinFailed(c, Op::RejoinRoom, ErrorCode::AlreadyInRoom);
    RoomPlayer* p = room->findUser(c.userId);
    if (!p || p->rejoinToken.empty() || p->rejoinToken != m.rejoinToken)
        return joinFailed(c, Op::RejoinRoom, ErrorCode::NotInRoom);
    const int actor = p->actor;
    if (p->active) {
        // The old connection has not timed out yet: the new one takes its place.
        auto old = clients_.find(p->client);
        if (old != clients_.end()) {
            Client& o = old->second;
            // The old client is detached before it is erased, so the player stays in the room.
            // Going through forget() with the room still set would drop the player, and with a TTL
            // of 0 remove it and perhaps close the room.
            o.room = nullptr;
            o.actor = 0;
            Peer* peer = o.peer;
            quitLobby(o);
            if (o.greeted) countPlayer(-1);
            clients_.erase(old);
            caps_->giveClient();
            // Closed through the saved pointer, because o is gone. By now the old id is unknown,
            // so a disconnected() for it changes nothing.
            peer->close(DisconnectCause::Kicked, "signed in again from another connection");
        }
        // Fetched again by actor number after the call out to the peer, rather than trusting the
        // earlier pointer.
        p = room->findActor(actor);
    }
    quitLobby(c);
    // An entry left in expiries_ needs no removal: expireInactive() skips players that are active.
    p->active = true;
    p->client = c.id;
    p->peer = c.peer;
    p->nickname = c.nickname;
    room->activityChanged();
    c.room = room;
    c.actor = actor;
    rooms_->update(*room);
    // Elected before the reply is built, so the state sent to the returning client is taken after
    // any change of master. That is why the broadcast of the switch leaves this client out.
    const bool masterChanged = room->electMaster();
    send(c, RoomJoined{false, true, actor, p->rejoinToken, room->state()});
    broadcast(*room, PlayerEntered{{actor, p->nickname, true}, true}, c.id);
    if (masterChanged) broadcast(*room, MasterSwitched{room->masterActor()}, c.id);
    replayBuffered(c, *room);
}

// The common way in for new players, whether the room was just made or found; the callers have
// done the checks. The reply goes out before the buffered calls, so the client knows the room when
// they arrive.
void RelayService::enterRoom(Client& c, Room& room, bool created) {
    quitLobby(c);
    RoomPlayer& p = room.addPlayer(c.id, c.peer, c.userId, c.nickname, newRejoinToken());
    c.room = &room;
    c.actor = p.actor;
    // Copied, so the reply does not depend on the reference p after the steps that follow.
    const std::string token = p.rejoinToken;
    room.electMaster();
    rooms_->update(room);
    send(c, RoomJoined{created, false, c.actor, token, room.state()});
    broadcast(room, PlayerEntered{{c.actor, c.nickname, true}, false}, c.id);
    replayBuffered(c, room);
    listingChanged(room);
}

void RelayService::replayBuffered(Client& c, Room& room) {
    for (const auto& call : room.buffered()) {
        // A sender does not get its own ToOthersBuffered calls back. This matters on a rejoin,
        // where the player returns under its old actor number.
        if (call.target == Target::ToOthersBuffered && call.senderActor == c.actor) continue;
        c.peer->send(call.encoded);
    }
}

void RelayService::onLeaveRoom(Client& c) {
    if (!c.room) return fail(c, Op::LeaveRoom, ErrorCode::NotInRoom);
    // Leaving on request gives up the place at once, whatever the room's TTL. The room may be gone
    // after this call.
    removeFromRoom(c);
    send(c, RoomLeft{LeaveCause::Requested});
}

void RelayService::onRoomSetting(Client& c, const ClientMessage& m) {
    const Op op = std::holds_alternative<SetRoomOpen>(m)      ? Op::SetRoomOpen
                  : std::holds_alternative<SetRoomVisible>(m) ? Op::SetRoomVisible
                                                              : Op::SetPlayerTtl;
    if (!c.room) return fail(c, op, ErrorCode::NotInRoom);
    Room& room = *c.room;
    if (room.masterActor() != c.actor) return fail(c, op, ErrorCode::NotMaster);
    if (const auto* o = std::get_if<SetRoomOpen>(&m)) room.setOpen(o->isOpen);
    if (const auto* v = std::get_if<SetRoomVisible>(&m)) room.setVisible(v->isVisible);
    if (const auto* t = std::get_if<SetPlayerTtl>(&m)) room.setPlayerTtl(t->playerTtlMs);
    rooms_->update(room);
    const auto& o = room.options();
    broadcast(room, RoomChanged{o.isOpen, o.isVisible, o.playerTtlMs});
    listingChanged(room);
}

void RelayService::onKickPlayer(Client& c, const KickPlayer& m) {
    if (!c.room) return fail(c, Op::KickPlayer, ErrorCode::NotInRoom);
    Room& room = *c.room;
    if (room.masterActor() != c.actor) return fail(c, Op::KickPlayer, ErrorCode::NotMaster);
    RoomPlayer* target = room.findActor(m.actor);
    // Kicking oneself gets the same answer as naming an unknown actor.
    if (!target || m.actor == c.actor) return fail(c, Op::KickPlayer, ErrorCode::NoSuchPlayer);
    if (target->active) {
        auto it = clients_.find(target->client);
        if (it != clients_.end()) {
            Client& kicked = it->second;
            // The kicked client stays connected and loses only its room. It is taken out first, so
            // it gets RoomLeft but not the PlayerLeft meant for the others.
            removeFromRoom(kicked);
            send(kicked, RoomLeft{LeaveCause::Kicked});
            return;
        }
    }
    // An inactive player has no client to tell, so just its entry in the room is removed.
    removePlayer(room, m.actor);
}

void RelayService::onRaiseCall(Client& c, const RaiseCall& m) {
    if (!c.room) return fail(c, Op::RaiseCall, ErrorCode::NotInRoom);
    Room& room = *c.room;
    // The server names the sender; a client has no way to.
    const uint32_t sequence = m.target == Target::ToAllViaServerBuffered ? room.nextSequence() : 0;
    scratch_.clear();
    encodeRemoteCall(m, c.actor, sequence, scratch_);
    // Every server frame stays within the frame limit; the stamp makes a call a little
    // longer than the client's own message.
    if (scratch_.size() > options_.maxFrameBytes) {
        // The call goes nowhere, so its number is given back; otherwise the numbered calls would
        // show a gap. A sequence of 0 marks a call that took no number.
        if (sequence != 0) room.cancelSequence();
        return fail(c, Op::RaiseCall, ErrorCode::InvalidRequest);
    }
    // Stored before it is sent: a call the buffer cannot take reaches nobody, instead of reaching
    // the present players but not those who join later.
    if (isBuffered(m.target) && !room.buffer(c.actor, m.target, scratch_, options_.maxBufferedCalls,
                                             options_.maxBufferedBytes)) {
        // What others filled must not cost this player the connection: the call is not
        // sent, and the sender learns why.
        if (sequence != 0) room.cancelSequence();
        return fail(c, Op::RaiseCall, ErrorCode::RoomBufferFull);
    }
    // Of all targets, only ToAllViaServerBuffered also goes back to its sender. An exception of 0
    // leaves out nobody who could receive: inactive players carry client 0, but their null peer
    // skips them already.
    const ClientId except = m.target == Target::ToAllViaServerBuffered ? 0 : c.id;
    for (const auto& p : room.players())
        if (p.peer && p.client != except) p.peer->send(scratch_);
}

void RelayService::onClearRoomBuffer(Client& c) {
    if (!c.room) return fail(c, Op::ClearRoomBuffer, ErrorCode::NotInRoom);
    Room& room = *c.room;
    if (room.masterActor() != c.actor) return fail(c, Op::ClearRoomBuffer, ErrorCode::NotMaster);
    room.clearBuffer();
    broadcast(room, RoomBufferCleared{});
}

// ---- Rooms ----

void RelayService::removeFromRoom(Client& c) {
    Room* room = c.room;
    if (!room) return;
    const int actor = c.actor;
    // Cleared first, because removePlayer() may destroy the room and c must not keep a pointer to
    // it.
    c.room = nullptr;
    c.actor = 0;
    removePlayer(*room, actor);
}

// The player is taken out before the broadcast, so PlayerLeft reaches those who remain, and a new
// master is chosen among them. Closing comes last because it may destroy the room; callers must
// not use the reference afterwards.
void RelayService::removePlayer(Room& room, int actor) {
    room.removePlayer(actor);
    rooms_->update(room);
    broadcast(room, PlayerLeft{actor});
    electMaster(room);
    if (room.playerCount() > 0) listingChanged(room);
    closeRoomIfEmpty(room);
}

// Called when a connection is lost rather than given up. With a TTL of 60000 ms the place is kept
// for a minute from now; with 0 the player is removed at once.
void RelayService::dropFromRoom(Client& c, Clock::time_point now) {
    Room* room = c.room;
    if (!room) return;
    const int ttl = room->options().playerTtlMs;
    if (ttl <= 0) return removeFromRoom(c);
    RoomPlayer* p = room->findActor(c.actor);
    c.room = nullptr;
    c.actor = 0;
    if (!p) return;
    p->active = false;
    p->client = 0;
    // The Peer may soon be gone, and broadcasts skip players whose peer is null.
    p->peer = nullptr;
    p->inactiveUntil = now + std::chrono::milliseconds(ttl);
    room->activityChanged();
    // Holds name, serial and actor instead of pointers, since the room may be gone when the time
    // comes. An entry from an earlier dropout is left in place and sorted out in expireInactive().
    expiries_.emplace(p->inactiveUntil, Expiry{room->name(), room->serial(), p->actor});
    broadcast(*room, PlayerInactive{p->actor});
    electMaster(*room);
}

void RelayService::electMaster(Room& room) {
    if (room.electMaster() && room.masterActor() != 0)
        broadcast(room, MasterSwitched{room.masterActor()});
}

void RelayService::closeRoomIfEmpty(Room& room) {
    // Reached after a player was removed, not when one turns inactive, so a dropout with a TTL
    // does not end the room by itself.
    if (room.playerCount() > 0) return;
    // Copies: the room is gone before they are used.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::string name = room.name();
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::string version = room.appVersion();
    rooms_->remove(name);
    caps_->giveRoom();
    if (shared_)
        shared_->release(name);
    else
        lobby_.roomRemoved(name, version);
}

// An entry is only a hint that a place may be due; the player's own state decides. One that drops
// at 10 s with a TTL of 60 s, returns and drops again at 40 s has entries for 70 s and 100 s: the
// first is skipped, as inactiveUntil is now 100 s.
void RelayService::expireInactive(Clock::time_point now) {
    // Only places that are due are looked at, however many rooms keep inactive players.
    while (!expiries_.empty() && expiries_.begin()->first <= now) {
        const Expiry e = expiries_.begin()->second;
        // Taken off before it is judged, so an entry that is skipped does not come up again and
        // the loop ends.
        expiries_.erase(expiries_.begin());
        Room* room = rooms_->find(e.room);
        if (!room || room->serial() != e.serial) continue;  // gone, or a new room of that name
        const RoomPlayer* p = room->findActor(e.actor);
        // A player that came back, or dropped again later, has another time or none.
        if (!p || p->active || p->inactiveUntil > now) continue;
        removePlayer(*room, e.actor);
    }
}

// ---- Time ----

void RelayService::tick(Clock::time_point now) {
    now_ = now;
    ++tickCount_;
    expireInactive(now);

    // With 20 buckets, client 45 is looked at when tickCount_ % 20 is 5. A timeout can therefore
    // be noticed up to one sweep late.
    const uint64_t bucket = tickCount_ % uint64_t(sweepBuckets_);
    // Collected first, because forget() erases from the map this loop walks through.
    std::vector<std::pair<ClientId, bool>> silent;  // id, still in the handshake
    for (auto& [id, c] : clients_) {
        if (id % uint64_t(sweepBuckets_) != bucket) continue;
        if (!c.greeted && millisBetween(c.connectedAt, now) > options_.helloTimeoutMs)
            silent.push_back({id, true});
        else if (millisBetween(c.lastHeard, now) > options_.clientTimeoutMs)
            silent.push_back({id, false});
    }
    for (auto [id, handshake] : silent) {
        auto it = clients_.find(id);
        if (it == clients_.end()) continue;
        Client& c = it->second;
        // Saved because forget() erases c, while the close comes after it.
        Peer* peer = c.peer;
        forget(c, now);  // a silent player may still come back: inactive, not removed
        metrics_.cutOff(handshake ? CutOffReason::HelloTimeout : CutOffReason::Silent);
        peer->close(handshake ? DisconnectCause::ClosedByServer : DisconnectCause::ServerTimeout,
                    handshake ? "Hello not received in time" : "no message received in time");
    }

    if (!listing_.empty()) {
        // Walks a copy, since continueListing() erases the id of a client whose list is complete.
        const std::vector<ClientId> listing(listing_.begin(), listing_.end());
        for (ClientId id : listing)
            if (auto it = clients_.find(id); it != clients_.end()) continueListing(it->second);
    }
    if (now >= nextLobbyFlush_) {
        nextLobbyFlush_ = now + std::chrono::milliseconds(options_.lobbyIntervalMs);
        // With a shared directory listingChanged() leaves lobby_ alone, so this is how changes get
        // there. It comes before the flush, or they would wait another interval.
        if (shared_) pullListingChanges();
        lobby_.flush(onlineFigure(), roomFigure(), options_.maxFrameBytes,
                     [this](ClientId id, std::string_view bytes) { sendEncoded(id, bytes); });
    }
    publishFigures();
}

// Refreshed once per tick. Other threads, such as the metrics page's, read these figures instead
// of the containers, which belong to this loop.
void RelayService::publishFigures() {
    LoopMetrics::set(metrics_.connections, int64_t(clients_.size()));
    LoopMetrics::set(metrics_.rooms, int64_t(rooms_->size()));
    LoopMetrics::set(metrics_.players, playersOnline_);
    LoopMetrics::set(metrics_.budgetUsedBytes, int64_t(budget_->used()));
    LoopMetrics::set(metrics_.budgetBytes, int64_t(budget_->total()));
}

void RelayService::shutdown() {
    // The ids are copied because cutOff() erases clients from the map.
    std::vector<ClientId> ids;
    for (const auto& [id, c] : clients_) ids.push_back(id);
    for (ClientId id : ids) {
        auto it = clients_.find(id);
        if (it != clients_.end())
            cutOff(it->second, DisconnectCause::ClosedByServer, "server stopping");
    }
}

// ---- Sending ----

void RelayService::send(Client& c, const ServerMessage& message) {
    // The buffer is shared by later sends, so a Peer has to take the bytes in during the call.
    // onRaiseCall() builds its call here too and must not use send() before it has passed that
    // call on.
    scratch_.clear();
    encode(message, scratch_);
    c.peer->send(scratch_);
}

void RelayService::sendEncoded(ClientId id, std::string_view bytes) {
    auto it = clients_.find(id);
    if (it != clients_.end()) it->second.peer->send(bytes);
}

void RelayService::broadcast(Room& room, const ServerMessage& message, ClientId except) {
    // Encoded once for all receivers, in a buffer of its own, so scratch_ stays as it was.
    std::string bytes;
    encode(message, bytes);
    for (const auto& p : room.players())
        if (p.peer && p.client != except) p.peer->send(bytes);
}

void RelayService::fail(Client& c, Op op, ErrorCode code) {
    send(c, OperationFailed{op, code, toString(code)});
}

void RelayService::joinFailed(Client& c, Op op, ErrorCode code) {
    send(c, JoinFailed{op, code, toString(code)});
}

// Erases the client: c is invalid when this returns, and callers must stop using it.
void RelayService::cutOff(Client& c, DisconnectCause cause, const std::string& reason) {
    spdlog::info("relay: client {} cut off: {}", c.id, reason);
    // The metric is chosen from the reason's text, so rewording a reason can change how it is
    // counted.
    metrics_.cutOff(cutOffReasonOf(reason));
    Peer* peer = c.peer;
    // A rule breaker loses its place at once; only silence keeps a player inactive.
    if (c.room) removeFromRoom(c);
    forget(c, now_);
    peer->close(cause, reason);
}

// Lets go of everything the client holds: lobby, room, player count and place. The erase comes
// after the steps that still read c. Coming from cutOff() the room is already cleared, so no place
// is kept.
void RelayService::forget(Client& c, Clock::time_point now) {
    quitLobby(c);
    if (c.room) dropFromRoom(c, now);
    if (c.greeted) countPlayer(-1);
    clients_.erase(c.id);
    caps_->giveClient();
}

std::string RelayService::newRejoinToken() {
    // Four draws of eight hex digits make 32 characters; a draw of 255 gives 000000ff. The ninth
    // char of part is for the terminating zero.
    std::string token;
    token.reserve(32);
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", unsigned(entropy_()));
        token += part;
    }
    return token;
}

}  // namespace gw::relay

namespace gw::relay {

// ---- Shared with other loops and nodes ----

void RelayService::attach(SharedDirectory* shared, int loop, Post post) {
    shared_ = shared;
    loop_ = loop;
    post_ = std::move(post);
    // Starts at the feed's present end: older changes are not needed, as a client entering the
    // lobby gets the whole list first.
    if (shared_) feedCursor_ = shared_->cursorNow();
}

// The token names the operation the client is waiting for. If the client is gone or no longer
// waits for this one, the step runs with null, so it can still release a name it claimed.
void RelayService::resume(ClientId id, uint64_t token, const std::function<void(Client*)>& step) {
    now_ = Clock::now();
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second.awaiting != token) return step(nullptr);
    // Cleared before the step, which may itself begin another wait.
    it->second.awaiting = 0;
    step(&it->second);
    // What the client sent meanwhile, in order, until it waits again.
    while (true) {
        // Looked up in every round, since the step or a handled message may have erased the client
        // or made it wait again.
        it = clients_.find(id);
        if (it == clients_.end()) return;
        Client& c = it->second;
        if (c.awaiting != 0 || c.held.empty()) return;
        // Moved out and popped before handling, because handle() may erase the client together
        // with its queue.
        const ClientMessage next = std::move(c.held.front());
        c.held.pop_front();
        handle(c, next);
    }
}

// Tells the client where to connect and changes nothing else about it. Host and port are left
// unset for a room in this same process; the path picks the loop, such as /loop/2 for loop 2.
void RelayService::moveTo(Client& c, Op op, const std::string& room, const RoomPlace& place) {
    MoveToServer m;
    m.op = op;
    m.room = room;
    if (!place.here) {
        m.host = place.host;
        m.port = place.port;
    }
    m.path = "/loop/" + std::to_string(place.loop);
    send(c, m);
}

void RelayService::listingChanged(Room& room) {
    if (shared_)
        shared_->publish(room, loop_);
    else
        lobby_.roomChanged(room);
}

void RelayService::countPlayer(int delta) {
    // The loop's own count is kept even with a shared directory, because publishFigures() reports
    // it for this loop.
    playersOnline_ += delta;
    if (shared_) shared_->addPlayers(delta);
}

int RelayService::onlineFigure() { return shared_ ? shared_->playersOnline() : playersOnline_; }

int RelayService::roomFigure() { return shared_ ? shared_->roomCount() : int(rooms_->size()); }

void RelayService::pullListingChanges() {
    if (lobby_.memberCount() == 0) {
        // Nobody is watching, so the changes are skipped unread; whoever enters later starts with
        // the whole list.
        feedCursor_ = shared_->cursorNow();
        return;
    }
    std::map<std::string, std::vector<RoomInfo>> changes;
    if (!shared_->changesSince(feedCursor_, changes)) {
        // Too far behind the feed: the watchers get the whole list again.
        std::vector<ClientId> watchers;
        // Collected first, because startListing() takes members out of lobby_ and must not do so
        // while it is being walked.
        lobby_.forEachMember([&](ClientId id, const std::string&) { watchers.push_back(id); });
        for (ClientId id : watchers)
            if (auto it = clients_.find(id); it != clients_.end()) startListing(it->second);
        return;
    }
    for (auto& [version, infos] : changes)
        for (auto& info : infos) lobby_.roomListed(version, std::move(info));
}

}  // namespace gw::relay
