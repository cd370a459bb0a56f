/*
 * Plays many small matches against freshly started relays and reports latency, throughput, CPU and
 * memory. runGameLoad() starts the relays, forks load processes over one shared mapping and moves
 * them through the phases filling, measuring and stopping. In each process runProcess() spreads
 * Room objects over single-threaded io_contexts, so a Room and its Links need no locks. A Room's
 * timer starts, plays and ends its matches, while its Links carry the encoded messages out and
 * hand the decoded ones back to Room::onMessage(). Counters reach the parent live through atomics;
 * the latency histograms follow once, just before a process exits.
 */
#include "bench/relay_load/game_load.h"

#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <new>
#include <random>

#include "bench/relay_load/load_processes.h"
#include "bench/relay_load/load_socket.h"
#include "relay/protocol/codec.h"

namespace gw::relay::load {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

/// A match's clock: every half second the room looks at what is due.
constexpr auto kTick = std::chrono::milliseconds(500);
/// A client that has sent nothing for a second pings, as the game's client library does
/// (its heartbeat); a little less, so that a ping due on a tick goes out on it.
constexpr int64_t kPingAfterUs = 950'000;
/// Gathering a match (connects, moves, joins) that takes longer than this is given up.
constexpr auto kGatherLimit = std::chrono::seconds(30);
/// Sockets one load process may hold, below this machine's 20,000 descriptors.
constexpr int kSocketsPerProcess = 15000;
// Fixes the size of SharedArea::slots, so the process count is clamped to it before anything
// indexes a slot.
constexpr int kMaxProcesses = 32;

/// One-way latencies: 10 µs steps to 200 ms, then 10 ms steps to 10.2 s.
struct Histogram {
    static constexpr uint32_t kFineUs = 10, kFine = 20000;
    static constexpr uint32_t kCoarseUs = 10000, kCoarse = 1000;
    uint64_t counts[kFine + kCoarse] = {};
    uint64_t total = 0;
    uint32_t maxUs = 0;

    // Counts one latency. 1,234 µs lands in fine bucket 123; 215,000 µs lands in coarse bucket
    // 20000 + 15000 / 10000 = 20001. Anything past the coarse range goes into the last bucket, and
    // only maxUs keeps its true size.
    void add(uint32_t us) {
        const size_t b =
            us < kFine * kFineUs
                ? us / kFineUs
                : std::min<size_t>(kFine + (us - kFine * kFineUs) / kCoarseUs, kFine + kCoarse - 1);
        ++counts[b];
        ++total;
        maxUs = std::max(maxUs, us);
    }
    // Adds bucket by bucket, so quantiles taken afterwards are those of all samples together,
    // which averaging the quantiles of single histograms would not give.
    void merge(const Histogram& o) {
        for (size_t i = 0; i < kFine + kCoarse; ++i) counts[i] += o.counts[i];
        total += o.total;
        maxUs = std::max(maxUs, o.maxUs);
    }
    /// Upper edge of the bucket that holds quantile `q`, in ms.
    double quantileMs(double q) const {
        // With 1,000 samples and q = 0.5 the rank is 500, and the answer is the bucket that lifts
        // the running count to 501 or more. Bucket 123 reports its upper edge, 1.24 ms, so a
        // result errs upwards by at most one bucket width within the covered range.
        const uint64_t rank = uint64_t(q * double(total));
        uint64_t seen = 0;
        for (size_t i = 0; i < kFine + kCoarse; ++i) {
            seen += counts[i];
            if (seen > rank)
                return i < kFine ? double((i + 1) * kFineUs) / 1000
                                 : double(kFine * kFineUs + (i - kFine + 1) * kCoarseUs) / 1000;
        }
        // Reached when the histogram is empty, which gives 0, or when q is 1 and no running count
        // can exceed the rank.
        return maxUs / 1000.0;
    }
};

/// What a load process tells the parent, in memory both share.
struct ProcessSlot {
    // playing and seats go up and down with the matches; the counters below only grow, so a rate
    // is the difference of two readings.
    std::atomic<int> playing{0};  ///< matches playing now
    std::atomic<int> seats{0};    ///< their players
    std::atomic<uint64_t> started{0}, ended{0}, failed{0}, refused{0}, moves{0};
    std::atomic<uint64_t> delivered{0}, sent{0};
    std::atomic<bool> done{false};
    // Not atomic: the parent may read it only after waitpid() has seen the process end.
    Histogram latency;  ///< written once, when the process ends
};

// Set by the parent and polled by the load processes. Latencies are recorded only in kMeasuring;
// kStopping makes each process shut its rooms down and exit.
enum Phase : int { kFilling = 0, kMeasuring = 1, kStopping = 2 };

// Lives in a MAP_SHARED mapping made before the forks, so parent and children see the same
// atomics. Each child writes only its own slot.
struct SharedArea {
    std::atomic<int> phase{kFilling};
    ProcessSlot slots[kMaxProcesses];
};

class Room;

/// One WebSocket connection of one player. A player that moves opens a new link and drops
/// the old one; a room ignores what comes from a link that is no longer its player's.
class Link : public std::enable_shared_from_this<Link> {
  public:
    Link(net::io_context& io, Room& room, int seat) : ws_(io), room_(room), seat_(seat) {}

