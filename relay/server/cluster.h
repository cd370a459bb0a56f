// One relay process as a node of a cluster that shares a Redis: it registers its address and
// load under a time-to-live, records its rooms (room -> node and loop), mirrors the rooms of
// the other nodes into the shared directory through a change stream, and drops the rooms of
// nodes whose registration ran out. While Redis cannot be reached the node keeps its rooms
// running and refuses lookups on other nodes; when Redis is back it registers again and
// records its rooms anew.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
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
    std::string nodeId;      ///< unique in the cluster
    std::string publicHost;  ///< where clients reach this node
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

    /// Starts the heartbeat and the change reader. Redis need not be up yet.
    void start();
    void stop();

    const std::string& nodeId() const { return options_.nodeId; }
    /// Redis answered the last heartbeat.
    bool available() const { return available_; }

    // ---- From the event loops (a round trip each; room operations only) ----
    Lookup claim(const DirectoryEntry& entry);
    Lookup locate(const std::string& name, DirectoryEntry& out);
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

    void heartbeatLoop();
    void idleUntil(std::chrono::steady_clock::time_point until, bool wakeForWrites);
    void readerLoop();
    bool registerNode(Redis& r);
    void writeRoom(Redis& r, const Write& w);
    void sweepNodes(Redis& r);
    bool reloadMirror(Redis& r, std::string& lastId);
    bool fetchNode(Redis& r, const std::string& node, Node& out);

    ClusterOptions options_;
    SharedDirectory& directory_;
    std::atomic<bool> available_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> epoch_{0};  ///< bumped on every (re)registration

    std::mutex lookupMutex_;
    std::unique_ptr<Redis> lookup_;

    std::mutex writeMutex_;
    std::deque<Write> writes_;

    std::mutex nodesMutex_;
    std::unordered_map<std::string, Node> nodes_;  ///< alive nodes, this one included

    std::thread heartbeat_;
    std::thread reader_;
};

}  // namespace gw::relay
