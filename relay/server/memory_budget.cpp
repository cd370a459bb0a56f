/*
 * Keeps the rooms' part of the budget: a running total of buffered bytes and three sets of room
 * pointers. bufferFits asks whether a room may keep more and may make other rooms shed to get
 * there, but books nothing; addBuffered and removeBuffered book the bytes and keep the sets in
 * step with them. idleHolders_ stays the overlap of holders_ and idle_, so the first rooms to lose
 * calls are found without scanning busy ones.
 */
#include "relay/server/memory_budget.h"

#include <algorithm>

namespace gw::relay {

BufferHolder* MemoryBudget::biggest(const std::unordered_set<BufferHolder*>& among,
                                    const BufferHolder* except, size_t above) {
    BufferHolder* found = nullptr;
    size_t most = above;
    for (BufferHolder* h : among) {
        // Strictly more than `above`, so with 0 a room holding nothing is not picked.
        if (h == except || h->heldBytes() <= most) continue;
        found = h;
        most = h->heldBytes();
    }
    return found;
}

size_t MemoryBudget::fairBufferPart(const BufferHolder& asking) const {
    // A newcomer counts itself, so the divisor is never zero: 47 holders and a 24 MiB share give
    // it 512 KiB.
    const size_t holders =
        holders_.size() + (holders_.contains(const_cast<BufferHolder*>(&asking)) ? 0 : 1);
    return bufferShare() / holders;
}

bool MemoryBudget::bufferFits(BufferHolder& room, size_t bytes) {
    const size_t share = bufferShare();
    const auto fits = [&] { return buffered_ + bytes <= share; };
    if (fits()) return true;
    // Nobody plays in these rooms: their calls matter least.
    while (!fits()) {
        // The loop ends because shed() is expected to lower buffered_ through removeBuffered.
        BufferHolder* victim = biggest(idleHolders_, &room, 0);
        if (!victim) break;
        victim->shed();
    }
    if (fits()) return true;
    const size_t fair = fairBufferPart(room);
    // Refusal comes before an active room sheds: with a fair part of 512 KiB, a room holding 500
    // asking for 20 stops here.
    if (room.heldBytes() + bytes > std::max(fair, kRoomBufferFloor)) return false;
    while (!fits()) {
        BufferHolder* victim = biggest(holders_, &room, fair);
        if (!victim) return false;
        victim->shed();
    }
    return true;
}

void MemoryBudget::addBuffered(BufferHolder& room, size_t bytes) {
    if (bytes == 0) return;
    buffered_ += bytes;
    // Relies on heldBytes() still being the old figure; counted earlier, a first call would leave
    // the room out of holders_.
    if (room.heldBytes() > 0) return;  // counted already: nothing to look up per call
    holders_.insert(&room);
    if (idle_.contains(&room)) idleHolders_.insert(&room);
}

void MemoryBudget::removeBuffered(BufferHolder& room, size_t bytes) {
    buffered_ -= bytes;
    if (room.heldBytes() > 0) return;
    holders_.erase(&room);
    idleHolders_.erase(&room);
}

void MemoryBudget::setIdle(BufferHolder& room, bool idle) {
    if (!idle) {
        idle_.erase(&room);
        idleHolders_.erase(&room);
        return;
    }
    idle_.insert(&room);
    if (holders_.contains(&room)) idleHolders_.insert(&room);
}

// Leaves buffered_ alone, but a pointer left in a set would later be dereferenced by biggest().
void MemoryBudget::forget(BufferHolder& room) {
    holders_.erase(&room);
    idle_.erase(&room);
    idleHolders_.erase(&room);
}

}  // namespace gw::relay
