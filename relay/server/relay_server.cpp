#include "relay/server/relay_server.h"

#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/detail/concurrency_hint.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <fstream>
#include <optional>
#include <thread>

#include "relay/server/cluster.h"
#include "relay/server/connection.h"
#include "relay/server/loop_pool.h"
#include "relay/server/metrics.h"
#include "relay/server/relay_service.h"
#include "relay/server/shared_directory.h"
#include "relay/server/tls_context.h"
#include "relay/server/web_root.h"

namespace gw::relay {

namespace net = boost::asio;

// If the limit cannot be read, 1024 is assumed; if it cannot be raised, the old soft limit is
// returned.
size_t raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
    if (r.rlim_cur < r.rlim_max) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
    }
    // RLIM_INFINITY is a marker and not a usable count, so an unlimited process reports 1048576.
    return r.rlim_cur == RLIM_INFINITY ? size_t(1) << 20 : size_t(r.rlim_cur);
}

// Above 128 descriptors a fixed 64 are kept back, so 1024 gives 960. At 128 or fewer half are
// used, so 100 gives 50, and the subtraction cannot wrap below zero.
size_t connectionsForDescriptors(size_t limit) {
    constexpr size_t kKept = 64;
    return limit > 2 * kKept ? limit - kKept : limit / 2;
}

std::string checkServing(const ServerOptions& options) {
    std::string error;
    if (!options.webRoot.empty() && !WebRoot::open(options.webRoot, error)) return error;
    if (!options.tlsCertFile.empty() &&
        !makeTlsContext(options.tlsCertFile, options.tlsKeyFile, error))
        return error;
    return {};
}

namespace {

/// "ws://HOST:PORT" or "HOST:PORT".
bool parsePublicAddress(std::string text, std::string& host, int& port) {
    if (text.rfind("ws://", 0) == 0) text = text.substr(5);
    while (!text.empty() && text.back() == '/') text.pop_back();
    return parseRedisAddress(text, host, port);
}

/// The first line of the file, without its line end.
bool readPassword(const std::string& path, std::string& password) {
    std::ifstream in(path);
    if (!in || !std::getline(in, password)) return false;
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

/// One event loop: its own rooms and clients, its timer, its share of the port.
struct Loop {
    explicit Loop(const ServerOptions& options) : service(options), ticker(io) {}

    // The timer fires once and is armed again only after the tick is done, so ticks of one loop do
    // not overlap and a slow tick delays the next one.
    void scheduleTick() {
        ticker.expires_after(std::chrono::milliseconds(RelayService::kTickMs));
        ticker.async_wait([this](boost::system::error_code ec) {
            // A cancelled wait arrives with an error. The flag covers a handler that was already
            // queued when stop() cancelled the timer.
            if (ec || stopping) return;
            // How late the timer fires is how long the loop was busy with other work.
            const auto late = net::steady_timer::clock_type::now() - ticker.expiry();
            service.metrics().noteDelay(
                std::chrono::duration_cast<std::chrono::microseconds>(late).count());
            service.tick(Clock::now());
            scheduleTick();
        });
    }

    /// Runs the loop until it stops. With a wake interval a busy loop sleeps between passes
    /// instead of in the reactor, so what arrives meanwhile waits for the next pass and is
    /// handled together: one wake-up for many messages. A pass that finds nothing waits in
    /// the reactor as usual, so an idle loop does not wake at all.
    void run() {
        const int intervalUs = service.options().wakeIntervalUs;
        if (intervalUs <= 0) {
            io.run();
            return;
        }
        const auto interval = std::chrono::microseconds(intervalUs);
        while (!io.stopped()) {
            if (io.poll() == 0) {
                io.run_one();  // idle: until something comes
                continue;
            }
            std::this_thread::sleep_for(interval);
        }
    }

    /// On the loop's thread.
    void stop() {
        stopping = true;
        // Intake ends before the service says goodbye to the clients it has.
        if (listener) listener->stop();
        if (routing) routing->stop();
        if (adopter) adopter->stop();
        ticker.cancel();
        service.shutdown();
        // Give the goodbyes a moment to leave, then end the loop.
        lastCall = std::make_unique<net::steady_timer>(io, std::chrono::milliseconds(200));
        // The timer is a member because a local one would be destroyed on return, which cancels
        // the wait and would end the loop without the delay.
        lastCall->async_wait([this](boost::system::error_code) { io.stop(); });
    }

    // Only this loop's thread touches its sockets (other threads post to it), so the
    // reactor's per-socket locks are off; posting across threads keeps its lock.
    net::io_context io{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO};
    RelayService service;
    net::steady_timer ticker;
    std::shared_ptr<Listener> listener;        // one loop: today's listener
    std::shared_ptr<RoutingListener> routing;  // several loops
    std::shared_ptr<Adopter> adopter;
    // Stays empty for the first loop under run(), where the calling thread drives that loop.
    std::thread thread;
    // A plain bool is enough, as it is written and read only on the loop's thread.
    bool stopping = false;
    std::unique_ptr<net::steady_timer> lastCall;
};

}  // namespace

struct RelayServer::Impl {
    explicit Impl(ServerOptions o) : options(std::move(o)) {
        options.threads = std::clamp(options.threads, 1, 256);
        // The connection and room caps are the process's, counted across the loops, so a
        // full loop does not turn clients away while the others are empty; the memory
        // budget is split, each loop owning what it holds.
        loopOptions = options;
        const auto n = static_cast<size_t>(options.threads);
        loopOptions.maxMemoryBytes = options.maxMemoryBytes / n;
        caps = std::make_shared<ProcessCaps>(options.maxConnections, options.maxRooms,
                                             options.maxConnectionsPerAddress);
        for (size_t i = 0; i < n; ++i) {
            loops.push_back(std::make_unique<Loop>(loopOptions));
            loops.back()->service.shareCaps(caps);
        }
    }