    /// Connects from `from` and sends `first` (Hello and what follows it) once open.
    void open(const tcp::endpoint& to, const std::string& path, const net::ip::address& from,
              std::string first);
    // Queues the message and starts a write if none is running. Before the handshake is done, or
    // during a write, it waits in out_.pending until a completion handler calls write() again.
    void send(const ClientMessage& m) {
        encode(m, out_.pending);
        write();
    }
    /// Closes once everything queued is written.
    void finish() {
        finishing_ = true;
        // A link whose handshake is not done is closed at once and its queue dropped. With a write
        // in progress nothing happens here: its handler calls write(), which closes once the queue
        // is empty.
        if (!out_.active && (out_.pending.empty() || !open_)) close();
    }
    // Closes the TCP socket directly, without a WebSocket closing handshake. Operations still
    // pending end with an error, and as closed_ is already set, their lost() does nothing. Closing
    // on purpose is therefore never reported to the room.
    void close() {
        if (closed_) return;
        closed_ = true;
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
    }

    const tcp::endpoint& target() const { return target_; }

  private:
    void write();
    void read();
    void lost();

    websocket::stream<tcp::socket> ws_;
    // A plain reference: the room has to outlive every handler of its links. Rooms are not
    // destroyed before the process exits, which ensures this.
    Room& room_;
    int seat_;
    tcp::endpoint target_;
    std::string path_;
    Outbox out_;
    beast::flat_buffer buffer_;
    bool open_ = false, finishing_ = false, closed_ = false;
};

/// Where a load process's rooms report.
struct Env {
    SharedArea& area;
    ProcessSlot& slot;
    const GameOptions& options;
    std::vector<tcp::endpoint> nodes;
};

/// One match table: its players, their links and the match's clock, on one thread.
class Room {
  public:
    // The table size follows from the index: rooms 0, 1 and 2 get 2, 3 and 4 players, then it
    // repeats. runGameLoad() uses the same formula to count sockets, so change both together. The
    // seed also comes from the index, so each room draws its own repeatable sequence.
    Room(net::io_context& io, Env& env, Histogram& latency, int index)
        : io_(io),
          env_(env),
          latency_(latency),
          index_(index),
          players_(2 + index % 3),
          timer_(io),
          rng_(uint32_t(index) * 7919u + 1) {
        seats_.resize(size_t(players_));
    }

    // Arms the first tick. The room starts out Resting, so that tick finds restUntil_ reached and
    // begins the first match.
    void begin(std::chrono::microseconds delay) {
        restUntil_ = Clock::now() + delay;
        timer_.expires_at(restUntil_);
        timer_.async_wait([this](beast::error_code ec) {
            if (!ec) onTick();
        });
    }
    void stop() {
        // cancel() cannot recall a timer handler that is already queued with success; the flag
        // makes that last onTick() return without arming the timer again. Must run on the room's
        // own thread.
        stopped_ = true;
        timer_.cancel();
        for (auto& s : seats_)
            if (s.link) s.link->close();
    }

    void onMessage(int seat, Link& link, const ServerMessage& m);
    // Ignores a link that the seat has already replaced after a move. While a match gathers or
    // plays, losing one current link ends it for the whole table.
    void onLinkLost(int seat, Link& link) {
        if (seats_[size_t(seat)].link.get() == &link && state_ != State::Resting)
            abandon("connection lost");
    }

  private:
    // startCycle() leads from Resting to Gathering and startMatch() on to Playing; rest() brings
    // the room back from either one.
    enum class State { Resting, Gathering, Playing };
    struct Seat {
        std::shared_ptr<Link> link;
        bool joined = false;
        int64_t lastSentUs = 0;
    };

