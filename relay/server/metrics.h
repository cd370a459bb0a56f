// What the relay tells an operator about itself: counters each event loop bumps without a
// lock (relaxed atomics, summed when the page is read), and a small HTTP server on its own
// thread that answers GET /metrics in the Prometheus text format.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gw::relay {

/// Why the relay ended a connection, one label each on the page.
enum class CutOffReason {
    FloodBytes,     ///< "too many bytes"
    FloodMessages,  ///< "too many messages"
    FloodRoomOps,   ///< "too many room operations"
    BadMessage,     ///< a message that does not decode
    Protocol,       ///< Hello missing, twice, wrong application, ...
    HelloTimeout,   ///< no Hello in time
    Silent,         ///< no message in time
    NotReading,     ///< let its unsent data pile up
    ServerFull,
    ServerStopping,
    Other,
};
inline constexpr size_t kCutOffReasons = size_t(CutOffReason::Other) + 1;

/// The label of a reason ("flood_messages").
std::string_view cutOffLabel(CutOffReason reason);
/// The reason behind the text a client is sent in its Bye.
CutOffReason cutOffReasonOf(std::string_view byeText);

/// One event loop's figures. Only its loop writes them; the metrics thread reads them. On a
/// cache line of its own, so the loop's other data never shares one with the reader.
struct alignas(64) LoopMetrics {
    // ---- Counters ----
    std::atomic<uint64_t> connectionsTotal{0};
    std::atomic<uint64_t> messagesIn{0};
    std::atomic<uint64_t> deliveriesOut{0};
    std::array<std::atomic<uint64_t>, kCutOffReasons> cutOffs{};

    // ---- Gauges, published by the loop's tick ----
    std::atomic<int64_t> connections{0};
    std::atomic<int64_t> rooms{0};
    std::atomic<int64_t> players{0};
    std::atomic<int64_t> budgetUsedBytes{0};
    std::atomic<int64_t> budgetBytes{0};
    /// Largest lateness of the loop's timer since the metrics thread last took it.
    mutable std::atomic<int64_t> delayMaxUs{0};

    /// A plain load and store, not a locked read-modify-write: the loop is the only writer,
    /// and this runs once per delivery.
    static void add(std::atomic<uint64_t>& counter, uint64_t n = 1) {
        counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    static void set(std::atomic<int64_t>& gauge, int64_t value) {
        gauge.store(value, std::memory_order_relaxed);
    }
    void cutOff(CutOffReason reason) { add(cutOffs[size_t(reason)]); }
    void noteDelay(int64_t us);
};

/// Figures the page shows beyond the counters of the loops.
struct PageExtras {
    double messagesInPerSecond = 0;
    double deliveriesOutPerSecond = 0;
    std::vector<double> loopDelaySeconds;  ///< per loop, the worst over the last second
    int64_t residentBytes = -1;            ///< -1: unknown
};

/// The page in the Prometheus text exposition format.
std::string renderMetrics(const std::vector<const LoopMetrics*>& loops, const PageExtras& extras);

/// The process's resident set size in bytes, -1 when it cannot be read.
int64_t residentBytes();

class MetricsServer {
  public:
    /// Serves the loops' figures on host:port (0 picks a free port) on a thread of its own.
    /// Null on failure, with `error` saying why.
    static std::unique_ptr<MetricsServer> start(const std::string& host, uint16_t port,
                                                std::vector<const LoopMetrics*> loops,
                                                std::string& error);
    virtual ~MetricsServer() = default;  ///< stops and joins the thread
    virtual uint16_t port() const = 0;
};

}  // namespace gw::relay
