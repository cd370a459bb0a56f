// What both of bench_relay_load's clients do on their WebSocket: messages queued while a
// write is under way go out together in the next one, and what a read brings is decoded.
// Shared by bench_relay_load's modes; not a library.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "relay/protocol/codec.h"

namespace gw::relay::load {

/// The outgoing bytes of one connection: what is queued and what its one write holds.
struct Outbox {
    std::string pending;  ///< encoded messages for the next write
    std::string writing;  ///< the write under way
    bool active = false;  ///< a write is under way; a socket takes one at a time

    /// Writes everything pending on `ws`, then calls `done(ec)`. Only while no write is
    /// under way; `done` keeps the owner of the outbox and of `ws` alive.
    template <class Stream, class Done>
    void write(Stream& ws, Done done) {
        writing.swap(pending);
        pending.clear();
        active = true;
        ws.async_write(boost::asio::buffer(writing),
                       [this, done = std::move(done)](boost::beast::error_code ec, size_t) {
                           active = false;
                           if (!ec) writing.clear();
                           done(ec);
                       });
    }
};

/// Decodes the `n` bytes one read left in `buffer`, and empties it for the next read.
inline Decoded<ServerMessage> takeFrame(boost::beast::flat_buffer& buffer, size_t n) {
    const auto data = buffer.cdata();
    auto decoded = decodeServerFrame(std::string_view(static_cast<const char*>(data.data()), n));
    buffer.consume(buffer.size());
    return decoded;
}

}  // namespace gw::relay::load