    void onTick();
    void startCycle();
    void connect(int seat, const tcp::endpoint& to, const std::string& path,
                 const std::vector<ClientMessage>& then);
    void startMatch();
    void playTick();
    void endMatch();
    void abandon(const char* why);
    void rest();
    void sendFrom(int seat, const ClientMessage& m) {
        Seat& s = seats_[size_t(seat)];
        if (!s.link) return;
        s.link->send(m);
        // Any message postpones the next ping, not just a ping, because onTick() measures idleness
        // from this time.
        s.lastSentUs = nowMicros();
        env_.slot.sent.fetch_add(1, std::memory_order_relaxed);
    }
    net::ip::address sourceFor(int seat) const {
        const int n = std::max(1, env_.options.sourceAddresses);
        // Walks through n loopback addresses starting at 127.0.0.2. With n = 16, room 5 seat 1
        // gives (20 + 1) % 16 = 5, hence 127.0.0.7. The factor 4 is the largest table size, so
        // neighbouring rooms do not overlap until the addresses wrap.
        return net::ip::address_v4(0x7f000002u + uint32_t((index_ * 4 + seat) % n));
    }
    std::string userOf(int seat) const {
        return "g" + std::to_string(index_) + "-" + std::to_string(seat);
    }

    net::io_context& io_;
    Env& env_;
    Histogram& latency_;
    const int index_;
    const int players_;
    net::steady_timer timer_;
    std::mt19937 rng_;
    std::vector<Seat> seats_;
    State state_ = State::Resting;
    bool stopped_ = false;
    int cycle_ = 0;
    std::string name_;
    Clock::time_point restUntil_{}, gatherUntil_{}, endAt_{}, nextTick_{};
    int ticks_ = 0, turn_ = 0, cards_ = 0;
};

void Link::open(const tcp::endpoint& to, const std::string& path, const net::ip::address& from,
                std::string first) {
    target_ = to;
    path_ = path;
    out_.pending = std::move(first);
    auto& socket = beast::get_lowest_layer(ws_);
    beast::error_code ec;
    socket.open(tcp::v4(), ec);
    if (!ec) {
        // The port is picked at connect, per destination, so many clients share a source.
        const int on = 1;
        ::setsockopt(socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        // The option above has to be set before this bind: port 0 would otherwise reserve a port
        // here, before the destination is known.
        socket.bind(tcp::endpoint(from, 0), ec);
    }
    if (ec) {
        // Posted rather than called: open() runs inside Room::connect(), and a direct lost() could
        // abandon the match while startCycle() is still looping over its seats.
        net::post(ws_.get_executor(), [self = shared_from_this()] { self->lost(); });
        return;
    }
    socket.async_connect(to, [self = shared_from_this()](beast::error_code ec2) {
        if (ec2 || self->closed_) return self->lost();
        beast::get_lowest_layer(self->ws_).set_option(tcp::no_delay(true));
        self->ws_.binary(true);
        self->ws_.async_handshake("127.0.0.1", self->path_, [self](beast::error_code ec3) {
            if (ec3 || self->closed_) return self->lost();
            self->open_ = true;
            // Sends what gathered in the queue during connecting, with the Hello from open() at
            // its front.
            self->write();
            self->read();
        });
    });
}

void Link::write() {
    if (!open_ || out_.active || closed_) return;
    // Each finished write comes back here, so an empty queue is the point where a finishing link
    // may close.
    if (out_.pending.empty()) {
        if (finishing_) close();
        return;
    }
    out_.write(ws_, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->lost();
        self->write();
    });
}

void Link::read() {
    // The handler's shared_ptr keeps the link alive even when a message makes the room drop it
    // while the frame is still being worked through.
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t n) {
        if (ec) return self->lost();
        const auto decoded = takeFrame(self->buffer_, n);
        for (const auto& m : decoded.messages) {
            // An earlier message of the same frame may have closed this link, through a move or an
            // abandoned match; the rest of the frame is then dropped.
            if (self->closed_) return;
            self->room_.onMessage(self->seat_, *self, m);
        }
        if (!self->closed_) self->read();
    });
}

void Link::lost() {
    if (closed_) return;
    // Closing first sets closed_, so the loss is reported once even when both a read and a write
    // fail, and abandon() can call close() on this link again without effect.
    close();
    room_.onLinkLost(seat_, *this);
}

// ---- A match's life ----

