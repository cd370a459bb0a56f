// The page's WebSocket events for the relay client's Transport (transport_page.cpp): the
// module's exports hand each event of socket `id` here.
#pragma once

#include <string>
#include <string_view>

namespace gw::relay::page_socket {

void opened(int id);
void message(int id, std::string_view bytes);
void error(int id);
void closed(int id, int code, std::string reason);

}  // namespace gw::relay::page_socket
