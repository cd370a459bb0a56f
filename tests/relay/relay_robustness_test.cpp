// Hostile clients against a real gallowind-relay while a normal room plays on: each is cut
// off with a reason, the server stays up and the room's calls all arrive in order.
#include <gtest/gtest.h>

#include <thread>

#include "relay/protocol/codec.h"
#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {
namespace {

// Drives a real relay process with misbehaving raw sockets next to ordinary clients, and checks
// both the answer to the offender and the welfare of the others. RawSocket sends handmade frames
// after its own handshake, while TestClient goes through the normal client and handles its events
// when pumpUntil runs. The first test attacks from several threads while the main thread alone
// pumps the room, and the results meet after the join. The other two tests run on one thread and
// cover the close handshake and a claim on another user's place.
std::string hello(const std::string& user) {
    return frameOf({Hello{kProtocolVersion, kAppId, "test", user, "hostile"}});
}

// One attack and the answer it should draw. The attack runs on a thread of its own once the
// WebSocket handshake is done, so it must not touch the TestClients or use ASSERT macros.
struct Hostile {
    std::string name;
    std::function<void(RawSocket&)> attack;
    std::string expectedReason;  ///< start of the reason; empty: only a cut-off is expected
};

TEST(RelayRobustness, HostileClientsAreCutOffWhileANormalRoomPlaysOn) {
    RelayProcess relay;  // default limits: 200 messages a second, bursts of 400
    TestClient a, b;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    RoomOptions options;
    ASSERT_TRUE(a.client.createRoom("Friends NORMAL", options));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.inRoom(); }));
    ASSERT_TRUE(b.client.joinRoom("Friends NORMAL"));
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.client.inRoom(); }));

    // Built by hand: 0x91 opens a MessagePack array of one element, and 99 fits in a single byte
    // as a positive integer.
    std::string unknownOp;
    unknownOp.push_back(char(0x91));  // [99]
    unknownOp.push_back(char(99));
    std::string wrongTypes = frameOf({Hello{kProtocolVersion, kAppId, "test", "u-x", "x"}});
    // Byte 0 is the array header and byte 1 the operation, so byte 2 is the version. Nil also
    // takes one byte, which keeps the rest of the message well formed. A change to Hello's leading
    // fields would move this offset.
    wrongTypes[2] = char(0xc0);  // protocol version becomes nil

    const std::vector<Hostile> hostiles = {
        {"invalid MessagePack", [](RawSocket& s) { s.sendFrame(std::string("\xc1\xc1\xc1", 3)); },
         "bad message: invalid MessagePack"},
        {"truncated message", [](RawSocket& s) { s.sendFrame(std::string("\x95\x01", 2)); },
         "bad message"},
        {"unknown operation",
         [&](RawSocket& s) {
             // The greeting has to come first, or the answer would be about the missing Hello and
             // not about the operation.
             s.sendFrame(hello("u-op"));
             s.sendFrame(unknownOp);
         },
         "bad message: unknown operation 99"},
        {"wrong field types", [&](RawSocket& s) { s.sendFrame(wrongTypes); },
         "bad message: integer expected"},
        {"call before Hello",
         [](RawSocket& s) {
             s.sendFrame(frameOf({RaiseCall{Target::ToAll, "StartGame", {}}}));
         },
         "Hello expected first"},
        {"text frame", [](RawSocket& s) { s.sendFrame("hello", 1); }, "binary frames expected"},
        {"oversized frame", [&](RawSocket& s) { s.sendFrame(std::string(200 * 1024, 'x')); }, ""},
        {"too many arguments",
         [&](RawSocket& s) {
             s.sendFrame(hello("u-args"));
             // Forty small integers keep the frame tiny, so the number of entries is what gets
             // refused and not the size.
             std::vector<Value> args(40, Value(int32_t(1)));
             s.sendFrame(frameOf({RaiseCall{Target::ToAll, "X", args}}));
         },
         "bad message: too many entries"},
        {"name too long",
         [&](RawSocket& s) {
             s.sendFrame(hello("u-name"));
             s.sendFrame(frameOf({JoinRoom{std::string(100, 'A')}}));
         },
         "bad message: text too long"},
        {"flood",
         [&](RawSocket& s) {
             s.sendFrame(hello("u-flood"));
             // 2000 messages are far beyond the burst of 400. A failed send means the server has
             // already cut the connection, so the loop stops early and the reason is read next.
             for (int i = 0; i < 2000; ++i)
                 if (!s.sendFrame(frameOf({SetNickname{"n" + std::to_string(i)}}))) break;
         },
         "too many messages"},
        {"flood in one frame",
         [&](RawSocket& s) {
             s.sendFrame(hello("u-batch"));
             std::string many;
             // With the Hello this makes 301 messages, still under the burst of 400, so the limit
             // per frame has to answer and not the rate limit.
             for (int i = 0; i < 300; ++i) encode(ClientMessage{LeaveLobby{}}, many);
             s.sendFrame(many);
         },
         "bad message: too many messages in one frame"},
        {"wrong protocol version",
         [](RawSocket& s) {
             s.sendFrame(frameOf({Hello{99, kAppId, "test", "u-v", "v"}}));
         },
         "unsupported protocol version 99"},
    };

    // The normal room plays while the hostiles attack, each from a thread of its own.
    constexpr int kCalls = 300;
    // Sized before the threads start, so each writes its own element without a lock and the vector
    // never reallocates. An element stays empty if the handshake fails.
    std::vector<std::optional<std::string>> reasons(hostiles.size());
    std::vector<std::thread> attackers;
    for (size_t i = 0; i < hostiles.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the join below.
        attackers.emplace_back([&, i] {
            RawSocket s(relay.port());
            if (!s.handshake()) return;
            hostiles[i].attack(s);
            reasons[i] = s.readGoodbye();
        });
    }
    for (int n = 0; n < kCalls; ++n) {
        // 300 calls fit in the burst of 400, so the well-behaved sender is not taken for a flood.
        // Calls via the server also come back to their sender, so both clients should end with
        // 300.
        a.client.raiseCall(Target::ToAllViaServerBuffered, "DeckeAufMemory", {int32_t(n)});
        // The condition is never true, so this just handles network events for 5 ms, at n = 0, 20,
        // 40 up to 280.
        if (n % 20 == 0)
            pumpUntil(
                {&a, &b}, [] { return false; }, std::chrono::milliseconds(5));
    }
    // Must come before any ASSERT: an early return with unjoined threads would end the whole test
    // program. It also makes the reasons readable from this thread.
    for (auto& t : attackers) t.join();
    ASSERT_TRUE(pumpUntil(
        {&a, &b}, [&] { return b.calls().size() == kCalls && a.calls().size() == kCalls; }));

    for (size_t i = 0; i < hostiles.size(); ++i) {
        ASSERT_TRUE(reasons[i].has_value()) << hostiles[i].name << " was not cut off with a reason";
        // rfind from position 0 finds the text only at the very start, so this is a prefix test.
        // An empty expectation matches whatever reason came.
        EXPECT_EQ(reasons[i]->rfind(hostiles[i].expectedReason, 0), 0u)
            << hostiles[i].name << ": " << *reasons[i];
    }
    for (const auto* t : {&a, &b}) {
        const auto calls = t->calls();
        // The first argument is the running number, so a lost, doubled or swapped call shows up as
        // a mismatch at its index.
        for (int n = 0; n < kCalls; ++n) EXPECT_EQ(std::get<int32_t>(calls[size_t(n)].args[0]), n);
        EXPECT_EQ(t->count<event::Disconnected>(), 0);
    }

    // Garbage that is not even WebSocket: the connection is dropped, the server stays.
    RawSocket garbage(relay.port());
    // Sent without a handshake. The blank line at the end completes what an HTTP parser would take
    // for a request header.
    garbage.sendRaw(std::string(1000, '\x01') + "\r\n\r\n");
    EXPECT_TRUE(garbage.closedByPeer());
    EXPECT_TRUE(relay.alive());
    TestClient late;
    EXPECT_TRUE(connectReady(late, relay.port(), "u-late", "late"));
}

