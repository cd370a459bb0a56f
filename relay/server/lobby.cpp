/*
 * Tracks which clients watch the room list of each app version and batches room changes for them.
 * Changes gather in `pending_`, keyed by version and room name, so a later change to a room
 * replaces an earlier one, and changes for a version with no members are dropped on arrival.
 * `flush` encodes each version's changes once per page and sends those bytes to its members, then
 * the totals if they moved. `page` and `pages` build size-limited room lists and touch no lobby
 * state.
 */
#include "relay/server/lobby.h"

#include "relay/protocol/codec.h"

namespace gw::relay {

void Lobby::add(ClientId client, const std::string& appVersion) {
    members_[appVersion].insert(client);
}

void Lobby::remove(ClientId client, const std::string& appVersion) {
    auto it = members_.find(appVersion);
    if (it == members_.end()) return;
    it->second.erase(client);
    // An empty set must not stay behind: the room methods take the mere presence of the key as a
    // sign that someone watches this version.
    if (it->second.empty()) members_.erase(it);
}

size_t Lobby::memberCount() const {
    size_t n = 0;
    for (const auto& [version, set] : members_) n += set.size();
    return n;
}

void Lobby::roomChanged(const Room& room) {
    if (!members_.contains(room.appVersion())) return;  // nobody watches this version
    RoomInfo info = room.info();
    // A room that turned invisible goes out as a removal, so hiding and closing look alike to
    // members.
    info.removed = !room.options().isVisible;
    pending_[room.appVersion()][room.name()] = std::move(info);
}

void Lobby::roomRemoved(const std::string& name, const std::string& appVersion) {
    if (!members_.contains(appVersion)) return;
    RoomInfo info;
    info.name = name;
    info.removed = true;
    pending_[appVersion][name] = std::move(info);
}

void Lobby::roomListed(const std::string& appVersion, RoomInfo info) {
    if (!members_.contains(appVersion)) return;
    // Copied first because `info` itself is moved into the entry and must still carry its name.
    std::string name = info.name;
    pending_[appVersion][std::move(name)] = std::move(info);
}

void Lobby::forEachMember(const std::function<void(ClientId, const std::string&)>& visit) const {
    for (const auto& [version, set] : members_)
        for (ClientId c : set) visit(c, version);
}

namespace {

// A RoomList's head (array, code, flag, list length) takes at most 8 bytes; an entry's size
// is what one more entry adds to a list of one.
constexpr size_t kHeadBytes = 8;
constexpr size_t kOneEntryHeadBytes = 4;

size_t entryBytes(const RoomInfo& info, std::string& probe) {
    probe.clear();
    encode(ServerMessage{RoomList{false, {info}}}, probe);
    return probe.size() - kOneEntryHeadBytes;
}

}  // namespace

// Fills `out` with one list from the front of `rooms` and returns how many it took. `cursor` ends
// at the serial of the last room taken and stays unchanged when `rooms` is empty.
size_t Lobby::page(const std::vector<ListedRoom>& rooms, bool full, size_t maxBytes,
                   uint64_t& cursor, std::string& out) {
    RoomList list;
    list.full = full;
    size_t bytes = kHeadBytes;
    std::string probe;
    for (const auto& room : rooms) {
        const size_t entry = entryBytes(room.info, probe);
        // The first room goes in whatever its size, so a caller with rooms left always advances.
        // With `maxBytes` 100 and entries of 40, the total runs 48, 88, and the third (128) is
        // left out.
        if (!list.rooms.empty() && bytes + entry > maxBytes) break;
        bytes += entry;
        list.rooms.push_back(room.info);
        cursor = room.serial;
    }
    const size_t taken = list.rooms.size();
    out.clear();
    encode(ServerMessage{std::move(list)}, out);
    return taken;
}

std::vector<std::string> Lobby::pages(std::vector<RoomInfo> rooms, bool full, size_t maxBytes) {
    std::vector<std::string> out;
    RoomList page;
    page.full = full;
    size_t pageBytes = kHeadBytes;
    std::string probe;
    auto emit = [&] {
        out.emplace_back();
        encode(ServerMessage{std::move(page)}, out.back());
        page = RoomList{};
        page.full = false;  // only the first page replaces the list
        pageBytes = kHeadBytes;
    };
    for (auto& info : rooms) {
        const size_t entry = entryBytes(info, probe);
        if (!page.rooms.empty() && pageBytes + entry > maxBytes) emit();
        pageBytes += entry;
        page.rooms.push_back(std::move(info));
    }
    // Empty input still yields one page, so a full list with no rooms can clear what the client
    // shows.
    if (!page.rooms.empty() || out.empty()) emit();
    return out;
}

void Lobby::flush(int playersOnline, int roomCount, size_t maxBytes, const SendFn& send) {
    std::string bytes;
    for (auto& [version, changes] : pending_) {
        auto members = members_.find(version);
        if (members == members_.end() || changes.empty()) continue;
        std::vector<RoomInfo> delta;
        delta.reserve(changes.size());
        // The infos are moved out, leaving hollow entries in `pending_` until it is cleared below.
        for (auto& [name, info] : changes) delta.push_back(std::move(info));
        for (const auto& page : pages(std::move(delta), false, maxBytes))
            for (ClientId c : members->second) send(c, page);
    }
    pending_.clear();
    // Totals go to members of every version, but only when either number differs from the last one
    // sent.
    if (playersOnline == sentOnline_ && roomCount == sentRooms_) return;
    sentOnline_ = playersOnline;
    sentRooms_ = roomCount;
    bytes.clear();
    encode(ServerMessage{LobbyStats{playersOnline, roomCount}}, bytes);
    for (const auto& [version, set] : members_)
        for (ClientId c : set) send(c, bytes);
}

}  // namespace gw::relay
