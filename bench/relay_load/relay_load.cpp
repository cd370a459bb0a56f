// Load generator for gallowind-relay: R rooms of 4 clients, each client sending a 40-byte
// call at H Hz, via the server to all four (the default) or to the 3 others, and timing
// every copy one way, from its sender through the relay to each receiver (the clients
// share one clock). Prints delivered messages per second, latency percentiles, the
// server's CPU share and memory. Runs the server as its own process unless --server
// names one. --game plays matches at the game's own rates instead (game_load.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "bench/relay_load/game_load.h"
#include "bench/relay_load/load_processes.h"
#include "bench/relay_load/load_socket.h"
#include "relay/client/relay_client.h"
#include "relay/protocol/codec.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using namespace gw::relay;
using namespace gw::relay::load;

bool spinClients = false;                            // client threads poll instead of sleeping
Target loadTarget = Target::ToAllViaServerBuffered;  // what each load call is sent to

// ---- Shared counters ----

struct Shared {
    // Client threads raise these counters and the main thread polls them. It waits for successes
    // plus failures to reach a target, so a client that fails ends the wait early instead of
    // holding it until the time limit.
    std::atomic<int> welcomed{0};
    std::atomic<int> joined{0};
    std::atomic<int> failed{0};
    // Copies that arrive while this is false are ignored by onMessage(), which keeps warm-up and
    // shutdown out of the figures.
    std::atomic<bool> measuring{false};
    std::atomic<uint64_t> delivered{0};
    std::mutex latencyMutex;
    std::vector<uint32_t> latencies;  // microseconds, one way, every copy delivered
};

// ---- One load client ----

class LoadClient : public std::enable_shared_from_this<LoadClient> {
  public:
    // A client has no lock of its own: one thread runs its io_context, and the public methods post
    // their work there. Two are different: the caller must post start() itself, and flushStats()
    // has to wait until that thread has ended. Pending handlers hold a shared_ptr, so the client
    // lives until the last of them has run.
    LoadClient(net::io_context& io, Shared& shared, int index, int hz)
        : io_(io), ws_(io), timer_(io), shared_(shared), index_(index), hz_(hz) {
        latencies_.reserve(1024);
    }

    /// `path` names the relay's event loop of the client's room ("/loop/N").
    void start(const tcp::endpoint& endpoint, const std::string& path = "/") {
        path_ = path;
        beast::get_lowest_layer(ws_).async_connect(
            endpoint, [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->fail("connect: " + ec.message());
                // Otherwise Nagle's algorithm could hold back small frames, and that wait would
                // show up in the latencies.
                beast::get_lowest_layer(self->ws_).set_option(tcp::no_delay(true));
                self->ws_.binary(true);
                self->ws_.async_handshake("127.0.0.1", self->path_, [self](beast::error_code ec2) {
                    if (ec2) return self->fail("handshake: " + ec2.message());
                    self->send(Hello{kProtocolVersion, kAppId, "load",
                                     "load-" + std::to_string(self->index_),
                                     "p" + std::to_string(self->index_)});
                    self->read();
                });
            });
    }

