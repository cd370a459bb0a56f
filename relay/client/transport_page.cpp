// The page's Transport: the browser's WebSocket through the page's imports. Everything runs on
// the one thread there is: the page's events arrive between frames, and take() (called every
// frame) also sends the heartbeat and notices a silent server.
#include <spdlog/spdlog.h>

#include <chrono>
#include <map>
#include <optional>

#include "platform/page_imports.h"
#include "relay/client/page_socket.h"
#include "relay/client/transport.h"
#include "relay/protocol/codec.h"

namespace gw::relay {

namespace {

using SteadyClock = std::chrono::steady_clock;

uint64_t nowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch())
            .count());
}

// Elapsed whole milliseconds, rounded down.
long long msSince(SteadyClock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t).count();
}

// Socket ids are unique for the whole run, so a late event of an old socket finds nobody.
int nextSocket = 0;

// The state behind the page's Transport. Its Impl derives from this type so that the event
// functions below can work on a connection without access to Transport's private Impl.
struct PageSocket {
    uint64_t generation = 0;
    int socket = 0;  // 0: none open
    TransportSettings settings;
    bool opened = false;
    bool closing = false;  // we closed it
    SteadyClock::time_point closeAsked;
    std::optional<Bye> bye;
    // Each entry is sent as a message of its own, in order, with the one given to open() at the
    // front.
    std::vector<std::string> waiting;  // sent before the socket opened
    std::vector<Inbound> inbound;
    size_t inboundBytes = 0;
    int rtt = -1;
    SteadyClock::time_point lastHeard, lastSent, lastPing;

    void finish(DisconnectCause cause, std::string reason);
    void sendNow(std::string_view bytes) {
        gw_page_ws_send(socket, bytes.data(), static_cast<int>(bytes.size()));
        lastSent = SteadyClock::now();
    }
};

// Routes the page's events by socket id. The pointers do not own anything: finish() and the
// destructor erase an entry before its PageSocket goes away.
std::map<int, PageSocket*> sockets;

}  // namespace

struct Transport::Impl : PageSocket {};

void PageSocket::finish(DisconnectCause cause, std::string reason) {
    // Zero means the connection has already ended, so a second call adds no second
    // TransportClosed.
    if (socket == 0) return;
    gw_page_ws_close(socket);
    sockets.erase(socket);
    socket = 0;
    opened = false;
    waiting.clear();
    inbound.push_back({generation, TransportClosed{cause, std::move(reason)}});
}

Transport::Transport() : impl_(std::make_unique<Impl>()) {}

Transport::~Transport() {
    // Erasing the id makes later events for it find no entry, instead of a pointer to a destroyed
    // object. No TransportClosed is queued, as take() can no longer be called.
    if (impl_->socket != 0) {
        gw_page_ws_close(impl_->socket);
        sockets.erase(impl_->socket);
    }
}

uint64_t Transport::open(const TransportSettings& settings, std::string first) {
    PageSocket& s = *impl_;
    // Must come before the generation is raised, so that the TransportClosed of the old connection
    // carries the old number.
    if (s.socket != 0) s.finish(DisconnectCause::None, "");
    s.generation++;
    s.settings = settings;
    s.socket = ++nextSocket;
    s.opened = false;
    s.closing = false;
    s.bye.reset();
    s.waiting.clear();
    s.waiting.push_back(std::move(first));
    // lastSent doubles as the start of the connection attempt, since nothing is sent before the
    // socket opens. Setting lastPing delays the first ping by at least heartbeatMs.
    s.lastHeard = s.lastSent = s.lastPing = SteadyClock::now();
    // Registered before the page is asked to open the socket, so an event can find its connection
    // from the start.
    sockets[s.socket] = &s;
    const bool bracket = settings.host.find(':') != std::string::npos;
    const std::string url = std::string(settings.secure ? "wss://" : "ws://") +
                            (bracket ? "[" + settings.host + "]" : settings.host) + ":" +
                            std::to_string(settings.port) + settings.path;
    gw_page_ws_open(s.socket, url.data(), static_cast<int>(url.size()));
    return s.generation;
}

void Transport::send(std::string_view encoded) {
    PageSocket& s = *impl_;
    // Messages sent with no connection, or after close(), are dropped silently.
    if (s.socket == 0 || s.closing) return;
    if (s.opened)
        s.sendNow(encoded);
    else
        s.waiting.emplace_back(encoded);
}

void Transport::close() {
    PageSocket& s = *impl_;
    if (s.socket == 0) return;
    // A socket that has not opened is ended here directly, and what was waiting is discarded with
    // it.
    if (!s.opened) {
        s.finish(DisconnectCause::None, "");
        return;
    }
    s.closing = true;
    // Starts the wait after which take() ends the connection itself; connectTimeoutMs serves as
    // the limit for closing too.
    s.closeAsked = SteadyClock::now();
    gw_page_ws_close(s.socket);  // TransportClosed follows with the page's close event
}

