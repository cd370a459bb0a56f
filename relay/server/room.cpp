/*
 * Keeps a room's players, master and buffered calls, and tells the optional memory budget what the
 * buffer costs. bufferedBytes_ and the budget's count move together, so code that touches buffer_
 * has to adjust both. Adding or removing a player ends in activityChanged, but leaves master_
 * alone: electMaster is a separate call for the caller to make afterwards.
 */
#include "relay/server/room.h"

#include <algorithm>

#include "relay/protocol/codec.h"

namespace gw::relay {

Room::Room(std::string name, std::string appVersion, RoomOptions options, uint64_t serial,
           MemoryBudget* budget)
    : name_(std::move(name)),
      appVersion_(std::move(appVersion)),
      options_(std::move(options)),
      serial_(serial),
      budget_(budget) {}

Room::~Room() {
    clearBuffer();
    if (budget_) budget_->forget(*this);
}

// The returned reference points into a vector, so a later addPlayer or removePlayer may leave it
// dangling.
RoomPlayer& Room::addPlayer(ClientId client, Peer* peer, std::string userId, std::string nickname,
                            std::string rejoinToken) {
    RoomPlayer p;
    p.actor = nextActor_++;
    p.userId = std::move(userId);
    p.nickname = std::move(nickname);
    p.rejoinToken = std::move(rejoinToken);
    p.client = client;
    p.peer = peer;
    players_.push_back(std::move(p));
    activityChanged();
    return players_.back();
}

void Room::removePlayer(int actor) {
    std::erase_if(players_, [actor](const RoomPlayer& p) { return p.actor == actor; });
    // A leaving player's buffered calls go with it.
    std::erase_if(buffer_, [&](const BufferedCall& c) {
        // The test also does the accounting. erase_if applies it exactly once to each call, so no
        // size is subtracted twice.
        if (c.senderActor != actor) return false;
        bufferedBytes_ -= c.encoded.size();
        if (budget_) budget_->removeBuffered(*this, c.encoded.size());
        return true;
    });
    activityChanged();
}

RoomPlayer* Room::findActor(int actor) {
    for (auto& p : players_)
        if (p.actor == actor) return &p;
    return nullptr;
}

RoomPlayer* Room::findUser(const std::string& userId) {
    for (auto& p : players_)
        if (p.userId == userId) return &p;
    return nullptr;
}

void Room::activityChanged() {
    // An empty room counts as idle, because none_of over no players is true. The budget hears only
    // of a switch: when one of two active players leaves, nothing is reported.
    const bool idle = std::none_of(players_.begin(), players_.end(),
                                   [](const RoomPlayer& p) { return p.active; });
    if (idle == idle_) return;
    idle_ = idle;
    if (budget_) budget_->setIdle(*this, idle);
}

bool Room::electMaster() {
    for (const auto& p : players_)
        if (p.actor == master_ && p.active) return false;
    int next = 0;
    // Players are appended with rising actor numbers, so the first active one has the lowest. With
    // master 1 inactive and 2 and 3 active, 2 takes over.
    for (const auto& p : players_) {
        if (p.active) {
            next = p.actor;
            break;
        }
    }
    if (next == master_) return false;
    master_ = next;
    return true;
}

bool Room::buffer(int senderActor, Target target, std::string encoded, size_t maxCalls,
                  size_t maxBytes) {
    // Both limits are tested before anything changes, so a refused call leaves no trace in the
    // counts.
    if (buffer_.size() >= maxCalls || bufferedBytes_ + encoded.size() > maxBytes) return false;
    if (budget_ && !budget_->bufferFits(*this, encoded.size())) return false;
    if (budget_) budget_->addBuffered(*this, encoded.size());
    bufferedBytes_ += encoded.size();
    buffer_.push_back({senderActor, target, std::move(encoded)});
    return true;
}

void Room::clearBuffer() {
    const size_t bytes = bufferedBytes_;
    // Zeroed before the budget is told, so heldBytes already reads 0 during that call.
    bufferedBytes_ = 0;
    buffer_.clear();
    if (budget_) budget_->removeBuffered(*this, bytes);
}

void Room::shed() {
    clearBuffer();
    std::string bytes;
    encode(ServerMessage{RoomBufferCleared{}}, bytes);
    for (const auto& p : players_)
        if (p.peer) p.peer->send(bytes);
}

RoomInfo Room::info() const {
    RoomInfo r;
    r.name = name_;
    r.playerCount = playerCount();
    r.maxPlayers = options_.maxPlayers;
    r.isOpen = options_.isOpen;
    // A listed key without a matching property is skipped.
    for (const auto& key : options_.lobbyProperties) {
        auto it = options_.properties.find(key);
        if (it != options_.properties.end()) r.properties.insert(*it);
    }
    return r;
}

RoomState Room::state() const {
    RoomState s;
    s.name = name_;
    s.isOpen = options_.isOpen;
    s.isVisible = options_.isVisible;
    s.maxPlayers = options_.maxPlayers;
    s.playerTtlMs = options_.playerTtlMs;
    s.properties = options_.properties;
    s.lobbyProperties = options_.lobbyProperties;
    s.masterActor = master_;
    for (const auto& p : players_) s.players.push_back({p.actor, p.nickname, p.active});
    return s;
}

}  // namespace gw::relay
