#include "relay/server/connection.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <unordered_set>

#include "relay/protocol/codec.h"
#include "relay/protocol/relay_stream.h"
#include "relay/protocol/websocket_setup.h"
#include "relay/server/memory_budget.h"
#include "relay/server/process_caps.h"
#include "relay/server/relay_service.h"
#include "relay/server/server_full.h"
#include "relay/server/web_root.h"

namespace gw::relay {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
/// A socket typed with its loop's own executor: Beast's operations carry it as a plain
/// pointer instead of a type-erased executor, which they would copy at every step.
using Socket = tcp::socket::rebind_executor<net::io_context::executor_type>::other;
using Stream = MaybeTlsStream<Socket>;
namespace http = boost::beast::http;

/// The start of an HTTP request (its line and headers) may be this long.
constexpr size_t kMaxRequestHead = 8192;
/// Files go out in pieces of this size, each read when the one before has left.
constexpr size_t kFileChunk = 64 * 1024;

/// How often deadlines (handshake, writes, closing) are looked at.
constexpr auto kSweepInterval = std::chrono::milliseconds(100);
/// A client being closed gets this long to take its Bye and finish the close handshake.
constexpr auto kCloseGrace = std::chrono::milliseconds(1000);
/// Sockets past the connection cap that are still greeted with "server full": at most 16,
/// and no more than the cap itself, so a loop with a small share of a small descriptor limit
/// does not spend more descriptors on turning clients away than on serving them.
size_t turnAwaySockets(const ServerOptions& options) {
    return std::min<size_t>(16, options.maxConnections);
}
/// While descriptors run out, accepting pauses this long.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);
constexpr auto kLogInterval = std::chrono::seconds(5);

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

/// The peer's address of a socket, or nullptr when it has none (it went away).
const sockaddr* remoteOf(Socket& socket) {
    static thread_local tcp::endpoint peer;
    beast::error_code ec;
    peer = socket.remote_endpoint(ec);
    return ec ? nullptr : peer.data();
}

/// What every connection of one listener shares: the write batcher, the set of open
/// sockets (each counted, whatever its state) and the sweep that enforces their deadlines.
/// Connections hold it shared, so it outlives them whatever order teardown takes.
class Hub : public std::enable_shared_from_this<Hub> {
  public:
    Hub(net::io_context& io, RelayService& service, const ServerOptions& options,
        const PortServing& serving)
        : io(io),
          service(service),
          options(options),
          serving(serving),
          budget(service.sharedBudget()),
          caps(service.sharedCaps()),
          timer_(io),
          sweepTimer_(io) {}

    /// Queues a connection for the next write pass. Messages for one socket that arrive
    /// together share one frame and one system call. When that pass starts late (the loop
    /// is congested) writes wait a short window more, trading a little latency for fewer
    /// system calls, until the loop keeps up again.
    void addDirty(std::shared_ptr<Connection> c);

    void add(Connection* c) {
        open_.insert(c);
        budget->addSocket();
        caps->addSocket();
    }
    void remove(Connection* c) {
        open_.erase(c);
        budget->removeSocket();
        caps->removeSocket();
    }

    /// Whether a new socket from `peer` is served; `addressKey` is what it then holds of
    /// its address's part. False: greet it with "server full", or when far past the cap or
    /// past its address's part (`dropped`), close it unanswered, so it holds no place while
    /// it idles in the handshake.
    bool admits(const sockaddr* peer, std::string& addressKey, bool& dropped) {
        const bool full = caps->socketsFull() || !budget->socketFits();
        dropped = full && caps->sockets() >= caps->maxConnections() + turnAwaySockets(options);
        if (full) return false;
        addressKey = ProcessCaps::addressKey(peer);
        if (caps->takeAddress(addressKey)) return true;
        addressKey.clear();
        dropped = true;
        return false;
    }

    void startSweeping();
    void stopSweeping() {
        sweeping_ = false;
        sweepTimer_.cancel();
    }

