// Reachability of the relay's host: the name is looked up once, not on every look at the
// route, and the frame reads a flag.
#include "online/route_watch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <thread>

namespace gw {
namespace {

sockaddr_storage loopback() {
    sockaddr_storage s{};
    auto* a = reinterpret_cast<sockaddr_in*>(&s);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(9);
    return s;
}

/// Waits (bounded) until the watch has looked `n` times.
bool looked(const RouteWatch& w, int n) {
    for (int i = 0; i < 2000 && w.looks() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return w.looks() >= n;
}

TEST(RouteWatch, TheNameIsResolvedOnceAndLookedUpAgainOnlyWhileItDoesNotResolve) {
    struct Case {
        const char* what;
        int failuresFirst;  ///< lookups that find nothing before one that resolves
        int lookups;        ///< expected after ten looks
    };
    const Case cases[] = {{"resolves at once", 0, 1}, {"resolves on the fourth lookup", 3, 4}};
    for (const Case& c : cases) {
        auto calls = std::make_shared<std::atomic<int>>(0);
        RouteWatch watch(
            "relay.example", 9,
            [calls, c](const std::string&, uint16_t) {
                const int n = ++*calls;
                return n > c.failuresFirst ? std::vector<sockaddr_storage>{loopback()}
                                           : std::vector<sockaddr_storage>{};
            },
            std::chrono::milliseconds(1));
        ASSERT_TRUE(looked(watch, 10)) << c.what;
        EXPECT_EQ(calls->load(), c.lookups) << c.what;
        EXPECT_TRUE(watch.routed()) << c.what;
    }
}

TEST(RouteWatch, ANameThatDoesNotResolveHasNoRoute) {
    RouteWatch watch(
        "relay.example", 9,
        [](const std::string&, uint16_t) { return std::vector<sockaddr_storage>{}; },
        std::chrono::milliseconds(1));
    ASSERT_TRUE(looked(watch, 1));
    EXPECT_FALSE(watch.routed());
}

}  // namespace
}  // namespace gw
