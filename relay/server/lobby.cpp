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
    std::string name = info.name;
    pending_[appVersion][std::move(name)] = std::move(info);
}

void Lobby::forEachMember(const std::function<void(ClientId, const std::string&)>& visit) const {
    for (const auto& [version, set] : members_)
        for (ClientId c : set) visit(c, version);
}

RoomList Lobby::fullList(RoomDirectory& rooms, const std::string& appVersion) {
    RoomList list;
    list.full = true;
    rooms.forEach([&](Room& r) {
        if (r.appVersion() == appVersion && r.options().isVisible) list.rooms.push_back(r.info());
    });
    return list;
}

void Lobby::flush(int playersOnline, int roomCount, const SendFn& send) {
    std::string bytes;
    for (auto& [version, changes] : pending_) {
        auto members = members_.find(version);
        if (members == members_.end() || changes.empty()) continue;
        RoomList delta;
        delta.rooms.reserve(changes.size());
        for (auto& [name, info] : changes) delta.rooms.push_back(std::move(info));
        bytes.clear();
        encode(ServerMessage{std::move(delta)}, bytes);
        for (ClientId c : members->second) send(c, bytes);
    }
    pending_.clear();
    if (playersOnline == sentOnline_ && roomCount == sentRooms_) return;
    sentOnline_ = playersOnline;
    sentRooms_ = roomCount;
    bytes.clear();
    encode(ServerMessage{LobbyStats{playersOnline, roomCount}}, bytes);
    for (const auto& [version, set] : members_)
        for (ClientId c : set) send(c, bytes);
}

}  // namespace gw::relay
