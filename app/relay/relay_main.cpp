// gallowind-relay: the room-based relay server the game plays online through.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include "relay/server/relay_server.h"

int main(int argc, char** argv) {
    gw::relay::ServerOptions o;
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
    app.add_option("--max-connections", o.maxConnections)->capture_default_str();
    app.add_option("--max-rooms", o.maxRooms)->capture_default_str();
    app.add_option("--max-players-per-room", o.maxPlayersPerRoom)->capture_default_str();
    app.add_option("--max-frame-bytes", o.maxFrameBytes)->capture_default_str();
    app.add_option("--max-messages-per-frame", o.maxMessagesPerFrame)->capture_default_str();
    app.add_option("--max-messages-per-second", o.maxMessagesPerSecond)->capture_default_str();
    app.add_option("--message-burst", o.messageBurst)->capture_default_str();
    app.add_option("--max-bytes-per-second", o.maxBytesPerSecond)->capture_default_str();
    app.add_option("--byte-burst", o.byteBurst)->capture_default_str();
    app.add_option("--max-buffered-calls", o.maxBufferedCalls, "Per room")->capture_default_str();
    app.add_option("--max-buffered-bytes", o.maxBufferedBytes, "Per room")->capture_default_str();
    app.add_option("--max-outbound-bytes", o.maxOutboundBytes, "Unsent data allowed per client")
        ->capture_default_str();
    o.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--threads", o.threads, "Event loops (default: one per core; 1: a single loop)")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    app.add_option("--redis", o.redis, "HOST:PORT of the Redis a cluster of nodes shares");
    app.add_option("--node-id", o.nodeId,
                   "This node's id in the cluster (default: address and pid)");
    app.add_option("--public-address", o.publicAddress,
                   "ws://HOST:PORT clients reach this node at (default: --host and the port)");
    app.add_option("--node-ttl-ms", o.nodeTtlMs,
                   "A node silent this long leaves the cluster, with its rooms")
        ->capture_default_str()
        ->check(CLI::Range(100, 3600000));
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error, off")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    spdlog::set_level(spdlog::level::from_str(logLevel));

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
    std::printf("gallowind-relay listening on %s:%u\n", o.host.c_str(), unsigned(port));
    std::fflush(stdout);

    std::thread signalThread([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    server.run();
    // Wake the signal thread if the loop ended for another reason.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    return 0;
}
