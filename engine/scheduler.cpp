/*
 * Keeps delayed calls in the slots of entries_ and orders them through a heap of small items that
 * refer to slots by number. Cancelling marks a slot dead and drops its function but leaves the
 * heap item behind, so a slot returns to free_ only once runDue has popped its item. byOwner_
 * lists the live slots of each owner, which serves cancelling and lookup by name. Callbacks run
 * inside runDue and may schedule or cancel, so entries can move or die while one runs.
 */
#include "engine/scheduler.h"

#include <algorithm>
#include <cassert>

namespace gw {

namespace {
// Steps of 1/60 s do not add up exactly; a call due within this margin is due.
constexpr double kEpsilon = 1e-9;
}  // namespace

std::uint32_t Scheduler::allocate() {
    if (!free_.empty()) {
        std::uint32_t slot = free_.back();
        free_.pop_back();
        return slot;
    }
    entries_.emplace_back();
    return static_cast<std::uint32_t>(entries_.size() - 1);
}

// The standard heap keeps its greatest item in front; with later as the order, that is the
// earliest due call, and the lowest seq among equals.
void Scheduler::push(std::uint32_t slot) {
    heap_.push_back({entries_[slot].due, entries_[slot].seq, slot});
    std::push_heap(heap_.begin(), heap_.end(), later);
}

void Scheduler::schedule(Owner owner, std::string_view name, double now, double delay,
                         std::function<void()> fn) {
    scheduleRepeating(owner, name, now, delay, 0.0, std::move(fn));
}

void Scheduler::scheduleRepeating(Owner owner, std::string_view name, double now, double first,
                                  double interval, std::function<void()> fn) {
    assert(interval >= 0 && "invokeRepeating needs a positive interval");
    std::uint32_t slot = allocate();
    Entry& e = entries_[slot];
    e.due = now + std::max(0.0, first);
    e.seq = nextSeq_++;
    e.owner = owner;
    // Zero marks a call that runs once; runDue tells the two kinds apart by it.
    e.interval = interval > 0 ? interval : 0;
    e.name.assign(name);
    e.fn = std::move(fn);
    e.alive = true;
    ++live_;
    byOwner_[owner].push_back(slot);
    push(slot);
}

void Scheduler::unlinkOwner(Owner owner, std::uint32_t slot) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), slot), v.end());
    if (v.empty()) byOwner_.erase(it);
}

void Scheduler::release(std::uint32_t slot) {
    Entry& e = entries_[slot];
    if (e.alive) {
        e.alive = false;
        --live_;
        unlinkOwner(e.owner, slot);
    }
    e.fn = nullptr;
    // The heap may still hold the slot; it is freed when popped.
}

void Scheduler::cancel(Owner owner, std::string_view name) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    // A copy, because release takes slots out of this very list and drops the list once it is
    // empty.
    std::vector<std::uint32_t> slots = it->second;
    for (std::uint32_t slot : slots) {
        if (entries_[slot].name == name) release(slot);
    }
}

void Scheduler::cancelAll(Owner owner) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    // The whole list goes at once, so the entries are switched off here without release, which
    // would search the list for each slot.
    std::vector<std::uint32_t> slots = std::move(it->second);
    byOwner_.erase(it);
    for (std::uint32_t slot : slots) {
        Entry& e = entries_[slot];
        if (e.alive) {
            e.alive = false;
            --live_;
            e.fn = nullptr;
        }
    }
}

bool Scheduler::isPending(Owner owner, std::string_view name) const {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return false;
    for (std::uint32_t slot : it->second) {
        if (entries_[slot].alive && entries_[slot].name == name) return true;
    }
    return false;
}

std::optional<double> Scheduler::nextDue() const {
    // Cancelled calls leave their place in the heap until it comes up: look past them.
    std::optional<double> due;
    for (const HeapItem& item : heap_) {
        const Entry& e = entries_[item.slot];
        if (e.alive && e.seq == item.seq && (!due || item.due < *due)) due = item.due;
    }
    return due;
}

void Scheduler::runDue(double now) {
    const std::uint64_t seqLimit = nextSeq_;  // calls scheduled from here on wait a frame
    std::vector<HeapItem> deferred;
    while (!heap_.empty() && heap_.front().due <= now + kEpsilon) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        HeapItem item = heap_.back();
        heap_.pop_back();
        Entry& e = entries_[item.slot];
        if (!e.alive || e.seq != item.seq) {
            if (!e.alive && e.seq == item.seq) free_.push_back(item.slot);
            continue;
        }
        // Set aside instead of run: a callback that schedules itself with no delay would otherwise
        // keep this loop going forever.
        if (item.seq >= seqLimit) {
            deferred.push_back(item);
            continue;
        }
        if (e.interval > 0) {
            // Run this occurrence, then queue the next one unless the call cancelled itself.
            std::function<void()> fn = e.fn;  // the entry may move if fn schedules more
            // Counted from the previous due time, not from now, so late frames cause no drift. Due
            // at 1.0 with an interval of 0.5, a call to runDue(2.0) runs it for 1.0, 1.5 and 2.0.
            entries_[item.slot].due += entries_[item.slot].interval;
            fn();
            Entry& again = entries_[item.slot];
            if (again.alive && again.seq == item.seq) {
                push(item.slot);
            } else if (!again.alive && again.seq == item.seq) {
                // Cancelled during its own run: its heap item is already popped, so the slot has
                // to be freed here.
                free_.push_back(item.slot);
            }
        } else {
            std::function<void()> fn = std::move(e.fn);
            // Released before it runs, so the callback no longer counts as pending and may
            // schedule the same name again, even into this slot.
            release(item.slot);
            free_.push_back(item.slot);
            fn();
        }
    }
    for (const HeapItem& item : deferred) {
        heap_.push_back(item);
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
}

}  // namespace gw
