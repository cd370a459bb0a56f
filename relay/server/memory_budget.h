// What the relay holds in memory, counted against one total: open sockets (at an estimated
// cost each), data queued for clients and the rooms' buffered calls. Each has its share, so
// no kind of attack takes the memory the others need.
#pragma once

#include <cstddef>

namespace gw::relay {

class MemoryBudget {
  public:
    /// Per open socket: the WebSocket stream, its small buffers and our bookkeeping.
    static constexpr size_t kSocketBytes = 8 * 1024;

    explicit MemoryBudget(size_t totalBytes) : total_(totalBytes) {}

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
    bool bufferFits(size_t bytes) const { return buffered_ + bytes <= bufferShare(); }
    void addBuffered(size_t bytes) { buffered_ += bytes; }
    void removeBuffered(size_t bytes) { buffered_ -= bytes; }
    size_t buffered() const { return buffered_; }

    size_t used() const { return sockets_ * kSocketBytes + queued_ + buffered_; }
    size_t total() const { return total_; }

  private:
    size_t total_;
    size_t sockets_ = 0;
    size_t queued_ = 0;
    size_t buffered_ = 0;
};

}  // namespace gw::relay