void Room::onTick() {
    if (stopped_) return;
    const auto now = Clock::now();
    // Counts from the planned time, so small delays do not add up. A tick that runs 700 ms late
    // makes the next one due at once, and the rhythm goes on from there instead of making up
    // missed ticks.
    nextTick_ = std::max(nextTick_ + kTick, now);
    if (state_ == State::Resting && now >= restUntil_) startCycle();
    if (state_ == State::Gathering && now >= gatherUntil_) abandon("gathering took too long");
    if (state_ == State::Playing) {
        if (now >= endAt_)
            endMatch();
        else
            playTick();
    }
    // Everyone idle keeps itself alive, the players of a gathering match too.
    if (state_ != State::Resting) {
        const int64_t nowUs = nowMicros();
        for (int s = 0; s < players_; ++s)
            if (seats_[size_t(s)].link && nowUs - seats_[size_t(s)].lastSentUs >= kPingAfterUs)
                sendFrom(s, Ping{uint64_t(nowUs / 1000)});
    }
    timer_.expires_at(nextTick_);
    timer_.async_wait([this](beast::error_code ec) {
        if (!ec) onTick();
    });
}

void Room::startCycle() {
    ++cycle_;
    // Room 12 in its third cycle uses "G12.3". The cycle number keeps a new match from meeting the
    // name of the room's previous one.
    name_ = "G" + std::to_string(index_) + "." + std::to_string(cycle_);
    state_ = State::Gathering;
    gatherUntil_ = Clock::now() + kGatherLimit;
    const auto& nodes = env_.nodes;
    // The creator goes to its node, the others each to the next one: across nodes a join
    // moves; within a node the kernel spreads connections over the loops and joins move too.
    for (int s = 0; s < players_; ++s) {
        std::vector<ClientMessage> then;
        if (s == 0) {
            RoomOptions o;
            o.maxPlayers = players_;
            o.isVisible = false;
            then.push_back(CreateRoom{name_, o});
        }
        // With two nodes, room 5 and its four players use nodes 1, 0, 1, 0. The other players send
        // only their Hello for now; their JoinRoom follows once the creator's room exists.
        connect(s, nodes[size_t(index_ + s) % nodes.size()], "/", then);
    }
}

void Room::connect(int seat, const tcp::endpoint& to, const std::string& path,
                   const std::vector<ClientMessage>& then) {
    Seat& s = seats_[size_t(seat)];
    if (s.link) s.link->close();
    s.joined = false;
    // Stored in the seat before open(), because callbacks are matched against the seat's current
    // link.
    s.link = std::make_shared<Link>(io_, *this, seat);
    std::string first;
    encode(ClientMessage{Hello{kProtocolVersion, kAppId, "game", userOf(seat),
                               "p" + std::to_string(seat)}},
           first);
    for (const auto& m : then) encode(m, first);
    // These messages bypass sendFrom(), so they are counted here: the Hello plus whatever follows
    // it.
    env_.slot.sent.fetch_add(1 + then.size(), std::memory_order_relaxed);
    s.lastSentUs = nowMicros();
    s.link->open(to, path, sourceFor(seat), std::move(first));
}

void Room::onMessage(int seat, Link& link, const ServerMessage& m) {
    Seat& s = seats_[size_t(seat)];
    // Drops late messages from a replaced link and anything that arrives after the match has
    // ended.
    if (s.link.get() != &link || state_ == State::Resting) return;
    if (const auto* call = std::get_if<RemoteCall>(&m)) {
        env_.slot.delivered.fetch_add(1, std::memory_order_relaxed);
        // delivered counts in every phase, as the parent takes differences; the histogram has no
        // such baseline and must leave out filling and stopping.
        if (env_.area.phase.load(std::memory_order_relaxed) != kMeasuring) return;
        // Timed calls carry their send time in the message clock.
        const Value* sentAt = nullptr;
        if (call->name == "DeckeAufMemory" && call->args.size() == 4)
            sentAt = &call->args[3];
        else if (call->name == "ReduceTimer" && call->args.size() == 2)
            sentAt = &call->args[0];
        if (sentAt && std::holds_alternative<int32_t>(*sentAt)) {
            // Send times are cut to 31 bits and wrap about every 36 minutes, so the difference is
            // taken modulo 2^31. Sent at 2147483600 and received at 100 gives 100 - 2147483600 +
            // 2147483648 = 148 µs.
            const int64_t nowLow = nowMicros() & 0x7fffffff;
            latency_.add(
                uint32_t((nowLow - std::get<int32_t>(*sentAt) + 0x80000000LL) % 0x80000000LL));
        }
    } else if (const auto* joined = std::get_if<RoomJoined>(&m)) {
        s.joined = true;
        // Only the answer to the creation sets the others off. A link that is still connecting
        // keeps its JoinRoom queued behind its Hello.
        if (seat == 0 && joined->created)
            for (int o = 1; o < players_; ++o) sendFrom(o, JoinRoom{name_});
        // The state check keeps a player who rejoins during play, after a move, from starting the
        // match a second time.
        if (state_ == State::Gathering &&
            std::all_of(seats_.begin(), seats_.end(), [](const Seat& x) { return x.joined; }))
            startMatch();
    } else if (const auto* move = std::get_if<MoveToServer>(&m)) {
        env_.slot.moves.fetch_add(1, std::memory_order_relaxed);
        // Copied before connect() replaces the link. A host that is empty or does not parse, or a
        // port of 0, keeps the value of the current node.
        tcp::endpoint to = link.target();
        if (!move->host.empty()) {
            beast::error_code ec;
            const auto address = net::ip::make_address(move->host, ec);
            if (!ec) to.address(address);
        }
        if (move->port != 0) to.port(uint16_t(move->port));
        // Opens a new link as the same user, with Hello and JoinRoom in its first data. The seat
        // counts as not joined until the new node confirms.
        connect(seat, to, move->path.empty() ? "/" : move->path, {JoinRoom{move->room}});
    } else if (std::holds_alternative<JoinFailed>(m)) {
        abandon("join failed");
    } else if (std::holds_alternative<Bye>(m)) {
        abandon("cut off");
    } else if (std::holds_alternative<OperationFailed>(m)) {
        env_.slot.refused.fetch_add(1, std::memory_order_relaxed);
    }
}

