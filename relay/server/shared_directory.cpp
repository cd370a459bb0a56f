/*
 * Keeps one table of rooms for all event loops of a process and, with a cluster, mirrors other
 * nodes' rooms in it; an empty node marks a room as this process's own. A name enters through
 * claim or findOrClaim, is filled in by publish and leaves through release. open_ (candidates for
 * random joins) and feed_ (changed names for the lobbies) are updated under mutex_ together with
 * rooms_. Calls that may need Redis either return their answer at once or return nullopt and pass
 * it to `later`.
 */
#include "relay/server/shared_directory.h"

#include <algorithm>
#include <chrono>

#include "relay/server/cluster.h"
#include "relay/server/room.h"

namespace gw::relay {
namespace {

// The feed keeps this many changes; a lobby further behind gets full lists.
constexpr size_t kFeedLength = 200000;

}  // namespace

// Works from the entry's stored copy of options and player count, so a room living on another loop
// or node can be listed without touching its Room object.
RoomInfo DirectoryEntry::info() const {
    RoomInfo r;
    r.name = name;
    r.playerCount = playerCount;
    r.maxPlayers = options.maxPlayers;
    r.isOpen = options.isOpen;
    for (const auto& key : options.lobbyProperties) {
        auto it = options.properties.find(key);
        if (it != options.properties.end()) r.properties.insert(*it);
    }
    return r;
}

// ---- Rooms of this process ----

std::optional<Lookup> SharedDirectory::claim(const std::string& name, const std::string& appVersion,
                                             int loop, Later<Lookup> later) {
    // The entry starts as reserved: the name is taken, but locate reports it missing and the lobby
    // does not list it until publish clears the flag. In this method's answers, Found means the
    // name was won and Missing that it was not.
    DirectoryEntry e;
    e.name = name;
    e.appVersion = appVersion;
    e.loop = loop;
    e.reserved = true;
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(name);
        if ((it != rooms_.end() && it->second.node.empty()) || claiming_.contains(name))
            return Lookup::Missing;  // ours, made or being made
        if (!cluster_) {
            // Without a cluster this counter gives the creation order; with one, the serial comes
            // back with the claim's answer.
            e.serial = ++lastSerial_;
            rooms_.emplace(name, std::move(e));
            return Lookup::Found;
        }
        // Refused outright, since without Redis nobody can tell whether another node holds the
        // name.
        if (!cluster_->available()) return Lookup::Unavailable;
        // Held here while Redis answers, so no other loop of ours takes the name meanwhile.
        claiming_.insert(name);
    }
    // A copy of another node's room in the mirror may be stale: Redis decides.
    cluster_->claim(e, [this, e, later = std::move(later)](Lookup answer, uint64_t serial) {
        DirectoryEntry made = e;
        made.serial = serial;
        if (answer == Lookup::Found) {
            // claimed lets go of the hold and stores the entry under one lock, so no other loop
            // sees the name free in between.
            claimed(std::move(made));
        } else {
            std::lock_guard lock(mutex_);
            claiming_.erase(e.name);
        }
        // Called after the lock is released, so the callback can use this directory again.
        later(answer);
    });
    return std::nullopt;
}

void SharedDirectory::claimed(DirectoryEntry entry) {
    std::lock_guard lock(mutex_);
    claiming_.erase(entry.name);
    auto it = rooms_.find(entry.name);
    // open_ is keyed by serial and name. A mirrored entry being replaced may carry another serial,
    // and its old record would stay behind as a second one for the same name.
    if (it != rooms_.end()) open_.erase({it->second.serial, it->second.name});
    // Name, version and flag are read before the entry is moved into the table.
    const std::string name = entry.name;
    const std::string version = entry.appVersion;
    const bool listed = !entry.reserved;
    if (entry.matchable()) open_.insert({entry.serial, name});
    rooms_[name] = std::move(entry);
    // A name that is merely reserved is not reported; publish does that once there is a room to
    // show.
    if (listed) changed(name, version);
}