    net::io_context& io;
    RelayService& service;  ///< used only while the loop runs
    const ServerOptions& options;
    PortServing serving;
    std::shared_ptr<MemoryBudget> budget;
    std::shared_ptr<ProcessCaps> caps;

  private:
    void flush();
    void sweep();

    net::steady_timer timer_, sweepTimer_;
    bool posted_ = false;
    bool congested_ = false;
    bool sweeping_ = false;
    Clock::time_point due_{};
    std::vector<std::shared_ptr<Connection>> dirty_, flushing_;
    std::unordered_set<Connection*> open_;
};

class Connection final : public Peer, public std::enable_shared_from_this<Connection> {
  public:
    /// `turnAway`: the server is full; the client is greeted with Bye "server full" only.
    /// `head`: the start of the upgrade request, when another loop read it already.
    /// `addressKey`: the place of its address's part it holds (empty: none).
    Connection(Stream stream, std::shared_ptr<Hub> hub, bool turnAway, std::string addressKey,
               std::string head = {})
        : ws_(std::move(stream)),
          hubRef_(std::move(hub)),
          hub_(*hubRef_),
          options_(hub_.options),
          budget_(*hub_.budget),
          turnAway_(turnAway),
          deadline_(Clock::now() + std::chrono::milliseconds(options_.helloTimeoutMs)),
          head_(std::move(head)),
          addressKey_(std::move(addressKey)) {
        hub_.add(this);
    }
    ~Connection() override {
        if (file_ >= 0) ::close(file_);
        budget_.removeQueued(queued_);
        hub_.caps->giveAddress(addressKey_);
        hub_.remove(this);
    }

    void start() {
        // The hub's sweep keeps the deadlines, the service watches silence.
        setUpRelayStream(ws_, options_.maxFrameBytes);
        if (!ws_.next_layer().secure()) return afterTls();
        ws_.next_layer().tls().async_handshake(net::ssl::stream_base::server,
                                               [self = shared_from_this()](beast::error_code ec) {
                                                   if (ec) return self->finish();
                                                   self->afterTls();
                                               });
    }

    /// Called by the hub's write pass.
    void flushNow() {
        writePosted_ = false;
        write();
    }

    /// Called by the hub's sweep: ends the socket when a deadline has passed.
    void checkDeadlines(Clock::time_point now) {
        if (finished_) return;
        const char* why = nullptr;
        if (!accepted_ && !writeActive_ && now >= deadline_)
            why = "handshake not finished in time";
        else if (closing_ && now >= closeDeadline_)
            why = "close not finished in time";
        else if (writeActive_ &&
                 now - writeStartedAt_ >= std::chrono::milliseconds(options_.writeTimeoutMs))
            why = "not reading: write timed out";
        if (!why) return;
        if (id_ != 0 || turnAway_) spdlog::info("relay: client {} socket closed: {}", id_, why);
        abandon();
    }

    /// Ends the socket at once, whatever is under way.
    void abandon() {
        if (finished_) return;
        if (id_ != 0) hub_.service.disconnected(id_, Clock::now());
        id_ = 0;
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
        // The pending operations end with errors and call finish().
    }

    // ---- Peer ----

    void send(std::string_view encoded) override {
        if (closing_ || finished_) return;
        if (queued_ + encoded.size() > options_.maxOutboundBytes ||
            !budget_.queueFits(queued_, encoded.size())) {
            // A client that does not read its messages is not allowed to pile them up.
            cutOffForNotReading();
            return;
        }
        // Frames stay within the protocol's size: messages go into the open frame while they
        // fit, else the open frame is queued whole and a new one begins.
        if (!open_.empty() && open_.size() + encoded.size() > options_.maxFrameBytes)
            queueOpenFrame();
        open_.append(encoded);
        LoopMetrics::add(hub_.service.metrics().deliveriesOut);
        queue(encoded.size());
        scheduleWrite();
    }

    size_t unsentBytes() const override { return queued_; }

    void close(DisconnectCause cause, const std::string& reason) override {
        if (closing_ || finished_) return;
        queueOpenFrame();
        encode(ServerMessage{Bye{cause, reason}}, open_);
        queue(open_.size());
        beginClosing(cause, reason);
    }

