/*
 * Runs a WebSocket connection, plain or over TLS, on a dedicated io thread and trades data with
 * the caller through two queues guarded by one mutex. A Session resolves, connects and shakes
 * hands, then reads and writes until finish() ends it. Outgoing bytes move from Impl::outgoing to
 * the session's pending queue and leave one frame at a time; incoming frames are decoded and
 * pushed to inbound, which take() empties. Session state is touched on the io thread alone and so
 * needs no lock. Each asynchronous handler holds a shared_ptr, which keeps a session alive after a
 * newer one has replaced it.
 */
#include "relay/client/transport.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "relay/protocol/codec.h"
#include "relay/protocol/relay_stream.h"
#include "relay/protocol/websocket_setup.h"

namespace gw::relay {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
namespace ssl = boost::asio::ssl;
using Stream = MaybeTlsStream<tcp::socket>;

/// What a wss:// connection trusts: the given certificates or the system's, always checked.
std::unique_ptr<ssl::context> clientTls(const TransportSettings& s, std::string& error) {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3);
    // Makes the handshake fail when the server's certificate does not lead to a trusted one. The
    // host name is a separate check, set in tlsHandshake().
    context->set_verify_mode(ssl::verify_peer);
    beast::error_code ec;
    if (s.caFile.empty())
        context->set_default_verify_paths(ec);
    else
        context->load_verify_file(s.caFile, ec);
    // A null result makes Session::start() report ConnectFailed with this text instead of
    // connecting.
    if (ec) {
        error = "cannot read the certificates to trust" +
                (s.caFile.empty() ? std::string() : " in " + s.caFile);
        return nullptr;
    }
    return context;
}

/// Messages waiting to go out, already cut into frames the server accepts: at most the
/// protocol's frame size and message count each.
class FrameQueue {
  public:
    void add(std::string_view encoded, size_t messages = 1) {
        // One call's bytes are not split across frames: when they would push the last frame over
        // either limit, a new frame is opened for them. With one message per call, the 257th call
        // starts a second frame even if the bytes would still fit.
        if (frames_.empty() || frames_.back().bytes.size() + encoded.size() > kMaxBytes ||
            frames_.back().messages + messages > kMaxMessages)
            frames_.emplace_back();
        frames_.back().bytes.append(encoded);
        frames_.back().messages += messages;
    }
    // Appends whole frames without merging them into the last one here, so the opening frame stays
    // separate from what was queued later.
    void takeAll(FrameQueue& from) {
        for (auto& f : from.frames_) frames_.push_back(std::move(f));
        from.frames_.clear();
    }
    bool empty() const { return frames_.empty(); }
    void clear() { frames_.clear(); }
    // The queue must not be empty; write() checks that before calling.
    std::string pop() {
        std::string bytes = std::move(frames_.front().bytes);
        frames_.pop_front();
        return bytes;
    }

  private:
    static constexpr size_t kMaxBytes = Limits::kMaxFrameBytes;
    static constexpr size_t kMaxMessages = 256;
    struct Frame {
        std::string bytes;
        size_t messages = 0;
    };
    std::deque<Frame> frames_;
};

// Milliseconds on the steady clock, so changes to the wall clock do not disturb round trips. The
// value has meaning only when compared with another from this same clock.
uint64_t nowMs() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch())
            .count());
}

}  // namespace

struct Transport::Impl {
    // ---- Shared with the main thread (under mutex) ----
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Inbound> inbound;
    size_t inboundBytes = 0;
    bool readHeld = false;  ///< the session stopped reading until the queue is taken
    FrameQueue outgoing;
    bool flushPosted = false;
    // Atomic because the io thread stores it and rttMs() reads it without taking the mutex.
    std::atomic<int> rtt{-1};
    std::atomic<uint64_t> generation{0};

    net::io_context io{1};
    // Keeps io.run() from returning while no connection has work pending; the destructor releases
    // it so the thread can end.
    net::executor_work_guard<net::io_context::executor_type> work{io.get_executor()};
    std::thread thread;

    struct Session;
    std::shared_ptr<Session> session;  // io thread only

    void push(Inbound item) {
        {
            std::lock_guard lock(mutex);
            inbound.push_back(std::move(item));
        }
        // Notified after the lock is released, so a woken waiter does not immediately block on the
        // mutex.
        arrived.notify_all();
    }
    /// Counts a frame's bytes in; true when the queue is full and reading should wait.
    bool received(size_t bytes) {
        // The limit is tested after adding, so the frame that crosses it is still delivered. With
        // 4,190,000 bytes waiting, a 10,000-byte frame makes 4,200,000, above the 4,194,304
        // allowed, and reading stops.
        std::lock_guard lock(mutex);
        inboundBytes += bytes;
        readHeld = inboundBytes > Transport::kMaxInboundBytes;
        return readHeld;
    }
};

