/*
 * Accepts connections on one event loop, reads enough of each HTTP request to see which loop its
 * path names, and hands the bare descriptor to that loop's adopter. Control runs from accept
 * through readHead and readMore to route, with a Pending carrying the socket, its deadline and the
 * bytes read so far. Those bytes travel with the descriptor because they cannot be read from the
 * socket again. The accept, read and backoff callbacks hold a shared pointer to the listener, so
 * it outlives them; bind has to succeed before the first accept.
 */
#include "relay/server/loop_pool.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <charconv>

#include "relay/server/connection.h"
#include "relay/server/server_full.h"
#include "relay/server/server_options.h"

namespace gw::relay {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

// Checked after a chunk is appended, and only while the blank line is missing, so a head can grow
// to 8192 + 2048 = 10240 bytes before the socket is closed.
constexpr size_t kMaxHeadBytes = 8192;
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);
constexpr auto kLogInterval = std::chrono::seconds(5);

/// A socket whose upgrade request is still being read.
struct Pending {
    Pending(tcp::socket s, net::io_context& io) : socket(std::move(s)), timer(io) {}
    tcp::socket socket;
    net::steady_timer timer;
    std::string head;
    char chunk[2048];
};

class TcpRoutingListener final : public RoutingListener,
                                 public std::enable_shared_from_this<TcpRoutingListener> {
  public:
    TcpRoutingListener(int loop, LoopTargets targets, const ServerOptions& options)
        : loop_(loop),
          targets_(std::move(targets)),
          options_(options),
          acceptor_(*targets_.loops[size_t(loop)]),
          backoff_(*targets_.loops[size_t(loop)]) {}
    ~TcpRoutingListener() override {
        if (reserve_ >= 0) ::close(reserve_);
    }

    bool bind(uint16_t port, std::string& error) {
        error_code ec;
        const auto address = net::ip::make_address(options_.host, ec);
        if (ec) return error = "bad host address " + options_.host, false;
        const tcp::endpoint endpoint(address, port);
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) {
            const int on = 1;
            // Must come before bind, or a second loop could not bind the same port. A failure is
            // turned into an error code so that the steps below are skipped.
            if (::setsockopt(acceptor_.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) !=
                0)
                ec = error_code(errno, boost::system::system_category());
        }
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (!ec) acceptor_.non_blocking(true, ec);  // the reserve's accept must not wait
        if (ec) return error = "cannot listen on " + options_.host + ": " + ec.message(), false;
        port_ = acceptor_.local_endpoint().port();
        // Keeps one descriptor occupied so that it can be given up when the process has none left.
        // If this open fails, reserve_ stays -1 and the listener still starts.
        reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        return true;
    }

    void accept() {
        // One accept is outstanding at a time. The callback starts the next, except after stop, or
        // when descriptors run out and the backoff timer resumes accepting.
        acceptor_.async_accept([self = shared_from_this()](error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
            if (ec == boost::system::errc::too_many_files_open ||
                ec == boost::system::errc::too_many_files_open_in_system)
                return self->outOfDescriptors();
            if (ec) {
                self->logRarely("accept failed: " + ec.message());
            } else {
                error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                self->readHead(std::make_shared<Pending>(std::move(socket),
                                                         *self->targets_.loops[self->loop_]));
            }
            self->accept();
        });
    }

    uint16_t port() const override { return port_; }
    void stop() override {
        error_code ignored;
        acceptor_.close(ignored);
        backoff_.cancel();
    }

  private:
    void readHead(const std::shared_ptr<Pending>& p) {
        // Set once for the whole head, not per read, so a client sending one byte at a time still
        // runs out of time. Closing the socket makes the outstanding read end with an error.
        p->timer.expires_after(std::chrono::milliseconds(options_.helloTimeoutMs));
        p->timer.async_wait([p](error_code ec) {
            if (ec) return;
            error_code ignored;
            p->socket.close(ignored);
        });
        readMore(p);
    }

    void readMore(const std::shared_ptr<Pending>& p) {
        p->socket.async_read_some(net::buffer(p->chunk),
                                  [self = shared_from_this(), p](error_code ec, size_t n) {
                                      if (ec) return;  // closed, or the time ran out
                                      p->head.append(p->chunk, n);
                                      // Searches the whole head rather than the new chunk, because
                                      // the four bytes may be split over two reads.
                                      if (p->head.find("\r\n\r\n") != std::string::npos)
                                          return self->route(p);
                                      if (p->head.size() > kMaxHeadBytes) {
                                          error_code ignored;
                                          p->socket.close(ignored);
                                          return;
                                      }
                                      self->readMore(p);
                                  });
    }

    void route(const std::shared_ptr<Pending>& p) {
        p->timer.cancel();
        int target = loopOfRequest(p->head);
        // With four loops, "/loop/3" goes to loop 3, while "/loop/4" or a path naming no loop
        // stays on the loop that accepted it.
        if (target < 0 || size_t(target) >= targets_.loops.size()) target = loop_;
        error_code ec;
        const int fd = p->socket.release(ec);
        if (ec) return;
        auto adopter = targets_.adopters[size_t(target)];
        if (target == loop_) return adopter->adopt(fd, std::move(p->head));
        // Another loop's adopter is called on that loop, not from here. The socket object has
        // already released the descriptor, so the callback carries the bare number together with
        // the head.
        net::post(*targets_.loops[size_t(target)],
                  [adopter, fd, head = std::move(p->head)]() mutable {
                      adopter->adopt(fd, std::move(head));
                  });
    }

    /// No descriptor left: the reserve one takes a waiting client off the queue to tell it
    /// the server is full, then accepting pauses so the loop does not spin.
    void outOfDescriptors() {
        (void)turnAwayWithReserve(acceptor_, reserve_);
        logRarely("out of file descriptors; accepting paused");
        backoff_.expires_after(kAcceptBackoff);
        backoff_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec && self->acceptor_.is_open()) self->accept();
        });
    }

    /// One log line per interval for conditions that may repeat thousands of times a second.
    void logRarely(const std::string& what) {
        // Counts the present event too. The first event is logged at once as 1; if 400 more follow
        // within five seconds they stay silent, and the next one after that logs 401.
        ++suppressed_;
        const auto now = std::chrono::steady_clock::now();
        if (now < nextLog_) return;
        nextLog_ = now + kLogInterval;
        spdlog::warn("relay: loop {}: {} ({} times)", loop_, what, suppressed_);
        suppressed_ = 0;
    }

    int loop_;
    LoopTargets targets_;
    // Held by reference, so the options must outlive the listener and its callbacks.
    const ServerOptions& options_;
    tcp::acceptor acceptor_;
    net::steady_timer backoff_;
    int reserve_ = -1;
    uint64_t suppressed_ = 0;
    std::chrono::steady_clock::time_point nextLog_{};
    uint16_t port_ = 0;
};

}  // namespace

int loopOfRequest(const std::string& head) {
    constexpr std::string_view prefix = "GET /loop/";
    if (head.compare(0, prefix.size(), prefix) != 0) return -1;
    const char* begin = head.data() + prefix.size();
    // At most six characters are looked at and one must be the delimiter, which leaves five for
    // the number: "/loop/12 " gives 12, "/loop/123456 " gives -1. The test for the end comes
    // before *stop is read.
    const char* end = head.data() + std::min(head.size(), prefix.size() + 6);
    int loop = -1;
    auto [stop, ec] = std::from_chars(begin, end, loop);
    if (ec != std::errc() || stop == end || (*stop != ' ' && *stop != '?' && *stop != '/'))
        return -1;
    return loop;
}

std::shared_ptr<RoutingListener> RoutingListener::start(int loop, const LoopTargets& targets,
                                                        const ServerOptions& options, uint16_t port,
                                                        std::string& error) {
    auto listener = std::make_shared<TcpRoutingListener>(loop, targets, options);
    if (!listener->bind(port, error)) return nullptr;
    listener->accept();
    return listener;
}

}  // namespace gw::relay
