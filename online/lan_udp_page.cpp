// The page's sockets for rooms on this network: a browser has no UDP, so neither opens and
// the online menu offers no such rooms (the page's context gives the LAN session no state).
#include "online/lan_udp.h"

namespace gw {

bool LanBeacon::open(const std::vector<std::string>&) { return false; }
void LanBeacon::close() {}
void LanBeacon::send(std::string_view) {}

bool LanListener::open(uint16_t) { return false; }
void LanListener::close() {}
void LanListener::poll(const std::function<void(const std::string&, std::string_view)>&) {}

}  // namespace gw
