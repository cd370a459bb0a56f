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

uint64_t nextRoomSerial() {
    // Microseconds of the wall clock, kept increasing: orders rooms across loops and nodes.
    static std::atomic<uint64_t> last{0};
    const auto now = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
    uint64_t prev = last.load();
    uint64_t next = 0;
    do {
        next = std::max(now, prev + 1);
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}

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

Lookup SharedDirectory::claim(const std::string& name, const std::string& appVersion, int loop) {
    DirectoryEntry e;
    e.name = name;
    e.appVersion = appVersion;
    e.loop = loop;
    e.serial = nextRoomSerial();
    {
        std::lock_guard lock(mutex_);
        if (rooms_.contains(name)) return Lookup::Missing;
        if (!cluster_) {
            rooms_.emplace(name, std::move(e));
            return Lookup::Found;
        }
    }
    // The cluster's answer decides; the lock is not held over the round trip.
    const Lookup claimed = cluster_->claim(e);
    if (claimed != Lookup::Found) return claimed;
    std::lock_guard lock(mutex_);
    auto [it, fresh] = rooms_.try_emplace(name, e);
    if (!fresh) {
        if (!it->second.node.empty()) {
            open_.erase(it->second.serial);
            it->second = e;  // a stale copy of a room another node gave up
        } else {
            return Lookup::Missing;  // another loop of ours won the race
        }
    }
    return Lookup::Found;
}

void SharedDirectory::publish(const Room& room, int loop) {
    DirectoryEntry copy;
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(room.name());
        if (it == rooms_.end() || !it->second.node.empty()) return;
        DirectoryEntry& e = it->second;
        e.loop = loop;
        e.options = room.options();
        e.playerCount = room.playerCount();
        if (e.matchable())
            open_[e.serial] = e.name;
        else
            open_.erase(e.serial);
        changed(e.name, e.appVersion);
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
        gone = std::move(it->second);
        open_.erase(gone.serial);
        rooms_.erase(it);
        changed(name, gone.appVersion);
    }
    if (cluster_) cluster_->released(gone);
}

// ---- Finding rooms ----

Lookup SharedDirectory::locate(const std::string& name, const std::string& appVersion,
                               RoomPlace& place) {
    DirectoryEntry found;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find(name);
        if (it != rooms_.end()) {
            if (it->second.appVersion != appVersion) return Lookup::Missing;
            found = it->second;
            known = true;
        }
    }
    if (known && found.node.empty()) {
        place = RoomPlace{true, found.loop, "", 0};
        return Lookup::Found;
    }
    if (!cluster_) return Lookup::Missing;
    if (!cluster_->available()) return Lookup::Unavailable;
    if (!known) {
        // The feed may not have brought a room created a moment ago: ask the directory.
        const Lookup l = cluster_->locate(name, found);
        if (l != Lookup::Found) return l;
        if (found.appVersion != appVersion || found.node == cluster_->nodeId())
            return Lookup::Missing;
    }
    place.here = false;
    place.loop = found.loop;
    if (!cluster_->nodeAddress(found.node, place.host, place.port)) return Lookup::Missing;
    return Lookup::Found;
}

bool SharedDirectory::matches(const DirectoryEntry& e, const std::string& appVersion,
                              const Properties& expected, int expectedMax) const {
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
    if (cluster_ && !cluster_->available()) return Lookup::Unavailable;
    std::vector<DirectoryEntry> candidates;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [serial, roomName] : open_) {
            const DirectoryEntry& e = rooms_.at(roomName);
            if (e.node.empty() && e.loop == exceptLoop) continue;
            if (!matches(e, appVersion, expected, expectedMax)) continue;
            if (e.node.empty()) {
                name = e.name;
                place = RoomPlace{true, e.loop, "", 0};
                return Lookup::Found;
            }
            candidates.push_back(e);
            if (candidates.size() >= 8) break;
        }
    }
    for (const auto& e : candidates) {
        if (!cluster_->nodeAddress(e.node, place.host, place.port)) continue;
        name = e.name;
        place.here = false;
        place.loop = e.loop;
        return Lookup::Found;
    }
    return Lookup::Missing;
}