  private:
    /// The open frame goes behind the full ones; the next message opens a new frame.
    void queueOpenFrame() {
        if (open_.empty()) return;
        full_.push_back(std::move(open_));
        open_.clear();
    }

    void queue(size_t bytes) {
        queued_ += bytes;
        budget_.addQueued(bytes);
    }
    void unqueue(size_t bytes) {
        queued_ -= bytes;
        budget_.removeQueued(bytes);
    }

    void beginClosing(DisconnectCause cause, const std::string& reason) {
        closing_ = true;
        closeDeadline_ = Clock::now() + kCloseGrace;
        closeCode_ = closeCodeFor(cause);
        closeReason_ = reason.substr(0, 120);  // a close frame carries at most 123 bytes
        scheduleWrite();
    }

    void cutOffForNotReading() {
        const std::string reason = "not reading its messages";
        spdlog::info("relay: client {} cut off: {} ({} bytes waiting)", id_, reason, queued_);
        hub_.service.metrics().cutOff(CutOffReason::NotReading);
        // We are inside the service (a send of a broadcast, say): it hears of the loss once
        // it is done.
        if (id_ != 0)
            net::post(ws_.get_executor(), [self = shared_from_this(), id = id_] {
                self->hub_.service.disconnected(id, Clock::now());
            });
        id_ = 0;
        // What waits would never be read: only the Bye is left to go after the frame
        // already on its way.
        size_t dropped = open_.size();
        for (const auto& f : full_) dropped += f.size();
        full_.clear();
        open_.clear();
        unqueue(dropped);
        encode(ServerMessage{Bye{DisconnectCause::ClosedByServer, reason}}, open_);
        queue(open_.size());
        beginClosing(DisconnectCause::ClosedByServer, reason);
    }

    void afterTls() {
        if (hub_.serving.webRoot) return readRequest();
        acceptWebSocket();
    }

    void acceptWebSocket() {
        auto done = [self = shared_from_this()](beast::error_code ec) { self->onAccept(ec); };
        if (head_.empty())
            ws_.async_accept(std::move(done));
        else
            ws_.async_accept(net::buffer(head_), std::move(done));
    }

    // ---- HTTP beside the WebSocket (a web root is set) ----

    /// Reads until head_ holds a request's line and headers, within the request deadline.
    void readRequest() {
        if (head_.find("\r\n\r\n") != std::string::npos) return answerRequest();
        if (head_.size() > kMaxRequestHead) return finish();
        const size_t had = head_.size();
        head_.resize(had + 2048);
        ws_.next_layer().async_read_some(
            net::buffer(head_.data() + had, 2048),
            [self = shared_from_this(), had](beast::error_code ec, size_t n) {
                self->head_.resize(had + (ec ? 0 : n));
                if (ec) return self->finish();
                self->readRequest();
            });
    }

    void answerRequest() {
        http::request_parser<http::empty_body> parser;
        parser.header_limit(kMaxRequestHead);
        beast::error_code ec;
        const size_t used = parser.put(net::buffer(head_), ec);
        if (ec || !parser.is_header_done()) return sendAnswer(webError(400), false, false);
        const auto& request = parser.get();
        if (websocket::is_upgrade(request)) return acceptWebSocket();
        const bool headOnly = request.method() == http::verb::head;
        if (request.method() != http::verb::get && !headOnly)
            return sendAnswer(webError(405), false, false);
        // A GET carries no body; one that says otherwise is not read, so the connection ends.
        if ((parser.content_length() && *parser.content_length() > 0) || parser.chunked())
            return sendAnswer(webError(400), false, false);
        if (turnAway_) return sendAnswer(webError(503), false, false);
        const WebAnswer answer = hub_.serving.webRoot->answer(
            {request.target(), request[http::field::accept_encoding],
             request[http::field::if_none_match], request[http::field::if_modified_since]});
        const bool keepAlive = request.keep_alive();
        head_.erase(0, used);  // what follows is the next request
        sendAnswer(answer, keepAlive, headOnly);
    }

