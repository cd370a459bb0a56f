/*
 * Turns the loops' atomic counters into a text page and serves it over HTTP from a single extra
 * thread. The event loops write their figures at any time; a timer on the metrics thread turns two
 * of the counters into rates and takes the worst delays once a second, and a request for the page
 * combines those stored results with fresh counter reads. Apart from the atomics, the server's
 * state needs no lock, because after the thread starts its handlers run on that thread alone.
 * Start order matters: bind the port, take the baseline, queue the first work, then start the
 * thread.
 */
#include "relay/server/metrics.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace gw::relay {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// ---- Reasons ----

std::string_view cutOffLabel(CutOffReason reason) {
    // Indexed by the enum's value, so the order must match CutOffReason: FloodMessages is 1 and
    // gives "flood_messages". A reason added to the enum without a label here still compiles and
    // yields an empty label.
    static constexpr std::array<std::string_view, kCutOffReasons> labels = {
        "flood_bytes", "flood_messages",  "flood_room_ops", "bad_message",
        "protocol",    "hello_timeout",   "silent",         "not_reading",
        "server_full", "server_stopping", "other"};
    return labels[size_t(reason)];
}

CutOffReason cutOffReasonOf(std::string_view text) {
    struct Known {
        std::string_view prefix;
        CutOffReason reason;
    };
    // Matched by prefix, so a text may carry details after it: "bad message: truncated" still
    // counts as BadMessage. Changing the wording of a Bye text without changing its prefix here
    // moves it to Other.
    static constexpr Known known[] = {
        {"too many bytes", CutOffReason::FloodBytes},
        {"too many messages", CutOffReason::FloodMessages},
        {"too many room operations", CutOffReason::FloodRoomOps},
        {"bad message", CutOffReason::BadMessage},
        {"binary frames expected", CutOffReason::BadMessage},
        {"Hello expected first", CutOffReason::Protocol},
        {"Hello sent twice", CutOffReason::Protocol},
        {"unknown application id", CutOffReason::Protocol},
        {"user id missing", CutOffReason::Protocol},
        {"unsupported protocol version", CutOffReason::Protocol},
        {"Hello not received in time", CutOffReason::HelloTimeout},
        {"no message received in time", CutOffReason::Silent},
        {"not reading its messages", CutOffReason::NotReading},
        {"server full", CutOffReason::ServerFull},
        {"server stopping", CutOffReason::ServerStopping},
    };
    // substr stops at the end of a short text, so an empty or cut-off text simply fails to match.
    for (const auto& k : known)
        if (text.substr(0, k.prefix.size()) == k.prefix) return k.reason;
    return CutOffReason::Other;
}

// Raises the stored maximum without a lock. The metrics thread may swap in 0 between the load and
// the store; the exchange then fails, reloads `seen` and tries again. With 400 stored and 700
// coming in, a reset in between makes `seen` 0, and 700 is stored for the next second instead of
// being lost.
void LoopMetrics::noteDelay(int64_t us) {
    int64_t seen = delayMaxUs.load(std::memory_order_relaxed);
    while (us > seen && !delayMaxUs.compare_exchange_weak(seen, us, std::memory_order_relaxed)) {
    }
}

// ---- The page ----

namespace {

// The loops keep counting while this adds them up, so the total is not a snapshot of one instant.
// The signed overload below exists because gauges have another atomic type.
uint64_t sum(const std::vector<const LoopMetrics*>& loops,
             std::atomic<uint64_t> LoopMetrics::*counter) {
    uint64_t total = 0;
    for (const auto* l : loops) total += (l->*counter).load(std::memory_order_relaxed);
    return total;
}

int64_t sum(const std::vector<const LoopMetrics*>& loops,
            std::atomic<int64_t> LoopMetrics::*gauge) {
    int64_t total = 0;
    for (const auto* l : loops) total += (l->*gauge).load(std::memory_order_relaxed);
    return total;
}

// Builds the page's text. The type of the value picks the sample() overload: 1234567 as a uint64_t
// prints in full, while as a double it would print as 1.23457e+06.
class Page {
  public:
    // The text format wants these two lines once per metric, ahead of its samples. A metric with
    // several labelled samples therefore calls this once and then sample() per label.
    void family(const char* name, const char* type, const char* help) {
        text_ += "# HELP ";
        text_ += name;
        text_ += ' ';
        text_ += help;
        text_ += "\n# TYPE ";
        text_ += name;
        text_ += ' ';
        text_ += type;
        text_ += '\n';
    }
    /// Counts print whole, however large; rates and seconds with six figures.
    void sample(const char* name, const std::string& labels, double value) {
        char number[64];
        std::snprintf(number, sizeof number, "%.6g", value);
        put(name, labels, number);
    }
    void sample(const char* name, const std::string& labels, uint64_t value) {
        put(name, labels, std::to_string(value));
    }
    void sample(const char* name, const std::string& labels, int64_t value) {
        put(name, labels, std::to_string(value));
    }
    template <class T>
    void one(const char* name, const char* type, const char* help, T value) {
        // T must be exactly double, uint64_t or int64_t in effect: a plain int converts equally
        // well to all three and the call would be ambiguous.
        family(name, type, help);
        sample(name, {}, value);
    }
    // Moves the text out, so the page is spent afterwards.
    std::string take() { return std::move(text_); }

