// What every event loop of one relay process shares: where each room lives (which loop, or
// which node of a cluster), the listing and matching fields of every room, the change feed
// the lobbies of all loops send from, and the count of players online. Touched by room
// operations only (create, join, leave, settings); remote calls never take its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "relay/protocol/protocol.h"
#include "relay/server/room_directory.h"

namespace gw::relay {

class Room;
class Cluster;

/// One room as the directory knows it.
struct DirectoryEntry {
    std::string name;
    std::string appVersion;
    std::string node;     ///< empty: held by this process
    int loop = 0;         ///< event loop of the holder
    uint64_t serial = 0;  ///< creation order across the whole service
    RoomOptions options;
    int playerCount = 0;

    bool matchable() const {
        return options.isOpen && options.isVisible && playerCount < options.maxPlayers;
    }
    RoomInfo info() const;
};

/// Where to send a client for a room.
struct RoomPlace {
    bool here = false;  ///< this process
    int loop = 0;
    std::string host;  ///< of another node; empty for this process
    int port = 0;
};

enum class Lookup { Found, Missing, Unavailable };

class SharedDirectory {
  public:
    explicit SharedDirectory(int loops) : loops_(loops) {}

    /// A cluster link takes over names, lookups and counts. Set before the loops run.
    void attach(Cluster* cluster) { cluster_ = cluster; }
    Cluster* cluster() const { return cluster_; }
    int loops() const { return loops_; }

    // ---- Rooms of this process ----
    /// Reserves a name for a room about to be created on `loop`. Found: reserved;
    /// Missing: the name is taken; Unavailable: the directory cannot be asked.
    Lookup claim(const std::string& name, const std::string& appVersion, int loop);
    /// The room's listing or matching fields changed (also right after creating it).
    void publish(const Room& room, int loop);
    /// The room is gone.
    void release(const std::string& name);

    // ---- Finding rooms anywhere ----
    Lookup locate(const std::string& name, const std::string& appVersion, RoomPlace& place);
    /// The oldest matching room not on `exceptLoop` of this process.
    Lookup findRandom(const std::string& appVersion, const Properties& expected, int expectedMax,
                      int exceptLoop, std::string& name, RoomPlace& place);

    // ---- Lobby ----
    /// As RoomDirectory::listedAfter, over every loop and node.
    std::vector<ListedRoom> listedAfter(const std::string& appVersion, uint64_t serial,
                                        size_t maxCount);
    /// Listing changes after `cursor` (each changed room once, as it is now; `removed` set
    /// for rooms gone or hidden), keyed by app version. False when the cursor fell behind
    /// the feed: the caller sends full lists instead. Moves the cursor to now.
    bool changesSince(uint64_t& cursor, std::map<std::string, std::vector<RoomInfo>>& out);
    uint64_t cursorNow();

    // ---- Counts ----
    void addPlayers(int delta) { localPlayers_ += delta; }
    int localPlayers() const { return localPlayers_; }
    int playersOnline();
    int roomCount();

    // ---- Used by the cluster link ----
    void applyRemote(DirectoryEntry entry);
    void removeRemote(const std::string& name);
    /// Drops every room of a node that left.
    void removeNode(const std::string& node);
    std::vector<DirectoryEntry> localRooms();
    std::vector<DirectoryEntry> allRooms();

  private:
    void changed(const std::string& name, const std::string& appVersion);
    bool matches(const DirectoryEntry& e, const std::string& appVersion, const Properties& expected,
                 int expectedMax) const;

    int loops_;
    Cluster* cluster_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, DirectoryEntry> rooms_;
    std::map<uint64_t, std::string> open_;                  ///< matchable rooms in creation order
    std::deque<std::pair<std::string, std::string>> feed_;  ///< name, app version
    uint64_t feedStart_ = 0;                                ///< sequence number of feed_.front()
    std::atomic<int> localPlayers_{0};
};

/// How a loop learns the serial of the room it creates (shared order across loops).
uint64_t nextRoomSerial();

}  // namespace gw::relay