    void sendAnswer(const WebAnswer& answer, bool keepAlive, bool headOnly) {
        keepAlive_ = keepAlive && (answer.status == 200 || answer.status == 304);
        const std::string body = answer.status == 200 ? std::string() : errorBodyFor(answer.status);
        writing_ = responseHead(answer, keepAlive_, body);
        fileLeft_ = 0;
        if (answer.status == 200 && !headOnly) {
            file_ = ::open(answer.file.c_str(), O_RDONLY | O_CLOEXEC);
            if (file_ < 0) return finish();
            fileLeft_ = answer.size;
            fileAt_ = 0;
        } else if (!headOnly) {
            writing_ += body;
        }
        writeHttp();
    }

    /// Sends writing_, then the file in pieces: a piece is read only when the one before
    /// has left, so a big file neither blocks the loop nor sits in memory whole.
    void writeHttp() {
        // The head, when still here, shares the first piece.
        if (fileLeft_ > 0 && writing_.size() < kFileChunk) {
            const size_t had = writing_.size();
            const size_t piece = size_t(std::min<uint64_t>(fileLeft_, kFileChunk - had));
            writing_.resize(had + piece);
            const ssize_t n = ::pread(file_, writing_.data() + had, piece, off_t(fileAt_));
            if (n <= 0) return finish();  // the file shrank under us: the length cannot be kept
            writing_.resize(had + size_t(n));
            fileAt_ += uint64_t(n);
            fileLeft_ -= uint64_t(n);
        }
        if (writing_.empty()) return answered();
        // A piece on its way counts as unsent data, as a WebSocket frame does.
        if (!budget_.queueFits(queued_, writing_.size())) return finish();
        queue(writing_.size());
        writeActive_ = true;
        writeStartedAt_ = Clock::now();
        net::async_write(ws_.next_layer(), net::buffer(writing_),
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             self->writeActive_ = false;
                             self->unqueue(self->writing_.size());
                             self->writing_.clear();
                             if (ec) return self->finish();
                             self->writeHttp();
                         });
    }