    // With several loops or Redis, a room may live outside the loop a client is connected to, so
    // the services need a directory.
    bool shared() const { return loops.size() > 1 || !options.redis.empty(); }

    bool startCluster(uint16_t port) {
        ClusterOptions c;
        if (!parseRedisAddress(options.redis, c.redisHost, c.redisPort)) {
            error = "bad --redis address " + options.redis + " (HOST:PORT expected)";
            return false;
        }
        c.publicHost = options.host;
        c.publicPort = port;
        if (!options.publicAddress.empty()) {
            if (!parsePublicAddress(options.publicAddress, c.publicHost, c.publicPort)) {
                error = "bad --public-address " + options.publicAddress;
                return false;
            }
        }
        c.nodeId = !options.nodeId.empty() ? options.nodeId
                                           : c.publicHost + ":" + std::to_string(c.publicPort) +
                                                 "-" + std::to_string(::getpid());
        c.ttlMs = std::max(100, options.nodeTtlMs);
        if (!options.redisPasswordFile.empty() &&
            !readPassword(options.redisPasswordFile, c.redisPassword)) {
            error = "cannot read --redis-password-file " + options.redisPasswordFile;
            return false;
        }
        cluster = std::make_unique<Cluster>(c, *directory);
        directory->attach(cluster.get());
        cluster->start();
        return true;
    }

    void requestStop() {
        if (stopRequested.exchange(true)) return;
        for (auto& loop : loops) {
            Loop* l = loop.get();
            net::post(l->io, [l] { l->stop(); });
        }
    }

    /// On the first loop: stops the server once no loop has had a client for idleExitMs.
    void watchIdle() {
        const auto step = std::chrono::milliseconds(std::clamp(options.idleExitMs, 1, 1000));
        idleTimer->expires_after(step);
        idleTimer->async_wait([this](boost::system::error_code ec) {
            if (ec || stopRequested) return;
            const auto now = std::chrono::steady_clock::now();
            int64_t clients = 0;
            for (auto& loop : loops)
                clients += loop->service.metrics().connections.load(std::memory_order_relaxed);
            if (clients > 0) lastBusy = now;
            if (now - lastBusy >= std::chrono::milliseconds(options.idleExitMs)) {
                spdlog::info("relay: no client for {} s; stopping", options.idleExitMs / 1000);
                requestStop();
                return;
            }
            watchIdle();
        });
    }