std::vector<Inbound> Transport::take() {
    PageSocket& s = *impl_;
    // A page that never reports the close still ends the connection for the client.
    if (s.socket != 0 && s.closing && msSince(s.closeAsked) > s.settings.connectTimeoutMs)
        s.finish(DisconnectCause::None, "");
    if (s.socket != 0 && !s.closing) {
        // Measured from open(), because lastSent does not move until the socket has opened.
        const long long connecting = s.opened ? 0 : msSince(s.lastSent);
        if (!s.opened && connecting > s.settings.connectTimeoutMs) {
            s.finish(DisconnectCause::ConnectFailed, "connect timed out");
        } else if (s.opened && msSince(s.lastHeard) > s.settings.timeoutMs) {
            s.finish(DisconnectCause::ClientTimeout, "no message from the server in time");
        } else if (s.opened &&
                   (msSince(s.lastSent) >= s.settings.heartbeatMs ||
                    msSince(s.lastHeard) >= s.settings.heartbeatMs) &&
                   msSince(s.lastPing) >= s.settings.heartbeatMs) {
            // Reached when either direction has been quiet for heartbeatMs and the last ping is as
            // old. With the default of 1000, a silent server is pinged about once a second until
            // the 5000 ms timeout.
            s.lastPing = SteadyClock::now();
            std::string bytes;
            encode(ClientMessage{Ping{nowMs()}}, bytes);
            s.sendNow(bytes);
        }
    }
    std::vector<Inbound> out;
    // Taken after the checks above, so a timeout found in this call is returned by this call.
    out.swap(s.inbound);
    s.inboundBytes = 0;
    return out;
}

size_t Transport::inboundBytes() const { return impl_->inboundBytes; }

// Returns at once whatever the timeout: blocking the only thread would keep the page's events from
// arriving.
bool Transport::wait(std::chrono::milliseconds) { return !impl_->inbound.empty(); }

int Transport::rttMs() const { return impl_->rtt; }

// ---- The page's events ----------------------------------------------------------------------

namespace page_socket {

void opened(int id) {
    const auto it = sockets.find(id);
    if (it == sockets.end()) return;
    PageSocket& s = *it->second;
    s.opened = true;
    s.lastHeard = SteadyClock::now();
    // Queued before the waiting messages are sent, so it comes ahead of any reply to them.
    s.inbound.push_back({s.generation, TransportOpened{}});
    for (const std::string& bytes : s.waiting) s.sendNow(bytes);
    s.waiting.clear();
}

void message(int id, std::string_view bytes) {
    const auto it = sockets.find(id);
    if (it == sockets.end()) return;
    PageSocket& s = *it->second;
    s.lastHeard = SteadyClock::now();
    s.inboundBytes += bytes.size();
    auto decoded = decodeServerFrame(bytes);
    for (auto& m : decoded.messages) {
        if (const auto* pong = std::get_if<Pong>(&m)) {
            // Both times come from nowMs(), as take() stamped the ping with it. The pong itself is
            // not passed on.
            s.rtt = static_cast<int>(nowMs() - pong->clientTimeMs);
            continue;
        }
        // Kept for closed(), which prefers the cause the server gave over the close code, and also
        // forwarded like other messages.
        if (const auto* bye = std::get_if<Bye>(&m)) s.bye = *bye;
        s.inbound.push_back({s.generation, std::move(m)});
    }
    // Messages decoded before the fault are already in inbound and precede the TransportClosed
    // added here.
    if (!decoded.ok()) {
        spdlog::warn("relay client: bad frame from server: {}", decoded.error);
        s.finish(DisconnectCause::ConnectionLost, "bad frame from server: " + decoded.error);
    }
}

// Leaves the connection as it is; closed() or a timeout in take() ends it.
void error(int id) {
    if (sockets.count(id)) spdlog::info("relay client: the page's socket reported an error");
}

void closed(int id, int code, std::string reason) {
    const auto it = sockets.find(id);
    if (it == sockets.end()) return;
    PageSocket& s = *it->second;
    const bool wasOpen = s.opened;
    DisconnectCause cause = DisconnectCause::ConnectionLost;
    // The tests run from the most specific knowledge to the least: our own close, the server's
    // Bye, a socket that did not open, then the close code. Codes 1000 and 1001 are orderly
    // WebSocket closes; another code, such as 1006, keeps ConnectionLost and without text reads
    // "the connection was lost (code 1006)".
    if (s.closing) {
        cause = DisconnectCause::None;
        reason.clear();
    } else if (s.bye) {
        cause = s.bye->cause;
        reason = s.bye->reason;
    } else if (!wasOpen) {
        cause = DisconnectCause::ConnectFailed;
        if (reason.empty()) reason = "could not connect (code " + std::to_string(code) + ")";
    } else if (code == 1000 || code == 1001) {
        cause = DisconnectCause::ClosedByServer;
        if (reason.empty()) reason = "closed with code " + std::to_string(code);
    } else if (reason.empty()) {
        reason = "the connection was lost (code " + std::to_string(code) + ")";
    }
    s.finish(cause, std::move(reason));
}

}  // namespace page_socket

}  // namespace gw::relay