    void answered() {
        if (file_ >= 0) ::close(file_);
        file_ = -1;
        fileAt_ = 0;
        if (writing_.capacity() > kFileChunk * 2) writing_.shrink_to_fit();
        if (!keepAlive_) {
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_send, ignored);
            return finish();
        }
        // The next request has the same time as the first one had.
        deadline_ = Clock::now() + std::chrono::milliseconds(options_.helloTimeoutMs);
        readRequest();
    }

    void onAccept(beast::error_code ec) {
        if (ec) return finish();
        accepted_ = true;
        if (turnAway_) {
            hub_.service.metrics().cutOff(CutOffReason::ServerFull);
            close(DisconnectCause::ClosedByServer, "server full");
        } else {
            id_ = hub_.service.connect(*this, Clock::now());
            if (id_ == 0) {
                hub_.service.metrics().cutOff(CutOffReason::ServerFull);
                close(DisconnectCause::ClosedByServer, "server full");
            }
        }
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
                hub_.service.disconnected(id_, Clock::now());
                id_ = 0;
                hub_.service.metrics().cutOff(CutOffReason::BadMessage);
                close(DisconnectCause::ClosedByServer, "binary frames expected");
            } else {
                const auto data = readBuffer_.cdata();
                hub_.service.receive(
                    id_, std::string_view(static_cast<const char*>(data.data()), n), Clock::now());
            }
        }
        readBuffer_.consume(readBuffer_.size());
        if (readBuffer_.capacity() > 64 * 1024) readBuffer_.shrink_to_fit();
        read();
    }

    void scheduleWrite() {
        if (writeActive_ || writePosted_) return;
        writePosted_ = true;
        hub_.addDirty(shared_from_this());
    }

    void write() {
        if (writeActive_ || finished_) return;
        if (!full_.empty()) {
            writing_ = std::move(full_.front());
            full_.pop_front();
        } else if (!open_.empty()) {
            // The usual case: the two buffers trade places and keep their memory, so a write
            // allocates nothing.
            writing_.swap(open_);
            open_.clear();
        } else {
            if (closing_ && !closeStarted_) startClose();
            return;
        }
        writeActive_ = true;
        writeStartedAt_ = Clock::now();
        ws_.async_write(
            net::buffer(writing_),
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onWrite(ec); });
    }

    void onWrite(beast::error_code ec) {
        writeActive_ = false;
        unqueue(writing_.size());
        writing_.clear();
        if (ec) return finish();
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
        if (id_ != 0) hub_.service.disconnected(id_, Clock::now());
        id_ = 0;
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
    }

    websocket::stream<Stream> ws_;
    std::shared_ptr<Hub> hubRef_;
    Hub& hub_;
    const ServerOptions& options_;
    MemoryBudget& budget_;
    const bool turnAway_;
    ClientId id_ = 0;
    beast::flat_buffer readBuffer_;
    std::deque<std::string> full_;  ///< frames waiting before open_, each at most a frame's size
    std::string open_;              ///< the frame that takes the next messages
    std::string writing_;
    size_t queued_ = 0;  ///< bytes in full_, open_ and writing_
    bool accepted_ = false;
    bool writeActive_ = false;
    bool writePosted_ = false;
    bool closing_ = false;
    bool closeStarted_ = false;
    bool finished_ = false;
    Clock::time_point deadline_;  ///< of the handshake
    Clock::time_point closeDeadline_{};
    Clock::time_point writeStartedAt_{};
    websocket::close_code closeCode_ = websocket::close_code::normal;
    std::string closeReason_;
    std::string head_;  ///< upgrade bytes read before this connection took the socket
    std::string addressKey_;
    // A file being sent over HTTP.
    int file_ = -1;
    uint64_t fileAt_ = 0;
    uint64_t fileLeft_ = 0;
    bool keepAlive_ = false;
};

void Hub::addDirty(std::shared_ptr<Connection> c) {
    dirty_.push_back(std::move(c));
    if (posted_) return;
    posted_ = true;
    due_ = Clock::now();
    // A loop that wakes at intervals already sends each pass's writes together.
    if (congested_ && options.writeWindowUs > 0 && options.wakeIntervalUs == 0) {
        due_ += std::chrono::microseconds(options.writeWindowUs);
        timer_.expires_at(due_);
        timer_.async_wait([self = shared_from_this()](beast::error_code) { self->flush(); });
    } else {
        net::post(io, [self = shared_from_this()] { self->flush(); });
    }
}

void Hub::flush() {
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

void Hub::startSweeping() {
    sweeping_ = true;
    sweepTimer_.expires_after(kSweepInterval);
    sweepTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || !self->sweeping_) return;
        self->sweep();
        self->startSweeping();
    });
}

void Hub::sweep() {
    const auto now = Clock::now();
    // Closing a socket only queues the completions, so the set stays as it is meanwhile.
    for (Connection* c : open_) c->checkDeadlines(now);
}

class TcpListener final : public Listener, public std::enable_shared_from_this<TcpListener> {
  public:
    TcpListener(net::io_context& io, RelayService& service, const ServerOptions& options,
                const PortServing& serving)
        : acceptor_(io), hub_(std::make_shared<Hub>(io, service, options, serving)), backoff_(io) {}
    ~TcpListener() override {
        if (reserve_ >= 0) ::close(reserve_);
    }

    bool bind(std::string& error) {
        beast::error_code ec;
        const auto& options = hub_->options;
        const auto address = net::ip::make_address(options.host, ec);
        if (ec) return error = "bad host address " + options.host, false;
        const tcp::endpoint endpoint(address, options.port);
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (!ec) acceptor_.non_blocking(true, ec);
        if (ec) return error = "cannot listen on " + options.host + ": " + ec.message(), false;
        port_ = acceptor_.local_endpoint().port();
        reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        hub_->startSweeping();
        return true;
    }