    ServerOptions options;
    ServerOptions loopOptions;  ///< what each loop's service runs with
    std::shared_ptr<ProcessCaps> caps;
    std::vector<std::unique_ptr<Loop>> loops;
    std::unique_ptr<SharedDirectory> directory;
    std::unique_ptr<Cluster> cluster;
    std::unique_ptr<MetricsServer> metrics;
    std::optional<WebRoot> webRoot;
    std::unique_ptr<net::ssl::context> tls;
    PortServing serving;
    std::string error;
    uint16_t port = 0;
    bool listening = false;
    bool background = false;
    std::atomic<bool> stopRequested{false};
    std::unique_ptr<net::steady_timer> idleTimer;
    std::chrono::steady_clock::time_point lastBusy;
};

RelayServer::RelayServer(ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

RelayServer::~RelayServer() {
    stop();
    // Once the threads are joined, no background loop runs and the rest can be taken apart from
    // this thread.
    for (auto& loop : impl_->loops)
        if (loop->thread.joinable()) loop->thread.join();
    impl_->metrics.reset();  // it reads the loops' figures
    if (impl_->cluster) impl_->cluster->stop();
    // Every loop's listener holds the adopters of all loops: let go of them all before
    // the first loop's io_context goes.
    for (auto& loop : impl_->loops) loop->routing.reset();
    for (auto& loop : impl_->loops) loop->adopter.reset();
}

uint16_t RelayServer::listen() {
    Impl& m = *impl_;
    if (m.listening) return m.port;
    if (!m.options.webRoot.empty()) {
        m.webRoot = WebRoot::open(m.options.webRoot, m.error);
        if (!m.webRoot) return 0;
        m.serving.webRoot = &*m.webRoot;
    }
    if (!m.options.tlsCertFile.empty()) {
        // Plain sockets move between loops; a TLS session would not.
        if (m.loops.size() > 1) {
            m.error = "--threads: TLS runs one event loop";
            return 0;
        }
        m.tls = makeTlsContext(m.options.tlsCertFile, m.options.tlsKeyFile, m.error);
        if (!m.tls) return 0;
        m.serving.tls = m.tls.get();
    }
    if (m.shared()) {
        m.directory = std::make_unique<SharedDirectory>(int(m.loops.size()));
        for (size_t i = 0; i < m.loops.size(); ++i) {
            net::io_context* io = &m.loops[i]->io;
            m.loops[i]->service.attach(m.directory.get(), int(i), [io](std::function<void()> fn) {
                net::post(*io, std::move(fn));
            });
        }
    }
    if (m.loops.size() == 1) {
        Loop& loop = *m.loops[0];
        loop.listener = Listener::start(loop.io, loop.service, m.options, m.serving, m.error);
        if (!loop.listener) return 0;
        m.port = loop.listener->port();
    } else {
        LoopTargets targets;
        for (auto& loop : m.loops) {
            loop->adopter =
                Adopter::create(loop->io, loop->service, loop->service.options(), m.serving);
            targets.loops.push_back(&loop->io);
            targets.adopters.push_back(loop->adopter);
        }
        uint16_t port = m.options.port;
        for (size_t i = 0; i < m.loops.size(); ++i) {
            m.loops[i]->routing = RoutingListener::start(
                int(i), targets, m.loops[i]->service.options(), port, m.error);
            if (!m.loops[i]->routing) {
                for (auto& loop : m.loops)
                    if (loop->routing) loop->routing->stop();
                return 0;
            }
            port = m.loops[i]->routing->port();
        }
        m.port = port;
    }
    if (!m.options.redis.empty() && !m.startCluster(m.port)) return 0;
    if (m.options.metricsPort >= 0) {
        std::vector<const LoopMetrics*> figures;
        for (auto& loop : m.loops) figures.push_back(&loop->service.metrics());
        m.metrics = MetricsServer::start(m.options.metricsHost, uint16_t(m.options.metricsPort),
                                         std::move(figures), m.error);
        if (!m.metrics) return 0;
    }
    for (auto& loop : m.loops) loop->scheduleTick();
    if (m.options.idleExitMs > 0) {
        m.idleTimer = std::make_unique<net::steady_timer>(m.loops[0]->io);
        m.lastBusy = std::chrono::steady_clock::now();
        m.watchIdle();
    }
    m.listening = true;
    return m.port;
}

void RelayServer::run() {
    Impl& m = *impl_;
    for (size_t i = 1; i < m.loops.size(); ++i) {
        Loop* loop = m.loops[i].get();
        if (!loop->thread.joinable())
            loop->thread = std::thread([loop] {
                auto guard = net::make_work_guard(loop->io);
                loop->run();
            });
    }
    {
        auto guard = net::make_work_guard(m.loops[0]->io);
        m.loops[0]->run();
    }
    for (size_t i = 1; i < m.loops.size(); ++i)
        if (m.loops[i]->thread.joinable()) m.loops[i]->thread.join();
}

uint16_t RelayServer::start() {
    const uint16_t p = listen();
    if (p == 0 || impl_->background) return p;
    impl_->background = true;
    for (auto& loop : impl_->loops) {
        Loop* l = loop.get();
        l->thread = std::thread([l] { l->run(); });
    }
    return p;
}

void RelayServer::stop() { impl_->requestStop(); }

uint16_t RelayServer::port() const { return impl_->port; }

uint16_t RelayServer::metricsPort() const { return impl_->metrics ? impl_->metrics->port() : 0; }

const std::string& RelayServer::error() const { return impl_->error; }

}  // namespace gw::relay