void Room::startMatch() {
    state_ = State::Playing;
    // rest() takes these two back when it finds the state Playing, so the state and the counters
    // have to change together.
    env_.slot.playing.fetch_add(1, std::memory_order_relaxed);
    env_.slot.seats.fetch_add(players_, std::memory_order_relaxed);
    env_.slot.started.fetch_add(1, std::memory_order_relaxed);
    // A match's length varies about the mean; the first ones are already under way.
    const double mean = env_.options.matchSeconds;
    // With a mean of 300 s this draws 150 to 450 s. In the first cycle the draw is scaled by a
    // factor from 0 to 1, say 200 s * 0.25 = 50 s, which spreads the ends out; the line after that
    // keeps at least 2 s.
    double length = std::uniform_real_distribution<double>(0.5 * mean, 1.5 * mean)(rng_);
    if (cycle_ == 1) length *= std::uniform_real_distribution<double>(0, 1)(rng_);
    endAt_ = Clock::now() + std::chrono::milliseconds(int64_t(std::max(2.0, length) * 1000));
    ticks_ = turn_ = cards_ = 0;
    // The master's start: the room closes, then the settings, the names and the deal.
    sendFrom(0, SetRoomOpen{false});
    sendFrom(0, SetPlayerTtl{20000});
    sendFrom(0, RaiseCall{Target::ToAll, "ReceiveGameSettings", {int32_t(2), int32_t(players_)}});
    sendFrom(0, RaiseCall{Target::ToAll,
                          "ReceivePlayerNamen",
                          {std::string("anna"), std::string("ben"), std::string("cleo"),
                           std::string("dan")}});
    sendFrom(0, RaiseCall{Target::ToAll, "ReceiveBoolIsKI", {false, false, false, false}});
    sendFrom(0, RaiseCall{Target::ToAll,
                          "ReceiveKIDifficults",
                          {int32_t(2), int32_t(2), int32_t(2), int32_t(2)}});
    sendFrom(0,
             RaiseCall{
                 Target::ToOthersBuffered, "GetOnlineRandomTurnZaehler", {int32_t(0), int32_t(0)}});
    sendFrom(0, RaiseCall{Target::ToOthersBuffered,
                          "GetRCount",
                          {std::string("3,17,5,22,9,1,14,8,"), int32_t(0)}});
    sendFrom(0, RaiseCall{Target::ToOthersBuffered,
                          "GetMemories",
                          {std::string("4,11,0,7,19,2,15,21,9,13,1,22,6,18,3,10,23,5,16,12,8,"
                                       "20,14,17,"),
                           int32_t(0)}});
    sendFrom(0, RaiseCall{Target::ToOthersBuffered, "StartGame", {}});
}