/// One connection; lives on the io thread.
struct Transport::Impl::Session : std::enable_shared_from_this<Session> {
    Session(Impl& owner, TransportSettings s, uint64_t gen, std::string_view first)
        : impl(owner),
          settings(std::move(s)),
          generation(gen),
          tlsContext(settings.secure ? clientTls(settings, tlsError) : nullptr),
          resolver(owner.io),
          ws(tlsContext ? Stream(tcp::socket(owner.io), *tlsContext)
                        : Stream(tcp::socket(owner.io))),
          timer(owner.io) {
        // Queued ahead of anything from Impl::outgoing, which write() appends behind it once the
        // handshake is done.
        pending.add(first);
    }

    // Separate from the constructor because shared_from_this() works only once a shared_ptr owns
    // the session.
    void start() {
        if (settings.secure && !tlsContext)
            return net::post(impl.io, [self = shared_from_this()] {
                self->finish(DisconnectCause::ConnectFailed, self->tlsError);
            });
        lastHeard = lastSent = SteadyClock::now();
        // One deadline covers resolving, connecting and both handshakes. It is replaced by the
        // heartbeat interval when the WebSocket opens.
        armTimer(std::chrono::milliseconds(settings.connectTimeoutMs));
        resolver.async_resolve(settings.host, std::to_string(settings.port),
                               [self = shared_from_this()](beast::error_code ec,
                                                           const tcp::resolver::results_type& r) {
                                   if (ec)
                                       return self->finish(DisconnectCause::ConnectFailed,
                                                           ec.message());
                                   self->connect(r);
                               });
    }

    void connect(const tcp::resolver::results_type& results) {
        // Tries the resolved addresses in turn until one accepts, all within the deadline set in
        // start().
        net::async_connect(
            beast::get_lowest_layer(ws), results,
            [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
                if (ec) return self->finish(DisconnectCause::ConnectFailed, ec.message());
                beast::error_code ignored;
                // Turns off Nagle's algorithm so small frames are not held back to be combined. A
                // failure here costs latency only, so it is ignored.
                beast::get_lowest_layer(self->ws).set_option(tcp::no_delay(true), ignored);
                if (self->ws.next_layer().secure()) return self->tlsHandshake();
                self->handshake();
            });
    }

    void tlsHandshake() {
        auto& tls = ws.next_layer().tls();
        // The name the certificate must carry; SNI too, which takes names, not addresses.
        tls.set_verify_callback(ssl::host_name_verification(settings.host));
        beast::error_code ec;
        net::ip::make_address(settings.host, ec);
        if (ec) SSL_set_tlsext_host_name(tls.native_handle(), settings.host.c_str());
        tls.async_handshake(
            ssl::stream_base::client, [self = shared_from_this()](beast::error_code error) {
                if (error)
                    return self->finish(DisconnectCause::ConnectFailed, "TLS: " + error.message());
                self->handshake();
            });
    }

