// The home-network announcement of a hosted friends' room: the packet a hosting game sends by
// UDP broadcast every second, its decoder, and the list of rooms heard, which forgets a room
// silent for a few seconds. Not the sockets (lan_udp.h) nor the hosting (lan_session.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

namespace lan {
inline constexpr uint16_t kAnnouncePort = 47811;  ///< UDP port the announcements go to
inline constexpr double kAnnounceInterval = 1.0;  ///< seconds between two announcements
inline constexpr double kStaleAfter = 3.5;        ///< a room silent this long is dropped
inline constexpr size_t kMaxPacketBytes = 512;    ///< longer datagrams are not ours
inline constexpr size_t kMaxRooms = 8;            ///< hosts listed; a noisy network cannot grow it
/// The relay a game hosts: a friends' room of four and spare places for devices coming back,
/// of which one address (a device and its reconnection) may hold only a few, so that one
/// machine on the network cannot take every place.
inline constexpr size_t kRelayPlaces = 16;
inline constexpr size_t kRelayPlacesPerAddress = 4;
inline constexpr const char* kMagic = "GWLAN1";  ///< first line of every packet
}  // namespace lan

/// What a hosting game says about its room. The relay's address is the packet's sender,
/// never a field, so an announcement cannot send players to a third machine.
struct LanAnnouncement {
    std::string appId;
    uint16_t relayPort = 0;
    std::string room;  ///< "Friends " and letters
    std::string host;  ///< the host's online name
    int players = 0;
    int maxPlayers = 4;

    bool operator==(const LanAnnouncement&) const = default;
};

/// The packet: the magic line, then "key=value" lines (app, port, room, host, players, max).
std::string EncodeLanAnnouncement(const LanAnnouncement& a);
/// The announcement, or nothing when the packet is malformed, too long, or of another
/// application id than `appId`. Unknown keys are skipped, so later versions can add some.
std::optional<LanAnnouncement> DecodeLanAnnouncement(std::string_view packet,
                                                     const std::string& appId);

/// One room heard on the network.
struct LanRoom {
    std::string address;  ///< the sender's IPv4 address, dotted
    LanAnnouncement announcement;
    double lastHeard = 0;  ///< seconds on the caller's clock

    /// ws://ADDRESS:PORT of its relay.
    std::string relayAddress() const;
};

/// The rooms heard lately, one per announcing host, in the order first heard. Times are the
/// caller's seconds.
class LanRoomList {
  public:
    /// A room is known by its sender: what a host announces last replaces what it announced
    /// before, whatever the port, so one machine cannot fill the list. Returns whether the
    /// list changed (a new room, or new names, counts or relay).
    bool heard(const std::string& address, const LanAnnouncement& a, double now);
    /// Drops the rooms not heard for kStaleAfter seconds; returns whether any went.
    bool expire(double now);
    void clear() { rooms_.clear(); }
    const std::vector<LanRoom>& rooms() const { return rooms_; }
    /// The indexes of the rooms announced under the code `room` ("Friends ABCDE").
    std::vector<size_t> named(const std::string& room) const;
    /// The text of a room's button: its host's name as announced and its players, and the
    /// host's address when another host claims the same code, so a copy cannot pass for it.
    std::string label(size_t index) const;

  private:
    std::vector<LanRoom> rooms_;
};

}  // namespace gw