void Room::playTick() {
    ++ticks_;
    // Taken before encoding and queueing, so the latency includes waiting in the client's own
    // queue. The mask keeps it a non-negative int32_t, and onMessage() looks for it by call name
    // and argument position.
    const int32_t sentAt = int32_t(nowMicros() & 0x7fffffff);
    // The player in turn: its timer tick every second, a card about every 2 s; a turn is
    // three cards.
    if (ticks_ % 2 == 0)
        sendFrom(
            turn_,
            RaiseCall{Target::ToAllViaServerBuffered, "ReduceTimer", {sentAt, int32_t(turn_)}});
    // Cards fall on ticks 1, 5, 9 and timer calls on even ticks, so the two never share a tick.
    // Cards 0, 1 and 2 belong to player 0, then cards_ reaches 3 and the turn passes on.
    if (ticks_ % 4 == 1) {
        sendFrom(turn_, RaiseCall{Target::ToAllViaServerBuffered,
                                  "DeckeAufMemory",
                                  {int32_t(cards_ % 24), int32_t(turn_), int32_t(cards_), sentAt}});
        if (++cards_ % 3 == 0) turn_ = (turn_ + 1) % players_;
    }
    // Quick chat: about one phrase every 30 s per match.
    if (rng_() % 60 == 0) {
        const int who = int(rng_() % uint32_t(players_));
        sendFrom(who, RaiseCall{Target::ToAll,
                                "SendChat",
                                {int32_t(who), int32_t(4000000), int32_t(rng_() % 12)}});
    }
}

void Room::endMatch() {
    for (int s = 0; s < players_; ++s) {
        sendFrom(s, RaiseCall{Target::ToOthersBuffered, "PlayerExitedGame", {int32_t(s)}});
        sendFrom(s, LeaveRoom{});
    }
    env_.slot.ended.fetch_add(1, std::memory_order_relaxed);
    // rest() uses finish(), not close(), so the farewells queued above are still written before
    // the sockets go.
    rest();
}

void Room::abandon(const char* why) {
    // fetch_add returns the count before this failure, so each process prints its first five and
    // stays quiet afterwards.
    const uint64_t failed = env_.slot.failed.fetch_add(1, std::memory_order_relaxed);
    if (failed < 5) std::fprintf(stderr, "relay_load: match %s given up: %s\n", name_.c_str(), why);
    for (auto& s : seats_)
        if (s.link) s.link->close();
    rest();
}

void Room::rest() {
    // Has to be checked before the state changes: a match abandoned while gathering was never
    // added to these counters.
    if (state_ == State::Playing) {
        env_.slot.playing.fetch_sub(1, std::memory_order_relaxed);
        env_.slot.seats.fetch_sub(players_, std::memory_order_relaxed);
    }
    state_ = State::Resting;
    for (auto& s : seats_) {
        if (s.link) s.link->finish();
        s.link.reset();
        s.joined = false;
    }
    restUntil_ = Clock::now() + std::chrono::milliseconds(int64_t(env_.options.restSeconds * 1000));
}

// ---- A load process ----

