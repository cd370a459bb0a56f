// The WebSocket side of the relay: a listener that accepts connections and one connection
// per client that reads frames into the service and writes what the service queued,
// coalesced into as few frames as the socket allows. Boost.Beast stays in connection.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace gw::relay {

class RelayService;
struct ServerOptions;

class Listener {
  public:
    virtual ~Listener() = default;
    /// Binds host:port (port 0 picks one) and starts accepting on `io`. Returns nullptr and
    /// fills `error` when the address cannot be bound.
    static std::shared_ptr<Listener> start(boost::asio::io_context& io, RelayService& service,
                                           const ServerOptions& options, std::string& error);
    virtual uint16_t port() const = 0;

    /// Stops accepting; open connections stay until the service closes them.
    virtual void stop() = 0;
};

/// One event loop's side of the transport for sockets accepted elsewhere: takes a TCP socket
/// (its descriptor) whose first bytes, the start of the WebSocket upgrade, were already read.
class Adopter {
  public:
    virtual ~Adopter() = default;
    static std::shared_ptr<Adopter> create(boost::asio::io_context& io, RelayService& service,
                                           const ServerOptions& options);
    /// Call on the adopter's own loop.
    virtual void adopt(int fd, std::string head) = 0;
    /// Stops its deadline sweep; the loop is ending.
    virtual void stop() = 0;
};

}  // namespace gw::relay
