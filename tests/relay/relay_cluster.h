// Three gallowind-relay nodes sharing one real redis-server on 127.0.0.1, each on a free
// port, with a short node time-to-live so that a dead node is noticed within seconds.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/relay/redis_process.h"
#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {

struct ClusterOf3 {
    static constexpr int kTtlMs = 1500;
    static constexpr const char* kIds[] = {"A", "B", "C"};

    RedisProcess redis;
    std::unique_ptr<RelayProcess> nodes[3];

    /// `extra` goes to every node.
    explicit ClusterOf3(const std::vector<std::string>& extra = {}, int ttlMs = kTtlMs) {
        for (int i = 0; i < 3; ++i) {
            std::vector<std::string> args{"--redis",       redis.address(),
                                          "--node-ttl-ms", std::to_string(ttlMs),
                                          "--node-id",     kIds[i]};
            args.insert(args.end(), extra.begin(), extra.end());
            nodes[i] = std::make_unique<RelayProcess>(args);
        }
    }
    uint16_t port(int i) const { return nodes[i]->port(); }
    /// Every node has registered.
    bool ready() {
        for (int i = 0; i < 1000; ++i) {  // up to 20 s: nodes register on their heartbeat
            if (redis.strings({"SMEMBERS", "gw:nodes"}).size() == 3) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

}  // namespace gw::relay::test
