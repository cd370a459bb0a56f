// The relay's logic on its one event-loop thread: greets clients, runs the lobby and the
// rooms, stamps and relays remote calls, enforces the limits and notices silent clients.
// It sees connections only as Peers, so it runs without sockets in tests of its own.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "relay/protocol/protocol.h"
#include "relay/server/lobby.h"
#include "relay/server/memory_budget.h"
#include "relay/server/metrics.h"
#include "relay/server/peer.h"
#include "relay/server/process_caps.h"
#include "relay/server/room_directory.h"
#include "relay/server/server_options.h"

namespace gw::relay {

class SharedDirectory;
struct RoomPlace;
template <class T>
using Later = std::function<void(T)>;

class RelayService {
  public:
    explicit RelayService(ServerOptions options, std::unique_ptr<RoomDirectory> rooms =
                                                     std::make_unique<InMemoryRoomDirectory>());
    ~RelayService();
    RelayService(const RelayService&) = delete;
    RelayService& operator=(const RelayService&) = delete;

    // ---- Connections (called by the transport) ----
    /// A new connection; 0 when the server is full (the caller then closes it).
    ClientId connect(Peer& peer, Clock::time_point now);
    /// One WebSocket frame from a client.
    void receive(ClientId client, std::string_view frame, Clock::time_point now);
    /// The transport lost the connection. Safe to call for a client already dropped.
    void disconnected(ClientId client, Clock::time_point now);

    // ---- Time ----
    static constexpr int kTickMs = 50;
    /// Call every kTickMs: expires inactive players, checks a slice of the clients for
    /// silence, flushes the lobby.
    void tick(Clock::time_point now);

    /// Ends every connection with a reason.
    void shutdown();

    /// Runs a function on this service's event loop; from any thread.
    using Post = std::function<void(std::function<void()>)>;
    /// Shares rooms, the lobby and the counts with the other event loops (and nodes) through
    /// `shared`, as loop `loop` of them. Without it the service stands alone. Answers of a
    /// cluster's Redis come back to this loop through `post` (needed with a cluster only).
    void attach(SharedDirectory* shared, int loop, Post post = {});
    /// Counts connections and rooms against caps shared with the other event loops. Call
    /// before the first connection; without it the service has caps of its own.
    void shareCaps(std::shared_ptr<ProcessCaps> caps) { caps_ = std::move(caps); }
    // ---- Limits of what one client may make the server do ----
    /// Room operations (create, join, random join, rejoin, join lobby) each client may ask
    /// for per second, and at once.
    static constexpr double kRoomOpsPerSecond = 10;
    static constexpr double kRoomOpBurst = 20;
    /// A client's room list goes out while less than this waits for it.
    static constexpr size_t kListWindowBytes = 256 * 1024;
    /// Rooms one random join looks at, however many there are.
    static constexpr size_t kMaxRandomCandidates = 64;
    /// Messages kept for a client while one of its operations waits for the cluster.
    static constexpr size_t kMaxHeldMessages = 256;

    // ---- Figures ----
    MemoryBudget& budget() { return *budget_; }
    std::shared_ptr<MemoryBudget> sharedBudget() { return budget_; }
    RoomDirectory& rooms() { return *rooms_; }
    std::shared_ptr<ProcessCaps> sharedCaps() { return caps_; }
    int playersOnline() const { return playersOnline_; }
    size_t roomCount() const { return rooms_->size(); }
    const ServerOptions& options() const { return options_; }
    /// Counters for the metrics page; the transport bumps the deliveries.
    LoopMetrics& metrics() { return metrics_; }

  private:
    struct Client {
        ClientId id = 0;
        Peer* peer = nullptr;
        bool greeted = false;
        std::string appVersion;
        std::string userId;
        std::string nickname;
        bool inLobby = false;
        bool listStarted = false;  ///< the first page of its room list went out
        uint64_t listCursor = 0;   ///< serial of the last room listed to it
        Room* room = nullptr;
        int actor = 0;
        Clock::time_point connectedAt{};
        Clock::time_point lastHeard{};
        Clock::time_point lastRefill{};
        double messageTokens = 0;
        double byteTokens = 0;
        double roomOpTokens = 0;
        uint64_t awaiting = 0;           ///< an operation waits for the cluster (its token)
        std::deque<ClientMessage> held;  ///< what came after it, handled once it is answered
    };

    // ---- Dispatch, one operation each ----
    void handle(Client& c, const ClientMessage& message);
    void onHello(Client& c, const Hello& m);
    void onSetNickname(Client& c, const SetNickname& m);
    void onJoinLobby(Client& c);
    void onLeaveLobby(Client& c);
    /// Sends the room list from its start, in pages, as fast as the client takes them.
    void startListing(Client& c);
    void continueListing(Client& c);
    void quitLobby(Client& c);
    void onCreateRoom(Client& c, const CreateRoom& m);
    void onJoinRoom(Client& c, const JoinRoom& m);
    void onJoinRandomRoom(Client& c, const JoinRandomRoom& m);
    void onJoinRandomOrCreate(Client& c, const JoinRandomOrCreate& m);
    void onRejoinRoom(Client& c, const RejoinRoom& m);
    void onLeaveRoom(Client& c);
    void onRoomSetting(Client& c, const ClientMessage& m);
    void onKickPlayer(Client& c, const KickPlayer& m);
    void onRaiseCall(Client& c, const RaiseCall& m);
    void onClearRoomBuffer(Client& c);

