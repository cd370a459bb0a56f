/*
 * Puts a relay::RelayClient behind the NetService interface, so the online layer deals in net::
 * types alone. Requests go straight to the client. What comes back travels through poll(), which
 * pumps the client and turns its events into NetEvents in the order they arrived, while state()
 * and the room getters read the client directly. The relay address is parsed once, in the
 * constructor, and connect() and isReachable() work from that result. Events reach the caller when
 * poll() is called, so it has to run regularly while a connection is in use.
 */
#include <spdlog/spdlog.h>

#include "online/net_service.h"
#include "online/route_watch.h"
#include "relay/client/relay_client.h"

namespace gw {

namespace {

// The switch has no default, so a compiler that checks enum coverage can point at a relay state
// added later. A value matching no case falls through to the return below and counts as
// Disconnected.
NetState mapState(relay::ClientState s) {
    using CS = relay::ClientState;
    switch (s) {
        case CS::Disconnected:
            return NetState::Disconnected;
        case CS::Connecting:
            return NetState::Establishing;
        case CS::ConnectedToMaster:
            return NetState::ConnectedToMaster;
        case CS::JoiningLobby:
            return NetState::JoiningLobby;
        case CS::InLobby:
            return NetState::InLobby;
        case CS::MovingToRoomServer:
            return NetState::MovingToRoomServer;
        case CS::JoiningRoom:
            return NetState::JoiningRoom;
        case CS::InRoom:
            return NetState::InRoom;
        // Between a room and the lobby: connected, not yet able to join anything.
        case CS::LeavingRoom:
            return NetState::JoiningLobby;
        case CS::Disconnecting:
            return NetState::Disconnecting;
    }
    return NetState::Disconnected;
}

// The values are passed by position, so their order must follow NetPlayer's.
NetPlayer toNet(const relay::PlayerInfo& p) { return {p.actor, p.nickname, p.active}; }

// Port 0 doubles as the mark for an unusable address: port_ starts there and isReachable() tests
// it.
class RelayNetService final : public NetService {
  public:
    // An address that does not parse is logged and not thrown, so the service still exists and can
    // be asked whether it is reachable. A route watch is created only after a successful parse,
    // and only for hosts RouteWatch says it watches.
    explicit RelayNetService(const RelayNetSettings& s) : settings_(s) {
        if (!relay::parseServerAddress(s.address, host_, port_, secure_))
            spdlog::error("online: '{}' is not a relay address (ws:// or wss://HOST:PORT)",
                          s.address);
        else if (RouteWatch::watches(host_))
            route_ = std::make_unique<RouteWatch>(host_, port_);
    }

    // Builds the client settings anew on each call from the stored address, so a later connect can
    // carry another nickname. Nothing is returned; the outcome shows in state() and in the events
    // from poll().
    void connect(const std::string& nickname) override {
        relay::ClientSettings cs;
        cs.host = host_;
        cs.port = port_;
        cs.secure = secure_;  // wss://: the relay's certificate is checked against the system's
        cs.appId = settings_.appId;
        cs.appVersion = settings_.appVersion;
        // An empty user id is replaced, so the client gets a non-empty one either way.
        cs.userId = settings_.userId.empty() ? "device" : settings_.userId;
        cs.nickname = nickname;
        client_.connect(cs);
    }
    void disconnect() override { client_.disconnect(); }
    // Blocks the calling thread until the client is disconnected (true) or the limit has passed
    // (false). It only waits, so disconnect() has to come first. The events it pumps are thrown
    // away and will not turn up in poll(), which makes it fit for shutting down but not for normal
    // play.
    bool finishDisconnecting(std::chrono::milliseconds limit) override {
        using Clock = std::chrono::steady_clock;
        // A fixed end on the steady clock, so changes to the system time do not stretch the wait.
        // With a limit of 300 ms and 120 ms gone, the next wait gets the remaining 180 ms.
        const Clock::time_point until = Clock::now() + limit;
        while (client_.state() != relay::ClientState::Disconnected) {
            const Clock::time_point now = Clock::now();
            if (now >= until) return false;
            client_.waitForEvents(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - now));
            (void)client_.pump();
        }
        return true;
    }
    bool reconnectAndRejoin() override { return client_.reconnectAndRejoin(); }
    NetState state() const override { return mapState(client_.state()); }
    bool isReady() const override { return client_.isReady(); }
    // Answered from local knowledge, without asking the client: the forced offline switch wins,
    // then the address must have a port, then the route watch must report a route. Without a watch
    // the route is taken as given.
    bool isReachable() const override {
        if (forcedOffline_) return false;
        return port_ != 0 && (!route_ || route_->routed());
    }
    void setForcedOffline(bool offline) override { forcedOffline_ = offline; }

