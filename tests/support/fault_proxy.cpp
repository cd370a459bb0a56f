/*
 * Accepts links on one thread, pairs each with a connection of its own to the upstream port and
 * moves bytes between the two sockets through queues of timed chunks. The public fault calls only
 * change settings under the mutex, and the thread copies these at the start of each round. Calls
 * that have to act at once also write to a pipe, which ends the thread's wait. Link sockets are
 * opened, used and closed by that thread alone, so they need no lock.
 */
#include "support/fault_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace gw::test {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the descriptor's other flags. A read, send or accept with nothing to do then returns at
// once instead of holding up the single thread.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// Connects while the socket still blocks, so success is known on return, and makes it non-blocking
// only afterwards. Returns -1 on failure with nothing left open.
int connectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this the kernel could hold back small writes and add a delay of its own to the one
    // set.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setNonBlocking(fd);
    return fd;
}

/// Bytes on their way in one direction, each chunk due at its time.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One device connection and its partner at the relay. Bytes read from fd[k] are queued in to[1 -
// k]. Closing only marks the link dead, because the round in progress may still hold pointers to
// it; the next round takes it off the list.
struct Link {
    int fd[2] = {-1, -1};     // 0: the device, 1: the relay
    std::deque<Chunk> to[2];  // to[k]: waiting to be written to fd[k]
    int serial = 0;           // the how-manieth link accepted, from 0
    bool dead = false;
    void close() {
        for (int& f : fd) {
            if (f >= 0) ::close(f);
            f = -1;
        }
        dead = true;
    }
};

}  // namespace

// The zeroed address asks for port 0, so the system picks a free port and getsockname reads it
// back. A failed step returns with port_ still 0 and no thread. The thread starts last, once the
// fields it reads are set.
FaultProxy::FaultProxy(std::uint16_t upstreamPort) : upstream_(upstreamPort) {
    if (::pipe(wakeFds_) != 0) return;
    setNonBlocking(wakeFds_[0]);
    setNonBlocking(wakeFds_[1]);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) return;
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return;
    }
    setNonBlocking(listenFd_);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

// The flag is set before the wake-up so that the loop sees it on its next check. The descriptors
// are closed after the join because the thread polls them until then.
FaultProxy::~FaultProxy() {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    for (int f : wakeFds_)
        if (f >= 0) ::close(f);
}

// If the pipe is full the byte is dropped without loss: those already in it will end the poll.
void FaultProxy::wake() {
    const char c = 1;
    if (wakeFds_[1] >= 0) (void)!::write(wakeFds_[1], &c, 1);
}

void FaultProxy::cut() {
    {
        std::lock_guard lock(mutex_);
        cut_ = true;
        killBelow_ = acceptedLinks_.load();
        cutUntil_ = Clock::time_point::max();
    }
    wake();
}

void FaultProxy::cutFor(std::chrono::milliseconds length) {
    {
        std::lock_guard lock(mutex_);
        cut_ = true;
        // Serials count from 0, so with three links accepted so far the mark is 3: links 0 to 2
        // are closed, and the next one gets serial 3 and stays.
        killBelow_ = acceptedLinks_.load();
        cutUntil_ = Clock::now() + length;
    }
    wake();
}

// Leaves killBelow_ alone, so a restore right after a cut still lets the links open at the time of
// the cut be closed.
void FaultProxy::restore() {
    std::lock_guard lock(mutex_);
    cut_ = false;
}

bool FaultProxy::isCut() const {
    std::lock_guard lock(mutex_);
    // Looks at the clock too, since a timed cut may be over before the thread's next round clears
    // cut_.
    return cut_ && Clock::now() < cutUntil_;
}

void FaultProxy::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = std::max(std::chrono::milliseconds(0), delay);
}

void FaultProxy::kill() {
    {
        std::lock_guard lock(mutex_);
        killBelow_ = acceptedLinks_.load();
    }
    wake();
}

