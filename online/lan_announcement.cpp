/*
 * Writes and parses the line-based announcement packet and keeps the list of hosts heard. The
 * decoder trusts nothing in a datagram: it yields a complete announcement or none. The list is
 * driven by the caller's clock through heard and expire, whose results say when the rooms shown
 * have changed.
 */
#include "online/lan_announcement.h"

#include <algorithm>
#include <charconv>

namespace gw {

namespace {

// Control characters would break the line format; names never hold them.
bool isCleanField(std::string_view s, size_t maxBytes) {
    if (s.empty() || s.size() > maxBytes) return false;
    return std::none_of(s.begin(), s.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The whole text must be a number within lo to hi: from_chars stops at the first foreign
// character, so "12x" fails the `end` test, while empty or overflowing text fails through `ec`.
std::optional<int> parseInt(std::string_view s, int lo, int hi) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace

// Fields are written unchecked; an empty room or host gives a packet that DecodeLanAnnouncement
// refuses.
std::string EncodeLanAnnouncement(const LanAnnouncement& a) {
    std::string out = lan::kMagic;
    out += "\napp=" + a.appId;
    out += "\nport=" + std::to_string(a.relayPort);
    out += "\nroom=" + a.room;
    out += "\nhost=" + a.host;
    out += "\nplayers=" + std::to_string(a.players);
    out += "\nmax=" + std::to_string(a.maxPlayers);
    return out + "\n";
}

std::optional<LanAnnouncement> DecodeLanAnnouncement(std::string_view packet,
                                                     const std::string& appId) {
    if (packet.size() > lan::kMaxPacketBytes) return std::nullopt;
    LanAnnouncement a;
    bool first = true;
    // The six bits add up to 63, the value `seen` must reach; lines may therefore come in any
    // order.
    unsigned seen = 0;  // one bit per required key; a key twice is malformed
    enum : unsigned { kApp = 1, kPort = 2, kRoom = 4, kHost = 8, kPlayers = 16, kMax = 32 };
    while (!packet.empty()) {
        const size_t nl = packet.find('\n');
        if (nl == std::string_view::npos) return std::nullopt;  // every line ends
        const std::string_view line = packet.substr(0, nl);
        packet.remove_prefix(nl + 1);
        if (first) {
            if (line != lan::kMagic) return std::nullopt;
            first = false;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        // Returns false when the key's bit is already set, so a second "port" line refuses the
        // packet instead of overwriting the first.
        auto take = [&](unsigned bit) {
            if (seen & bit) return false;
            seen |= bit;
            return true;
        };
        if (key == "app") {
            if (!take(kApp) || !isCleanField(value, 64)) return std::nullopt;
            a.appId = value;
        } else if (key == "port") {
            const auto v = parseInt(value, 1, 65535);
            if (!take(kPort) || !v) return std::nullopt;
            a.relayPort = static_cast<uint16_t>(*v);
        } else if (key == "room") {
            // The prefix "Friends " is 8 bytes long, so a value of 8 bytes or fewer has no code
            // after it.
            if (!take(kRoom) || !isCleanField(value, 64) || value.rfind("Friends ", 0) != 0 ||
                value.size() <= 8)
                return std::nullopt;
            a.room = value;
        } else if (key == "host") {
            if (!take(kHost) || !isCleanField(value, 32)) return std::nullopt;
            a.host = value;
        } else if (key == "players") {
            const auto v = parseInt(value, 0, 16);
            if (!take(kPlayers) || !v) return std::nullopt;
            a.players = *v;
        } else if (key == "max") {
            const auto v = parseInt(value, 1, 16);
            if (!take(kMax) || !v) return std::nullopt;
            a.maxPlayers = *v;
        }
    }
    // `first` is still true for an empty packet, which never enters the loop.
    if (first || seen != (kApp | kPort | kRoom | kHost | kPlayers | kMax)) return std::nullopt;
    // The counts are compared only here because "max" may come before or after "players"; 5
    // players with a maximum of 4 is refused.
    if (a.players > a.maxPlayers || a.appId != appId) return std::nullopt;
    return a;
}

std::string LanRoom::relayAddress() const {
    return "ws://" + address + ":" + std::to_string(announcement.relayPort);
}

bool LanRoomList::heard(const std::string& address, const LanAnnouncement& a, double now) {
    for (LanRoom& r : rooms_) {
        if (r.address != address) continue;
        // The time is refreshed even when nothing changed; otherwise a host repeating the same
        // announcement would expire.
        r.lastHeard = now;
        if (r.announcement == a) return false;
        r.announcement = a;
        return true;
    }
    // A full list turns away new hosts only, since known ones were handled in the loop above.
    if (rooms_.size() >= lan::kMaxRooms) return false;
    rooms_.push_back({address, a, now});
    return true;
}

bool LanRoomList::expire(double now) {
    const size_t before = rooms_.size();
    // A room last heard at 10.0 is kept at 13.4 and dropped at 13.5, so a few lost packets don't
    // make it flicker.
    std::erase_if(rooms_,
                  [now](const LanRoom& r) { return now - r.lastHeard >= lan::kStaleAfter; });
    return rooms_.size() != before;
}

// The indexes point into rooms() and hold only until the list changes, as expire moves later rooms
// down.
std::vector<size_t> LanRoomList::named(const std::string& room) const {
    std::vector<size_t> out;
    for (size_t i = 0; i < rooms_.size(); ++i)
        if (rooms_[i].announcement.room == room) out.push_back(i);
    return out;
}

std::string LanRoomList::label(size_t index) const {
    if (index >= rooms_.size()) return {};
    const LanRoom& r = rooms_[index];
    const LanAnnouncement& a = r.announcement;
    std::string text =
        a.host + "  " + std::to_string(a.players) + "/" + std::to_string(a.maxPlayers);
    // named counts this room too, so more than one means another host announces the same code. A
    // single host Anna with 2 of 4 players reads "Anna  2/4".
    if (named(a.room).size() > 1) text += "  " + r.address;
    return text;
}

}  // namespace gw