    bool joinLobby() override { return client_.joinLobby(); }
    bool leaveLobby() override { return client_.leaveLobby(); }
    std::vector<NetRoomEntry> roomList() const override {
        std::vector<NetRoomEntry> out;
        for (const auto& r : client_.roomList())
            out.push_back({r.name, r.playerCount, r.maxPlayers, r.isOpen});
        return out;
    }
    int playersOnline() const override { return client_.playersOnline(); }

    // The filter key "gameMode" is the one roomOptions() writes into new rooms and roomGameMode()
    // reads back. Change it in all of these places together, or rooms and searches no longer meet.
    bool joinRandomRoom(int gameMode, int maxPlayers) override {
        return client_.joinRandomRoom({{"gameMode", gameMode}}, maxPlayers);
    }
    // Filter and room options carry the same game mode, and listed is true, so a room created by
    // this call is visible and matches what other players search for.
    bool joinRandomOrCreate(int gameMode, int maxPlayers, const std::string& name) override {
        return client_.joinRandomOrCreate({{"gameMode", gameMode}}, maxPlayers, name,
                                          roomOptions(maxPlayers, gameMode, true));
    }
    bool joinRoom(const std::string& name) override { return client_.joinRoom(name); }
    bool createRoom(const std::string& name, int maxPlayers, int gameMode, bool listed) override {
        return client_.createRoom(name, roomOptions(maxPlayers, gameMode, listed));
    }
    bool leaveRoom() override { return client_.leaveRoom(); }
    bool setNickname(const std::string& nickname) override { return client_.setNickname(nickname); }
    std::string nickname() const override { return client_.nickname(); }
    bool inRoom() const override { return client_.inRoom(); }
    std::string roomName() const override { return client_.inRoom() ? client_.room().name : ""; }
    // Gives -1 when the property is missing or holds another type than int32_t; get_if returns
    // null for a different alternative where std::get would throw.
    int roomGameMode() const override {
        const auto& props = client_.room().properties;
        auto it = props.find("gameMode");
        if (it == props.end()) return -1;
        const auto* v = std::get_if<int32_t>(&it->second);
        return v ? *v : -1;
    }
    // Outside a room the list is empty, without touching the client's room data.
    std::vector<NetPlayer> players() const override {
        std::vector<NetPlayer> out;
        if (!client_.inRoom()) return out;
        for (const auto& p : client_.room().players) out.push_back(toNet(p));
        return out;
    }
    int localActor() const override { return client_.localActor(); }
    bool isMaster() const override { return client_.isMaster(); }

    bool setRoomOpen(bool isOpen) override { return client_.setRoomOpen(isOpen); }
    bool setPlayerTtl(int ms) override { return client_.setPlayerTtl(ms); }
    bool kickPlayer(int actor) override { return client_.kickPlayer(actor); }
    bool clearRoomBuffer() override { return client_.clearRoomBuffer(); }

    // The cast goes by number, so NetTarget and relay::Target must keep the same values. The
    // CallReceived translation casts back the same way.
    bool raiseCall(NetTarget target, const std::string& name, std::vector<NetValue> args) override {
        return client_.raiseCall(static_cast<relay::Target>(target), name, std::move(args));
    }

