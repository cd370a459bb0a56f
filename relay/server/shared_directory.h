// What every event loop of one relay process shares: where each room lives (which loop, or
// which node of a cluster), the listing and matching fields of every room, the change feed
// the lobbies of all loops send from, and the count of players online. Touched by room
// operations only (create, join, leave, settings); remote calls never take its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    bool reserved = false;  ///< the name is taken for a room still being made: not listed
    std::string pool;       ///< the cluster's join-or-create pool the room waits in; empty: none

    bool matchable() const {
        return !reserved && options.isOpen && options.isVisible && playerCount < options.maxPlayers;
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

/// The answer of a lookup by name.
struct Located {
    Lookup lookup = Lookup::Missing;
    RoomPlace place;
};

/// A join-or-create as the directory sees it, after the asking loop found nothing of its own.
struct RandomRequest {
    std::string appVersion;
    Properties expected;
    int expectedMax = 0;
    int loop = 0;           ///< the asking loop (its own rooms are not looked at again)
    std::string name;       ///< of the room made when nothing matches
    RoomOptions options;    ///< of that room
    bool mayCreate = true;  ///< false: find only (no creation key, or the room cap reached)
};

struct RandomOutcome {
    enum class Kind {
        Found,        ///< join `name` at `place`
        Created,      ///< `name` is reserved for the asking loop, already matchable: make it
        NoMatch,      ///< nothing matches and nothing was made
        NameTaken,    ///< nothing matches, and the name of the room to make is taken
        Unavailable,  ///< the cluster's directory cannot be asked
    };
    Kind kind = Kind::NoMatch;
    std::string name;
    RoomPlace place;
};

/// Receives an answer that had to wait for the cluster's Redis. Called on the Redis thread:
/// it hands the answer over to the loop that asked.
template <class T>
using Later = std::function<void(T)>;

class SharedDirectory {
  public:
    explicit SharedDirectory(int loops) : loops_(loops) {}

    /// A cluster link takes over names, lookups and counts. Set before the loops run.
    void attach(Cluster* cluster) { cluster_ = cluster; }
    Cluster* cluster() const { return cluster_; }
    int loops() const { return loops_; }

    // Operations that may need the cluster's Redis answer at once when they can and return
    // nullopt otherwise: the answer then comes through `later`. No loop waits for Redis.

    // ---- Rooms of this process ----
    /// Reserves a name for a room about to be created on `loop`. Found: reserved (release
    /// it when the room is not made after all); Missing: the name is taken; Unavailable: the
    /// directory cannot be asked.
    std::optional<Lookup> claim(const std::string& name, const std::string& appVersion, int loop,
                                Later<Lookup> later);
    /// The oldest matching room anywhere but on the asking loop, or else the new room's name
    /// reserved and matchable at once: in one step, so that two loops (or two nodes) asking
    /// together never both create.
    std::optional<RandomOutcome> findOrClaim(const RandomRequest& request,
                                             Later<RandomOutcome> later);
    /// The room's listing or matching fields changed (also right after creating it).
    void publish(const Room& room, int loop);
    /// The room is gone.
    void release(const std::string& name);

    // ---- Finding rooms anywhere ----
    std::optional<Located> locate(const std::string& name, const std::string& appVersion,
                                  Later<Located> later);
    /// The oldest matching room not on `exceptLoop` of this process, as far as this process
    /// knows (never asks Redis).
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

    /// The entry of a room this process made after the cluster recorded it (its serial
    /// comes from Redis); replaces a stale copy of another node's room of that name.
    void claimed(DirectoryEntry entry);

  private:
    void changed(const std::string& name, const std::string& appVersion);
    bool matches(const DirectoryEntry& e, const std::string& appVersion, const Properties& expected,
                 int expectedMax) const;
    /// findRandom with the lock held; false when nothing matches.
    bool findOpen(const std::string& appVersion, const Properties& expected, int expectedMax,
                  int exceptLoop, std::string& name, RoomPlace& place);

    int loops_;
    Cluster* cluster_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, DirectoryEntry> rooms_;
    std::unordered_set<std::string> claiming_;  ///< names this process asked Redis for
    uint64_t lastSerial_ = 0;                   ///< without a cluster: creation order here
    /// Matchable rooms in creation order (serial, then name: a Redis that restarted empty
    /// counts serials from 1 again).
    std::set<std::pair<uint64_t, std::string>> open_;
    std::deque<std::pair<std::string, std::string>> feed_;  ///< name, app version
    uint64_t feedStart_ = 0;                                ///< sequence number of feed_.front()
    std::atomic<int> localPlayers_{0};
};

}  // namespace gw::relay
