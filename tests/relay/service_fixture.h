// The relay's service in-process for tests: fake peers that decode what they are sent, and
// an explicit clock moved on in ticks. No sockets, no processes, no waiting.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "relay/protocol/codec.h"
#include "relay/server/relay_service.h"

namespace gw::relay::test {

inline constexpr const char* kApp = "gallowind-test";

/// A room shown in the lobby with a title of 900 bytes, so that a few hundred of them make
/// a room list larger than one frame.
inline RoomOptions listedWithLongTitle() {
    RoomOptions listed;
    listed.properties = {{"title", std::string(900, 't')}};
    listed.lobbyProperties = {"title"};
    return listed;
}

/// A connection that decodes what the service queues for it.
struct FakePeer final : Peer {
    std::vector<ServerMessage> received;
    std::optional<Bye> closed;
    /// With an outbound limit the peer behaves as a connection whose client reads only
    /// when told to (drain): more than the limit unsent cuts it off.
    size_t outboundLimit = 0;
    size_t unsent = 0;
    void drain() { unsent = 0; }
    size_t unsentBytes() const override { return unsent; }
    void send(std::string_view encoded) override {
        if (closed) return;
        if (outboundLimit > 0) {
            unsent += encoded.size();
            if (unsent > outboundLimit) {
                closed = Bye{DisconnectCause::ClosedByServer, "not reading its messages"};
                return;
            }
        }
        auto decoded = decodeServerFrame(encoded);
        EXPECT_TRUE(decoded.ok()) << decoded.error;
        for (auto& m : decoded.messages) received.push_back(std::move(m));
    }
    void close(DisconnectCause cause, const std::string& reason) override {
        closed = Bye{cause, reason};
    }
    template <class M>
    std::vector<M> all() const {
        std::vector<M> out;
        for (const auto& m : received)
            if (const auto* x = std::get_if<M>(&m)) out.push_back(*x);
        return out;
    }
    template <class M>
    const M* last() const {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (const auto* x = std::get_if<M>(&*it)) return x;
        return nullptr;
    }
};

/// A service, its clock and its clients.
struct Relay {
    explicit Relay(ServerOptions o = defaults()) : service(std::move(o)) {}
    static ServerOptions defaults() {
        ServerOptions o;
        o.appId = kApp;
        return o;
    }

    struct Client {
        ClientId id = 0;
        FakePeer* peer = nullptr;
    };
    Client connect(const std::string& user) {
        peers.push_back(std::make_unique<FakePeer>());
        Client c{service.connect(*peers.back(), now), peers.back().get()};
        send(c, {Hello{kProtocolVersion, kApp, "test", user, user}});
        return c;
    }
    void send(const Client& c, std::initializer_list<ClientMessage> messages) {
        std::string frame;
        for (const auto& m : messages) encode(m, frame);
        service.receive(c.id, frame, now);
    }
    /// Moves the clock on in ticks; `each` runs before every tick.
    void advance(std::chrono::milliseconds by, const std::function<void()>& each = {}) {
        const auto end = now + by;
        while (now < end) {
            now += std::chrono::milliseconds(RelayService::kTickMs);
            if (each) each();
            service.tick(now);
        }
    }
    Client createRoom(const std::string& user, const std::string& room, RoomOptions o = {}) {
        Client c = connect(user);
        send(c, {CreateRoom{room, std::move(o)}});
        return c;
    }

    RelayService service;
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    std::vector<std::unique_ptr<FakePeer>> peers;
};

/// A random match of two players of game mode 0, made as `name` when no room is open.
inline JoinRandomOrCreate randomOfTwo(const std::string& name) {
    RoomOptions random;
    random.maxPlayers = 2;
    random.properties = {{"gameMode", int32_t(0)}};
    random.lobbyProperties = {"gameMode"};
    return JoinRandomOrCreate{{{{"gameMode", int32_t(0)}}, 2}, {name, random}};
}

/// `creator` made "Random AAAAA" and `joiner` joined it: one room of the two.
inline void expectRoomOfTwo(const Relay::Client& creator, const Relay::Client& joiner) {
    const RoomJoined* made = creator.peer->last<RoomJoined>();
    const RoomJoined* joined = joiner.peer->last<RoomJoined>();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(made->created);
    EXPECT_FALSE(joined->created);
    EXPECT_EQ(joined->room.name, "Random AAAAA");
    EXPECT_EQ(joined->room.players.size(), 2u);
    EXPECT_EQ(creator.peer->all<PlayerEntered>().size(), 1u);
}

}  // namespace gw::relay::test