    void create(const std::string& room) {
        RoomOptions o;
        // Four places fit the one creator and three joiners that runLoad() sends to each room.
        o.maxPlayers = 4;
        post([=, this] { send(CreateRoom{room, o}); });
    }
    void join(const std::string& room) {
        post([=, this] { send(JoinRoom{room}); });
    }
    void startSending() {
        post([this] {
            // A random first delay within one period keeps the clients from sending all at once:
            // at 10 Hz it lies between 0 and 100,000 microseconds. Seeding with the index makes
            // each client's phase repeatable.
            std::uniform_int_distribution<int> phase(0, 1000000 / hz_);
            std::mt19937 rng{uint32_t(index_)};
            tick(std::chrono::microseconds(phase(rng)));
        });
    }
    void stop() {
        post([this] {
            // Set before the socket closes, so that the errors this causes in the pending read and
            // write are not counted as failures by fail().
            stopped_ = true;
            timer_.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).close(ignored);
        });
    }
    // Reads latencies_ without posting, so it must run after the client's worker thread has been
    // joined.
    void flushStats() {
        std::lock_guard lock(shared_.latencyMutex);
        shared_.latencies.insert(shared_.latencies.end(), latencies_.begin(), latencies_.end());
        latencies_.clear();
    }

  private:
    template <class F>
    void post(F f) {
        net::post(io_, [self = shared_from_this(), f = std::move(f)] { f(); });
    }

    // Sends one call when the timer expires, then arms itself again. The period counts from that
    // moment and not from the time the timer was due, so delays add up and the real rate can fall
    // slightly below hz_.
    void tick(std::chrono::microseconds after) {
        timer_.expires_after(after);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->stopped_) return;
            // The third argument is the send time, cut to its low 31 bits so that it fits a signed
            // 32-bit value. onMessage() subtracts it from its own clock reading.
            self->send(RaiseCall{loadTarget,
                                 "DeckeAufMemory",
                                 {int32_t(self->index_), int32_t(self->sent_++),
                                  int32_t(nowMicros() & 0x7fffffff), int32_t(0)}});
            self->tick(std::chrono::microseconds(1000000 / self->hz_));
        });
    }

    void send(const ClientMessage& m) {
        encode(m, out_.pending);
        write();
    }

    void write() {
        if (out_.active || out_.pending.empty() || stopped_) return;
        out_.write(ws_, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->fail("write: " + ec.message());
            self->write();
        });
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec) return self->fail("read: " + ec.message());
            const auto decoded = takeFrame(self->buffer_, n);
            for (const auto& m : decoded.messages) self->onMessage(m);
            self->read();
        });
    }

    void onMessage(const ServerMessage& m) {
        if (const auto* call = std::get_if<RemoteCall>(&m)) {
            if (!shared_.measuring) return;
            shared_.delivered.fetch_add(1, std::memory_order_relaxed);
            if (call->args.size() == 4) {
                const int64_t sentLow = std::get<int32_t>(call->args[2]);
                const int64_t nowLow = nowMicros() & 0x7fffffff;
                // Both times wrap every 2^31 microseconds, about 36 minutes. Adding 2^31 before
                // the remainder keeps the difference right across a wrap: sent at 2147483600 and
                // received at 52 gives 52 - 2147483600 + 2147483648 = 100 microseconds.
                latencies_.push_back(uint32_t((nowLow - sentLow + 0x80000000LL) % 0x80000000LL));
            }
        } else if (std::holds_alternative<Welcome>(m)) {
            shared_.welcomed++;
        } else if (const auto* j = std::get_if<RoomJoined>(&m)) {
            actor_ = j->localActor;
            shared_.joined++;
        } else if (const auto* f = std::get_if<JoinFailed>(&m)) {
            spdlog::warn("client {}: join failed: {}", index_, f->message);
            shared_.failed++;
        } else if (const auto* bye = std::get_if<Bye>(&m)) {
            spdlog::warn("client {}: cut off: {}", index_, bye->reason);
        }
    }

    // Counts a broken connection once: the first error sets stopped_, and errors from the client's
    // other pending operations return early. The same flag ends tick() and write().
    void fail(const std::string& what) {
        if (stopped_) return;
        stopped_ = true;
        spdlog::warn("client {}: {}", index_, what);
        shared_.failed++;
    }

    net::io_context& io_;
    websocket::stream<tcp::socket> ws_;
    net::steady_timer timer_;
    Shared& shared_;
    int index_;
    int hz_;
    int actor_ = 0;
    int sent_ = 0;
    bool stopped_ = false;
    Outbox out_;
    beast::flat_buffer buffer_;
    std::vector<uint32_t> latencies_;
    std::string path_ = "/";
};

struct Result {
    int rooms = 0;
    int hz = 0;
    double deliveredPerSecond = 0;
    double p50 = 0, p99 = 0, max = 0;  // ms
    double serverCores = 0;
    double serverSystemCores = 0;  ///< the kernel's part of it
    double idleMb = 0, perClientKb = 0;
    double joinsPerSecond = 0;
    bool ok = false;
};

