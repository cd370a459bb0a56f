// Where the relay finds its rooms. The interface lets a shared directory (several relay
// processes) replace the in-memory one later; the dispatcher sees only this.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "relay/server/room.h"

namespace gw::relay {

class RoomDirectory {
  public:
    virtual ~RoomDirectory() = default;

    /// nullptr when no room has that name.
    virtual Room* find(const std::string& name) = 0;
    /// Takes the room; the caller checked that its name is free.
    virtual Room& add(std::unique_ptr<Room> room) = 0;
    virtual void remove(const std::string& name) = 0;
    /// The oldest room for which `accept` holds, or nullptr.
    virtual Room* findFirst(const std::function<bool(const Room&)>& accept) = 0;
    /// Every room in creation order.
    virtual void forEach(const std::function<void(Room&)>& visit) = 0;
    virtual size_t size() const = 0;
};

/// The rooms of this process, held in memory.
class InMemoryRoomDirectory final : public RoomDirectory {
  public:
    Room* find(const std::string& name) override;
    Room& add(std::unique_ptr<Room> room) override;
    void remove(const std::string& name) override;
    Room* findFirst(const std::function<bool(const Room&)>& accept) override;
    void forEach(const std::function<void(Room&)>& visit) override;
    size_t size() const override { return byName_.size(); }

  private:
    std::unordered_map<std::string, std::unique_ptr<Room>> byName_;
    std::map<uint64_t, Room*> bySerial_;  ///< creation order, for fair random joins
};

}  // namespace gw::relay
