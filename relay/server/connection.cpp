#include "relay/server/connection.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "relay/protocol/codec.h"
#include "relay/server/relay_service.h"

namespace gw::relay {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

websocket::close_code closeCodeFor(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::ServerTimeout:
            return websocket::close_code::going_away;
        case DisconnectCause::Kicked:
            return websocket::close_code::normal;
        default:
            return websocket::close_code::policy_error;
    }
}

class Connection;

/// Collects the connections that have something to send and writes them all in one handler
/// queued behind the ones that are ready now, so messages for one socket that arrive
/// together share one frame and one system call. When that handler starts late (the loop
/// is congested) writes wait a short window more, trading a little latency for fewer
/// system calls, until the loop keeps up again.
class WriteBatcher {
  public:
    WriteBatcher(net::io_context& io, int windowUs) : io_(io), timer_(io), windowUs_(windowUs) {}
    void add(std::shared_ptr<Connection> c) {
        dirty_.push_back(std::move(c));
        if (posted_) return;
        posted_ = true;
        due_ = Clock::now();
        if (congested_ && windowUs_ > 0) {
            due_ += std::chrono::microseconds(windowUs_);
            timer_.expires_at(due_);
            timer_.async_wait([this](beast::error_code) { flush(); });
        } else {
            net::post(io_, [this] { flush(); });
        }
    }

  private:
    void flush();
    net::io_context& io_;
    net::steady_timer timer_;
    int windowUs_;
    bool posted_ = false;
    bool congested_ = false;
    Clock::time_point due_{};
    std::vector<std::shared_ptr<Connection>> dirty_, flushing_;
};

class Connection final : public Peer, public std::enable_shared_from_this<Connection> {
  public:
    Connection(tcp::socket socket, RelayService& service, const ServerOptions& options,
               WriteBatcher& batcher, std::string head = {})
        : ws_(std::move(socket)),
          service_(service),
          options_(options),
          batcher_(batcher),
          head_(std::move(head)) {}

    /// Called by the batcher.
    void flushNow() {
        writePosted_ = false;
        write();
    }

    void start() {
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = std::chrono::milliseconds(options_.helloTimeoutMs);
        timeout.idle_timeout = websocket::stream_base::none();  // the service watches silence
        timeout.keep_alive_pings = false;
        ws_.set_option(timeout);
        ws_.read_message_max(options_.maxFrameBytes);
        ws_.auto_fragment(false);
        ws_.binary(true);
        auto done = [self = shared_from_this()](beast::error_code ec) { self->onAccept(ec); };
        if (head_.empty())
            ws_.async_accept(std::move(done));
        else
            ws_.async_accept(net::buffer(head_), std::move(done));
    }

    // ---- Peer ----

    void send(std::string_view encoded) override {
        if (closing_ || finished_) return;
        if (writeActive_ && pending_.size() + encoded.size() > options_.maxOutboundBytes) {
            // A client that does not read its messages is not allowed to pile them up.
            closing_ = true;
            net::post(ws_.get_executor(), [self = shared_from_this()] {
                self->service_.disconnected(self->id_, Clock::now());
                self->closing_ = false;
                self->close(DisconnectCause::ClosedByServer, "not reading its messages");
            });
            return;
        }
        pending_.append(encoded);
        scheduleWrite();
    }

    void close(DisconnectCause cause, const std::string& reason) override {
        if (closing_ || finished_) return;
        encode(ServerMessage{Bye{cause, reason}}, pending_);
        closing_ = true;
        closeCode_ = closeCodeFor(cause);
        closeReason_ = reason.substr(0, 120);  // a close frame carries at most 123 bytes
        scheduleWrite();
    }

  private:
    void onAccept(beast::error_code ec) {
        if (ec) return finish();
        id_ = service_.connect(*this, Clock::now());
        if (id_ == 0) close(DisconnectCause::ClosedByServer, "server full");
        read();
    }

    void read() {
        ws_.async_read(readBuffer_, [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->onRead(ec, n);
        });
    }

    void onRead(beast::error_code ec, size_t n) {
        if (ec) return finish();
        if (!closing_) {
            if (!ws_.got_binary()) {
                service_.disconnected(id_, Clock::now());
                close(DisconnectCause::ClosedByServer, "binary frames expected");
            } else {
                const auto data = readBuffer_.cdata();
                service_.receive(id_, std::string_view(static_cast<const char*>(data.data()), n),
                                 Clock::now());
            }
        }
        readBuffer_.consume(readBuffer_.size());
        if (readBuffer_.capacity() > 64 * 1024) readBuffer_.shrink_to_fit();
        read();
    }