TEST(RelayRobustness, AClientThatAnswersTheCloseButKeepsItsSocketOpenIsDroppedWithoutHarm) {
    // Every way the server ends a connection leads to the same close handshake.
    RelayProcess relay({"--hello-timeout-ms", "300"});
    // Three different causes: a text frame, invalid MessagePack, and silence until the 300 ms
    // Hello timeout.
    const std::vector<std::function<void(RawSocket&)>> closers = {
        [](RawSocket& s) { s.sendFrame("hello", 1); },
        [](RawSocket& s) { s.sendFrame(std::string("\xc1", 1)); },
        [](RawSocket&) {},  // says nothing: the Hello timeout ends it
    };
    for (size_t i = 0; i < closers.size(); ++i) {
        RawSocket s(relay.port());
        ASSERT_TRUE(s.handshake()) << i;
        closers[i](s);
        ASSERT_TRUE(s.awaitCloseFrame()) << i;
        // It keeps talking, answers the close and never closes its end.
        s.sendFrame(hello("u-talk-" + std::to_string(i)));
        // Opcode 8 is a close frame and its payload is the status in network byte order: 0x03e8 is
        // 1000, normal closure.
        ASSERT_TRUE(s.sendFrame(std::string("\x03\xe8", 2), 8)) << i;
        // The raw socket leaves its end open, so the connection can end here only if the server
        // drops it by itself.
        EXPECT_TRUE(s.closedByPeer()) << i;
        TestClient probe;
        ASSERT_TRUE(connectReady(probe, relay.port(), "u-probe-" + std::to_string(i), "p")) << i;
        ASSERT_TRUE(relay.alive()) << i;
    }
}

