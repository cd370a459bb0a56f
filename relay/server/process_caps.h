// The relay process's caps on connections and rooms, counted across all its event loops, and
// the part of the connections one address may hold, so that neither filling one loop nor one
// host's many sockets locks the others out. Counts are atomics: loops take and give places
// when a socket opens or closes and a room is made or removed, never per message.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gw::relay {

class ProcessCaps {
  public:
    /// `maxPerAddress` 0: a quarter of `maxConnections` (at least one).
    ProcessCaps(size_t maxConnections, size_t maxRooms, size_t maxPerAddress = 0);
    ProcessCaps(const ProcessCaps&) = delete;
    ProcessCaps& operator=(const ProcessCaps&) = delete;

    // ---- Sockets: every open one, also in the handshake or being closed ----
    void addSocket() { sockets_.fetch_add(1, std::memory_order_relaxed); }
    void removeSocket() { sockets_.fetch_sub(1, std::memory_order_relaxed); }
    size_t sockets() const { return sockets_.load(std::memory_order_relaxed); }
    bool socketsFull() const { return sockets() >= maxConnections_; }
    size_t maxConnections() const { return maxConnections_; }

    // ---- Addresses ----
    /// What the bound counts a peer under: IPv4 addresses one by one, IPv6 by their /64 (one
    /// host's share of addresses). Empty for 127.0.0.1 and ::1, which are not bounded: there every
    /// client is this machine's own (the game's relay, a local proxy in front of the relay).
    static std::string addressKey(const sockaddr* peer);
    /// Takes a place for one more socket of `key`; false when it holds its part already.
    bool takeAddress(const std::string& key);
    void giveAddress(const std::string& key);
    size_t maxPerAddress() const { return maxPerAddress_; }

    // ---- Greeted clients and rooms ----
    bool takeClient() { return take(clients_, maxConnections_); }
    void giveClient() { clients_.fetch_sub(1, std::memory_order_relaxed); }
    bool takeRoom() { return take(rooms_, maxRooms_); }
    void giveRoom() { rooms_.fetch_sub(1, std::memory_order_relaxed); }
    size_t rooms() const { return rooms_.load(std::memory_order_relaxed); }
    bool roomsFull() const { return rooms() >= maxRooms_; }

  private:
    static bool take(std::atomic<size_t>& count, size_t max);

    const size_t maxConnections_;
    const size_t maxRooms_;
    const size_t maxPerAddress_;
    std::atomic<size_t> sockets_{0};
    std::atomic<size_t> clients_{0};
    std::atomic<size_t> rooms_{0};
    std::mutex mutex_;
    std::unordered_map<std::string, size_t> perAddress_;
};

}  // namespace gw::relay
