/*
 * Keeps the process within its limits on greeted clients, rooms and sockets per address. Clients
 * and rooms are atomic counters raised by compare-and-swap, while the counts per address sit in a
 * map behind a mutex. addressKey() gives the key for that map; a socket that got its place from
 * takeAddress() must give it back once, with the same key.
 */
#include "relay/server/process_caps.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace gw::relay {

// With no bound given, 1000 connections allow 250 per address, and 3 allow 1 because 3 / 4 rounds
// down to 0.
ProcessCaps::ProcessCaps(size_t maxConnections, size_t maxRooms, size_t maxPerAddress)
    : maxConnections_(maxConnections),
      maxRooms_(maxRooms),
      maxPerAddress_(maxPerAddress > 0 ? maxPerAddress : std::max<size_t>(1, maxConnections / 4)) {}

bool ProcessCaps::take(std::atomic<size_t>& count, size_t max) {
    size_t n = count.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads n, so the limit is tested again before each retry and two
        // loops cannot both take the last place.
        if (n >= max) return false;
    } while (!count.compare_exchange_weak(n, n + 1, std::memory_order_relaxed));
    return true;
}

namespace {

// Only 127.0.0.1 is this machine's own client (the game's relay, a local proxy); the rest of
// 127/8 counts like any host, so a home-network relay's bound can be tried on one machine.
bool isOwnLoopback(const char* v4) {
    const auto* b = reinterpret_cast<const unsigned char*>(v4);
    return b[0] == 127 && b[1] == 0 && b[2] == 0 && b[3] == 1;
}

}  // namespace

std::string ProcessCaps::addressKey(const sockaddr* peer) {
    if (!peer) return {};
    if (peer->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(peer);
        const auto* bytes = reinterpret_cast<const char*>(&v4->sin_addr);
        if (isOwnLoopback(bytes)) return {};
        return std::string(bytes, 4);
    }
    if (peer->sa_family != AF_INET6) return {};
    const auto& a = reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return {};
    const auto* bytes = reinterpret_cast<const char*>(a.s6_addr);
    // A mapped peer gets the same key as over plain IPv4, so both count together.
    if (IN6_IS_ADDR_V4MAPPED(&a))
        return isOwnLoopback(bytes + 12) ? std::string() : std::string(bytes + 12, 4);
    return std::string(bytes, 8);
}

bool ProcessCaps::takeAddress(const std::string& key) {
    if (key.empty()) return true;
    std::lock_guard lock(mutex_);
    // A new key starts at 0 and the bound is at least 1, so a refusal leaves no empty entry
    // behind.
    size_t& n = perAddress_[key];
    if (n >= maxPerAddress_) return false;
    ++n;
    return true;
}

void ProcessCaps::giveAddress(const std::string& key) {
    if (key.empty()) return;
    std::lock_guard lock(mutex_);
    auto it = perAddress_.find(key);
    if (it == perAddress_.end()) return;
    if (--it->second == 0) perAddress_.erase(it);
}

}  // namespace gw::relay