std::optional<RandomOutcome> SharedDirectory::findOrClaim(const RandomRequest& r,
                                                          Later<RandomOutcome> later) {
    // Checked before the search, so during a Redis outage even a match in the mirror is not handed
    // out.
    if (cluster_ && !cluster_->available())
        return RandomOutcome{RandomOutcome::Kind::Unavailable, {}, {}};
    RandomOutcome out;
    DirectoryEntry e;
    e.name = r.name;
    e.appVersion = r.appVersion;
    e.loop = r.loop;
    e.options = r.options;
    e.playerCount = 1;  // its creator, who enters it at once
    {
        std::lock_guard lock(mutex_);
        // The search shares one lock with the creation below, so two loops asking at the same time
        // cannot both miss and both create. Rooms on the asking loop itself are left out of this
        // search.
        if (findOpen(r.appVersion, r.expected, r.expectedMax, r.loop, out.name, out.place)) {
            out.kind = RandomOutcome::Kind::Found;
            return out;
        }
        // Another node may hold a match the mirror has not brought yet: Redis is asked
        // even when this process may not create.
        if (!r.mayCreate && !cluster_) return out;
        // Only a request that may create needs the name. A mirrored room of another node does not
        // block it here; that is left to Redis.
        auto it = rooms_.find(r.name);
        if (r.mayCreate &&
            ((it != rooms_.end() && it->second.node.empty()) || claiming_.contains(r.name)))
            return RandomOutcome{RandomOutcome::Kind::NameTaken, {}, {}};
        if (!cluster_) {
            // Matchable before this lock is let go: the next loop to ask finds it.
            e.serial = ++lastSerial_;
            if (e.matchable()) open_.insert({e.serial, e.name});
            rooms_[r.name] = std::move(e);
            changed(r.name, r.appVersion);
            out.kind = RandomOutcome::Kind::Created;
            out.name = r.name;
            return out;
        }
        if (r.mayCreate) claiming_.insert(r.name);
    }
    // Rooms made by a join-or-create wait in a pool of the request's kind, which Redis
    // searches and adds to in one script: two nodes asking together make one room.
    const bool pooled = matches(e, r.appVersion, r.expected, r.expectedMax);
    // The new room joins the pool only if it would answer the request itself. Asking for a maximum
    // of 4 while offering options for 8 gives an empty pool name.
    const std::string pool = pooled ? Cluster::poolOf(r.appVersion, r.expected, r.expectedMax) : "";
    cluster_->findOrCreate(pool, e, r.mayCreate,
                           [this, e, pool, mayCreate = r.mayCreate,
                            later = std::move(later)](const Cluster::PoolAnswer& a) {
                               RandomOutcome answer{a.kind, a.name, {}};
                               if (a.kind == RandomOutcome::Kind::Created) {
                                   DirectoryEntry made = e;
                                   made.serial = a.serial;
                                   made.pool = pool;
                                   claimed(std::move(made));
                               } else if (mayCreate) {
                                   // Only a request that may create put the name into claiming_.
                                   // Erasing it in other cases could drop the hold of a different
                                   // request for the same name.
                                   std::lock_guard lock(mutex_);
                                   claiming_.erase(e.name);
                               }
                               if (a.kind == RandomOutcome::Kind::Found) {
                                   // Redis may name a room of this very process; then host and
                                   // port stay unset, as only the loop is needed to reach it.
                                   answer.place.here = a.node == cluster_->nodeId();
                                   answer.place.loop = a.loop;
                                   if (!answer.place.here) {
                                       answer.place.host = a.host;
                                       answer.place.port = a.port;
                                   }
                               }
                               later(std::move(answer));
                           });
    return std::nullopt;
}

void SharedDirectory::publish(const Room& room, int loop) {
    DirectoryEntry copy;
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(room.name());
        // A room has to be claimed first: an unknown name or another node's entry is left
        // untouched.
        if (it == rooms_.end() || !it->second.node.empty()) return;
        DirectoryEntry& e = it->second;
        e.loop = loop;
        e.reserved = false;
        e.options = room.options();
        e.playerCount = room.playerCount();
        // Tested after the new options and count are stored, so a room that just filled up or was
        // hidden leaves open_ here. The serial does not change in this method, so the same record
        // is found again.
        if (e.matchable())
            open_.insert({e.serial, e.name});
        else
            open_.erase({e.serial, e.name});
        changed(e.name, e.appVersion);
        // The cluster is told after the lock is released, and by then another loop could change or
        // erase the entry; hence the copy.
        if (cluster_) copy = e;
    }
    if (cluster_) cluster_->published(copy);
}

void SharedDirectory::release(const std::string& name) {
    DirectoryEntry gone;
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(name);
        if (it == rooms_.end() || !it->second.node.empty()) return;
        // Moved out before the erase, because the serial, the version and the cluster call still
        // need it.
        gone = std::move(it->second);
        open_.erase({gone.serial, gone.name});
        rooms_.erase(it);
        // The feed stores just the name. changesSince later finds no such room and reports it as
        // removed.
        changed(name, gone.appVersion);
    }
    if (cluster_) cluster_->released(gone);
}

// ---- Finding rooms ----

