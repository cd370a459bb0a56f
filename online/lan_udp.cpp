/*
 * Wraps two non-blocking IPv4 datagram sockets. The beacon works out its destinations once, in
 * open(), and send() then repeats a packet to each of them; the listener binds one port and poll()
 * drains what has arrived into a callback. An fd_ of -1 means closed: both open() calls close an
 * earlier socket first, and sending or polling while closed does nothing.
 */
#include "online/lan_udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "online/lan_announcement.h"

namespace gw {

namespace {

// Accepts only a dotted IPv4 address, a colon and a port from 1 to 65535 with nothing after it:
// ports "0", "65536" and "80x" all fail. The outputs are written only on success, in network byte
// order, ready for a sockaddr_in.
bool parseDestination(const std::string& text, uint32_t& addr, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    in_addr a{};
    if (::inet_pton(AF_INET, text.substr(0, colon).c_str(), &a) != 1) return false;
    int p = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, p);
    if (ec != std::errc() || end != last || p < 1 || p > 65535) return false;
    addr = a.s_addr;
    port = htons(static_cast<uint16_t>(p));
    return true;
}

}  // namespace

bool LanBeacon::open(const std::vector<std::string>& destinations) {
    close();
    to_.clear();
    for (const std::string& d : destinations) {
        uint32_t addr = 0;
        uint16_t port = 0;
        if (parseDestination(d, addr, port))
            to_.emplace_back(addr, port);
        else
            spdlog::warn("lan: '{}' is not ADDRESS:PORT; skipped", d);
    }
    // Tests the list given, not the parsed one. A list whose entries were all malformed does not
    // fall back to broadcasting; to_ stays empty and open() returns false.
    if (destinations.empty()) {
        const uint16_t port = htons(lan::kAnnouncePort);
        to_.emplace_back(htonl(INADDR_BROADCAST), port);
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) == 0) {
            for (ifaddrs* i = list; i; i = i->ifa_next) {
                if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
                if (!(i->ifa_flags & IFF_BROADCAST) || !(i->ifa_flags & IFF_UP) ||
                    !i->ifa_broadaddr)
                    continue;
                const uint32_t b =
                    reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
                // Two interfaces on the same network share a broadcast address; without this test
                // each packet would go there twice.
                if (std::find(to_.begin(), to_.end(), std::pair{b, port}) == to_.end())
                    to_.emplace_back(b, port);
            }
            ::freeifaddrs(list);
        }
    }
    if (to_.empty()) return false;
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // The system refuses to send to a broadcast address unless the socket has this option.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    warned_ = false;
    return true;
}

void LanBeacon::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void LanBeacon::send(std::string_view packet) {
    if (fd_ < 0) return;
    for (const auto& [addr, port] : to_) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = addr;
        sa.sin_port = port;
        const ssize_t n = ::sendto(fd_, packet.data(), packet.size(), 0,
                                   reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        // A failure at one destination does not keep the packet from the others. The flag holds
        // until the next open(), so a dead network does not fill the log every second.
        if (n < 0 && !warned_) {
            warned_ = true;
            spdlog::info("lan: an announcement could not be sent ({})", errno);
        }
    }
}

bool LanListener::open(uint16_t port) {
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    const int on = 1;
    // Every listener bound with SO_REUSEADDR gets each broadcast: two games on one machine.
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    sa.sin_port = htons(port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        spdlog::info("lan: cannot listen for rooms on UDP port {} ({})", port, errno);
        // Leaves isOpen() false after a failed bind, so LanSession::StartListening() tries again
        // when next called.
        close();
        return false;
    }
    return true;
}

void LanListener::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void LanListener::poll(
    const std::function<void(const std::string& from, std::string_view packet)>& heard) {
    if (fd_ < 0) return;
    // One byte above the limit: a longer datagram is cut to 513 bytes and can still be told from
    // one of exactly 512.
    char buf[lan::kMaxPacketBytes + 1];
    // The cap bounds the work of one frame on a busy network; what is left waits in the socket for
    // the next call.
    for (int i = 0; i < 64; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;  // nothing more waiting (or an error: the next frame tries again)
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) continue;
        // The view points into buf, which the next datagram overwrites, so the callback must copy
        // what it wants to keep.
        heard(text, std::string_view(buf, static_cast<size_t>(n)));
    }
}

}  // namespace gw