// ---- Lobby ----

std::vector<ListedRoom> SharedDirectory::listedAfter(const std::string& appVersion, uint64_t serial,
                                                     size_t maxCount) {
    std::vector<const DirectoryEntry*> after;
    std::lock_guard lock(mutex_);
    for (const auto& [name, e] : rooms_)
        if (e.serial > serial && e.appVersion == appVersion && e.options.isVisible)
            after.push_back(&e);
    const auto older = [](const DirectoryEntry* a, const DirectoryEntry* b) {
        return a->serial < b->serial;
    };
    const size_t n = std::min(maxCount, after.size());
    std::partial_sort(after.begin(), after.begin() + std::ptrdiff_t(n), after.end(), older);
    std::vector<ListedRoom> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back({after[i]->serial, after[i]->info()});
    return out;
}

void SharedDirectory::changed(const std::string& name, const std::string& appVersion) {
    feed_.emplace_back(name, appVersion);
    if (feed_.size() > kFeedLength) {
        feed_.pop_front();
        ++feedStart_;
    }
}

uint64_t SharedDirectory::cursorNow() {
    std::lock_guard lock(mutex_);
    return feedStart_ + feed_.size();
}

bool SharedDirectory::changesSince(uint64_t& cursor,
                                   std::map<std::string, std::vector<RoomInfo>>& out) {
    std::lock_guard lock(mutex_);
    const uint64_t end = feedStart_ + feed_.size();
    if (cursor < feedStart_) {
        cursor = end;
        return false;
    }
    std::map<std::string, std::map<std::string, bool>> seen;  // version -> names
    for (uint64_t i = cursor; i < end; ++i) {
        const auto& [name, version] = feed_[size_t(i - feedStart_)];
        seen[version][name] = true;
    }
    cursor = end;
    for (const auto& [version, names] : seen) {
        auto& list = out[version];
        for (const auto& [name, _] : names) {
            auto it = rooms_.find(name);
            if (it != rooms_.end() && it->second.appVersion == version) {
                RoomInfo info = it->second.info();
                info.removed = !it->second.options.isVisible;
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
    return cluster_ ? cluster_->playersOnline(localPlayers_) : localPlayers_.load();
}

int SharedDirectory::roomCount() {
    std::lock_guard lock(mutex_);
    return int(rooms_.size());
}

// ---- Cluster side ----

void SharedDirectory::applyRemote(DirectoryEntry entry) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(entry.name);
    if (it != rooms_.end()) {
        if (it->second.node.empty()) return;  // ours: this process knows best
        open_.erase(it->second.serial);
    }
    const std::string name = entry.name;
    const std::string version = entry.appVersion;
    if (entry.matchable()) open_[entry.serial] = name;
    rooms_[name] = std::move(entry);
    changed(name, version);
}

void SharedDirectory::removeRemote(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(name);
    if (it == rooms_.end() || it->second.node.empty()) return;
    const std::string version = it->second.appVersion;
    open_.erase(it->second.serial);
    rooms_.erase(it);
    changed(name, version);
}

void SharedDirectory::removeNode(const std::string& node) {
    std::lock_guard lock(mutex_);
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        if (it->second.node == node) {
            open_.erase(it->second.serial);
            changed(it->first, it->second.appVersion);
            it = rooms_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<DirectoryEntry> SharedDirectory::localRooms() {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryEntry> out;
    for (const auto& [name, e] : rooms_)
        if (e.node.empty()) out.push_back(e);
    return out;
}

std::vector<DirectoryEntry> SharedDirectory::allRooms() {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryEntry> out;
    for (const auto& [name, e] : rooms_) out.push_back(e);
    return out;
}

}  // namespace gw::relay
