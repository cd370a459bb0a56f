/*
 * Keeps a flag telling whether the host can be routed to, refreshed by a detached thread that
 * shares its state with the watch object. Each round resolves the name if no addresses are held
 * yet, tests them, publishes the result through atomics and sleeps. The mutex guards only the stop
 * request and the sleep, so destruction does not wait for a lookup.
 */
#include "online/route_watch.h"

#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace gw {

struct RouteWatch::State {
    std::atomic<bool> routed{true};
    std::atomic<int> looks{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
};

bool RouteWatch::watches(const std::string& host) {
    return host != "localhost" && host.rfind("127.", 0) != 0 && host != "::1";
}

bool RouteWatch::routed() const { return state_->routed.load(std::memory_order_relaxed); }
int RouteWatch::looks() const { return state_->looks.load(std::memory_order_relaxed); }

namespace {

bool hasRoute(const std::vector<sockaddr_storage>& addresses) {
    for (const sockaddr_storage& a : addresses) {
        const int fd = ::socket(a.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // A system without this address family may refuse the socket; another address can still
        // have a route.
        if (fd < 0) continue;
        const socklen_t length =
            a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        const bool routed = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0;
        ::close(fd);
        if (routed) return true;
    }
    return false;
}

}  // namespace

std::vector<sockaddr_storage> RouteWatch::systemResolve(const std::string& host, uint16_t port) {
    std::vector<sockaddr_storage> out;
    addrinfo hints{};
    // One socket type is named so that the resolver does not list each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return out;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage address{};
        std::memcpy(&address, a->ai_addr, a->ai_addrlen);
        out.push_back(address);
    }
    freeaddrinfo(found);
    return out;
}

RouteWatch::RouteWatch(std::string host, uint16_t port, Resolve resolve,
                       std::chrono::milliseconds every)
    : state_(std::make_shared<State>()) {
    // Detached: a lookup can take seconds offline, and nobody waits for it. The thread holds
    // the state, so it may outlive the watch.
    std::thread([s = state_, host = std::move(host), port, resolve = std::move(resolve), every] {
        run(*s, host, port, resolve, every);
    }).detach();
}

RouteWatch::~RouteWatch() {
    // Setting the flag under the lock keeps the wake-up from falling between the thread's check
    // and its sleep, where it would be lost until the interval ended.
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
}

void RouteWatch::run(State& s, const std::string& host, uint16_t port, const Resolve& resolve,
                     std::chrono::milliseconds every) {
    std::vector<sockaddr_storage> addresses;
    for (;;) {
        if (addresses.empty()) addresses = resolve(host, port);
        s.routed = !addresses.empty() && hasRoute(addresses);
        ++s.looks;
        std::unique_lock lock(s.mutex);
        // Returns true only when stopping, including a stop requested during the lookup; a timeout
        // gives false and starts the next round, the lock being released first.
        if (s.wake.wait_for(lock, every, [&] { return s.stopping; })) return;
    }
}

}  // namespace gw