[[noreturn]] void runProcess(int process, int processes, const GameOptions& o,
                             const std::vector<tcp::endpoint>& nodes, SharedArea& area) {
    // Runs in a forked child and never returns to the parent's code. The objects below stay alive
    // until _exit(), which is why handlers may hold plain pointers and references to them.
    ProcessSlot& slot = area.slots[process];
    Env env{area, slot, o, nodes};
    const int threads = std::max(1, o.threads);
    std::vector<std::unique_ptr<net::io_context>> ios;
    std::vector<std::unique_ptr<Histogram>> latencies;
    for (int t = 0; t < threads; ++t) {
        ios.push_back(std::make_unique<net::io_context>(1));
        latencies.push_back(std::make_unique<Histogram>());
    }
    std::vector<std::unique_ptr<Room>> rooms;
    // Process 1 of 4 takes matches 1, 5, 9 and so on. k counts this process's own rooms and deals
    // them over its threads in turn.
    for (int r = process, k = 0; r < o.matches; r += processes, ++k) {
        const size_t t = size_t(k % threads);
        rooms.push_back(std::make_unique<Room>(*ios[t], env, *latencies[t], r));
        // Every process fills at the same pace, so matches begin in index order overall.
        const auto delay = std::chrono::microseconds(int64_t(r * 1e6 / o.rampPerSecond));
        Room* room = rooms.back().get();
        net::post(*ios[t], [room, delay] { room->begin(delay); });
    }
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    // Without a guard an io_context that runs out of work stops itself, and later poll() and run()
    // calls would return at once.
    for (auto& io : ios) guards.push_back(net::make_work_guard(*io));
    std::vector<std::thread> workers;
    // Spinning clients never sleep in the kernel, so the relay's writes on loopback do not
    // pay for waking them, as they would not for players on other machines.
    for (auto& io : ios)
        workers.emplace_back([&io, &area, spin = o.spin] {
            while (spin && area.phase.load(std::memory_order_relaxed) != kStopping)
                if (io->poll() == 0) std::this_thread::yield();
            // The normal loop without spinning. With spinning it takes over once the phase is
            // kStopping, and handles the posted stop() calls until io->stop().
            io->run();
        });
    while (area.phase.load() != kStopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (size_t i = 0; i < rooms.size(); ++i) {
        Room* room = rooms[i].get();
        // Posted to the thread that owns the room, found by the same modulo as when the rooms were
        // dealt out. The pause below gives these calls time to run.
        net::post(*ios[i % size_t(threads)], [room] { room->stop(); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto& io : ios) io->stop();
    for (auto& w : workers) w.join();
    // Only after the joins, since the worker threads write these histograms without locks.
    for (auto& h : latencies) slot.latency.merge(*h);
    slot.done = true;
    // Leaves without running destructors or flushing stdio buffers inherited from the parent,
    // which the parent would print as well.
    _exit(0);
}

struct Totals {
    int playing = 0, seats = 0;
    uint64_t started = 0, ended = 0, failed = 0, refused = 0, moves = 0, delivered = 0, sent = 0;
};

// Reads the counters one by one while they change, so the fields of one result may lie slightly
// apart in time.
Totals sum(const SharedArea& area, int processes) {
    Totals t;
    for (int p = 0; p < processes; ++p) {
        const ProcessSlot& s = area.slots[p];
        t.playing += s.playing;
        t.seats += s.seats;
        t.started += s.started;
        t.ended += s.ended;
        t.failed += s.failed;
        t.refused += s.refused;
        t.moves += s.moves;
        t.delivered += s.delivered;
        t.sent += s.sent;
    }
    return t;
}

}  // namespace

GameResult runGameLoad(const std::string& relayExe, const GameOptions& o) {
    GameResult r;
    r.matches = o.matches;
    Relays relays;
    // Room buffers of many matches in play: the default budget is the relay's setting, not
    // the machine's, so the load gives it room.
    if (!relays.start(relayExe, true, {"--max-memory-mb", "8192"})) return r;
    std::vector<tcp::endpoint> nodes;
    for (const auto& n : relays.nodes)
        nodes.emplace_back(net::ip::make_address("127.0.0.1"), n.port);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Memory before any client connects; print() subtracts it to get the cost per match.
    const size_t idleRss = relays.rssBytes();

    int players = 0;
    for (int m = 0; m < o.matches; ++m) players += 2 + m % 3;
    // Rounds up: 6,000 matches have 18,000 players and need two processes. An explicit option
    // wins, within the same bounds.
    const int processes = std::clamp(
        o.processes > 0 ? o.processes : (players + kSocketsPerProcess - 1) / kSocketsPerProcess, 1,
        kMaxProcesses);
    void* memory = mmap(nullptr, sizeof(SharedArea), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        relays.stop();
        return r;
    }
    // Constructed before the first fork, so no child can see an unset phase or counter.
    auto* area = new (memory) SharedArea();
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        // The child never comes back from this call, so only the parent goes on forking. If a fork
        // fails, that share of the matches is simply not played, and the filling loop below ends
        // at its time limit at the latest.
        if (pid == 0) runProcess(p, processes, o, nodes, *area);
        if (pid > 0) children.push_back(pid);
    }

    // Filling: until nearly every match plays, or the pace says it should have long ago.
    const auto fillStart = Clock::now();
    const auto fillLimit = std::chrono::duration<double>(o.matches / o.rampPerSecond + 60);
    auto nextNote = fillStart + std::chrono::seconds(5);
    // Not all matches, because some are already resting between two games. Running into the limit
    // does not end the run; the measurement goes ahead and r.ok judges the result.
    while (sum(*area, processes).playing < o.matches * 99 / 100 &&
           Clock::now() - fillStart < fillLimit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (Clock::now() >= nextNote) {
            const Totals t = sum(*area, processes);
            std::fprintf(stderr, "relay_load: %d of %d matches playing, %lu given up\n", t.playing,
                         o.matches, (unsigned long)t.failed);
            nextNote += std::chrono::seconds(5);
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // warm-up

    // Baselines for everything cumulative. What happened while filling, failures included, drops
    // out of the results through the differences.
    const Totals t0 = sum(*area, processes);
    const CpuTimes cpu0 = relays.cpuTimes();
    const double redis0 = relays.redis.pid > 0 ? cpuSecondsOf(relays.redis.pid) : 0;
    area->phase = kMeasuring;
    const auto start = Clock::now();
    double playingSum = 0, seatsSum = 0;
    int samples = 0;
    while (Clock::now() - start < std::chrono::duration<double>(o.seconds)) {
        // playing and seats are momentary values, so they are averaged over samples instead of
        // being subtracted.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Totals t = sum(*area, processes);
        playingSum += t.playing;
        seatsSum += t.seats;
        ++samples;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const Totals t1 = sum(*area, processes);
    const CpuTimes cpu1 = relays.cpuTimes();
    // CPU seconds per elapsed second: 10 s of CPU over 20 s is 0.5 cores.
    r.relayCores = (cpu1.total() - cpu0.total()) / elapsed;
    r.relaySystemCores = (cpu1.system - cpu0.system) / elapsed;
    if (relays.redis.pid > 0) r.redisCores = (cpuSecondsOf(relays.redis.pid) - redis0) / elapsed;
    r.relayMb = double(relays.rssBytes()) / 1e6;
    r.idleMb = double(idleRss) / 1e6;
    // Set after the relay's CPU and memory were read, so the disconnects of the shutdown do not
    // count. Waiting for the children comes next, as their histograms are complete only once they
    // have exited.
    area->phase = kStopping;
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    relays.stop();

    Histogram latency;
    for (int p = 0; p < processes; ++p) latency.merge(area->slots[p].latency);
    r.playing = samples ? playingSum / samples : 0;
    r.clients = samples ? seatsSum / samples : 0;
    r.deliveredPerSecond = double(t1.delivered - t0.delivered) / elapsed;
    r.messagesInPerSecond = double(t1.sent - t0.sent) / elapsed;
    r.startsPerSecond = double(t1.started - t0.started) / elapsed;
    r.endsPerSecond = double(t1.ended - t0.ended) / elapsed;
    r.movesPerSecond = double(t1.moves - t0.moves) / elapsed;
    r.failed = t1.failed - t0.failed;
    r.refused = t1.refused - t0.refused;
    if (latency.total > 0) {
        r.p50 = latency.quantileMs(0.5);
        r.p99 = latency.quantileMs(0.99);
        r.max = latency.maxUs / 1000.0;
    }
    // Between two matches its players rest a moment; the rest are expected to play.
    const double expected = o.matches * o.matchSeconds / (o.matchSeconds + o.restSeconds);
    // Matches given up over and over (a relay out of descriptors, say) do not count as held.
    r.ok =
        latency.total > 0 && r.playing >= 0.95 * expected && r.failed * 100 <= uint64_t(o.matches);
    // Placement new has no matching delete, so the destructor is called by hand before the mapping
    // goes.
    area->~SharedArea();
    munmap(memory, sizeof(SharedArea));
    return r;
}

void print(const GameResult& r) {
    // Half a core over 1,000 playing matches is 500 µs of CPU per match and second. With nobody
    // playing the figure is 0 rather than a division by zero.
    const double perMatchUs = r.playing > 0 ? r.relayCores * 1e6 / r.playing : 0;
    const double perClientUs = r.clients > 0 ? r.relayCores * 1e6 / r.clients : 0;
    const double perMatchKb =
        r.playing > 0 && r.relayMb > r.idleMb ? (r.relayMb - r.idleMb) * 1e3 / r.playing : 0;
    std::printf(
        "matches=%-6d %s playing=%.0f clients=%.0f in=%.0f/s delivered=%.0f/s one-way p50=%.2f "
        "p99=%.2f max=%.2f ms  relay cpu=%.1f%% (kernel %.1f%%, redis %.1f%%)  per match: %.1f "
        "us/s %.1f KB  "
        "per client-second: %.1f us  starts=%.1f/s ends=%.1f/s moves=%.1f/s given up=%lu "
        "refused=%lu  rss=%.0f MB\n",
        r.matches, r.ok ? "ok    " : "FAILED", r.playing, r.clients, r.messagesInPerSecond,
        r.deliveredPerSecond, r.p50, r.p99, r.max, r.relayCores * 100, r.relaySystemCores * 100,
        r.redisCores * 100, perMatchUs, perMatchKb, perClientUs, r.startsPerSecond, r.endsPerSecond,
        r.movesPerSecond, (unsigned long)r.failed, (unsigned long)r.refused, r.relayMb);
    // Shows the line at once even when stdout is a pipe or a file and therefore fully buffered.
    std::fflush(stdout);
}

}  // namespace gw::relay::load