void FaultProxy::run() {
    std::list<Link> links;
    char buffer[16384];
    while (!stopping_) {
        bool cutNow = false;
        int killBelow = 0;
        std::chrono::milliseconds delay{0};
        Clock::time_point cutUntil;
        {
            // Copies the settings so that the lock is not held during the poll, where it would
            // block the callers of the fault methods.
            std::lock_guard lock(mutex_);
            if (cut_ && Clock::now() >= cutUntil_) cut_ = false;
            cutNow = cut_;
            cutUntil = cutUntil_;
            killBelow = killBelow_;
            delay = delay_;
        }
        // Only the links open when the fault was asked for: one accepted since then (a device
        // that connected after a kill) is let through.
        for (Link& l : links)
            if (l.serial < killBelow) l.close();
        links.remove_if([](const Link& l) { return l.dead; });
        openLinks_ = static_cast<int>(links.size());

        // What to wait for: new links, the wake pipe, readable sides, and sides with bytes due.
        const Clock::time_point now = Clock::now();
        Clock::time_point next = now + std::chrono::milliseconds(50);
        if (cutNow && cutUntil < next) next = cutUntil;
        // The first two entries are fixed, so the link side polled in fds[i] is described by
        // owners[i - 2].
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        std::vector<std::pair<Link*, int>> owners;
        for (Link& l : links) {
            for (int k = 0; k < 2; ++k) {
                short events = POLLIN;
                if (!l.to[k].empty()) {
                    // Asks for POLLOUT only when bytes are due; a writable socket would otherwise
                    // end every poll at once while a delayed chunk waits.
                    if (l.to[k].front().due <= now)
                        events |= POLLOUT;
                    else
                        next = std::min(next, l.to[k].front().due);
                }
                fds.push_back({l.fd[k], events, 0});
                owners.emplace_back(&l, k);
            }
        }
        // The cast drops fractions: with 2.4 ms left the poll waits 2 ms, and rounds with a wait
        // of 0 follow until the chunk is due.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait.count())));

        // Empties the pipe, as leftover bytes would make each later poll return at once.
        if (fds[1].revents & POLLIN)
            while (::read(wakeFds_[0], buffer, sizeof buffer) > 0) {
            }
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int in = ::accept(listenFd_, nullptr, nullptr);
                if (in < 0) break;
                bool refused = false;
                {
                    std::lock_guard lock(mutex_);  // a restore made meanwhile counts already
                    refused = cut_ && Clock::now() < cutUntil_;
                }
                if (refused) {  // the device sees its connection end at once
                    ::close(in);
                    continue;
                }
                const int out = connectLoopback(upstream_);
                if (out < 0) {
                    ::close(in);
                    continue;
                }
                const int one = 1;
                ::setsockopt(in, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                setNonBlocking(in);
                // Joins the poll set in the next round. A list keeps its elements in place as it
                // grows, so the pointers in `owners` stay valid.
                Link& l = links.emplace_back();
                l.fd[0] = in;
                l.fd[1] = out;
                l.serial = acceptedLinks_++;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            auto [link, k] = owners[i - 2];
            // The entry of the link's other side may have closed it earlier in this round.
            if (link->dead) continue;
            const short got = fds[i].revents;
            if (got & POLLIN) {
                const ssize_t n = ::read(link->fd[k], buffer, sizeof buffer);
                if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) {
                    link->close();
                    continue;
                }
                if (n > 0) {
                    {
                        std::lock_guard lock(mutex_);  // a delay set meanwhile counts already
                        delay = delay_;
                    }
                    link->to[1 - k].push_back(
                        {Clock::now() + delay, std::string(buffer, static_cast<size_t>(n))});
                }
            } else if (got & (POLLERR | POLLHUP | POLLNVAL)) {
                // Reached only without POLLIN, so bytes that arrived before a hang-up are read
                // first.
                link->close();
                continue;
            }
            // Everything due goes out, in order; what the socket does not take waits.
            auto& queue = link->to[k];
            // Only the front is tested, which keeps the order when the delay is lowered: a chunk
            // due now still waits behind an older one due in 150 ms.
            while (!queue.empty() && queue.front().due <= Clock::now()) {
                std::string& bytes = queue.front().bytes;
                const ssize_t n = ::send(link->fd[k], bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (n < 0) {
                    if (errno != EAGAIN && errno != EINTR) link->close();
                    break;
                }
                // After a partial send the rest stays at the front and goes out first next time.
                bytes.erase(0, static_cast<size_t>(n));
                if (!bytes.empty()) break;
                queue.pop_front();
            }
        }
    }
    for (Link& l : links) l.close();
    openLinks_ = 0;
}

}  // namespace gw::test