TEST(RelayRobustness, NobodyCanSendAsAnotherActorOrTakeItsPlace) {
    RelayProcess relay;
    TestClient a, b;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    RoomOptions options;
    // Gives the room a time-to-live, so the rejoin below is not refused merely because places are
    // not kept.
    options.playerTtlMs = 20000;
    ASSERT_TRUE(a.client.createRoom("Friends STAMP", options));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.inRoom(); }));
    ASSERT_TRUE(b.client.joinRoom("Friends STAMP"));
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.client.inRoom(); }));

    // Same user id, but without the rejoin token the server gave to b.
    RawSocket impostor(relay.port());
    ASSERT_TRUE(impostor.handshake());
    // All three messages travel in one frame, so the rejoin and the join are handled back to back
    // on the same connection.
    ASSERT_TRUE(
        impostor.sendFrame(frameOf({Hello{kProtocolVersion, kAppId, "test", "u-b", "fake"},
                                    RejoinRoom{"Friends STAMP", "00000000000000000000000000000000"},
                                    JoinRoom{"Friends STAMP"}})));
    const auto answers = impostor.readMessages(std::chrono::milliseconds(500));
    std::vector<ErrorCode> failures;
    for (const auto& m : answers)
        if (const auto* f = std::get_if<JoinFailed>(&m)) failures.push_back(f->code);
    // The codes come in the order of the requests: the rejoin with a wrong token gets NotInRoom,
    // then the plain join gets AlreadyInRoom because u-b still holds its place.
    EXPECT_EQ(failures, (std::vector<ErrorCode>{ErrorCode::NotInRoom, ErrorCode::AlreadyInRoom}));

    // A raw call carries no sender field: the server names it.
    b.client.raiseCall(Target::ToOthers, "SendChat", {int32_t(1), int32_t(4000000), int32_t(3)});
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.calls().size() == 1; }));
    EXPECT_EQ(a.calls()[0].senderActor, b.client.localActor());
    // The failed attempts under the same user id must not have pushed the real player out.
    EXPECT_TRUE(b.client.inRoom());
}

}  // namespace
}  // namespace gw::relay::test
