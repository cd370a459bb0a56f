// What the relay holds in memory, counted against one total: open sockets (at an estimated
// cost each), data queued for clients and the rooms' buffered calls. Each has its share, so
// no kind of attack takes the memory the others need; within the rooms' share each room has
// a fair part, so no few rooms take what the others need.
#pragma once

#include <cstddef>
#include <unordered_set>

namespace gw::relay {

/// A room's buffered calls as the budget sees them.
class BufferHolder {
  public:
    virtual size_t heldBytes() const = 0;
    /// Forgets every buffered call: another room needs the memory more.
    virtual void shed() = 0;

  protected:
    ~BufferHolder() = default;
};

class MemoryBudget {
  public:
    /// Per open socket: the WebSocket stream, its small buffers and our bookkeeping.
    static constexpr size_t kSocketBytes = 8 * 1024;
    /// What every room may keep, however many rooms share the budget: twice what a
    /// 30-minute match of four keeps (about 4,500 calls, 130 KB).
    static constexpr size_t kRoomBufferFloor = 256 * 1024;

    explicit MemoryBudget(size_t totalBytes) : total_(totalBytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // ---- Shares of the total ----
    size_t socketShare() const { return total_ / 4; }
    size_t queueShare() const { return total_ / 8 * 3; }
    size_t bufferShare() const { return total_ / 8 * 3; }

    // ---- Sockets ----
    bool socketFits() const { return (sockets_ + 1) * kSocketBytes <= socketShare(); }
    void addSocket() { ++sockets_; }
    void removeSocket() { --sockets_; }
    size_t sockets() const { return sockets_; }

    // ---- Data queued for clients ----
    /// False when queueing `bytes` more on a connection holding `own` would pass the queue
    /// share while that connection holds more than its fair part of it.
    bool queueFits(size_t own, size_t bytes) const {
        if (queued_ + bytes <= queueShare()) return true;
        return own + bytes <= queueShare() / (sockets_ > 0 ? sockets_ : 1);
    }
    void addQueued(size_t bytes) { queued_ += bytes; }
    void removeQueued(size_t bytes) { queued_ -= bytes; }
    size_t queued() const { return queued_; }

    // ---- Buffered calls of all rooms ----
    /// Whether `room` may keep `bytes` more. When the rooms' share is used up, rooms without
    /// an active player lose their buffers first; then a room within its fair part (the
    /// share over the rooms holding calls, at least kRoomBufferFloor) takes the memory of
    /// the biggest rooms above their fair part, and a room above its own is refused.
    bool bufferFits(BufferHolder& room, size_t bytes);
    /// Call before the room counts the bytes in heldBytes(); removeBuffered after.
    void addBuffered(BufferHolder& room, size_t bytes);
    void removeBuffered(BufferHolder& room, size_t bytes);
    /// A room without an active player keeps its calls only while no other room needs them.
    void setIdle(BufferHolder& room, bool idle);
    /// The room is going away; call after it let go of its calls.
    void forget(BufferHolder& room);
    /// The rooms' share over the rooms holding calls (the room asking counted in).
    size_t fairBufferPart(const BufferHolder& asking) const;
    size_t buffered() const { return buffered_; }

    size_t used() const { return sockets_ * kSocketBytes + queued_ + buffered_; }
    size_t total() const { return total_; }

  private:
    /// The biggest room of `among` other than `except` holding more than `above`.
    static BufferHolder* biggest(const std::unordered_set<BufferHolder*>& among,
                                 const BufferHolder* except, size_t above);

    size_t total_;
    size_t sockets_ = 0;
    size_t queued_ = 0;
    size_t buffered_ = 0;
    std::unordered_set<BufferHolder*> holders_;      ///< rooms holding calls
    std::unordered_set<BufferHolder*> idle_;         ///< rooms without an active player
    std::unordered_set<BufferHolder*> idleHolders_;  ///< both
};

}  // namespace gw::relay
