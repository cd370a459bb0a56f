// Accepting for a relay with several event loops. Every loop listens on the same port
// (SO_REUSEPORT, so the kernel spreads new connections over the loops) and reads the start
// of each WebSocket upgrade itself; a path "/loop/N" sends the socket, before the
// handshake, to loop N, where a client moved to a room of that loop is expected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace gw::relay {

class Adopter;
struct ServerOptions;

struct LoopTargets {
    std::vector<boost::asio::io_context*> loops;
    std::vector<std::shared_ptr<Adopter>> adopters;
};

class RoutingListener {
  public:
    virtual ~RoutingListener() = default;
    /// Binds host:`port` with SO_REUSEPORT on `targets.loops[loop]`. Port 0 picks one; the
    /// other loops then bind the port the first one got.
    static std::shared_ptr<RoutingListener> start(int loop, const LoopTargets& targets,
                                                  const ServerOptions& options, uint16_t port,
                                                  std::string& error);
    virtual uint16_t port() const = 0;
    virtual void stop() = 0;
};

/// The loop a WebSocket upgrade request asks for ("GET /loop/N ..."), or -1.
int loopOfRequest(const std::string& head);

}  // namespace gw::relay
