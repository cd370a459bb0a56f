// One room on the relay: its options, the player list with actor numbers and the active
// flag, the master client, the buffered calls kept for later joiners and the sequence of
// via-server calls. Pure state: the server's dispatcher decides who hears what.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "relay/protocol/protocol.h"
#include "relay/server/memory_budget.h"
#include "relay/server/peer.h"

namespace gw::relay {

using Clock = std::chrono::steady_clock;

struct RoomPlayer {
    int actor = 0;
    std::string userId;
    std::string nickname;
    std::string rejoinToken;
    ClientId client = 0;   ///< 0 while inactive
    Peer* peer = nullptr;  ///< the client's connection; nullptr while inactive
    bool active = true;
    Clock::time_point inactiveUntil{};  ///< removal time of an inactive player
};

/// A buffered call, kept encoded so a replay is a copy.
struct BufferedCall {
    int senderActor = 0;
    Target target = Target::ToAllBuffered;
    std::string encoded;
};

class Room final : public BufferHolder {
  public:
    /// The room's buffered calls are counted in `budget` when one is given.
    Room(std::string name, std::string appVersion, RoomOptions options, uint64_t serial,
         MemoryBudget* budget = nullptr);
    ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // ---- Identity and options ----
    const std::string& name() const { return name_; }
    const std::string& appVersion() const { return appVersion_; }
    uint64_t serial() const { return serial_; }  ///< creation order
    const RoomOptions& options() const { return options_; }
    void setOpen(bool isOpen) { options_.isOpen = isOpen; }
    void setVisible(bool isVisible) { options_.isVisible = isVisible; }
    void setPlayerTtl(int ms) { options_.playerTtlMs = ms; }

    // ---- Players ----
    /// Adds an active player under the next actor number (numbers are never reused).
    RoomPlayer& addPlayer(ClientId client, Peer* peer, std::string userId, std::string nickname,
                          std::string rejoinToken);
    /// Drops a player and every buffered call it sent.
    void removePlayer(int actor);
    RoomPlayer* findActor(int actor);
    RoomPlayer* findUser(const std::string& userId);
    const std::vector<RoomPlayer>& players() const { return players_; }
    std::vector<RoomPlayer>& players() { return players_; }
    int playerCount() const { return int(players_.size()); }  ///< active and inactive
    bool isFull() const { return playerCount() >= options_.maxPlayers; }
    /// Call after a player's active flag changed: a room nobody plays in gives up its
    /// buffer first when memory runs short.
    void activityChanged();

    // ---- Master client ----
    int masterActor() const { return master_; }
    /// Keeps the master while it is active; otherwise the active player with the lowest
    /// actor number takes over (0 when none is active). True when the master changed.
    bool electMaster();

    // ---- Buffer and order ----
    /// Keeps a call for later joiners; false when the room's limits or the server's memory
    /// budget would be passed.
    bool buffer(int senderActor, Target target, std::string encoded, size_t maxCalls,
                size_t maxBytes);
    /// Forgets every buffered call.
    void clearBuffer();
    const std::deque<BufferedCall>& buffered() const { return buffer_; }
    size_t bufferedBytes() const { return bufferedBytes_; }
    size_t heldBytes() const override { return bufferedBytes_; }
    /// The memory budget took the buffer for another room: forgets every buffered call and
    /// tells the active players with RoomBufferCleared.
    void shed() override;
    uint32_t nextSequence() { return ++sequence_; }
    /// Takes back the number just drawn, for a call that was not sent.
    void cancelSequence() { --sequence_; }

    // ---- Views ----
    RoomInfo info() const;    ///< as the lobby lists it
    RoomState state() const;  ///< as a joiner learns it

  private:
    std::string name_;
    std::string appVersion_;
    RoomOptions options_;
    uint64_t serial_ = 0;
    MemoryBudget* budget_ = nullptr;
    std::vector<RoomPlayer> players_;  ///< in actor order
    int nextActor_ = 1;
    int master_ = 0;
    std::deque<BufferedCall> buffer_;
    size_t bufferedBytes_ = 0;
    uint32_t sequence_ = 0;
    bool idle_ = false;
};

}  // namespace gw::relay