    void scheduleWrite() {
        if (writeActive_ || writePosted_) return;
        writePosted_ = true;
        batcher_.add(shared_from_this());
    }

    void write() {
        if (writeActive_ || finished_) return;
        if (pending_.empty()) {
            if (closing_ && !closeStarted_) startClose();
            return;
        }
        writing_.swap(pending_);
        pending_.clear();
        writeActive_ = true;
        ws_.async_write(
            net::buffer(writing_),
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onWrite(ec); });
    }

    void onWrite(beast::error_code ec) {
        writeActive_ = false;
        if (ec) return finish();
        writing_.clear();
        if (writing_.capacity() > 64 * 1024) writing_.shrink_to_fit();
        write();
    }

    void startClose() {
        closeStarted_ = true;
        ws_.async_close(websocket::close_reason(closeCode_, closeReason_),
                        [self = shared_from_this()](beast::error_code) { self->finish(); });
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        service_.disconnected(id_, Clock::now());
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
    }

    websocket::stream<tcp::socket> ws_;
    RelayService& service_;
    const ServerOptions& options_;
    WriteBatcher& batcher_;
    ClientId id_ = 0;
    beast::flat_buffer readBuffer_;
    std::string pending_;
    std::string writing_;
    bool writeActive_ = false;
    bool writePosted_ = false;
    bool closing_ = false;
    bool closeStarted_ = false;
    bool finished_ = false;
    websocket::close_code closeCode_ = websocket::close_code::normal;
    std::string closeReason_;
    std::string head_;  ///< upgrade bytes read before this connection took the socket
};

void WriteBatcher::flush() {
    posted_ = false;
    const auto lateUs =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due_).count();
    if (lateUs > 1000)
        congested_ = true;
    else if (lateUs < 200)
        congested_ = false;
    flushing_.swap(dirty_);
    for (auto& c : flushing_) c->flushNow();
    flushing_.clear();
}

class TcpListener final : public Listener, public std::enable_shared_from_this<TcpListener> {
  public:
    TcpListener(net::io_context& io, RelayService& service, const ServerOptions& options)
        : acceptor_(io),
          service_(service),
          options_(options),
          batcher_(io, options.writeWindowUs) {}

    bool bind(std::string& error) {
        beast::error_code ec;
        const auto address = net::ip::make_address(options_.host, ec);
        if (ec) return error = "bad host address " + options_.host, false;
        const tcp::endpoint endpoint(address, options_.port);
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec) return error = "cannot listen on " + options_.host + ": " + ec.message(), false;
        port_ = acceptor_.local_endpoint().port();
        return true;
    }

    void accept() {
        acceptor_.async_accept(
            [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                if (ec) {
                    if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
                    spdlog::warn("relay: accept failed: {}", ec.message());
                } else {
                    beast::error_code ignored;
                    socket.set_option(tcp::no_delay(true), ignored);
                    std::make_shared<Connection>(std::move(socket), self->service_, self->options_,
                                                 self->batcher_)
                        ->start();
                }
                self->accept();
            });
    }

    uint16_t port() const override { return port_; }

    void stop() override {
        beast::error_code ignored;
        acceptor_.close(ignored);
    }

  private:
    tcp::acceptor acceptor_;
    RelayService& service_;
    const ServerOptions& options_;
    WriteBatcher batcher_;
    uint16_t port_ = 0;
};

class SocketAdopter final : public Adopter {
  public:
    SocketAdopter(net::io_context& io, RelayService& service, const ServerOptions& options)
        : io_(io), service_(service), options_(options), batcher_(io, options.writeWindowUs) {}

    void adopt(int fd, std::string head) override {
        tcp::socket socket(io_);
        beast::error_code ec;
        socket.assign(tcp::v4(), fd, ec);
        if (ec) {
            ::close(fd);
            return;
        }
        std::make_shared<Connection>(std::move(socket), service_, options_, batcher_,
                                     std::move(head))
            ->start();
    }

  private:
    net::io_context& io_;
    RelayService& service_;
    const ServerOptions& options_;
    WriteBatcher batcher_;
};

}  // namespace

std::shared_ptr<Adopter> Adopter::create(net::io_context& io, RelayService& service,
                                         const ServerOptions& options) {
    return std::make_shared<SocketAdopter>(io, service, options);
}

std::shared_ptr<Listener> Listener::start(net::io_context& io, RelayService& service,
                                          const ServerOptions& options, std::string& error) {
    auto listener = std::make_shared<TcpListener>(io, service, options);
    if (!listener->bind(error)) return nullptr;
    listener->accept();
    return listener;
}

}  // namespace gw::relay