std::optional<Located> SharedDirectory::locate(const std::string& name,
                                               const std::string& appVersion,
                                               Later<Located> later) {
    DirectoryEntry found;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(name);
        if (it != rooms_.end()) {
            // A room of another app version is answered like one that does not exist, and so is a
            // name still reserved.
            if (it->second.appVersion != appVersion || it->second.reserved)
                return Located{Lookup::Missing, {}};
            found = it->second;
            known = true;
        }
    }
    // Own rooms are answered before the cluster is looked at, so they can still be joined while
    // Redis is away.
    if (known && found.node.empty()) return Located{Lookup::Found, {true, found.loop, "", 0}};
    if (!cluster_) return Located{Lookup::Missing, {}};
    if (!cluster_->available()) return Located{Lookup::Unavailable, {}};
    Located out{Lookup::Found, {false, found.loop, "", 0}};
    // A mirrored room whose node has a known address is answered without a round trip to Redis.
    if (known && cluster_->nodeAddress(found.node, out.place.host, out.place.port)) return out;
    // The feed may not have brought a room created a moment ago, nor its node: ask Redis.
    cluster_->locate(name, [this, appVersion, later = std::move(later)](
                               Lookup l, const DirectoryEntry& e, const RoomPlace& place) {
        // Own rooms were answered above, so an entry naming this node had no room in the table
        // when the search began. Reporting it missing avoids sending the client back here.
        if (l == Lookup::Found && (e.appVersion != appVersion || e.node == cluster_->nodeId()))
            l = Lookup::Missing;
        later(Located{l, place});
    });
    return std::nullopt;
}

bool SharedDirectory::matches(const DirectoryEntry& e, const std::string& appVersion,
                              const Properties& expected, int expectedMax) const {
    // Each expected entry must be present with an equal value, while further properties are
    // ignored: {mode: 2} matches a room with {mode: 2, map: 5}. A maximum of 0 accepts any size.
    if (e.appVersion != appVersion || !e.matchable()) return false;
    if (expectedMax != 0 && e.options.maxPlayers != expectedMax) return false;
    for (const auto& [key, value] : expected) {
        auto it = e.options.properties.find(key);
        if (it == e.options.properties.end() || it->second != value) return false;
    }
    return true;
}

Lookup SharedDirectory::findRandom(const std::string& appVersion, const Properties& expected,
                                   int expectedMax, int exceptLoop, std::string& name,
                                   RoomPlace& place) {
    // Unlike findOrClaim, this creates nothing and answers from the table alone, so a room the
    // mirror has not received yet is not found.
    if (cluster_ && !cluster_->available()) return Lookup::Unavailable;
    std::lock_guard lock(mutex_);
    return findOpen(appVersion, expected, expectedMax, exceptLoop, name, place) ? Lookup::Found
                                                                                : Lookup::Missing;
}

bool SharedDirectory::findOpen(const std::string& appVersion, const Properties& expected,
                               int expectedMax, int exceptLoop, std::string& name,
                               RoomPlace& place) {
    // Counts matching rooms on nodes without a known address. The search gives up after eight of
    // them, which bounds the address lookups made while the lock is held.
    int remoteTried = 0;
    for (const auto& [serial, roomName] : open_) {
        // Relies on each record in open_ having its entry in rooms_; at() throws if some change
        // forgot to keep the two in step.
        const DirectoryEntry& e = rooms_.at(roomName);
        // Loop numbers mean something only within one process, so a remote room with the same
        // number is not skipped.
        if (e.node.empty() && e.loop == exceptLoop) continue;
        if (!matches(e, appVersion, expected, expectedMax)) continue;
        if (e.node.empty()) {
            name = e.name;
            place = RoomPlace{true, e.loop, "", 0};
            return true;
        }
        // A node the cluster knows no address of yet is passed over.
        if (cluster_->nodeAddress(e.node, place.host, place.port)) {
            name = e.name;
            place.here = false;
            place.loop = e.loop;
            return true;
        }
        if (++remoteTried >= 8) break;
    }
    return false;
}

// ---- Lobby ----

std::vector<ListedRoom> SharedDirectory::listedAfter(const std::string& appVersion, uint64_t serial,
                                                     size_t maxCount) {
    // Pointers into rooms_ stay valid because the lock is held until the last one has been copied
    // into `out`.
    std::vector<const DirectoryEntry*> after;
    std::lock_guard lock(mutex_);
    for (const auto& [name, e] : rooms_)
        if (e.serial > serial && e.appVersion == appVersion && e.options.isVisible && !e.reserved)
            after.push_back(&e);
    const auto older = [](const DirectoryEntry* a, const DirectoryEntry* b) {
        return a->serial < b->serial;
    };
    const size_t n = std::min(maxCount, after.size());
    // Only the page is put in order: of 500 matching rooms with a maxCount of 50, the 50 oldest
    // come to the front sorted and the rest stay unsorted.
    std::partial_sort(after.begin(), after.begin() + std::ptrdiff_t(n), after.end(), older);
    std::vector<ListedRoom> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back({after[i]->serial, after[i]->info()});
    return out;
}

