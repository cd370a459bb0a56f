// A socket that speaks from one of the loopback addresses 127.0.0.x, to 127.0.0.1: a test's
// stand-in for another machine on the home network.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace gw::test {

/// A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to `from` and connected to
/// 127.0.0.1:port; -1 when either fails. The caller closes it.
inline int loopbackSocketFrom(const char* from, int type, uint16_t port) {
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace gw::test
