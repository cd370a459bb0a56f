// The client's socket: one WebSocket connection at a time, run on a thread of its own.
// It sends heartbeats, notices a silent server, decodes frames and hands everything to the
// main thread through a queue. Boost.Beast stays in transport.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "relay/protocol/protocol.h"

namespace gw::relay {

struct TransportOpened {};
struct TransportClosed {
    DisconnectCause cause = DisconnectCause::ConnectionLost;
    std::string reason;
};

/// One item for the main thread, tagged with the connection it came from.
struct Inbound {
    uint64_t generation = 0;
    std::variant<TransportOpened, ServerMessage, TransportClosed> item;
};

struct TransportSettings {
    std::string host;
    uint16_t port = 0;
    std::string path = "/";       ///< WebSocket path; names the server's event loop after a move
    int heartbeatMs = 1000;       ///< a ping goes out when this long passed without traffic
    int timeoutMs = 5000;         ///< the server is given up after this long in silence
    int connectTimeoutMs = 5000;  ///< connect, TLS and WebSocket handshake
    bool secure = false;          ///< TLS, the certificate checked (ClientSettings::secure)
    std::string caFile;           ///< certificates to trust; empty: the system's
};

class Transport {
  public:
    Transport();
    ~Transport();  ///< closes the connection and joins the thread
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // ---- Any thread ----
    /// Starts a new connection (ending any old one). `first` goes out as the first frame.
    /// Returns the new connection's generation.
    uint64_t open(const TransportSettings& settings, std::string first);
    /// Queues encoded messages; everything queued before the socket is free goes in one frame.
    void send(std::string_view encoded);
    /// Closes gracefully; a TransportClosed with cause None follows.
    void close();
    /// Moves out what arrived so far.
    std::vector<Inbound> take();
    /// Frame bytes received and not taken yet. Past kMaxInboundBytes the socket is not read
    /// until take() (the server then holds the rest, and ends a client that falls too far
    /// behind), so a game that does not pump does not pile up memory.
    size_t inboundBytes() const;
    static constexpr size_t kMaxInboundBytes = 4 * 1024 * 1024;
    /// Blocks until something arrived or the time is up. True when something is waiting.
    bool wait(std::chrono::milliseconds timeout);
    /// Last measured round trip of a heartbeat, in milliseconds (-1 before the first).
    int rttMs() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gw::relay