    // JoinedRoom is handled here and not in translate(), because its player list depends on the
    // events after it. For a batch of JoinedRoom and PlayerEntered with actor 3, the caller first
    // gets a room without 3 and then the entry of 3, so nobody is announced twice.
    std::vector<NetEvent> poll() override {
        std::vector<NetEvent> out;
        std::vector<relay::RelayEvent> events = client_.pump();
        for (size_t k = 0; k < events.size(); ++k) {
            if (std::holds_alternative<relay::event::JoinedRoom>(events[k])) {
                out.emplace_back(joinedRoom(events, k));
                continue;
            }
            // Events are visited by non-const reference, so a translation may move data out of
            // them. This does not disturb joinedRoom(), which looks only at events behind the
            // current one.
            std::visit([&out](auto& ev) { translate(ev, out); }, events[k]);
        }
        return out;
    }

  private:
    relay::RoomOptions roomOptions(int maxPlayers, int gameMode, bool listed) const {
        relay::RoomOptions o;
        o.isVisible = listed;
        o.isOpen = true;
        o.maxPlayers = maxPlayers;
        o.playerTtlMs = 0;
        o.properties["gameMode"] = gameMode;
        o.lobbyProperties = {"gameMode"};
        // The property is added only when a key is configured. lobbyProperties still names the
        // game mode alone.
        if (!settings_.roomCreateKey.empty())
            o.properties[relay::kCreateKeyProperty] = settings_.roomCreateKey;
        return o;
    }
    // The client's room already holds everything of this batch; players who enter after the
    // join in the same batch are taken out again, as their own events follow.
    net::JoinedRoom joinedRoom(const std::vector<relay::RelayEvent>& events, size_t at) const {
        net::JoinedRoom j;
        // This is the client's present value, so a master switch later in the same batch is
        // already in it and its own event then repeats the number.
        j.masterActor = client_.room().masterActor;
        for (const auto& p : client_.room().players) {
            bool later = false;
            // With actors 1, 2 and 3 in the room and a PlayerEntered for 3 behind the join, the
            // search finds 3 and leaves it out, so the list holds 1 and 2. Entries before the join
            // are not looked at.
            for (size_t k = at + 1; k < events.size() && !later; ++k)
                if (const auto* e = std::get_if<relay::event::PlayerEntered>(&events[k]))
                    later = e->player.actor == p.actor;
            if (!later) j.players.push_back(toNet(p));
        }
        return j;
    }
    // Events the online layer has no use for (yet) are left out.
    template <class E>
    static void translate(E&, std::vector<NetEvent>&) {}
    // For an exact type these plain overloads win over the template above. A relay event without
    // its own overload lands in the template and vanishes without a compile error.
    static void translate(relay::event::Connected&, std::vector<NetEvent>& out) {
        out.emplace_back(net::Connected{});
    }
    static void translate(relay::event::ConnectedToMaster&, std::vector<NetEvent>& out) {
        out.emplace_back(net::ConnectedToMaster{});
    }
    static void translate(relay::event::JoinedLobby&, std::vector<NetEvent>& out) {
        out.emplace_back(net::JoinedLobby{});
    }
    static void translate(relay::event::LeftLobby&, std::vector<NetEvent>&) {}
    static void translate(relay::event::RoomListChanged&, std::vector<NetEvent>& out) {
        out.emplace_back(net::RoomListChanged{});
    }
    static void translate(relay::event::LobbyStatsChanged& e, std::vector<NetEvent>& out) {
        out.emplace_back(net::LobbyStats{e.playersOnline});
    }
    static void translate(relay::event::JoinedRoom&, std::vector<NetEvent>&) {}  // see poll()
    // A random join that found no match gets its own event, so the caller can tell it from a real
    // failure. The last flag of JoinFailed is true when the operation could have created a room:
    // NoMatchFound from JoinRandomOrCreate, for example, arrives as JoinFailed with true.
    static void translate(relay::event::JoinFailed& e, std::vector<NetEvent>& out) {
        if (e.op == relay::Op::JoinRandomRoom && e.code == relay::ErrorCode::NoMatchFound)
            out.emplace_back(net::JoinRandomFailed{});
        else
            out.emplace_back(net::JoinFailed{
                static_cast<int>(e.code), e.message,
                e.op == relay::Op::CreateRoom || e.op == relay::Op::JoinRandomOrCreate});
    }
    static void translate(relay::event::LeftRoom& e, std::vector<NetEvent>& out) {
        out.emplace_back(net::LeftRoom{e.cause == relay::LeaveCause::Kicked});
    }
    static void translate(relay::event::PlayerEntered& e, std::vector<NetEvent>& out) {
        out.emplace_back(net::PlayerEntered{toNet(e.player), e.rejoined});
    }
    static void translate(relay::event::PlayerLeft& e, std::vector<NetEvent>& out) {
        out.emplace_back(net::PlayerLeft{toNet(e.player)});
    }
    // A player who lost the connection has left as far as the match is concerned: its grace
    // time starts now, and coming back within it (a rejoin) keeps its slot.
    static void translate(relay::event::PlayerInactive& e, std::vector<NetEvent>& out) {
        NetPlayer p = toNet(e.player);
        // Set here, so the result does not depend on what the relay put into the event.
        p.active = false;
        out.emplace_back(net::PlayerLeft{p});
    }
    static void translate(relay::event::MasterSwitched& e, std::vector<NetEvent>& out) {
        out.emplace_back(net::MasterSwitched{e.masterActor});
    }
    static void translate(relay::event::NicknameChanged&, std::vector<NetEvent>&) {}
    static void translate(relay::event::RoomChanged&, std::vector<NetEvent>&) {}
    static void translate(relay::event::CallReceived& e, std::vector<NetEvent>& out) {
        NetCall c;
        c.senderActor = e.call.senderActor;
        c.target = static_cast<NetTarget>(e.call.target);
        // Name and arguments are moved, not copied; the event belongs to poll()'s local batch and
        // is not read again.
        c.name = std::move(e.call.name);
        c.args = std::move(e.call.args);
        out.emplace_back(net::CallReceived{std::move(c)});
    }
    static void translate(relay::event::OperationFailed& e, std::vector<NetEvent>& out) {
        out.emplace_back(net::Error{fmt::format("operation {} failed with code {}",
                                                static_cast<int>(e.op), static_cast<int>(e.code)),
                                    e.code == relay::ErrorCode::RoomBufferFull});
    }
    static void translate(relay::event::Disconnected& e, std::vector<NetEvent>& out) {
        // Another cast by number: the two cause enums must stay in step.
        out.emplace_back(net::Disconnected{static_cast<NetDisconnectCause>(e.cause)});
    }

