// How both ends of the relay set up a WebSocket stream: binary messages of at most one
// frame each way, and none of Beast's own timeouts (with a read pending, a close that times
// out aborts the debug build). Each end keeps its deadlines itself: the server's sweep, the
// client's session timer. Header-only, so the protocol library stays free of Boost.
#pragma once

#include <boost/beast/websocket/stream_base.hpp>
#include <cstddef>

namespace gw::relay {

template <class WebSocketStream>
void setUpRelayStream(WebSocketStream& ws, size_t maxFrameBytes) {
    using boost::beast::websocket::stream_base;
    stream_base::timeout timeout{};
    timeout.handshake_timeout = stream_base::none();
    timeout.idle_timeout = stream_base::none();
    timeout.keep_alive_pings = false;
    ws.set_option(timeout);
    ws.read_message_max(maxFrameBytes);
    ws.auto_fragment(false);
    ws.binary(true);
}

}  // namespace gw::relay
