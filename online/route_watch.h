// RouteWatch: whether the system has a route to the relay's host, kept up to date on a
// thread of its own so that the frame only reads a flag. The name is resolved once (looked
// up again only while it does not resolve); the route is looked at every few seconds with a
// UDP connect, which sends nothing. Not the connection itself (relay/client/).
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gw {

class RouteWatch {
  public:
    /// The host's addresses; empty when the name does not resolve. Runs on the watch's thread.
    using Resolve =
        std::function<std::vector<sockaddr_storage>(const std::string& host, uint16_t port)>;
    /// The system's resolver (getaddrinfo).
    static std::vector<sockaddr_storage> systemResolve(const std::string& host, uint16_t port);
    /// Whether a relay on `host` is worth watching: natively a relay on this machine is always
    /// there; a page's browser may be offline whatever the host.
    static bool watches(const std::string& host);

    /// Starts watching. Until the first look it says yes: a connection attempt finds out as
    /// soon.
    RouteWatch(std::string host, uint16_t port, Resolve resolve = systemResolve,
               std::chrono::milliseconds every = std::chrono::seconds(2));
    /// Returns at once; a name lookup still running ends on its own.
    ~RouteWatch();
    RouteWatch(const RouteWatch&) = delete;
    RouteWatch& operator=(const RouteWatch&) = delete;

    /// Any thread; never blocks.
    bool routed() const;
    /// How often the route has been looked at (for tests).
    int looks() const;

  private:
    struct State;  // the watch's thread shares it (none in the page's module)
    static void run(State& s, const std::string& host, uint16_t port, const Resolve& resolve,
                    std::chrono::milliseconds every);

    std::shared_ptr<State> state_;
};

}  // namespace gw
