// A networking service for in-process tests: a device in a friends' room, connected and
// master, for which every operation succeeds. It records the calls it is asked to send and
// hands out the events a test queues. A test's own service overrides what it looks at.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "online/net_service.h"

namespace gw::test {

class StubNetService : public NetService {
  public:
    std::vector<NetCall> sent;     ///< every call raised, sent by actor 1
    std::vector<NetEvent> events;  ///< handed out at the next poll

    /// How often a call of this name went out.
    int count(const std::string& name) const {
        int n = 0;
        for (const NetCall& c : sent) n += c.name == name ? 1 : 0;
        return n;
    }

    void connect(const std::string&) override {}
    void disconnect() override {}
    NetState state() const override { return NetState::InRoom; }
    bool isReady() const override { return true; }
    bool isReachable() const override { return true; }
    bool joinLobby() override { return true; }
    bool leaveLobby() override { return true; }
    std::vector<NetRoomEntry> roomList() const override { return {}; }
    int playersOnline() const override { return 2; }
    bool joinRandomRoom(int, int) override { return true; }
    bool joinRoom(const std::string&) override { return true; }
    bool joinRandomOrCreate(int, int, const std::string&) override { return true; }
    bool createRoom(const std::string&, int, int, bool) override { return true; }
    bool leaveRoom() override { return true; }
    bool setNickname(const std::string&) override { return true; }
    std::string nickname() const override { return "me"; }
    bool inRoom() const override { return true; }
    std::string roomName() const override { return "Friends ABCD"; }
    int roomGameMode() const override { return 1; }
    std::vector<NetPlayer> players() const override { return {}; }
    int localActor() const override { return 1; }
    bool isMaster() const override { return true; }
    bool setRoomOpen(bool) override { return true; }
    bool setPlayerTtl(int) override { return true; }
    bool kickPlayer(int) override { return true; }
    bool raiseCall(NetTarget target, const std::string& name, std::vector<NetValue> args) override {
        sent.push_back({1, target, name, std::move(args)});
        return true;
    }
    std::vector<NetEvent> poll() override { return std::exchange(events, {}); }
};

}  // namespace gw::test