// Polls every 5 ms on the calling thread. The condition is tested at least once, and false means
// that the time ran out first.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Result runLoad(const std::string& relayExe, const std::string& serverAddress, int rooms, int hz,
               double seconds, int threads) {
    Result r;
    r.rooms = rooms;
    r.hz = hz;
    Relays relays;
    std::vector<ServerProcess>& servers = relays.nodes;
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    if (!serverAddress.empty()) {
        if (!parseServerAddress(serverAddress, host, port)) return r;
        servers.resize(1);
    } else {
        if (!relays.start(relayExe, true)) return r;
        port = servers[0].port;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let fresh processes settle
    auto sum = [&](auto figure) {
        double total = 0;
        for (auto& s : servers)
            if (s.pid > 0) total += double((s.*figure)());
        return total;
    };
    const size_t idleRss = size_t(sum(&ServerProcess::rssBytes));

    Shared shared;
    std::vector<std::unique_ptr<net::io_context>> ios;
    for (int t = 0; t < threads; ++t) ios.push_back(std::make_unique<net::io_context>(1));
    std::vector<std::thread> workers;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    for (auto& io : ios) guards.push_back(net::make_work_guard(*io));
    // Spinning clients never sleep in the kernel, so the server's writes on loopback do not
    // pay for waking them, as they would not for clients on other machines.
    std::atomic<bool> clientsDone{false};
    for (auto& io : ios)
        workers.emplace_back([&io, &clientsDone] {
            while (spinClients && !clientsDone)
                if (io->poll() == 0) std::this_thread::yield();
            io->run();
        });

    const int clients = rooms * 4;
    std::vector<std::shared_ptr<LoadClient>> all;
    for (int i = 0; i < clients; ++i) {
        auto c = std::make_shared<LoadClient>(*ios[size_t(i % threads)], shared, i, hz);
        all.push_back(c);
        // A room's four clients go straight to its node and loop: the load measures rooms
        // playing, not moves (a join costs one move at most).
        const int room = i / 4;
        const size_t node = size_t(room) % servers.size();
        const int loop = (room / int(servers.size())) % std::max(1, topology.loops);
        const tcp::endpoint endpoint(net::ip::make_address(host),
                                     servers[node].pid > 0 ? servers[node].port : port);
        const std::string path = topology.loops > 1 ? "/loop/" + std::to_string(loop) : "/";
        net::post(*ios[size_t(i % threads)], [c, endpoint, path] { c->start(endpoint, path); });
        if (i % 500 == 499)
            waitFor([&] { return shared.welcomed + shared.failed >= i - 250; },
                    std::chrono::seconds(10));
    }
    bool ok = waitFor([&] { return shared.welcomed + shared.failed >= clients; },
                      std::chrono::seconds(30)) &&
              shared.failed == 0;

    const auto joinStart = Clock::now();
    if (ok) {
        for (int room = 0; room < rooms; ++room)
            all[size_t(room * 4)]->create("Load " + std::to_string(room));
        ok = waitFor([&] { return shared.joined + shared.failed >= rooms; },
                     std::chrono::seconds(30));
        for (int i = 0; i < clients && ok; ++i)
            if (i % 4 != 0) all[size_t(i)]->join("Load " + std::to_string(i / 4));
        ok = ok &&
             waitFor([&] { return shared.joined + shared.failed >= clients; },
                     std::chrono::seconds(30)) &&
             shared.failed == 0;
    }
    const double joinSeconds = std::chrono::duration<double>(Clock::now() - joinStart).count();
    r.joinsPerSecond = clients / joinSeconds;
    const size_t loadedRss = size_t(sum(&ServerProcess::rssBytes));

    if (ok) {
        for (auto& c : all) c->startSending();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // warm-up
        const CpuTimes cpu0 = relays.cpuTimes();
        shared.measuring = true;
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        shared.measuring = false;
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const CpuTimes cpu1 = relays.cpuTimes();
        r.deliveredPerSecond = double(shared.delivered) / elapsed;
        r.serverCores = (cpu1.total() - cpu0.total()) / elapsed;
        r.serverSystemCores = (cpu1.system - cpu0.system) / elapsed;
    }
    for (auto& c : all) c->stop();
    clientsDone = true;
    for (auto& g : guards) g.reset();
    for (auto& w : workers) w.join();
    for (auto& c : all) c->flushStats();
    all.clear();
    relays.stop();

    auto& v = shared.latencies;
    if (ok && !v.empty()) {
        std::sort(v.begin(), v.end());
        r.p50 = v[v.size() / 2] / 1000.0;
        r.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)] / 1000.0;
        r.max = v.back() / 1000.0;
    }
    r.idleMb = idleRss / 1e6;
    r.perClientKb =
        clients > 0 && loadedRss > idleRss ? double(loadedRss - idleRss) / clients / 1024.0 : 0;
    r.ok = ok;
    return r;
}

void print(const Result& r) {
    if (!r.ok) {
        std::printf("rooms=%-5d clients=%-5d hz=%-3d FAILED to set up\n", r.rooms, r.rooms * 4,
                    r.hz);
        return;
    }
    std::printf(
        "rooms=%-5d clients=%-5d hz=%-3d delivered=%8.0f msg/s  one-way p50=%6.2f p99=%6.2f "
        "max=%7.2f ms"
        "  server cpu=%5.1f%% (kernel %4.1f%%)  idle rss=%5.1f MB  per client=%4.1f KB  "
        "joins=%6.0f/s\n",
        r.rooms, r.rooms * 4, r.hz, r.deliveredPerSecond, r.p50, r.p99, r.max, r.serverCores * 100,
        r.serverSystemCores * 100, r.idleMb, r.perClientKb, r.joinsPerSecond);
    std::fflush(stdout);
}

