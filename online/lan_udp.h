// The two UDP sockets of home-network play: the beacon that sends a hosted room's
// announcement, and the listener that hears them. Non-blocking and polled once a frame from
// the main thread; what goes into a packet is lan_announcement.h's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

/// Sends datagrams to a fixed set of IPv4 destinations.
class LanBeacon {
  public:
    LanBeacon() = default;
    LanBeacon(const LanBeacon&) = delete;
    LanBeacon& operator=(const LanBeacon&) = delete;
    ~LanBeacon() { close(); }

    /// `destinations` are "ADDRESS:PORT"; empty means the broadcast address of every network
    /// interface and 255.255.255.255, on lan::kAnnouncePort. False when nothing can be sent.
    bool open(const std::vector<std::string>& destinations);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    /// One datagram to every destination; failures are logged once and otherwise ignored
    /// (a network that goes away must not stop the room).
    void send(std::string_view packet);

  private:
    int fd_ = -1;
    std::vector<std::pair<uint32_t, uint16_t>> to_;  ///< network byte order
    [[maybe_unused]] bool warned_ = false;           // the page's stand-in never sends
};

/// Receives datagrams on one UDP port of every interface. Several games on one machine may
/// listen on the same port at once (each gets every broadcast).
class LanListener {
  public:
    LanListener() = default;
    LanListener(const LanListener&) = delete;
    LanListener& operator=(const LanListener&) = delete;
    ~LanListener() { close(); }

    bool open(uint16_t port);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    /// Hands every waiting datagram (at most 64 a call) to `heard` with its sender's dotted
    /// IPv4 address.
    void poll(const std::function<void(const std::string& from, std::string_view packet)>& heard);

  private:
    int fd_ = -1;
};

}  // namespace gw