  private:
    void put(const char* name, const std::string& labels, const std::string& number) {
        text_ += name;
        // `labels` comes already formatted, as in loop="0", and gets its braces here; nothing is
        // escaped, so label values must not contain quotes, backslashes or line breaks.
        if (!labels.empty()) text_ += '{' + labels + '}';
        text_ += ' ';
        text_ += number;
        text_ += '\n';
    }
    std::string text_;
};

std::string loopLabel(size_t i) { return "loop=\"" + std::to_string(i) + "\""; }

}  // namespace

std::string renderMetrics(const std::vector<const LoopMetrics*>& loops, const PageExtras& x) {
    Page p;
    p.one("gallowind_relay_connections", "gauge", "Open client connections.",
          sum(loops, &LoopMetrics::connections));
    p.one("gallowind_relay_connections_total", "counter", "Client connections accepted.",
          sum(loops, &LoopMetrics::connectionsTotal));
    p.one("gallowind_relay_rooms", "gauge", "Rooms open on this node.",
          sum(loops, &LoopMetrics::rooms));
    p.one("gallowind_relay_players_online", "gauge", "Greeted players connected to this node.",
          sum(loops, &LoopMetrics::players));
    p.one("gallowind_relay_messages_in_total", "counter", "Messages received from clients.",
          sum(loops, &LoopMetrics::messagesIn));
    p.one("gallowind_relay_deliveries_out_total", "counter",
          "Messages queued for clients (one per recipient).",
          sum(loops, &LoopMetrics::deliveriesOut));
    p.one("gallowind_relay_messages_in_per_second", "gauge",
          "Messages received over the last second.", x.messagesInPerSecond);
    p.one("gallowind_relay_deliveries_out_per_second", "gauge",
          "Messages queued for clients over the last second.", x.deliveriesOutPerSecond);

    p.family("gallowind_relay_cut_offs_total", "counter",
             "Connections the relay ended, by reason.");
    // Reasons that never occurred are printed with 0 too, so each series exists before its first
    // cut-off.
    for (size_t r = 0; r < kCutOffReasons; ++r) {
        uint64_t n = 0;
        for (const auto* l : loops) n += l->cutOffs[r].load(std::memory_order_relaxed);
        p.sample("gallowind_relay_cut_offs_total",
                 "reason=\"" + std::string(cutOffLabel(CutOffReason(r))) + "\"", n);
    }

    p.family("gallowind_relay_memory_budget_used_bytes", "gauge",
             "Sockets, unsent data and room buffers counted against the budget, per loop.");
    for (size_t i = 0; i < loops.size(); ++i)
        p.sample("gallowind_relay_memory_budget_used_bytes", loopLabel(i),
                 loops[i]->budgetUsedBytes.load(std::memory_order_relaxed));
    p.family("gallowind_relay_memory_budget_bytes", "gauge", "The memory budget, per loop.");
    for (size_t i = 0; i < loops.size(); ++i)
        p.sample("gallowind_relay_memory_budget_bytes", loopLabel(i),
                 loops[i]->budgetBytes.load(std::memory_order_relaxed));
    // Left out when unknown, since a -1 on the page would read as a real size.
    if (x.residentBytes >= 0)
        p.one("gallowind_relay_resident_memory_bytes", "gauge",
              "Resident set size of the relay process.", x.residentBytes);

    p.family("gallowind_relay_loop_delay_seconds", "gauge",
             "Worst lateness of each event loop's timer over the last second.");
    // A caller may pass fewer delays than loops; the loops without one show 0.
    for (size_t i = 0; i < loops.size(); ++i)
        p.sample("gallowind_relay_loop_delay_seconds", loopLabel(i),
                 i < x.loopDelaySeconds.size() ? x.loopDelaySeconds[i] : 0.0);
    return p.take();
}

int64_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long long size = 0, resident = 0;
    // The first two fields are the total and the resident size, both in pages: 2,500 resident
    // pages of 4,096 bytes make 10,240,000 bytes.
    const int read = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    if (read != 2) return -1;
    return int64_t(resident) * int64_t(::sysconf(_SC_PAGESIZE));
}

// ---- The server ----