// ---- Attacks: what one attacker can make the relay do, against a well-behaved client ----

/// A blocking client for attackers and the probe; reads give up after a second.
struct SyncClient {
    net::io_context io;
    websocket::stream<tcp::socket> ws{io};

    bool open(uint16_t port, const std::string& user) {
        beast::error_code ec;
        ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
        if (ec) return false;
        timeval oneSecond{1, 0};
        setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &oneSecond,
                   sizeof oneSecond);
        ws.next_layer().set_option(tcp::no_delay(true), ec);
        ws.handshake("127.0.0.1", "/", ec);
        if (ec) return false;
        ws.binary(true);
        // A message above 64 KiB makes the read fail, and read() then returns an empty list.
        ws.read_message_max(64 * 1024);
        return send({Hello{kProtocolVersion, kAppId, "load", user, "n"}});
    }
    // Packs all the messages into one frame and blocks until it is written. False means that the
    // connection can no longer be used.
    bool send(std::initializer_list<ClientMessage> messages) {
        std::string frame;
        for (const auto& m : messages) encode(m, frame);
        beast::error_code ec;
        ws.write(net::buffer(frame), ec);
        return !ec;
    }
    /// The messages of the next frame; empty on an error or after a second of silence.
    std::vector<ServerMessage> read() {
        beast::flat_buffer buffer;
        beast::error_code ec;
        const size_t n = ws.read(buffer, ec);
        if (ec) return {};
        const auto data = buffer.cdata();
        return decodeServerFrame(std::string_view(static_cast<const char*>(data.data()), n))
            .messages;
    }
    template <class M>
    bool readUntil() {
        // Messages of other types are thrown away, including those that share a frame with the
        // match. The limit of 1,000 frames keeps a steady stream of other messages from holding
        // the caller for ever.
        for (int i = 0; i < 1000; ++i) {
            auto messages = read();
            if (messages.empty()) return false;
            for (const auto& m : messages)
                if (std::holds_alternative<M>(m)) return true;
        }
        return false;
    }
    // Closes the socket without the WebSocket closing handshake, so the relay sees a lost
    // connection.
    void drop() {
        beast::error_code ignored;
        ws.next_layer().close(ignored);
    }
};

struct AttackResult {
    std::string name;
    size_t samples = 0;
    double p50 = 0, p99 = 0, max = 0;  // ms
    double serverCores = 0;
    double peakRssMb = 0;
    bool ok = false;
};

/// Fills the relay with rooms their creators left (kept for the longest time-to-live).
bool leaveRooms(uint16_t port, int rooms, const std::function<RoomOptions(int)>& options) {
    // Sixteen threads draw room numbers from one atomic counter, so each number is used once
    // however they interleave. A room that fails is counted and not tried again.
    std::atomic<int> next{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < rooms; i = next++) {
                SyncClient c;
                // The creator waits for RoomJoined before it drops the connection, so the room is
                // known to exist by then.
                if (!c.open(port, "creator-" + std::to_string(i)) ||
                    !c.send({CreateRoom{"Left " + std::to_string(i), options(i)}}) ||
                    !c.readUntil<RoomJoined>())
                    ++failed;
                c.drop();
            }
        });
    for (auto& t : threads) t.join();
    return failed == 0;
}

