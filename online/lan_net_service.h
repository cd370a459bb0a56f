// LanNetService: the game's one networking service, which talks to the configured relay and
// can be pointed for a while at a relay on the home network (one this game hosts, or another
// device's). Every call goes to the relay of the moment; events of a relay left behind are
// dropped, so switching never reads as a lost connection.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "online/net_service.h"

namespace gw {

class LanNetService final : public NetService {
  public:
    using Factory = std::function<std::shared_ptr<NetService>(const RelayNetSettings&)>;
    /// `home` is the configured relay; `make` builds a service for given settings.
    LanNetService(RelayNetSettings home, Factory make);

    // ---- Switching ----
    /// Leaves the relay of the moment (disconnecting it) for `address`, unconnected.
    /// `createKey` goes with room creations (our own relay only).
    void useRelay(const std::string& address, const std::string& createKey = {});
    /// Back to the configured relay, unconnected; nothing when already there.
    void useHome();

    // ---- NetService: forwarded to the relay of the moment ----
    void connect(const std::string& nickname) override { now_->connect(nickname); }
    void disconnect() override { now_->disconnect(); }
    bool finishDisconnecting(std::chrono::milliseconds limit) override {
        return now_->finishDisconnecting(limit);
    }
    bool reconnectAndRejoin() override { return now_->reconnectAndRejoin(); }
    NetState state() const override { return now_->state(); }
    bool isReady() const override { return now_->isReady(); }
    bool isReachable() const override { return now_->isReachable(); }
    void setForcedOffline(bool offline) override;
    bool joinLobby() override { return now_->joinLobby(); }
    bool leaveLobby() override { return now_->leaveLobby(); }
    std::vector<NetRoomEntry> roomList() const override { return now_->roomList(); }
    int playersOnline() const override { return now_->playersOnline(); }
    bool joinRandomRoom(int gameMode, int maxPlayers) override {
        return now_->joinRandomRoom(gameMode, maxPlayers);
    }
    bool joinRandomOrCreate(int gameMode, int maxPlayers, const std::string& name) override {
        return now_->joinRandomOrCreate(gameMode, maxPlayers, name);
    }
    bool joinRoom(const std::string& name) override { return now_->joinRoom(name); }
    bool createRoom(const std::string& name, int maxPlayers, int gameMode, bool listed) override {
        return now_->createRoom(name, maxPlayers, gameMode, listed);
    }
    bool leaveRoom() override { return now_->leaveRoom(); }
    bool setNickname(const std::string& nickname) override { return now_->setNickname(nickname); }
    std::string nickname() const override { return now_->nickname(); }
    bool inRoom() const override { return now_->inRoom(); }
    std::string roomName() const override { return now_->roomName(); }
    int roomGameMode() const override { return now_->roomGameMode(); }
    std::vector<NetPlayer> players() const override { return now_->players(); }
    int localActor() const override { return now_->localActor(); }
    bool isMaster() const override { return now_->isMaster(); }
    bool setRoomOpen(bool isOpen) override { return now_->setRoomOpen(isOpen); }
    bool setPlayerTtl(int ms) override { return now_->setPlayerTtl(ms); }
    bool kickPlayer(int actor) override { return now_->kickPlayer(actor); }
    bool clearRoomBuffer() override { return now_->clearRoomBuffer(); }
    bool raiseCall(NetTarget target, const std::string& name, std::vector<NetValue> args) override {
        return now_->raiseCall(target, name, std::move(args));
    }
    std::vector<NetEvent> poll() override { return now_->poll(); }

  private:
    RelayNetSettings home_;
    Factory make_;
    std::shared_ptr<NetService> now_;
    bool away_ = false;
    bool forcedOffline_ = false;
};

}  // namespace gw
