// Where the relay finds its rooms. The interface lets a shared directory (several relay
// processes) replace the in-memory one later; the dispatcher sees only this.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "relay/server/room.h"

namespace gw::relay {

/// One room as the lobby's list shows it, with its place in creation order (the list is
/// sent in pages that go on after the last serial sent).
struct ListedRoom {
    uint64_t serial = 0;
    RoomInfo info;
};

/// What a random join asks for: the rooms of one app version whose properties hold every
/// expected entry and, unless 0, whose maximum is `maxPlayers`.
struct RandomQuery {
    std::string appVersion;
    Properties expected;
    int maxPlayers = 0;
};

class RoomDirectory {
  public:
    virtual ~RoomDirectory() = default;

    /// nullptr when no room has that name.
    virtual Room* find(const std::string& name) = 0;
    /// Takes the room; the caller checked that its name is free.
    virtual Room& add(std::unique_ptr<Room> room) = 0;
    virtual void remove(const std::string& name) = 0;
    /// Call when a room's players, openness or visibility changed: it may have started or
    /// stopped taking random joiners.
    virtual void update(Room& room) = 0;
    /// The oldest open, visible, not full room that answers the query and for which
    /// `accept` holds, or nullptr. Looks at no more than `maxExamined` candidates, so its
    /// cost does not grow with the number of rooms.
    virtual Room* findRandom(const RandomQuery& query,
                             const std::function<bool(const Room&)>& accept,
                             size_t maxExamined) = 0;
    /// The first `maxCount` visible rooms of `appVersion` created after `serial`, in
    /// creation order.
    virtual std::vector<ListedRoom> listedAfter(const std::string& appVersion, uint64_t serial,
                                                size_t maxCount) = 0;
    virtual size_t size() const = 0;
};

/// The rooms of this process, held in memory. Rooms that take random joiners are indexed
/// by app version, by maximum and by each property entry; a random join walks the
/// narrowest of the lists its query names.
class InMemoryRoomDirectory final : public RoomDirectory {
  public:
    Room* find(const std::string& name) override;
    Room& add(std::unique_ptr<Room> room) override;
    void remove(const std::string& name) override;
    void update(Room& room) override;
    Room* findRandom(const RandomQuery& query, const std::function<bool(const Room&)>& accept,
                     size_t maxExamined) override;
    std::vector<ListedRoom> listedAfter(const std::string& appVersion, uint64_t serial,
                                        size_t maxCount) override;
    size_t size() const override { return byName_.size(); }

    /// Rooms the last findRandom looked at (for tests of its cost).
    size_t lastExamined() const { return lastExamined_; }

  private:
    using Index = std::map<uint64_t, Room*>;  ///< by serial: oldest first
    static std::vector<std::string> keysOf(const Room& room);
    void unindex(Room& room);

    std::unordered_map<std::string, std::unique_ptr<Room>> byName_;
    std::map<uint64_t, Room*> bySerial_;  ///< creation order
    std::unordered_map<std::string, Index> joinable_;
    std::unordered_map<const Room*, std::vector<std::string>> indexedUnder_;
    size_t lastExamined_ = 0;
};

}  // namespace gw::relay