// Starts a relay with one event loop and without the raised limits that runLoad() uses, runs the
// named attack on threads of its own, and meanwhile times the pings of a single probe. The `stop`
// flag ends the attackers and the memory sampler alike.
AttackResult runAttack(const std::string& name, const std::string& relayExe, double seconds) {
    AttackResult r;
    r.name = name;
    ServerProcess server;
    if (!server.start(relayExe, false, {"--threads", "1"})) return r;
    const uint16_t port = server.port;
    std::atomic<bool> stop{false};
    std::vector<std::thread> attackers;

    if (name == "random-join") {
        // 20,000 rooms of 15 properties; the attackers ask for two entries no room has
        // together, each in half of the rooms, as fast as they are let, and come back
        // whenever they are cut off.
        const bool ready = leaveRooms(port, 20000, [](int i) {
            RoomOptions o;
            o.playerTtlMs = Limits::kMaxPlayerTtlMs;
            // Exactly one of the two entries is 1 in any room: room 4 has even 0 and odd 1, room 5
            // the reverse. A request for both at 1 therefore matches no room, so no early hit can
            // cut the search short.
            o.properties = {{"even", int32_t(i % 2)}, {"odd", int32_t((i + 1) % 2)}};
            for (int p = 0; p < 13; ++p)
                o.properties["filler" + std::to_string(p)] = std::string(16, char('a' + p));
            return o;
        });
        if (!ready) std::fprintf(stderr, "relay_load: not every room was created\n");
        for (int a = 0; a < 8; ++a)
            attackers.emplace_back([&, a] {
                const Properties never{{"even", int32_t(1)}, {"odd", int32_t(1)}};
                while (!stop) {
                    SyncClient c;
                    if (!c.open(port, "attacker-" + std::to_string(a))) continue;
                    // 400 requests at 6.3 ms each last about 2.5 s. After that, or as soon as a
                    // send fails, the attacker connects anew.
                    for (int k = 0; k < 400 && !stop; ++k) {
                        if (!c.send({JoinRandomRoom{never, 0}})) break;
                        std::this_thread::sleep_for(std::chrono::microseconds(6300));  // 157/s
                    }
                    c.drop();
                }
            });
    } else if (name == "lobby-non-readers") {
        // 1,000 rooms listing the largest lobby properties allowed, and lobby members that
        // never read: each joins the lobby and sits on its socket.
        leaveRooms(port, 1000, [](int) {
            RoomOptions o;
            o.playerTtlMs = Limits::kMaxPlayerTtlMs;
            o.properties = {{"title", std::string(1000, 't')}};
            o.lobbyProperties = {"title"};
            return o;
        });
        for (int a = 0; a < 20; ++a)
            attackers.emplace_back([&, a] {
                std::deque<std::unique_ptr<SyncClient>> held;
                int n = 0;
                while (!stop) {
                    auto c = std::make_unique<SyncClient>();
                    int size = 4096;
                    if (c->open(port, "sleeper-" + std::to_string(a) + "-" + std::to_string(n++))) {
                        // With a small receive buffer, unread lobby data soon backs up on the
                        // relay's side of the connection.
                        setsockopt(c->ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVBUF, &size,
                                   sizeof size);
                        c->send({JoinLobby{}});
                        held.push_back(std::move(c));
                    }
                    // Destroying a client closes its socket, so held keeps the silent ones open.
                    // Dropping the oldest beyond ten leaves up to 10 per thread, or 200 over the
                    // 20 threads.
                    if (held.size() > 10) held.pop_front();
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
            });
    } else if (name == "buffer-fill") {
        // Rooms whose players fill the room buffer as fast as their byte limit lets them.
        for (int a = 0; a < 200; ++a)
            attackers.emplace_back([&, a] {
                SyncClient c;
                if (!c.open(port, "filler-" + std::to_string(a))) return;
                c.send({CreateRoom{"Fill " + std::to_string(a), RoomOptions{}}});
                // 15 strings of 4,000 bytes make 60 KB a call, and four calls a second give the
                // rate noted below.
                const std::vector<Value> big(15, Value(std::string(4000, 'f')));
                while (!stop) {
                    // A failed send ends this attacker for good, whereas those of random-join come
                    // back.
                    if (!c.send({RaiseCall{Target::ToAllBuffered, "Fill", big}})) return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // 240 KB/s
                }
            });
    } else {
        std::fprintf(stderr, "relay_load: unknown attack %s\n", name.c_str());
        return r;
    }

    // The well-behaved client pings 50 times a second and times each answer.
    std::vector<uint32_t> rtts;
    std::atomic<size_t> peakRss{0};
    std::thread memory([&] {
        while (!stop) {
            // This thread alone writes peakRss, so a separate load and store are enough. A peak
            // shorter than the 100 ms between samples can be missed.
            peakRss = std::max(peakRss.load(), server.rssBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    SyncClient probe;
    bool ok = probe.open(port, "probe") && probe.readUntil<Welcome>();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let the attack get going
    const double cpu0 = server.cpuSeconds();
    const auto t0 = Clock::now();
    while (ok && Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
        const int64_t sent = nowMicros();
        // The next ping waits for this answer and a pause of 20 ms, so 50 a second is the upper
        // bound, and slow answers mean fewer samples.
        ok = probe.send({Ping{uint64_t(sent)}}) && probe.readUntil<Pong>();
        rtts.push_back(uint32_t(nowMicros() - sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    // Read while the relay is still running, because its /proc entry disappears with the process.
    r.serverCores = (server.cpuSeconds() - cpu0) / elapsed;
    // Attackers and sampler are joined before the server stops, as the sampler reads the server's
    // pid and the attackers refer to locals of this function.
    stop = true;
    for (auto& t : attackers) t.join();
    memory.join();
    probe.drop();
    server.stop();

    std::sort(rtts.begin(), rtts.end());
    if (!rtts.empty()) {
        r.samples = rtts.size();
        r.p50 = rtts[rtts.size() / 2] / 1000.0;
        r.p99 = rtts[std::min(rtts.size() - 1, rtts.size() * 99 / 100)] / 1000.0;
        r.max = rtts.back() / 1000.0;
    }
    r.peakRssMb = peakRss / 1e6;
    r.ok = ok;
    return r;
}

void print(const AttackResult& r) {
    std::printf(
        "attack %-18s %s ping p50=%6.2f p99=%6.2f max=%7.2f ms (%zu pings)  server "
        "cpu=%5.1f%%  peak rss=%6.1f MB\n",
        r.name.c_str(), r.ok ? "ok    " : "FAILED", r.p50, r.p99, r.max, r.samples,
        r.serverCores * 100, r.peakRssMb);
    std::fflush(stdout);
}

// ---- Scale: every core, and a cluster of nodes ----

/// One line of the scale table: the largest load that keeps p99 under 50 ms, and p99 at 250
/// rooms per core.
struct ScaleRow {
    std::string what;
    int cores = 1;
    // Stays 0 if even 250 rooms per core miss the limit.
    int bestRooms = 0;
    double deliveredAtBest = 0;
    double perClientKbAtBest = 0;
    // -1 if that run could not be set up.
    double p99At250 = 0;
    double deliveredAt250 = 0;
};

// Climbs through fixed loads and stops at the first that fails or reaches 50 ms, so the result is
// the last step that held and not an exact limit. If 800 per core holds on 2 cores and 950 does
// not, it reports 1,600 rooms. The relays follow the global topology, which the caller sets
// beforehand.
ScaleRow measureScale(const std::string& what, int cores, const std::string& relayExe,
                      double seconds, int clientThreads) {
    ScaleRow row{what, cores};
    const Result base = runLoad(relayExe, "", 250 * cores, 10, seconds, clientThreads);
    print(base);
    row.p99At250 = base.ok ? base.p99 : -1;
    row.deliveredAt250 = base.deliveredPerSecond;
    if (!base.ok || base.p99 >= 50) return row;
    row.bestRooms = 250 * cores;
    row.deliveredAtBest = base.deliveredPerSecond;
    row.perClientKbAtBest = base.perClientKb;
    for (int perCore : {500, 650, 800, 950, 1100, 1300, 1500}) {
        const Result res = runLoad(relayExe, "", perCore * cores, 10, seconds, clientThreads);
        print(res);
        if (!res.ok || res.p99 >= 50) break;
        row.bestRooms = perCore * cores;
        row.deliveredAtBest = res.deliveredPerSecond;
        row.perClientKbAtBest = res.perClientKb;
    }
    return row;
}

/// 1, 2 and 4 event loops on as many cores, then 1, 2 and 4 single-loop nodes on a core each
/// with Redis on a core of its own. `firstCpu`: the cores used are firstCpu..firstCpu+4.
void runScale(const std::string& relayExe, double seconds, int clientThreads, int firstCpu) {
    // Builds a taskset list relative to firstCpu: with firstCpu 8, cpuList(0, 4) gives
    // "8,9,10,11".
    auto cpuList = [&](int from, int count) {
        std::string list;
        for (int c = 0; c < count; ++c)
            list += (c ? "," : "") + std::to_string(firstCpu + from + c);
        return list;
    };
    std::vector<ScaleRow> rows;
    for (int n : {1, 2, 4}) {
        // Starting from a fresh Topology keeps the loops, nodes and core lists of the previous
        // round out of this one.
        topology = Topology{};
        topology.loops = n;
        topology.cpus = {cpuList(0, n)};
        std::printf("-- %d event loop(s) on %d core(s) [%s]\n", n, n, topology.cpus[0].c_str());
        rows.push_back(measureScale(std::to_string(n) + " loop(s), 1 process", n, relayExe, seconds,
                                    clientThreads));
    }
    for (int n : {1, 2, 4}) {
        topology = Topology{};
        topology.nodes = n;
        for (int i = 0; i < n; ++i) topology.cpus.push_back(cpuList(i, 1));
        // Offset 4 lies beyond the cores of up to four nodes (offsets 0 to 3), so Redis takes no
        // time from a relay.
        topology.redisCpu = cpuList(4, 1);
        std::printf("-- %d node(s), a core each, Redis on core %s\n", n, topology.redisCpu.c_str());
        rows.push_back(measureScale(std::to_string(n) + " node(s) + Redis", n, relayExe, seconds,
                                    clientThreads));
    }
    topology = Topology{};
    std::printf(
        "\n| setup | cores | rooms of 4 at 10 Hz before p99 > 50 ms | vs 1 core | "
        "deliveries/s there | p99 at 250 rooms per core | deliveries/s at 250 per core | "
        "memory per client |\n|---|---|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        const ScaleRow& r = rows[i];
        // Rows 0 to 2 are the event-loop runs and rows 3 to 5 the node runs. Each group is
        // compared with its own one-core row.
        const ScaleRow& one = rows[i < 3 ? 0 : 3];
        std::printf(
            "| %s | %d | %d | %.2fx | %.0fk | %.1f ms | %.0fk | %.1f KB |\n", r.what.c_str(),
            r.cores, r.bestRooms, one.bestRooms > 0 ? double(r.bestRooms) / one.bestRooms : 0,
            r.deliveredAtBest / 1000, r.p99At250, r.deliveredAt250 / 1000, r.perClientKbAtBest);
    }
    std::fflush(stdout);
}

int run(int argc, char** argv) {
    int rooms = 250;
    int hz = 10;
    double seconds = 5;
    int threads = 6;
    bool sweep = false;
    std::vector<std::string> attacks;
    bool scale = false;
    bool find = false;
    int firstCpu = 0;
    std::string to = "via-server";
    std::string relayCpus;
    std::string server;
    std::string relayExe = GW_RELAY_EXE;
    CLI::App app{"Load generator for gallowind-relay"};
    app.add_option("--rooms,-r", rooms, "Rooms of 4 clients")->capture_default_str();
    app.add_option("--hz", hz, "Calls per client per second")->capture_default_str();
    app.add_option("--seconds,-d", seconds, "Measured time per run")->capture_default_str();
    app.add_option("--threads", threads, "Client threads")->capture_default_str();
    app.add_option("--server", server, "ws://HOST:PORT of a running relay (default: start one)");
    app.add_option("--relay", relayExe, "gallowind-relay to start")->capture_default_str();
    app.add_option("--relay-arg", extraRelayArgs,
                   "Extra option for the relay it starts (repeatable)");
    app.add_flag("--spin", spinClients,
                 "Client threads poll instead of sleeping (uses their cores fully)");
    app.add_flag(
        "--sweep", sweep,
        "R = 50, 250, 1000 at 10 Hz, the largest R with p99 < 50 ms, 10,000 clients at 1 Hz");
    app.add_option("--attack", attacks,
                   "random-join, lobby-non-readers, buffer-fill or all: a well-behaved client's "
                   "ping under that attack, against a relay with its default limits");
    app.add_flag("--scale", scale,
                 "1, 2 and 4 event loops on as many cores, then a cluster of 1, 2 and 4 nodes "
                 "(a core each) with Redis on its own core; prints the table");
    app.add_option("--to", to,
                   "via-server: each call to all four through the room's order (buffered); "
                   "others: to the 3 others only")
        ->check(CLI::IsMember({"via-server", "others"}))
        ->capture_default_str();
    app.add_option("--relay-cpus", relayCpus,
                   "Pin the relay it starts to these cores (a taskset list, e.g. 2)");
    app.add_flag("--find", find,
                 "The largest R at --hz whose p99 stays under 50 ms, to 25 rooms: doubling "
                 "from 250, then halving the step");
    app.add_option("--first-cpu", firstCpu,
                   "--scale pins the relays and Redis to the 5 cores from this one")
        ->capture_default_str();
    bool game = false;
    GameOptions gameOptions;
    app.add_flag("--game", game,
                 "Game rates: matches of 2-4 players sending what an online match sends, ending "
                 "and followed by new ones (with --find: the most matches whose p99 stays under "
                 "50 ms)");
    app.add_option("--matches", gameOptions.matches, "--game: concurrent matches")
        ->capture_default_str();
    app.add_option("--match-seconds", gameOptions.matchSeconds, "--game: mean length of a match")
        ->capture_default_str();
    app.add_option("--load-processes", gameOptions.processes,
                   "--game: load-generator processes (0: enough for the descriptor limit)")
        ->capture_default_str();
    app.add_option("--load-threads", gameOptions.threads, "--game: threads per load process")
        ->capture_default_str();
    app.add_option("--source-addresses", gameOptions.sourceAddresses,
                   "--game: clients connect from 127.0.0.2 and this many addresses in all")
        ->capture_default_str();
    app.add_option("--loops", topology.loops, "Event loops (--threads) of each relay it starts")
        ->capture_default_str();
    app.add_option("--nodes", topology.nodes,
                   "Relay nodes it starts, sharing one redis-server when more than one; "
                   "--relay-cpus then gives each node the next core of its list")
        ->capture_default_str();
    app.add_option("--redis-cpu", topology.redisCpu, "Pin redis-server to these cores");
    CLI11_PARSE(app, argc, argv);
    spdlog::set_level(spdlog::level::warn);
    if (to == "others") loadTarget = Target::ToOthers;
    if (!relayCpus.empty()) topology.cpus = {relayCpus};
    if (!relayCpus.empty() && topology.nodes > 1) {
        // One core of the list per node: "2,3,4,5" or "2-5".
        topology.cpus.clear();
        std::stringstream list(relayCpus);
        for (std::string part; std::getline(list, part, ',');) {
            const auto dash = part.find('-');
            const int from = std::stoi(part.substr(0, dash));
            const int last = dash == std::string::npos ? from : std::stoi(part.substr(dash + 1));
            for (int c = from; c <= last; ++c) topology.cpus.push_back(std::to_string(c));
        }
    }

    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    if (!attacks.empty()) {
        if (attacks == std::vector<std::string>{"all"})
            attacks = {"random-join", "lobby-non-readers", "buffer-fill"};
        for (const auto& a : attacks) print(runAttack(a, relayExe, seconds));
        return 0;
    }
    if (scale) {
        runScale(relayExe, seconds, threads, firstCpu);
        return 0;
    }
    if (game) {
        gameOptions.seconds = seconds;
        gameOptions.spin = spinClients;
        if (!find) {
            print(runGameLoad(relayExe, gameOptions));
            return 0;
        }
        auto under = [&](int m) {
            gameOptions.matches = m;
            const GameResult res = runGameLoad(relayExe, gameOptions);
            print(res);
            return res.ok && res.p99 < 50;
        };
        int good = 0, bad = 0;
        for (int m = 1000; m <= 64000 && bad == 0; m *= 2) (under(m) ? good : bad) = m;
        while (bad - good > 250) {
            const int mid = (good + bad) / 2 / 250 * 250;
            (under(mid) ? good : bad) = mid;
        }
        std::printf("most matches with p99 < 50 ms: %d (%d did not keep it)\n", good, bad);
        return 0;
    }
    if (find) {
        auto under = [&](int r) {
            const Result res = runLoad(relayExe, server, r, hz, seconds, threads);
            print(res);
            return res.ok && res.p99 < 50;
        };
        int good = 0, bad = 0;
        for (int r = 250; r <= 8000 && bad == 0; r *= 2) (under(r) ? good : bad) = r;
        while (bad - good > 25) {
            const int mid = (good + bad) / 2 / 25 * 25;
            (under(mid) ? good : bad) = mid;
        }
        std::printf("largest R at %d Hz with p99 < 50 ms: %d rooms (%d did not keep it)\n", hz,
                    good, bad);
        return 0;
    }
    if (!sweep) {
        print(runLoad(relayExe, server, rooms, hz, seconds, threads));
        return 0;
    }
    for (int r : {50, 250, 1000}) print(runLoad(relayExe, server, r, 10, seconds, threads));
    // The largest R whose p99 stays under 50 ms, stepping up until it does not.
    int best = 0;
    for (int r : {100, 150, 200, 300, 400, 500, 750, 1000, 1500, 2000, 3000}) {
        const Result res = runLoad(relayExe, server, r, 10, seconds, threads);
        print(res);
        if (!res.ok || res.p99 >= 50) break;
        best = r;
    }
    std::printf("largest R at 10 Hz with p99 < 50 ms: %d rooms\n", best);
    print(runLoad(relayExe, server, 2500, 1, seconds, threads));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A bad --relay-cpus list (std::stoi) ends the run with its reason instead of an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "relay_load: %s\n", e.what());
    }
    return 1;
}