// Takes no lock itself, so the caller must hold mutex_. feedStart_ is the position of the oldest
// change still kept and rises by one with each one dropped, so positions handed out earlier keep
// their meaning.
void SharedDirectory::changed(const std::string& name, const std::string& appVersion) {
    feed_.emplace_back(name, appVersion);
    if (feed_.size() > kFeedLength) {
        feed_.pop_front();
        ++feedStart_;
    }
}

uint64_t SharedDirectory::cursorNow() {
    std::lock_guard lock(mutex_);
    // The position just after the newest change. Taken before a full list is read, it makes a
    // change in between show up again instead of getting lost.
    return feedStart_ + feed_.size();
}

bool SharedDirectory::changesSince(uint64_t& cursor,
                                   std::map<std::string, std::vector<RoomInfo>>& out) {
    std::lock_guard lock(mutex_);
    const uint64_t end = feedStart_ + feed_.size();
    // Some changes after this cursor have been dropped. It jumps to the end and false tells the
    // caller to send full lists; a cursor equal to feedStart_ has lost nothing.
    if (cursor < feedStart_) {
        cursor = end;
        return false;
    }
    // Collapses repeated changes: a room that changed five times since the cursor yields one
    // RoomInfo, with its present state.
    std::map<std::string, std::map<std::string, bool>> seen;  // version -> names
    for (uint64_t i = cursor; i < end; ++i) {
        // Turns a position into an index: with feedStart_ at 100, change 103 is feed_[3].
        const auto& [name, version] = feed_[size_t(i - feedStart_)];
        seen[version][name] = true;
    }
    cursor = end;
    for (const auto& [version, names] : seen) {
        auto& list = out[version];
        for (const auto& [name, _] : names) {
            auto it = rooms_.find(name);
            // The name may have been taken over by a room of another version; lobbies of the old
            // version are then told that theirs is gone.
            if (it != rooms_.end() && it->second.appVersion == version) {
                RoomInfo info = it->second.info();
                // A hidden or merely reserved room still exists but must vanish from the lobby, so
                // it is sent as removed.
                info.removed = !it->second.options.isVisible || it->second.reserved;
                list.push_back(std::move(info));
            } else {
                RoomInfo gone;
                gone.name = name;
                gone.removed = true;
                list.push_back(std::move(gone));
            }
        }
    }
    return true;
}

// ---- Counts ----

int SharedDirectory::playersOnline() {
    // The cluster is handed this process's own count and works out the total; without one, the
    // local count is the answer.
    return cluster_ ? cluster_->playersOnline(localPlayers_) : localPlayers_.load();
}

int SharedDirectory::roomCount() {
    std::lock_guard lock(mutex_);
    // Includes reserved names and mirrored rooms of other nodes, not just rooms running here.
    return int(rooms_.size());
}

// ---- Cluster side ----

void SharedDirectory::applyRemote(DirectoryEntry entry) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(entry.name);
    if (it != rooms_.end()) {
        if (it->second.node.empty()) return;  // ours: this process knows best
        // Removes the record under the old serial first; the new entry may have another serial or
        // no longer be matchable.
        open_.erase({it->second.serial, it->second.name});
    }
    const std::string name = entry.name;
    const std::string version = entry.appVersion;
    if (entry.matchable()) open_.insert({entry.serial, name});
    rooms_[name] = std::move(entry);
    changed(name, version);
}

void SharedDirectory::removeRemote(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(name);
    // Own rooms are left alone; they leave through release.
    if (it == rooms_.end() || it->second.node.empty()) return;
    // Copied before the erase, because the feed needs the version of a room that is already gone.
    const std::string version = it->second.appVersion;
    open_.erase({it->second.serial, it->second.name});
    rooms_.erase(it);
    changed(name, version);
}

// `node` must not be empty, as an empty name would match this process's own rooms.
void SharedDirectory::removeNode(const std::string& node) {
    std::lock_guard lock(mutex_);
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        if (it->second.node == node) {
            open_.erase({it->second.serial, it->second.name});
            // Has to come before the erase, which destroys the name and version it reads; erase
            // then returns the next entry to look at.
            changed(it->first, it->second.appVersion);
            it = rooms_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns copies, so the caller can work through them without the lock. Names still reserved are
// included.
std::vector<DirectoryEntry> SharedDirectory::localRooms() {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryEntry> out;
    for (const auto& [name, e] : rooms_)
        if (e.node.empty()) out.push_back(e);
    return out;
}

// Own, reserved and mirrored entries alike, in the table's order and not by age.
std::vector<DirectoryEntry> SharedDirectory::allRooms() {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryEntry> out;
    for (const auto& [name, e] : rooms_) out.push_back(e);
    return out;
}

}  // namespace gw::relay
