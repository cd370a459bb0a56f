// The page's RouteWatch: a browser tells no route to a host, so it always says yes and the
// connection attempt itself finds out.
#include "online/route_watch.h"

namespace gw {

struct RouteWatch::State {};

std::vector<sockaddr_storage> RouteWatch::systemResolve(const std::string&, uint16_t) { return {}; }

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature the native watch needs
RouteWatch::RouteWatch(std::string, uint16_t, Resolve, std::chrono::milliseconds)
    : state_(std::make_shared<State>()) {}

RouteWatch::~RouteWatch() = default;

bool RouteWatch::routed() const { return true; }
int RouteWatch::looks() const { return 0; }

}  // namespace gw
