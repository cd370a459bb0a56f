// Two cluster nodes' services in one process over a real redis-server, each loop's answers
// from Redis held until the test runs them, so that an order of arrivals that is rare
// between processes can be made at will.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "relay/server/cluster.h"
#include "tests/relay/redis_process.h"
#include "tests/relay/service_fixture.h"

namespace gw::relay::test {
namespace {

constexpr auto kWait = std::chrono::seconds(20);

/// What the Redis thread hands to a loop, kept until the test runs it on its own thread.
class HeldPosts {
  public:
    RelayService::Post post() {
        return [this](std::function<void()> fn) {
            {
                std::lock_guard lock(mutex_);
                queued_.push_back(std::move(fn));
            }
            ready_.notify_all();
        };
    }
    /// True once `n` answers wait.
    bool waitFor(size_t n) {
        std::unique_lock lock(mutex_);
        return ready_.wait_for(lock, kWait, [&] { return queued_.size() >= n; });
    }
    void runAll() {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard lock(mutex_);
            now.swap(queued_);
        }
        for (auto& fn : now) fn();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queued_;
};

/// One node of one loop. The posts outlive the cluster, whose threads may still answer.
struct Node {
    Node(const RedisProcess& redis, const std::string& id, int publicPort)
        : cluster(options(redis, id, publicPort), directory) {
        directory.attach(&cluster);
        relay.service.attach(&directory, 0, posts.post());
        cluster.start();
    }
    static ClusterOptions options(const RedisProcess& redis, const std::string& id, int port) {
        ClusterOptions o;
        o.redisPort = redis.port();
        o.nodeId = id;
        o.publicHost = "127.0.0.1";
        o.publicPort = port;
        return o;
    }

    HeldPosts posts;
    SharedDirectory directory{1};
    Cluster cluster;
    Relay relay;
};

/// Polls a condition that another process or thread makes true; bounded.
template <class F>
bool eventually(F done) {
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(RelayClusterOrder, AJoinOrCreateMovedToANodeBeforeItsRoomIsMadeThereJoinsIt) {
    RedisProcess redis;
    Node first(redis, "A", 4101), second(redis, "B", 4102);
    ASSERT_TRUE(eventually([&] {
        return first.cluster.available() && second.cluster.available() &&
               redis.strings({"SMEMBERS", "gw:nodes"}).size() == 2;
    }));
    const auto ask = randomOfTwo;

    // Redis records a's room; the answer waits on a's loop, so the room is not made yet.
    auto a = first.relay.connect("u-a");
    first.relay.send(a, {ask("Random AAAAA")});
    ASSERT_TRUE(first.posts.waitFor(1));

    // b, on the other node, is sent to it.
    auto b = second.relay.connect("u-b");
    second.relay.send(b, {ask("Random BBBBB")});
    ASSERT_TRUE(second.posts.waitFor(1));
    second.posts.runAll();
    const MoveToServer* move = b.peer->last<MoveToServer>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->room, "Random AAAAA");
    EXPECT_EQ(move->port, 4101);

    // b asks again there before a's answer is handled, then both answers come in order.
    auto moved = first.relay.connect("u-b");
    first.relay.send(moved, {ask("Random BBBBB")});
    ASSERT_TRUE(first.posts.waitFor(2));
    first.posts.runAll();

    expectRoomOfTwo(a, moved);
    if (HasFatalFailure()) return;
    EXPECT_EQ(first.relay.service.roomCount(), 1u);
    // The name Redis recorded for b's own room is given back, so nobody is sent to it.
    EXPECT_TRUE(eventually([&] {
        return redis.integer({"EXISTS", "gw:room:Random BBBBB"}) == 0 &&
               redis.integer({"SCARD", "gw:held:A"}) == 1;
    }));
}

}  // namespace
}  // namespace gw::relay::test