    // ---- Rooms ----
    /// Takes the creation key out of `m`; true when it was right or none is needed.
    bool takeCreateKey(CreateRoom& m) const;
    /// InvalidRequest when the options break this server's limits, else Ok.
    ErrorCode optionsRefusal(const RoomOptions& o) const;
    /// Why no room of that name can be made on this loop (name taken, room cap), else Ok.
    ErrorCode placeRefusal(const std::string& name) const;
    void createAndEnter(Client& c, Op op, const CreateRoom& m);
    void joinHere(Client& c, const std::string& name);
    void rejoinHere(Client& c, const RejoinRoom& m);
    /// The oldest matching room of this loop that does not keep the client already.
    Room* findRandomHere(Client& c, const JoinRandomRoom& m);
    void enterRoom(Client& c, Room& room, bool created);
    void replayBuffered(Client& c, Room& room);
    /// The client's player leaves for good: PlayerLeft to the others, a new master when
    /// needed, the room removed when nobody is left.
    void removeFromRoom(Client& c);
    void removePlayer(Room& room, int actor);
    /// The connection ended without a leave: the player turns inactive when the room keeps
    /// players, else it leaves.
    void dropFromRoom(Client& c, Clock::time_point now);
    void electMaster(Room& room);
    void closeRoomIfEmpty(Room& room);
    void expireInactive(Clock::time_point now);

    // ---- Sending ----
    void send(Client& c, const ServerMessage& message);
    void sendEncoded(ClientId id, std::string_view bytes);
    /// To every active player of the room except `except` (0: everyone).
    void broadcast(Room& room, const ServerMessage& message, ClientId except = 0);
    void fail(Client& c, Op op, ErrorCode code);
    void joinFailed(Client& c, Op op, ErrorCode code);
    /// Drops the client and closes its connection with a reason.
    void cutOff(Client& c, DisconnectCause cause, const std::string& reason);
    void forget(Client& c, Clock::time_point now);

    // ---- Shared with other loops and nodes ----
    /// Runs `step` with the shared directory's answer to `ask`: at once when it has one,
    /// else on this loop when the cluster's answer comes, with the client (nullptr when it
    /// left meanwhile; the step then undoes what the answer reserved). The client's later
    /// messages wait for it.
    template <class T, class Ask, class Step>
    void whenAnswered(Client& c, Ask&& ask, Step step) {
        const ClientId id = c.id;
        const uint64_t token = ++lastAwait_;
        c.awaiting = token;
        auto later = [this, id, token, step](T answer) {
            post_([this, id, token, step, answer = std::move(answer)]() mutable {
                resume(id, token, [&](Client* client) { step(client, std::move(answer)); });
            });
        };
        std::optional<T> now = ask(Later<T>(std::move(later)));
        if (!now) return;
        c.awaiting = 0;
        step(&c, std::move(*now));
    }
    void resume(ClientId id, uint64_t token, const std::function<void(Client*)>& step);
    /// The room lives elsewhere: tell the client where to ask again.
    void moveTo(Client& c, Op op, const std::string& room, const RoomPlace& place);
    /// A room's listing changed: to the shared directory, else to this loop's lobby.
    void listingChanged(Room& room);
    void countPlayer(int delta);
    int onlineFigure();
    int roomFigure();
    void pullListingChanges();
    /// The gauges of the metrics page, once a tick.
    void publishFigures();

    bool withinRate(Client& c, size_t frameBytes, Clock::time_point now);
    /// Takes one room operation from the client's allowance; false (and cut off) when the
    /// client has used it up.
    bool takeRoomOp(Client& c);
    std::string newRejoinToken();

    ServerOptions options_;
    std::shared_ptr<MemoryBudget> budget_;
    std::shared_ptr<ProcessCaps> caps_;
    LoopMetrics metrics_;
    std::unique_ptr<RoomDirectory> rooms_;
    Lobby lobby_;
    std::unordered_map<ClientId, Client> clients_;
    std::unordered_set<ClientId> listing_;  ///< clients whose room list is still going out
    struct Expiry {
        std::string room;
        uint64_t serial = 0;
        int actor = 0;
    };
    std::multimap<Clock::time_point, Expiry> expiries_;  ///< inactive places by removal time
    ClientId nextClient_ = 1;
    uint64_t nextRoomSerial_ = 1;
    int playersOnline_ = 0;
    uint64_t tickCount_ = 0;
    int sweepBuckets_ = 1;
    Clock::time_point nextLobbyFlush_{};
    Clock::time_point now_{};  ///< of the call being handled
    std::string scratch_;
    std::random_device entropy_;
    SharedDirectory* shared_ = nullptr;
    int loop_ = 0;
    Post post_;
    uint64_t lastAwait_ = 0;
    uint64_t feedCursor_ = 0;
};

}  // namespace gw::relay
