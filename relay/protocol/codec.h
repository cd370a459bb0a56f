// MessagePack encoding of the relay's messages. A WebSocket binary frame carries one or more
// messages back to back; each is an array whose first element is the Op or Ev code.
// Decoding validates shape, types and limits before anything is handed on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "relay/protocol/protocol.h"

namespace gw::relay {

// ---- Encoding (appends to `out`, so several messages share one frame) ----

void encode(const ClientMessage& message, std::string& out);
void encode(const ServerMessage& message, std::string& out);
/// The RemoteCall a server relays for `call`, without copying its name and arguments.
void encodeRemoteCall(const RaiseCall& call, int senderActor, uint32_t sequence, std::string& out);

// ---- Decoding ----

/// Outcome of decoding one frame. On failure `error` says why and `messages` holds those
/// decoded before the fault.
template <class Message>
struct Decoded {
    std::vector<Message> messages;
    std::string error;  ///< empty on success
    bool ok() const { return error.empty(); }
};

/// Server side: every message checked against `Limits`; at most `maxMessages` per frame.
Decoded<ClientMessage> decodeClientFrame(std::string_view frame, size_t maxMessages = 256);
/// Client side.
Decoded<ServerMessage> decodeServerFrame(std::string_view frame);

/// True when `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

/// The longest start of `text` of at most `maxBytes` bytes that ends on a whole code point.
std::string fitText(std::string_view text, size_t maxBytes);

/// Cuts every text of a client message to the protocol's limit for it, by whole code points.
void fitToLimits(ClientMessage& message);

}  // namespace gw::relay