namespace {

// Bounds both the read buffer and the request's header, so a client cannot make an exchange grow
// beyond it.
constexpr size_t kMaxRequestBytes = 8192;
constexpr size_t kMaxClients = 16;
/// A scrape takes milliseconds: this is the whole exchange's time, request and answer.
constexpr auto kExchangeTimeout = std::chrono::seconds(1);

// Runs acceptor, timer and exchanges on one io_context with one thread. The LoopMetrics objects
// are held by plain pointer and must outlive the server.
class HttpMetricsServer final : public MetricsServer {
  public:
    explicit HttpMetricsServer(std::vector<const LoopMetrics*> loops)
        : loops_(std::move(loops)), acceptor_(io_), sampler_(io_) {
        // One slot per loop from the start: sample() writes by index, and a page asked for before
        // the first sample shows zeros.
        extras_.loopDelaySeconds.assign(loops_.size(), 0.0);
    }

    ~HttpMetricsServer() override {
        // Posted so that the acceptor and timer are touched on the thread that uses them; stop()
        // then ends run() even with exchanges still open. The join must finish before the members
        // go, since handlers use them. After a failed bind there is no thread, and the posted work
        // is dropped unrun.
        net::post(io_, [this] {
            beast::error_code ignored;
            acceptor_.close(ignored);
            sampler_.cancel();
            io_.stop();
        });
        if (thread_.joinable()) thread_.join();
    }

    bool bind(const std::string& host, uint16_t port, std::string& error) {
        beast::error_code ec;
        // Takes a literal IPv4 or IPv6 address; a host name such as "localhost" is not resolved
        // and fails here.
        const auto address = net::ip::make_address(host, ec);
        if (ec) return error = "bad metrics host address " + host, false;
        const tcp::endpoint endpoint(address, port);
        acceptor_.open(endpoint.protocol(), ec);
        // Lets a restarted relay bind again while old connections on the port are still in
        // TIME_WAIT. From here each step runs only if the ones before it succeeded, so `ec` keeps
        // the first error.
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec) return error = "cannot serve metrics on " + host + ": " + ec.message(), false;
        // Read back from the socket, because with port 0 the system has picked the number.
        port_ = acceptor_.local_endpoint().port();
        return true;
    }

    void run() {
        // The baseline for the first rates. Left at zero, it would make the first sample count
        // messages from before the server started.
        lastSample_ = std::chrono::steady_clock::now();
        lastIn_ = sum(loops_, &LoopMetrics::messagesIn);
        lastOut_ = sum(loops_, &LoopMetrics::deliveriesOut);
        // The wait and the accept are queued before the thread starts: run() returns at once when
        // it has no work, and until then no handler can race with this code.
        sample();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }

    uint16_t port() const override { return port_; }

  private:
    // One connection from accept to close. The pending handler's shared_ptr keeps it alive, along
    // with the buffer, parser and response the operation uses; when the last handler lets go, the
    // socket closes.
    struct Exchange {
        explicit Exchange(tcp::socket s) : stream(std::move(s)) {}
        beast::tcp_stream stream;
        beast::flat_buffer buffer{kMaxRequestBytes};
        http::request_parser<http::empty_body> parser;
        http::response<http::string_body> response;
        bool reading = true;  ///< the request has not come in full yet
    };

    /// Once a second: the rates and the loops' worst delays over the second just gone.
    void sample() {
        sampler_.expires_after(std::chrono::seconds(1));
        sampler_.async_wait([this](beast::error_code ec) {
            // A cancelled wait ends the chain; otherwise the handler arms the next one itself.
            if (ec) return;
            const auto now = std::chrono::steady_clock::now();
            // Divides by the time that really passed, as the timer can fire late: 5,000 messages
            // over 1.25 seconds are 4,000 per second, not 5,000.
            const double seconds = std::chrono::duration<double>(now - lastSample_).count();
            const uint64_t in = sum(loops_, &LoopMetrics::messagesIn);
            const uint64_t out = sum(loops_, &LoopMetrics::deliveriesOut);
            if (seconds > 0) {
                extras_.messagesInPerSecond = double(in - lastIn_) / seconds;
                extras_.deliveriesOutPerSecond = double(out - lastOut_) / seconds;
            }
            lastSample_ = now;
            lastIn_ = in;
            lastOut_ = out;
            for (size_t i = 0; i < loops_.size(); ++i) {
                auto& worst = loops_[i]->delayMaxUs;
                // Reading and resetting in one step means a delay noted meanwhile falls in this
                // second or the next, never in neither. 2,500 microseconds become 0.0025 seconds.
                // The field is mutable, which allows this through a const pointer.
                extras_.loopDelaySeconds[i] =
                    double(worst.exchange(0, std::memory_order_relaxed)) / 1e6;
            }
            sample();
        });
    }

