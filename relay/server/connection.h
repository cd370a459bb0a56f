// The WebSocket side of the relay: a listener that accepts connections and one connection
// per client that reads frames into the service and writes what the service queued,
// coalesced into as few frames as the socket allows; with a web root, a request that is no
// WebSocket upgrade gets a file of it instead. Boost.Beast stays in connection.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace gw::relay {

class RelayService;
class WebRoot;
struct ServerOptions;

/// What the main port speaks beside plain WebSocket. Both outlive every connection and are
/// only read while the loops run.
struct PortServing {
    const WebRoot* webRoot = nullptr;          ///< set: plain HTTP GET gets the folder's files
    boost::asio::ssl::context* tls = nullptr;  ///< set: every connection is TLS (wss, https)
};

class Listener {
  public:
    virtual ~Listener() = default;
    /// Binds host:port (port 0 picks one) and starts accepting on `io`. Returns nullptr and
    /// fills `error` when the address cannot be bound.
    static std::shared_ptr<Listener> start(boost::asio::io_context& io, RelayService& service,
                                           const ServerOptions& options, const PortServing& serving,
                                           std::string& error);
    virtual uint16_t port() const = 0;

    /// Stops accepting; open connections stay until the service closes them.
    virtual void stop() = 0;
};

/// One event loop's side of the transport for sockets accepted elsewhere: takes a TCP socket
/// (its descriptor) whose first bytes, the start of the WebSocket upgrade, were already read.
class Adopter {
  public:
    virtual ~Adopter() = default;
    /// Adopted sockets are plain TCP: `serving.tls` must be unset.
    static std::shared_ptr<Adopter> create(boost::asio::io_context& io, RelayService& service,
                                           const ServerOptions& options,
                                           const PortServing& serving);
    /// Call on the adopter's own loop.
    virtual void adopt(int fd, std::string head) = 0;
    /// Stops its deadline sweep; the loop is ending.
    virtual void stop() = 0;
};

}  // namespace gw::relay
