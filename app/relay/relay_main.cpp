// gallowind-relay: the room-based relay server the game plays online through.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <thread>

#include "relay/server/relay_server.h"

namespace {

constexpr long long kMaxMemoryMb = 1LL << 24;  // 16 TiB

/// Sizes and counts are read signed so that a negative value is refused, not wrapped.
struct Counts {
    long long maxConnections, maxConnectionsPerAddress, maxRooms, maxFrameBytes,
        maxMessagesPerFrame, maxBufferedCalls, maxBufferedBytes, maxOutboundBytes, maxMemoryMb;
};

std::string countsInto(const Counts& n, gw::relay::ServerOptions& o) {
    const std::pair<const char*, long long> all[] = {
        {"--max-connections", n.maxConnections},
        {"--max-rooms", n.maxRooms},
        {"--max-frame-bytes", n.maxFrameBytes},
        {"--max-messages-per-frame", n.maxMessagesPerFrame},
        {"--max-buffered-calls", n.maxBufferedCalls},
        {"--max-buffered-bytes", n.maxBufferedBytes},
        {"--max-outbound-bytes", n.maxOutboundBytes},
        {"--max-memory-mb", n.maxMemoryMb}};
    for (const auto& [name, value] : all)
        if (value < 1) return std::string(name) + ": must be at least 1";
    // 0 stands for "not given": a quarter of the connection cap.
    if (n.maxConnectionsPerAddress < 0) return "--max-connections-per-address: must be at least 1";
    // Shifted into bytes, a larger figure would wrap to a tiny or an unlimited budget.
    if (n.maxMemoryMb > kMaxMemoryMb)
        return "--max-memory-mb: at most " + std::to_string(kMaxMemoryMb);
    o.maxConnections = size_t(n.maxConnections);
    o.maxConnectionsPerAddress = size_t(n.maxConnectionsPerAddress);
    o.maxRooms = size_t(n.maxRooms);
    o.maxFrameBytes = size_t(n.maxFrameBytes);
    o.maxMessagesPerFrame = size_t(n.maxMessagesPerFrame);
    o.maxBufferedCalls = size_t(n.maxBufferedCalls);
    o.maxBufferedBytes = size_t(n.maxBufferedBytes);
    o.maxOutboundBytes = size_t(n.maxOutboundBytes);
    o.maxMemoryBytes = size_t(n.maxMemoryMb) << 20;
    return {};
}

int run(int argc, char** argv) {
    gw::relay::ServerOptions o;
    Counts n{(long long)o.maxConnections,
             0,
             (long long)o.maxRooms,
             (long long)o.maxFrameBytes,
             (long long)o.maxMessagesPerFrame,
             (long long)o.maxBufferedCalls,
             (long long)o.maxBufferedBytes,
             (long long)o.maxOutboundBytes,
             (long long)(o.maxMemoryBytes >> 20)};
    std::string logLevel = "info";
    CLI::App app{"Gallowind relay server"};
    app.add_option("--host", o.host, "Address to listen on")->capture_default_str();
    app.add_option("--port", o.port, "Port to listen on; 0 picks a free one and prints it")
        ->capture_default_str();
    app.add_option("--app-id", o.appId, "Application id that clients must present")->required();
    app.add_option("--client-timeout-ms", o.clientTimeoutMs, "Drop a client silent this long")
        ->capture_default_str();
    app.add_option("--hello-timeout-ms", o.helloTimeoutMs, "Time allowed for handshake and Hello")
        ->capture_default_str();
    app.add_option("--lobby-interval-ms", o.lobbyIntervalMs,
                   "Room-list changes are batched this long")
        ->capture_default_str();
    app.add_option("--write-window-us", o.writeWindowUs,
                   "While the loop is congested, writes wait this long to share frames (0: never)")
        ->capture_default_str();
    app.add_option("--wake-interval-us", o.wakeIntervalUs,
                   "A busy loop sleeps this long between passes and handles what arrived "
                   "meanwhile in one pass (0: it wakes for every event)")
        ->capture_default_str();
    app.add_option("--write-timeout-ms", o.writeTimeoutMs,
                   "Close a client that takes none of its data this long")
        ->capture_default_str();
    app.add_option("--max-connections", n.maxConnections,
                   "Open sockets, also those in the handshake or being closed; capped by the "
                   "descriptor limit")
        ->capture_default_str();
    auto* perAddress =
        app.add_option("--max-connections-per-address", n.maxConnectionsPerAddress,
                       "Connections one address (an IPv6 /64) may hold; default: a quarter of "
                       "--max-connections; 127.0.0.1 and ::1 are not bounded");
    app.add_option("--max-rooms", n.maxRooms)->capture_default_str();
    app.add_option("--max-players-per-room", o.maxPlayersPerRoom)->capture_default_str();
    app.add_option("--max-frame-bytes", n.maxFrameBytes, "4096 to 65536")->capture_default_str();
    app.add_option("--max-messages-per-frame", n.maxMessagesPerFrame)->capture_default_str();
    app.add_option("--max-messages-per-second", o.maxMessagesPerSecond)->capture_default_str();
    app.add_option("--message-burst", o.messageBurst)->capture_default_str();
    app.add_option("--max-bytes-per-second", o.maxBytesPerSecond)->capture_default_str();
    app.add_option("--byte-burst", o.byteBurst)->capture_default_str();
    app.add_option("--max-buffered-calls", n.maxBufferedCalls, "Per room")->capture_default_str();
    app.add_option("--max-buffered-bytes", n.maxBufferedBytes, "Per room")->capture_default_str();
    app.add_option("--max-outbound-bytes", n.maxOutboundBytes, "Unsent data allowed per client")
        ->capture_default_str();
    app.add_option("--max-memory-mb", n.maxMemoryMb,
                   "What sockets, unsent data and room buffers may hold together")
        ->capture_default_str();
    o.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    auto* threads =
        app.add_option("--threads", o.threads,
                       "Event loops (default: one per core, one with TLS; 1: a single loop)")
            ->capture_default_str();
    app.add_option("--redis", o.redis, "HOST:PORT of the Redis a cluster of nodes shares");
    app.add_option("--redis-password-file", o.redisPasswordFile,
                   "File whose first line is the Redis password (AUTH)");
    app.add_option("--node-id", o.nodeId,
                   "This node's id in the cluster (default: address and pid)");
    app.add_option("--public-address", o.publicAddress,
                   "ws://HOST:PORT clients reach this node at (default: --host and the port)");
    app.add_option("--node-ttl-ms", o.nodeTtlMs,
                   "A node silent this long leaves the cluster, with its rooms")
        ->capture_default_str();
    app.add_option("--metrics-port", o.metricsPort,
                   "Serve a Prometheus page at /metrics on this port (0 picks a free one and "
                   "prints it; default: off)");
    app.add_option("--metrics-host", o.metricsHost, "Address the metrics page listens on")
        ->capture_default_str();
    app.add_option("--idle-exit-ms", o.idleExitMs,
                   "Stop once no client has been connected this long (default 0: never)");
    app.add_option("--web-root", o.webRoot,
                   "Serve this folder (the page, build/web/site) over HTTP GET on the main port, "
                   "beside the WebSocket");
    app.add_option("--tls-cert", o.tlsCertFile,
                   "PEM certificate chain: the main port speaks TLS (wss://, https://); needs "
                   "--tls-key");
    app.add_option("--tls-key", o.tlsKeyFile, "PEM private key of --tls-cert (unencrypted)");
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error, off")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help asked for exits 0; every mistake on the command line exits 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (perAddress->count() > 0 && n.maxConnectionsPerAddress == 0) n.maxConnectionsPerAddress = -1;
    if (!o.tlsCertFile.empty() && threads->count() == 0) o.threads = 1;

    std::string bad = countsInto(n, o);
    if (bad.empty()) bad = gw::relay::validate(o);
    const auto level = spdlog::level::from_str(logLevel);
    if (bad.empty() && level == spdlog::level::off && logLevel != "off")
        bad = "--log-level: one of trace, debug, info, warn, error, off";
    if (bad.empty()) bad = gw::relay::checkServing(o);
    if (!bad.empty()) {
        std::fprintf(stderr, "gallowind-relay: %s\n", bad.c_str());
        return 2;
    }
    spdlog::set_level(level);

    // Every socket is a descriptor: take what the system allows, and keep the connection cap
    // below it so that the cap, not the descriptor limit, turns clients away.
    const size_t descriptors = gw::relay::raiseDescriptorLimit();
    size_t cap = gw::relay::connectionsForDescriptors(descriptors);
    // Each event loop keeps descriptors of its own (poller, wake-ups, listener, reserve) and
    // up to 16 sockets past its share of the cap, to tell them the server is full.
    const size_t loopDescriptors = 24 * size_t(std::max(1, o.threads));
    cap = cap > 2 * loopDescriptors ? cap - loopDescriptors : std::max<size_t>(1, cap / 2);
    if (o.maxConnections > cap) {
        spdlog::warn("relay: --max-connections {} lowered to {}: the descriptor limit is {}",
                     o.maxConnections, cap, descriptors);
        o.maxConnections = cap;
    }

    // Signals are taken by one thread that stops the server; the loop runs on this one.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    gw::relay::RelayServer server(o);
    const uint16_t port = server.listen();
    if (port == 0) {
        std::fprintf(stderr, "gallowind-relay: %s\n", server.error().c_str());
        return 1;
    }
    // Before the main port's line: who waits for that one finds this one too.
    if (server.metricsPort() != 0) {
        const bool v6 = o.metricsHost.find(':') != std::string::npos;
        std::printf("gallowind-relay metrics on http://%s%s%s:%u/metrics\n", v6 ? "[" : "",
                    o.metricsHost.c_str(), v6 ? "]" : "", unsigned(server.metricsPort()));
    }
    if (!o.webRoot.empty())
        std::printf("gallowind-relay serves the page in %s at %s://%s:%u/\n", o.webRoot.c_str(),
                    o.tlsCertFile.empty() ? "http" : "https", o.host.c_str(), unsigned(port));
    std::printf("gallowind-relay listening on %s:%u\n", o.host.c_str(), unsigned(port));
    std::fflush(stdout);

    std::thread signalThread([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    // However the loop ends, the signal thread is woken and joined: a joinable thread left
    // behind by an exception would abort the process.
    const auto stopSignalThread = [&] {
        // SIGTERM is blocked in every thread and taken by that thread's sigwait: this wakes
        // it and ends nothing.
        // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
        pthread_kill(signalThread.native_handle(), SIGTERM);
        signalThread.join();
    };
    try {
        server.run();
    } catch (...) {
        stopSignalThread();
        throw;
    }
    stopSignalThread();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // An exception that escapes stops the relay with its reason instead of an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gallowind-relay: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "gallowind-relay: an unknown error stopped the relay\n");
    }
    return 1;
}
