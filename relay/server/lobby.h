// The lobby: clients that watch the room list. Changes to rooms are collected and sent as
// one delta per interval, so a busy server does not send a list per join.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "relay/server/room_directory.h"

namespace gw::relay {

class Lobby {
  public:
    using SendFn = std::function<void(ClientId, std::string_view encoded)>;

    // ---- Members ----
    void add(ClientId client, const std::string& appVersion);
    void remove(ClientId client, const std::string& appVersion);
    size_t memberCount() const;

    // ---- Room changes ----
    /// A room's listing changed (created, joined, left, opened, closed, shown or hidden).
    void roomChanged(const Room& room);
    void roomRemoved(const std::string& name, const std::string& appVersion);
    /// A listing change taken from the directory shared with other loops.
    void roomListed(const std::string& appVersion, RoomInfo info);
    void forEachMember(const std::function<void(ClientId, const std::string&)>& visit) const;

    /// One page of a client's room list: as many of `rooms` (in creation order) as fit in
    /// `maxBytes`, encoded as a RoomList that replaces the client's list when `full`.
    /// `cursor` moves to the serial of the last room taken; returns how many were taken.
    static size_t page(const std::vector<ListedRoom>& rooms, bool full, size_t maxBytes,
                       uint64_t& cursor, std::string& out);
    /// `rooms` as encoded RoomList messages of at most `maxBytes` each.
    static std::vector<std::string> pages(std::vector<RoomInfo> rooms, bool full, size_t maxBytes);

    /// Sends the collected deltas and, when they changed, the online counts to every member.
    void flush(int playersOnline, int roomCount, size_t maxBytes, const SendFn& send);

  private:
    std::unordered_map<std::string, std::unordered_set<ClientId>> members_;     ///< by app version
    std::unordered_map<std::string, std::map<std::string, RoomInfo>> pending_;  ///< by app version
    int sentOnline_ = -1;
    int sentRooms_ = -1;
};

}  // namespace gw::relay