    void accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            // Closing the acceptor ends the chain of accepts; a single failed accept does not.
            if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
            if (!ec) admit(std::move(socket));
            accept();
        });
    }

    /// A scraper asks once in a while and sends its request at once. When every place is
    /// taken, the newcomer takes the place of the oldest socket that has still not sent its
    /// request, so slow or idle sockets cannot keep scrapers out; with every place answering,
    /// the newcomer gets nothing.
    void admit(tcp::socket socket) {
        // Places are weak pointers, so exchanges already destroyed must go first or they would
        // count as taken.
        std::erase_if(places_, [](const auto& p) { return p.expired(); });
        if (places_.size() >= kMaxClients) {
            // New places go to the back, so the first match is the oldest.
            auto idle = std::find_if(places_.begin(), places_.end(), [](const auto& p) {
                const auto x = p.lock();
                return x && x->reading;
            });
            // Returning destroys `socket`, which closes the newcomer's connection.
            if (idle == places_.end()) return;
            const auto x = idle->lock();
            places_.erase(idle);
            beast::error_code ignored;
            // Makes the pending read fail; its handler then calls done(), which finds the place
            // already gone and changes nothing.
            x->stream.socket().close(ignored);
        }
        auto x = std::make_shared<Exchange>(std::move(socket));
        places_.push_back(x);
        read(x);
    }

    void read(const std::shared_ptr<Exchange>& x) {
        // The limits are set before the read, which enforces them: a request that announces a body
        // fails instead of being read. The deadline is set once and not renewed in answer(), so a
        // slow request leaves less time for the response.
        x->parser.header_limit(kMaxRequestBytes);
        x->parser.body_limit(0);
        x->stream.expires_after(kExchangeTimeout);
        http::async_read(x->stream, x->buffer, x->parser, [this, x](beast::error_code ec, size_t) {
            // From here admit() no longer counts this exchange as idle, so an answer under way is
            // not cut off for a newcomer.
            x->reading = false;
            if (ec) return done(x);
            answer(x);
        });
    }

    void answer(const std::shared_ptr<Exchange>& x) {
        const auto& request = x->parser.get();
        auto& response = x->response;
        response.version(11);
        response.keep_alive(false);
        // Compared whole, so "/metrics?x=1" is not found. The method is checked first: a POST to
        // an unknown path gets 405, not 404.
        const bool asked = request.target() == "/metrics";
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            response.result(http::status::method_not_allowed);
            response.set(http::field::allow, "GET, HEAD");
            response.set(http::field::content_type, "text/plain; charset=utf-8");
            response.body() = "GET /metrics\n";
        } else if (!asked) {
            response.result(http::status::not_found);
            response.set(http::field::content_type, "text/plain; charset=utf-8");
            response.body() = "not found: the page is /metrics\n";
        } else {
            // Read afresh for each page, unlike the rates and delays, which date from the last
            // sample.
            extras_.residentBytes = residentBytes();
            response.result(http::status::ok);
            response.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
            response.body() = renderMetrics(loops_, extras_);
        }
        // Sets Content-Length from the full body. The body is cleared only afterwards, so a HEAD
        // answer announces the length a GET would have had.
        response.prepare_payload();
        if (request.method() == http::verb::head) response.body().clear();
        // The response lives in the exchange and the handler holds `x`, so both last until the
        // write ends. A failed write needs no handling of its own: the exchange is over either
        // way.
        http::async_write(x->stream, response, [this, x](beast::error_code, size_t) {
            beast::error_code ignored;
            x->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            done(x);
        });
    }

    void done(const std::shared_ptr<Exchange>& x) {
        // An expired place locks to null and does not match `x`; admit() clears those.
        std::erase_if(places_, [&](const auto& p) { return p.lock() == x; });
    }

    std::vector<const LoopMetrics*> loops_;
    // Declared before the acceptor and timer, which are built on it and must be destroyed before
    // it. The hint of 1 says that one thread runs it.
    net::io_context io_{1};
    tcp::acceptor acceptor_;
    net::steady_timer sampler_;
    std::thread thread_;
    uint16_t port_ = 0;
    std::vector<std::weak_ptr<Exchange>> places_;  ///< oldest first
    PageExtras extras_;
    // Time and totals at the last sample, which the next one subtracts to get its rates.
    std::chrono::steady_clock::time_point lastSample_{};
    uint64_t lastIn_ = 0;
    uint64_t lastOut_ = 0;
};

}  // namespace

std::unique_ptr<MetricsServer> MetricsServer::start(const std::string& host, uint16_t port,
                                                    std::vector<const LoopMetrics*> loops,
                                                    std::string& error) {
    auto server = std::make_unique<HttpMetricsServer>(std::move(loops));
    // Binding happens on the caller's thread, so a bad address or a port in use is reported here
    // and no thread is started.
    if (!server->bind(host, port, error)) return nullptr;
    server->run();
    return server;
}

}  // namespace gw::relay
