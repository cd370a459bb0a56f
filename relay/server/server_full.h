// The answer at the descriptor limit: one waiting client hears "server full" over the reserve
// descriptor instead of waiting in the accept queue for nothing.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>

namespace gw::relay {

/// Frees `reserve` (an open descriptor kept for this), accepts one waiting client on
/// `acceptor`, answers it HTTP 503 "server full", closes it and takes the reserve again.
/// Returns whether a client was answered. Call on the acceptor's own loop.
inline bool turnAwayWithReserve(boost::asio::ip::tcp::acceptor& acceptor, int& reserve) {
    if (reserve < 0) return false;
    ::close(reserve);
    reserve = -1;
    boost::system::error_code ec;
    boost::asio::ip::tcp::socket s = acceptor.accept(ec);
    const bool answered = !ec;
    if (answered) {
        static const char answer[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 11\r\n"
            "Connection: close\r\n\r\nserver full";
        [[maybe_unused]] auto sent =
            ::send(s.native_handle(), answer, sizeof answer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    s.close(ec);
    reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return answered;
}

}  // namespace gw::relay
