// The stream under both ends' WebSocket (and the relay's HTTP): a TCP socket that speaks TLS
// when a context is given (the relay's --tls-cert, a client's wss://), chosen per connection
// so one Beast stream type serves both. Header-only, like websocket_setup.h.
#pragma once

#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <utility>
#include <variant>

namespace gw::relay {

template <class Socket>
class MaybeTlsStream {
  public:
    using executor_type = typename Socket::executor_type;
    using next_layer_type = Socket;
    using TlsStream = boost::asio::ssl::stream<Socket>;

    /// Plain TCP.
    explicit MaybeTlsStream(Socket socket)
        : stream_(std::in_place_type<Socket>, std::move(socket)) {}
    /// TLS over the socket; the handshake is the owner's to do (tls()).
    MaybeTlsStream(Socket socket, boost::asio::ssl::context& context)
        : stream_(std::in_place_type<TlsStream>, std::move(socket), context) {}

    bool secure() const { return std::holds_alternative<TlsStream>(stream_); }
    /// Only when secure().
    TlsStream& tls() { return std::get<TlsStream>(stream_); }

    executor_type get_executor() noexcept { return next_layer().get_executor(); }
    Socket& next_layer() {
        return std::visit([](auto& s) -> Socket& { return socketOf(s); }, stream_);
    }

    template <class MutableBufferSequence, class Handler>
    void async_read_some(const MutableBufferSequence& buffers, Handler&& handler) {
        std::visit([&](auto& s) { s.async_read_some(buffers, std::forward<Handler>(handler)); },
                   stream_);
    }
    template <class ConstBufferSequence, class Handler>
    void async_write_some(const ConstBufferSequence& buffers, Handler&& handler) {
        std::visit([&](auto& s) { s.async_write_some(buffers, std::forward<Handler>(handler)); },
                   stream_);
    }
    template <class MutableBufferSequence>
    size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
        return std::visit([&](auto& s) { return s.read_some(buffers, ec); }, stream_);
    }
    template <class ConstBufferSequence>
    size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
        return std::visit([&](auto& s) { return s.write_some(buffers, ec); }, stream_);
    }

  private:
    static Socket& socketOf(Socket& s) { return s; }
    static Socket& socketOf(TlsStream& s) { return s.next_layer(); }

    std::variant<Socket, TlsStream> stream_;
};

// Beast's WebSocket finds these by the stream's type when it closes: a TLS stream says
// close_notify before the socket goes.
template <class Socket>
void teardown(boost::beast::role_type role, MaybeTlsStream<Socket>& stream,
              boost::system::error_code& ec) {
    if (stream.secure())
        boost::beast::teardown(role, stream.tls(), ec);
    else
        boost::beast::websocket::teardown(role, stream.next_layer(), ec);
}

template <class Socket, class TeardownHandler>
void async_teardown(boost::beast::role_type role, MaybeTlsStream<Socket>& stream,
                    TeardownHandler&& handler) {
    if (stream.secure())
        boost::beast::async_teardown(role, stream.tls(), std::forward<TeardownHandler>(handler));
    else
        boost::beast::websocket::async_teardown(role, stream.next_layer(),
                                                std::forward<TeardownHandler>(handler));
}

}  // namespace gw::relay