    RelayNetSettings settings_;
    std::string host_;
    uint16_t port_ = 0;
    bool secure_ = false;
    // Consulted by isReachable() alone; setting it does not close a connection that is open.
    bool forcedOffline_ = false;
    std::unique_ptr<RouteWatch> route_;  ///< null for a relay on this machine
    relay::RelayClient client_;
};

}  // namespace

// Returns string literals, so the pointer stays valid for good. The fallback covers values outside
// the enum.
const char* toString(NetState state) {
    switch (state) {
        case NetState::Disconnecting:
            return "disconnecting";
        case NetState::Disconnected:
            return "disconnected";
        case NetState::Establishing:
            return "establishing";
        case NetState::ConnectedToMaster:
            return "connectedToMaster";
        case NetState::JoiningLobby:
            return "joiningLobby";
        case NetState::InLobby:
            return "inLobby";
        case NetState::MovingToRoomServer:
            return "movingToRoomServer";
        case NetState::JoiningRoom:
            return "joiningRoom";
        case NetState::InRoom:
            return "inRoom";
    }
    return "?";
}

// The class sits in an unnamed namespace, so other source files get at it through this function.
// Each call makes a separate service with its own client.
std::shared_ptr<NetService> createRelayNetService(const RelayNetSettings& settings) {
    return std::make_shared<RelayNetService>(settings);
}

}  // namespace gw
