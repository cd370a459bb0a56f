// What the relay's logic needs of a connection: a place to put encoded messages and a way
// to end it with a reason. Keeps the WebSocket transport out of rooms and the lobby.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "relay/protocol/protocol.h"

namespace gw::relay {

using ClientId = uint64_t;

class Peer {
  public:
    virtual ~Peer() = default;
    /// Queues encoded messages; they go out together in the next frame.
    virtual void send(std::string_view encoded) = 0;
    /// Bytes queued for the client that it has not taken yet.
    virtual size_t unsentBytes() const = 0;
    /// Sends Bye with the cause and reason, then closes. Nothing is read after this call.
    virtual void close(DisconnectCause cause, const std::string& reason) = 0;
};

}  // namespace gw::relay
