#include "relay/server/room_directory.h"

namespace gw::relay {

Room* InMemoryRoomDirectory::find(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

Room& InMemoryRoomDirectory::add(std::unique_ptr<Room> room) {
    Room& r = *room;
    bySerial_[r.serial()] = &r;
    byName_[r.name()] = std::move(room);
    return r;
}

void InMemoryRoomDirectory::remove(const std::string& name) {
    auto it = byName_.find(name);
    if (it == byName_.end()) return;
    bySerial_.erase(it->second->serial());
    byName_.erase(it);
}

Room* InMemoryRoomDirectory::findFirst(const std::function<bool(const Room&)>& accept) {
    for (auto& [serial, room] : bySerial_)
        if (accept(*room)) return room;
    return nullptr;
}

void InMemoryRoomDirectory::forEach(const std::function<void(Room&)>& visit) {
    for (auto& [serial, room] : bySerial_) visit(*room);
}

}  // namespace gw::relay