    void accept() {
        acceptor_.async_accept(
            hub_->io, [self = shared_from_this()](beast::error_code ec, Socket socket) {
                if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
                if (ec == boost::system::errc::too_many_files_open ||
                    ec == boost::system::errc::too_many_files_open_in_system)
                    return self->outOfDescriptors();
                if (ec)
                    self->logRarely("accept failed: " + ec.message());
                else
                    self->admit(std::move(socket));
                self->accept();
            });
    }

    uint16_t port() const override { return port_; }

    void stop() override {
        beast::error_code ignored;
        acceptor_.close(ignored);
        backoff_.cancel();
        hub_->stopSweeping();
    }

  private:
    void admit(Socket socket) {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::string key;
        bool dropped = false;
        const bool served = hub_->admits(remoteOf(socket), key, dropped);
        if (dropped) {
            ++turnedAway_;
            logRarely("server or one address full, connections closed unanswered");
            return;  // the socket closes as it goes out of scope
        }
        if (!served) ++turnedAway_;
        auto* tls = hub_->serving.tls;
        std::make_shared<Connection>(
            tls ? Stream(std::move(socket), *tls) : Stream(std::move(socket)), hub_, !served,
            std::move(key))
            ->start();
    }

    /// No descriptor left for a new socket: the reserve one lets us take a waiting client
    /// off the queue and close it, then accepting pauses so the loop does not spin.
    void outOfDescriptors() {
        if (turnAwayWithReserve(acceptor_, reserve_)) ++turnedAway_;
        logRarely("out of file descriptors; accepting paused");
        backoff_.expires_after(kAcceptBackoff);
        backoff_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec && self->acceptor_.is_open()) self->accept();
        });
    }

    /// One log line per interval for conditions that may repeat thousands of times a second.
    void logRarely(const std::string& what) {
        ++suppressed_;
        const auto now = Clock::now();
        if (now < nextLog_) return;
        nextLog_ = now + kLogInterval;
        spdlog::warn("relay: {} ({} times; {} clients turned away so far)", what, suppressed_,
                     turnedAway_);
        suppressed_ = 0;
    }

    tcp::acceptor acceptor_;
    std::shared_ptr<Hub> hub_;
    net::steady_timer backoff_;
    uint16_t port_ = 0;
    int reserve_ = -1;
    uint64_t turnedAway_ = 0;
    uint64_t suppressed_ = 0;
    Clock::time_point nextLog_{};
};

class SocketAdopter final : public Adopter {
  public:
    SocketAdopter(net::io_context& io, RelayService& service, const ServerOptions& options,
                  const PortServing& serving)
        : hub_(std::make_shared<Hub>(io, service, options, serving)) {
        hub_->startSweeping();
    }
    ~SocketAdopter() override { hub_->stopSweeping(); }

    void adopt(int fd, std::string head) override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        Socket socket(hub_->io);
        beast::error_code ec;
        socket.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
        if (ec) {
            ::close(fd);
            return;
        }
        std::string key;
        bool dropped = false;
        const bool served = hub_->admits(remoteOf(socket), key, dropped);
        if (dropped) return;
        std::make_shared<Connection>(Stream(std::move(socket)), hub_, !served, std::move(key),
                                     std::move(head))
            ->start();
    }
    void stop() override { hub_->stopSweeping(); }

  private:
    std::shared_ptr<Hub> hub_;
};

}  // namespace

std::shared_ptr<Adopter> Adopter::create(net::io_context& io, RelayService& service,
                                         const ServerOptions& options, const PortServing& serving) {
    return std::make_shared<SocketAdopter>(io, service, options, serving);
}

std::shared_ptr<Listener> Listener::start(net::io_context& io, RelayService& service,
                                          const ServerOptions& options, const PortServing& serving,
                                          std::string& error) {
    auto listener = std::make_shared<TcpListener>(io, service, options, serving);
    if (!listener->bind(error)) return nullptr;
    listener->accept();
    return listener;
}

}  // namespace gw::relay
