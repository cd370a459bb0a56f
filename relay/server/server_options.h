// Settings of one relay server: where it listens, which application it serves, and the
// limits that keep one client from hurting the others. All are command-line options of
// gallowind-relay; the embedded server takes the same struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gw::relay {

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  ///< 0 picks a free port
    std::string appId;  ///< clients must present exactly this id
    /// Non-empty: CreateRoom must carry this in its "createKey" property (a game hosting on
    /// its home network keeps room creation to itself). Never logged.
    std::string createKey;

    // ---- Time ----
    int clientTimeoutMs = 5000;  ///< a client heard from less often is dropped (server timeout)
    int helloTimeoutMs = 5000;   ///< time to complete the WebSocket handshake and Hello
    int lobbyIntervalMs = 100;   ///< room-list changes are batched this long
    int writeWindowUs = 5000;    ///< while the loop is congested, writes wait this long to merge
    int writeTimeoutMs = 5000;   ///< a client that takes none of its data this long is closed
    /// Above 0, a busy loop sleeps this long between passes and handles everything that
    /// arrived meanwhile in one pass, instead of waking for each message; 0 wakes for every
    /// event.
    int wakeIntervalUs = 0;

    // ---- Limits ----
    size_t maxConnections = 20000;        ///< of the whole process, across its event loops
    size_t maxConnectionsPerAddress = 0;  ///< 0: a quarter of maxConnections; 127.0.0.1 is free
    size_t maxRooms = 20000;              ///< of the whole process
    int maxPlayersPerRoom = 16;
    size_t maxFrameBytes = 64 * 1024;
    size_t maxMessagesPerFrame = 256;
    double maxMessagesPerSecond = 200;  ///< sustained rate per client
    double messageBurst = 400;          ///< messages a client may send at once
    double maxBytesPerSecond = 256 * 1024;
    double byteBurst = 512 * 1024;
    size_t maxBufferedCalls = 20000;        ///< per room
    size_t maxBufferedBytes = 1024 * 1024;  ///< per room; a 30-minute match of four keeps ~130 KB
    size_t maxOutboundBytes = 4 * 1024 * 1024;  ///< unsent data a slow client may pile up
    size_t maxMemoryBytes = size_t(1) << 30;    ///< sockets, queues and room buffers together

    // ---- Scale ----
    int threads = 1;                ///< event loops; each owns the rooms created on it
    std::string redis;              ///< HOST:PORT of the cluster's Redis; empty: a single node
    std::string redisPasswordFile;  ///< its first line is Redis's password (AUTH); empty: none
    std::string nodeId;         ///< unique per node; empty: made from the address and the process
    std::string publicAddress;  ///< ws://HOST:PORT clients reach this node at; empty: host:port
    int nodeTtlMs = 10000;      ///< a node silent this long leaves the cluster

    // ---- Operations ----
    /// > 0: the server stops by itself once no client has been connected this long (the
    /// relay a game starts in the background on its own machine).
    int idleExitMs = 0;
    int metricsPort = -1;                   ///< the Prometheus page's port; -1: off, 0: a free one
    std::string metricsHost = "127.0.0.1";  ///< kept local unless an operator opens it

    // ---- Hosting the page ----
    std::string webRoot;      ///< set: the main port answers plain HTTP GET with this folder
    std::string tlsCertFile;  ///< PEM certificate chain; with tlsKeyFile the port speaks TLS
    std::string tlsKeyFile;   ///< PEM private key (unencrypted); its name is logged, never it
};

/// Empty when the options can run a server; otherwise names the first bad option and why,
/// as "--option-name: reason".
std::string validate(const ServerOptions& options);

}  // namespace gw::relay
