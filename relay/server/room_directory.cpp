/*
 * Owns the rooms by name and keeps two more views of them: all rooms by serial for the lobby's
 * pages, and the joinable ones under text keys for random joins. The views hold plain pointers, so
 * a room must leave them before its owner in byName_ is erased. update moves a room into or out of
 * the join index and has to follow each change that may open, hide, fill or free it.
 */
#include "relay/server/room_directory.h"

namespace gw::relay {
namespace {

bool takesRandomJoiners(const Room& r) {
    return r.options().isOpen && r.options().isVisible && !r.isFull();
}

// The leading letter keeps types apart: the number 1 gives "i1", true gives "b1" and the text "1"
// gives "s1".
std::string valueKey(const Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return "i" + std::to_string(*i);
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "b1" : "b0";
    return "s" + std::get<std::string>(v);
}

// Should two keys ever meet, a list only grows: every candidate is checked in full.
std::string allKey(const std::string& version) { return version + '\0' + "*"; }
std::string sizeKey(const std::string& version, int maxPlayers) {
    return version + '\0' + "m" + std::to_string(maxPlayers);
}
std::string propertyKey(const std::string& version, const std::string& name, const Value& v) {
    return version + '\0' + "p" + name + '\0' + valueKey(v);
}

// Extra entries in the room do not matter, and an empty expectation matches any room.
bool matches(const Properties& expected, const Properties& actual) {
    for (const auto& [key, value] : expected) {
        auto it = actual.find(key);
        if (it == actual.end() || it->second != value) return false;
    }
    return true;
}

}  // namespace

Room* InMemoryRoomDirectory::find(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

Room& InMemoryRoomDirectory::add(std::unique_ptr<Room> room) {
    Room& r = *room;
    // The name must be free: a room already stored under it would be destroyed while bySerial_
    // still pointed to it.
    bySerial_[r.serial()] = &r;
    byName_[r.name()] = std::move(room);
    update(r);
    return r;
}

void InMemoryRoomDirectory::remove(const std::string& name) {
    auto it = byName_.find(name);
    if (it == byName_.end()) return;
    unindex(*it->second);
    bySerial_.erase(it->second->serial());
    byName_.erase(it);
}

std::vector<std::string> InMemoryRoomDirectory::keysOf(const Room& room) {
    const auto& v = room.appVersion();
    std::vector<std::string> keys = {allKey(v), sizeKey(v, room.options().maxPlayers)};
    for (const auto& [name, value] : room.options().properties)
        keys.push_back(propertyKey(v, name, value));
    return keys;
}

void InMemoryRoomDirectory::unindex(Room& room) {
    auto it = indexedUnder_.find(&room);
    if (it == indexedUnder_.end()) return;
    // Uses the keys stored at indexing time instead of working them out again. Emptied lists are
    // dropped, so old property values do not pile up in joinable_.
    for (const auto& key : it->second) {
        auto list = joinable_.find(key);
        if (list == joinable_.end()) continue;
        list->second.erase(room.serial());
        if (list->second.empty()) joinable_.erase(list);
    }
    indexedUnder_.erase(it);
}

void InMemoryRoomDirectory::update(Room& room) {
    const bool indexed = indexedUnder_.contains(&room);
    // Acts only when the state flips: a room for 4 leaves the index on going from 3 to 4 players
    // and returns when one is removed.
    if (takesRandomJoiners(room) == indexed) return;
    if (indexed) return unindex(room);
    auto keys = keysOf(room);
    for (const auto& key : keys) joinable_[key].emplace(room.serial(), &room);
    indexedUnder_.emplace(&room, std::move(keys));
}

Room* InMemoryRoomDirectory::findRandom(const RandomQuery& query,
                                        const std::function<bool(const Room&)>& accept,
                                        size_t maxExamined) {
    lastExamined_ = 0;
    // The narrowest list the query names holds every answer; an entry nobody has ends it.
    std::vector<std::string> keys = {allKey(query.appVersion)};
    if (query.maxPlayers != 0) keys.push_back(sizeKey(query.appVersion, query.maxPlayers));
    for (const auto& [name, value] : query.expected)
        keys.push_back(propertyKey(query.appVersion, name, value));
    const Index* narrowest = nullptr;
    for (const auto& key : keys) {
        auto it = joinable_.find(key);
        if (it == joinable_.end()) return nullptr;
        // With lists of 500 rooms for the version, 40 for the maximum and 3 for a property, the 3
        // are walked.
        if (!narrowest || it->second.size() < narrowest->size()) narrowest = &it->second;
    }
    for (const auto& [serial, room] : *narrowest) {
        // Rejected candidates count too, so nullptr can also mean that the limit came before a
        // match.
        if (lastExamined_ == maxExamined) break;
        ++lastExamined_;
        const auto& o = room->options();
        if ((query.maxPlayers == 0 || o.maxPlayers == query.maxPlayers) &&
            matches(query.expected, o.properties) && accept(*room))
            return room;
    }
    return nullptr;
}

std::vector<ListedRoom> InMemoryRoomDirectory::listedAfter(const std::string& appVersion,
                                                           uint64_t serial, size_t maxCount) {
    std::vector<ListedRoom> out;
    // upper_bound starts strictly after `serial`, so the last room of one page is not repeated on
    // the next.
    for (auto it = bySerial_.upper_bound(serial); it != bySerial_.end() && out.size() < maxCount;
         ++it) {
        const Room& r = *it->second;
        if (r.appVersion() == appVersion && r.options().isVisible)
            out.push_back({it->first, r.info()});
    }
    return out;
}

}  // namespace gw::relay
