// The page's RouteWatch: a browser tells no route to a host, only whether it is online at all
// (navigator.onLine); when it says yes, the connection attempt itself finds out.
#include "online/route_watch.h"
#include "platform/page_imports.h"

namespace gw {

struct RouteWatch::State {};

std::vector<sockaddr_storage> RouteWatch::systemResolve(const std::string&, uint16_t) { return {}; }

bool RouteWatch::watches(const std::string&) { return true; }

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature the native watch needs
RouteWatch::RouteWatch(std::string, uint16_t, Resolve, std::chrono::milliseconds)
    : state_(std::make_shared<State>()) {}

RouteWatch::~RouteWatch() = default;

bool RouteWatch::routed() const { return gw_page_online() != 0; }
int RouteWatch::looks() const { return 0; }

}  // namespace gw
