// The stream under both ends' WebSocket (and the relay's HTTP): a TCP socket that speaks TLS
// when a context is given (the relay's --tls-cert, a client's wss://), chosen per connection
// so one Beast stream type serves both. Header-only, like websocket_setup.h.
#pragma once

#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <optional>
#include <utility>

namespace gw::relay {

template <class Socket>
class MaybeTlsStream {
  public:
    using executor_type = typename Socket::executor_type;
    using next_layer_type = Socket;
    using TlsStream = boost::asio::ssl::stream<Socket>;

    /// Plain TCP.
    explicit MaybeTlsStream(Socket socket) : plain_(std::move(socket)) {}
    /// TLS over the socket; the handshake is the owner's to do (tls()).
    MaybeTlsStream(Socket socket, boost::asio::ssl::context& context)
        : tls_(std::in_place, std::move(socket), context) {}

    bool secure() const { return tls_.has_value(); }
    /// Only when secure().
    TlsStream& tls() { return *tls_; }

    executor_type get_executor() noexcept { return next_layer().get_executor(); }
    Socket& next_layer() { return tls_ ? tls_->next_layer() : *plain_; }
    const Socket& next_layer() const { return tls_ ? tls_->next_layer() : *plain_; }

    template <class MutableBufferSequence, class Handler>
    void async_read_some(const MutableBufferSequence& buffers, Handler&& handler) {
        if (tls_)
            tls_->async_read_some(buffers, std::forward<Handler>(handler));
        else
            plain_->async_read_some(buffers, std::forward<Handler>(handler));
    }
    template <class ConstBufferSequence, class Handler>
    void async_write_some(const ConstBufferSequence& buffers, Handler&& handler) {
        if (tls_)
            tls_->async_write_some(buffers, std::forward<Handler>(handler));
        else
            plain_->async_write_some(buffers, std::forward<Handler>(handler));
    }
    template <class MutableBufferSequence>
    size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
        return tls_ ? tls_->read_some(buffers, ec) : plain_->read_some(buffers, ec);
    }
    template <class ConstBufferSequence>
    size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
        return tls_ ? tls_->write_some(buffers, ec) : plain_->write_some(buffers, ec);
    }

  private:
    std::optional<Socket> plain_;
    std::optional<TlsStream> tls_;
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