    void handshake() {
        // The session's timer gives up a handshake or a silent server.
        setUpRelayStream(ws, Limits::kMaxFrameBytes);
        const std::string host = settings.host + ":" + std::to_string(settings.port);
        ws.async_handshake(host, settings.path, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->finish(DisconnectCause::ConnectFailed, ec.message());
            // Order matters here: write() does nothing until opened is set, and TransportOpened is
            // queued before the first read so that it precedes every message of this connection.
            self->opened = true;
            self->lastHeard = SteadyClock::now();
            self->impl.push({self->generation, TransportOpened{}});
            self->scheduleHeartbeat();
            self->read();
            self->write();
        });
    }

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec) return self->onReadError(ec);
            self->lastHeard = SteadyClock::now();
            const auto data = self->buffer.cdata();
            auto decoded =
                decodeServerFrame(std::string_view(static_cast<const char*>(data.data()), n));
            // Emptied after each frame, so the next read starts at the beginning of the buffer and
            // n again covers all of its contents.
            self->buffer.consume(self->buffer.size());
            const bool full = self->impl.received(n);
            for (auto& m : decoded.messages) {
                if (const auto* pong = std::get_if<Pong>(&m)) {
                    // The pong carries back the time heartbeat() put in the ping, so both ends of
                    // the subtraction come from nowMs(). A ping stamped 1000 whose pong is read at
                    // 1042 gives 42. Pongs stay out of the inbound queue.
                    self->impl.rtt = int(nowMs() - pong->clientTimeMs);
                    continue;
                }
                // Remembered as well as forwarded: when the socket ends, onReadError() reports the
                // server's own cause instead of a bare network error.
                if (const auto* bye = std::get_if<Bye>(&m)) self->bye = *bye;
                self->impl.push({self->generation, std::move(m)});
            }
            // Messages decoded before the fault are already queued, so the caller receives them
            // ahead of TransportClosed.
            if (!decoded.ok()) {
                spdlog::warn("relay client: bad frame from server: {}", decoded.error);
                return self->finish(DisconnectCause::ConnectionLost,
                                    "bad frame from server: " + decoded.error);
            }
            // Leaving no read pending lets the socket's receive buffer fill, and TCP then slows
            // the server down.
            if (full)
                self->readHeld = true;  // take() starts reading again
            else
                self->read();
        });
    }

    /// The main thread took the queue.
    void resumeReading() {
        // Without a held read one is already pending, and a WebSocket stream allows a single read
        // at a time. The call may also reach a newer session than the one that was held.
        if (!readHeld || done) return;
        readHeld = false;
        lastHeard = SteadyClock::now();  // not reading was ours, not the server's silence
        read();
    }

    // Also handles failed writes. The order of the tests decides the cause: a local close or a
    // timeout makes the pending operation fail too, and would look like a lost connection if ec
    // were examined first.
    void onReadError(beast::error_code ec) {
        if (closedLocally) return finish(DisconnectCause::None, "");
        if (timedOut)
            return finish(DisconnectCause::ClientTimeout, "no message from the server in time");
        if (bye) return finish(bye->cause, bye->reason);
        if (ec == websocket::error::closed) {
            const auto& r = ws.reason();
            std::string text(r.reason.begin(), r.reason.end());
            // A close frame may carry a code without text; code 1001 then reads "closed with code
            // 1001".
            if (text.empty()) text = "closed with code " + std::to_string(int(r.code));
            return finish(DisconnectCause::ClosedByServer, text);
        }
        finish(DisconnectCause::ConnectionLost, ec.message());
    }

    // ---- Writing ----

    void write() {
        // A stream takes one write at a time. A call that arrives during a write can return here
        // because the completion handler calls write() again and picks up what was queued
        // meanwhile.
        if (!opened || writeActive || done) return;
        {
            std::lock_guard lock(impl.mutex);
            // Cleared under the same lock that empties the queue: a send() before this point is
            // part of the batch, and one after it posts a new flush.
            impl.flushPosted = false;
            pending.takeAll(impl.outgoing);
        }
        if (pending.empty()) {
            // The close frame waits until the queue has drained, so messages sent before close()
            // still go out. closeStarted keeps a later call from starting a second close.
            if (closedLocally && !closeStarted) {
                closeStarted = true;
                ws.async_close(websocket::close_code::normal,
                               [self = shared_from_this()](beast::error_code) {
                                   self->finish(DisconnectCause::None, "");
                               });
            }
            return;
        }
        // Held in a member because async_write refers to the bytes until its handler runs.
        writing = pending.pop();
        writeActive = true;
        lastSent = SteadyClock::now();
        ws.async_write(net::buffer(writing),
                       [self = shared_from_this()](beast::error_code ec, size_t) {
                           self->writeActive = false;
                           if (ec) return self->onReadError(ec);
                           self->writing.clear();
                           self->write();
                       });
    }

    void close() {
        if (done) return;
        closedLocally = true;
        // Before the handshake completes there is no WebSocket to close politely, so the attempt
        // is dropped at once.
        if (!opened) return finish(DisconnectCause::None, "");
        write();
    }

    // ---- Time ----

    void armTimer(std::chrono::milliseconds after) {
        // Setting a new expiry cancels the previous wait, whose handler then sees an error and
        // returns. At most one wait is therefore active.
        timer.expires_after(after);
        timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->done) return;
            if (!self->opened)
                return self->finish(DisconnectCause::ConnectFailed, "connect timed out");
            self->heartbeat();
        });
    }

    void scheduleHeartbeat() {
        // Checks run four times per shorter interval, but at least 10 ms apart. With the defaults
        // of 1000 and 5000 the step is 250 ms, so a ping or timeout may come about that much late.
        const int step = std::max(10, std::min(settings.heartbeatMs, settings.timeoutMs) / 4);
        armTimer(std::chrono::milliseconds(step));
    }

    void heartbeat() {
        const auto now = SteadyClock::now();
        const auto sinceHeard =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastHeard).count();
        const auto sinceSent =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastSent).count();
        // While reading is held lastHeard cannot advance, so silence then says nothing about the
        // server.
        if (sinceHeard > settings.timeoutMs && !readHeld) {
            timedOut = true;
            beast::error_code ignored;
            beast::get_lowest_layer(ws).close(ignored);  // the pending read ends with the timeout
            return;
        }
        // Silence in either direction calls for a ping: a client that sends steadily still needs
        // an answer to learn whether the server is there. The lastPing test spaces pings by
        // heartbeatMs, as otherwise each 250 ms step would add another while the server is quiet.
        if (!closedLocally &&
            (sinceSent >= settings.heartbeatMs || sinceHeard >= settings.heartbeatMs) &&
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastPing).count() >=
                settings.heartbeatMs) {
            lastPing = now;
            std::string bytes;
            encode(ClientMessage{Ping{nowMs()}}, bytes);
            {
                std::lock_guard lock(impl.mutex);
                impl.outgoing.add(bytes);
            }
            write();
        }
        scheduleHeartbeat();
    }

    // The single end of a session. The first caller's cause wins; closing the socket makes pending
    // operations fail, and their handlers come back here and stop at done.
    void finish(DisconnectCause cause, std::string reason) {
        if (done) return;
        done = true;
        timer.cancel();
        resolver.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).close(ignored);
        impl.push({generation, TransportClosed{cause, std::move(reason)}});
    }

    Impl& impl;
    TransportSettings settings;
    uint64_t generation;
    // Declared before tlsContext because clientTls() writes to it while tlsContext is being
    // initialised, and members are built in declaration order.
    std::string tlsError;
    std::unique_ptr<ssl::context> tlsContext;  ///< before ws, which refers to it
    tcp::resolver resolver;
    websocket::stream<Stream> ws;
    net::steady_timer timer;
    beast::flat_buffer buffer;
    FrameQueue pending;
    std::string writing;
    std::optional<Bye> bye;
    bool opened = false;
    bool writeActive = false;
    bool closedLocally = false;
    bool closeStarted = false;
    bool timedOut = false;
    // The io thread's own record that no read is pending; Impl::readHeld is the copy take() sees
    // under the mutex.
    bool readHeld = false;
    bool done = false;
    SteadyClock::time_point lastHeard, lastSent, lastPing;
};

