// A TCP port on 127.0.0.1 that nobody listens on right now, for a relay a test starts.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gw::test {

/// The port the kernel gives a socket bound to port 0, released again; 0 (and a failure
/// of the test) when there is none.
inline int freeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    const int err = errno;
    if (fd >= 0) ::close(fd);
    // Port 0 would let the relay pick one the test does not know.
    if (!ok) ADD_FAILURE() << "no free TCP port on 127.0.0.1: " << std::strerror(err);
    return ok ? ntohs(a.sin_port) : 0;
}

}  // namespace gw::test
