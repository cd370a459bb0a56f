// One relay process as a node of a cluster that shares a Redis: it registers its address and
// load under a time-to-live, records its rooms (room -> node and loop), mirrors the rooms of
// the other nodes into the shared directory through a change stream, and drops the rooms of
// nodes whose registration ran out. No event loop ever waits for Redis: what a room
// operation needs from it goes to a thread of its own and is answered from there. While Redis
// cannot be reached the node keeps its rooms running and refuses lookups on other nodes;
// when Redis is back it registers again and records its rooms anew.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "relay/server/shared_directory.h"

namespace gw::relay {

struct ClusterOptions {
    std::string redisHost = "127.0.0.1";
    int redisPort = 6379;
    std::string redisPassword;  ///< sent with AUTH when set; never logged
    std::string nodeId;         ///< unique in the cluster
    std::string publicHost;     ///< where clients reach this node
    int publicPort = 0;
    int ttlMs = 10000;  ///< a node not heard from this long has left
};

/// Reads "HOST:PORT"; false when it is not of that form.
bool parseRedisAddress(const std::string& text, std::string& host, int& port);

class Cluster {
  public:
    Cluster(ClusterOptions options, SharedDirectory& directory);
    ~Cluster();  ///< stops, deregisters when it can
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    /// Starts the heartbeat, the change reader and the request thread. Redis need not be up.
    void start();
    void stop();

    const std::string& nodeId() const { return options_.nodeId; }
    /// Redis answered the last heartbeat.
    bool available() const { return available_; }

    // ---- From the event loops: queued for the request thread, answered there ----
    /// The answer of a join-or-create in Redis.
    struct PoolAnswer {
        RandomOutcome::Kind kind = RandomOutcome::Kind::Unavailable;
        std::string name;  ///< Found: the room
        std::string node;  ///< Found: its node, loop and address
        int loop = 0;
        std::string host;
        int port = 0;
        uint64_t serial = 0;  ///< Created: the new room's serial
    };
    /// Records `entry` as this node's room when its name is free in the cluster. `done`
    /// gets Found with the room's serial, Missing (taken) or Unavailable.
    void claim(const DirectoryEntry& entry, const std::function<void(Lookup, uint64_t)>& done);
    /// The room of that name anywhere, with the address of its node.
    void locate(const std::string& name,
                const std::function<void(Lookup, const DirectoryEntry&, const RoomPlace&)>& done);
    /// In one Redis script: the oldest open room of `pool` not on this node's loop of
    /// `entry`, or else (when `mayCreate`) `entry` recorded and added to the pool.
    void findOrCreate(const std::string& pool, const DirectoryEntry& entry, bool mayCreate,
                      const std::function<void(const PoolAnswer&)>& done);
    /// The key of the pool for rooms a join-or-create with these expectations makes.
    static std::string poolOf(const std::string& appVersion, const Properties& expected,
                              int expectedMax);

    // ---- From the event loops, answered from what the node already knows ----
    bool nodeAddress(const std::string& node, std::string& host, int& port);
    int playersOnline(int local);

    // ---- Queued, written by the heartbeat thread ----
    void published(const DirectoryEntry& entry);
    void released(const DirectoryEntry& entry);

  private:
    struct Redis;
    struct Write {
        bool remove = false;
        DirectoryEntry entry;
    };
    struct Node {
        std::string host;
        int port = 0;
        int players = 0;
    };
    using Job = std::function<void(Redis&)>;

    void heartbeatLoop();
    void idleUntil(std::chrono::steady_clock::time_point until, bool wakeForWrites);
    void readerLoop();
    void requestLoop();
    /// Queues a job for the request thread; false (and nothing queued) while stopping.
    bool ask(Job job);
    bool registerNode(Redis& r);
    void writeRoom(Redis& r, const Write& w);
    void sweepNodes(Redis& r);
    bool reloadMirror(Redis& r, std::string& lastId);
    bool fetchNode(Redis& r, const std::string& node, Node& out);
    /// The address of `node`, from the cache or else from Redis on `r`.
    bool addressOf(Redis& r, const std::string& node, std::string& host, int& port);

    ClusterOptions options_;
    SharedDirectory& directory_;
    std::atomic<bool> available_{false};
    std::atomic<bool> stopping_{false};

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<Job> jobs_;

    std::mutex writeMutex_;
    std::deque<Write> writes_;

    std::mutex nodesMutex_;
    std::unordered_map<std::string, Node> nodes_;  ///< alive nodes, this one included

    std::thread heartbeat_;
    std::thread reader_;
    std::thread requests_;
};

}  // namespace gw::relay