Transport::Transport() : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

Transport::~Transport() {
    // The session is ended on its own thread, without a closing handshake. Handlers capture the
    // raw Impl pointer, which stays valid because join() returns before impl_ is destroyed.
    net::post(impl_->io, [impl = impl_.get()] {
        if (impl->session) impl->session->finish(DisconnectCause::None, "");
        impl->session.reset();
        impl->work.reset();
    });
    impl_->thread.join();
}

uint64_t Transport::open(const TransportSettings& settings, std::string first) {
    const uint64_t gen = ++impl_->generation;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->outgoing.clear();
        // A finished session returns from write() before clearing this flag. Left set, it would
        // stop send() from posting a flush for the new connection.
        impl_->flushPosted = false;
    }
    net::post(impl_->io, [impl = impl_.get(), settings, gen, first = std::move(first)] {
        // The old session may finish after the new one has started. Its TransportClosed carries
        // the old generation, which is how the receiver tells them apart.
        if (impl->session) impl->session->close();
        impl->session = std::make_shared<Impl::Session>(*impl, settings, gen, first);
        impl->session->start();
    });
    return gen;
}

void Transport::send(std::string_view encoded) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->outgoing.add(encoded);
        // A flush already on its way will pick these bytes up, so three quick sends cost one post
        // and usually share a frame.
        if (impl_->flushPosted) return;
        impl_->flushPosted = true;
    }
    net::post(impl_->io, [impl = impl_.get()] {
        if (impl->session) impl->session->write();
    });
}

void Transport::close() {
    net::post(impl_->io, [impl = impl_.get()] {
        if (impl->session) impl->session->close();
    });
}

std::vector<Inbound> Transport::take() {
    std::vector<Inbound> out;
    bool resume = false;
    {
        std::lock_guard lock(impl_->mutex);
        out.swap(impl_->inbound);
        impl_->inboundBytes = 0;
        // Clearing the flag here means one resume is posted per hold. It runs after the read
        // handler that caused the hold, since both use the single io thread, so Session::readHeld
        // is set by then.
        resume = std::exchange(impl_->readHeld, false);
    }
    if (resume)
        net::post(impl_->io, [impl = impl_.get()] {
            if (impl->session) impl->session->resumeReading();
        });
    return out;
}

size_t Transport::inboundBytes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->inboundBytes;
}

bool Transport::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // The condition is tested before sleeping and after each wake-up, so earlier arrivals and
    // spurious wake-ups are both handled. Nothing is removed from the queue.
    return impl_->arrived.wait_for(lock, timeout, [&] { return !impl_->inbound.empty(); });
}

int Transport::rttMs() const { return impl_->rtt; }

}  // namespace gw::relay
