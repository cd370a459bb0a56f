// Scheduler: delayed calls by name on game time, for the components of one scene.
// Calls run in due-time order, equal due times in the order they were scheduled; a
// repeating call runs every occurrence that falls due, even several in one frame.
// A call scheduled while calls are running waits for the next frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gw {

class Scheduler {
  public:
    using Owner = std::uint64_t;  ///< component id

    // ---- Scheduling ----
    /// Runs fn once at now + delay (negative delays count as 0).
    void schedule(Owner owner, std::string_view name, double now, double delay,
                  std::function<void()> fn);
    /// Runs fn at now + first and then every interval seconds (interval > 0).
    void scheduleRepeating(Owner owner, std::string_view name, double now, double first,
                           double interval, std::function<void()> fn);
    /// Cancels every pending call of owner with this name.
    void cancel(Owner owner, std::string_view name);
    /// Cancels every pending call of owner.
    void cancelAll(Owner owner);
    bool isPending(Owner owner, std::string_view name) const;
    std::size_t pendingCount() const { return live_; }
    /// The game time at which the next pending call falls due; nothing when none is pending.
    [[nodiscard]] std::optional<double> nextDue() const;

    // ---- Running ----
    /// Runs every call due at or before now.
    void runDue(double now);

  private:
    struct Entry {
        double due = 0;
        std::uint64_t seq = 0;
        Owner owner = 0;
        double interval = 0;  // 0: once
        std::string name;
        std::function<void()> fn;
        bool alive = false;
    };
    struct HeapItem {
        double due;
        std::uint64_t seq;
        std::uint32_t slot;
    };
    static bool later(const HeapItem& a, const HeapItem& b) {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
    std::uint32_t allocate();
    void push(std::uint32_t slot);
    void release(std::uint32_t slot);
    void unlinkOwner(Owner owner, std::uint32_t slot);

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> free_;
    std::vector<HeapItem> heap_;
    std::unordered_map<Owner, std::vector<std::uint32_t>> byOwner_;
    std::uint64_t nextSeq_ = 0;
    std::size_t live_ = 0;
};

}  // namespace gw
