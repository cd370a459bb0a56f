// Rooms, lobby, remote calls, rejoin and master rules against a real gallowind-relay.
#include <gtest/gtest.h>

#include "relay/server/relay_server.h"
#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {
namespace {

// Two places, so a single guest fills the room, and gameMode 0, which the random joins below
// filter by. The time-to-live stays at its default; the test for a dropped player without one
// relies on that.
RoomOptions randomRoom() {
    RoomOptions o;
    o.maxPlayers = 2;
    o.properties = {{"gameMode", int32_t(0)}};
    o.lobbyProperties = {"gameMode"};
    return o;
}

// gameMode 1 keeps this room out of random joins that ask for 0. ttlMs is how long the room holds
// a dropped player's place; with 0 the player leaves at once.
RoomOptions friendsRoom(int ttlMs = 0) {
    RoomOptions o;
    o.maxPlayers = 4;
    o.playerTtlMs = ttlMs;
    o.properties = {{"gameMode", int32_t(1)}};
    o.lobbyProperties = {"gameMode"};
    return o;
}

/// Creates `name` with `a` and lets each of `others` join it.
void fillRoom(const std::string& name, const RoomOptions& options, TestClient& a,
              const std::vector<TestClient*>& others) {
    // The room must exist before anyone can join it by name, so the creation is waited for first.
    ASSERT_TRUE(a.client.createRoom(name, options));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.inRoom(); }));
    // Guests join one after another, so they enter in the order of the vector, which the master
    // test depends on. Each wait ends when the guest is inside; a test that needs the creator's
    // view of it must wait for that itself.
    for (auto* o : others) {
        ASSERT_TRUE(o->client.joinRoom(name));
        ASSERT_TRUE(pumpUntil({&a, o}, [&] { return o->client.inRoom(); }));
    }
}

TEST(RelayRooms, ConnectsWithAppIdAndCountsPlayersOnline) {
    RelayProcess relay;
    TestClient a, b, wrong;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    EXPECT_EQ(a.count<event::Connected>(), 1);
    EXPECT_EQ(a.count<event::ConnectedToMaster>(), 1);
    // Client b connected second and nothing is pumped in between, so the count must have reached
    // it by the time connectReady returned.
    EXPECT_EQ(b.client.playersOnline(), 2);

    ASSERT_TRUE(a.client.joinLobby());
    // Lobby updates may come as one or several: wait for what they must say.
    ASSERT_TRUE(pumpUntil({&a}, [&] {
        return a.count<event::LobbyStatsChanged>() >= 1 && a.client.playersOnline() == 2;
    }));
    EXPECT_EQ(a.client.state(), ClientState::InLobby);

    // Uses connect instead of connectReady, because with a foreign application id
    // ConnectedToMaster does not come and the helper would wait for its whole time limit.
    wrong.connect(relay.port(), "u-w", "wes", "another-app");
    ASSERT_TRUE(pumpUntil({&wrong}, [&] { return wrong.count<event::Disconnected>() == 1; }));
    const auto* d = wrong.last<event::Disconnected>();
    // ClosedByServer and not ConnectFailed: the relay was reached and gave its reason before
    // closing.
    EXPECT_EQ(d->cause, DisconnectCause::ClosedByServer);
    EXPECT_EQ(d->reason, "unknown application id");
    EXPECT_EQ(wrong.count<event::ConnectedToMaster>(), 0);
}

TEST(RelayRooms, ConnectingToNoServerEndsWithConnectFailed) {
    TestClient a;
    a.connect(1, "u-a", "anna");  // nothing listens on port 1
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.count<event::Disconnected>() == 1; }));
    // The cause, together with the missing Connected event, tells a connection that was never made
    // from one that was lost later.
    EXPECT_EQ(a.last<event::Disconnected>()->cause, DisconnectCause::ConnectFailed);
    EXPECT_EQ(a.count<event::Connected>(), 0);
    EXPECT_EQ(a.client.state(), ClientState::Disconnected);
    EXPECT_FALSE(a.client.joinRoom("Friends ABCDE"));  // refused locally while not ready
}

TEST(RelayRooms, LobbyListsRoomsWithTheirLobbyProperties) {
    RelayProcess relay;
    TestClient watcher, host, guest;
    ASSERT_TRUE(connectReady(watcher, relay.port(), "u-w", "watcher"));
    ASSERT_TRUE(connectReady(host, relay.port(), "u-h", "host"));
    ASSERT_TRUE(connectReady(guest, relay.port(), "u-g", "guest"));
    watcher.client.joinLobby();
    ASSERT_TRUE(pumpUntil({&watcher}, [&] { return watcher.client.inLobby(); }));

    // The hidden room is made first and its creator stays in it. Once the visible room is listed,
    // a list of exactly one entry shows that the hidden one was left out.
    RoomOptions hidden = friendsRoom();
    hidden.isVisible = false;
    fillRoom("Friends HIDDEN", hidden, guest, {});
    fillRoom("Friends ABCDE", friendsRoom(), host, {});
    // Compares the whole list and reads it anew on each call, so it can serve as the condition for
    // several waits while the room changes.
    auto listed = [&](int players, bool open) {
        const auto& list = watcher.client.roomList();
        return list.size() == 1 && list[0].name == "Friends ABCDE" &&
               list[0].playerCount == players && list[0].isOpen == open;
    };
    ASSERT_TRUE(pumpUntil({&watcher, &host, &guest}, [&] { return listed(1, true); }));
    // This reference is used only before the next pumping, which may update the client's list.
    const auto& room = watcher.client.roomList()[0];
    EXPECT_EQ(room.maxPlayers, 4);
    EXPECT_EQ(room.properties.at("gameMode"), Value(int32_t(1)));

    // A closed room stays in the list and only its open flag changes. It disappears further down,
    // when its last player leaves.
    host.client.setRoomOpen(false);
    ASSERT_TRUE(pumpUntil({&watcher, &host}, [&] { return listed(1, false); }));
    host.client.leaveRoom();
    ASSERT_TRUE(pumpUntil({&watcher, &host}, [&] { return watcher.client.roomList().empty(); }));
}

TEST(RelayRooms, TwoRandomJoinersEndInOneRoom) {
    RelayProcess relay;
    TestClient a, b, c;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    ASSERT_TRUE(connectReady(c, relay.port(), "u-c", "cleo"));
    const Properties random{{"gameMode", int32_t(0)}};

    // No open random room yet: a clear failure, then the joiner creates one.
    a.client.joinRandomRoom(random, 2);
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.count<event::JoinFailed>() == 1; }));
    EXPECT_EQ(a.last<event::JoinFailed>()->code, ErrorCode::NoMatchFound);
    // A failed random join leaves the client connected to the master, so it can create a room
    // right away without connecting again.
    EXPECT_EQ(a.client.state(), ClientState::ConnectedToMaster);
    fillRoom("Random QKWBE", randomRoom(), a, {});
    EXPECT_TRUE(a.last<event::JoinedRoom>()->created);
    EXPECT_TRUE(a.client.isMaster());

    b.client.joinRandomRoom(random, 2);
    // Waits for both sides, because a learns of the new player through its own connection and the
    // checks below read the state of both clients.
    ASSERT_TRUE(pumpUntil(
        {&a, &b}, [&] { return b.client.inRoom() && a.client.room().players.size() == 2; }));
    EXPECT_EQ(b.client.room().name, "Random QKWBE");
    EXPECT_FALSE(b.last<event::JoinedRoom>()->created);
    ASSERT_EQ(a.count<event::PlayerEntered>(), 1);
    EXPECT_EQ(a.last<event::PlayerEntered>()->player.nickname, "ben");
    // Joining does not move the master role: b must see a's actor number there. The player list
    // holds the creator first and the joiner second.
    EXPECT_EQ(b.client.room().masterActor, a.client.localActor());
    ASSERT_EQ(b.client.room().players.size(), 2u);
    EXPECT_EQ(b.client.room().players[0].nickname, "anna");
    EXPECT_EQ(b.client.room().players[1].actor, b.client.localActor());

    // Full now, and a friends' room never matches a random join.
    fillRoom("Friends XYZ", friendsRoom(), c, {});
    TestClient d;
    ASSERT_TRUE(connectReady(d, relay.port(), "u-d", "dora"));
    // Neither room fits: QKWBE holds 2 of 2 players, and XYZ has free places but gameMode 1 while
    // the filter asks for 0.
    d.client.joinRandomRoom(random, 2);
    ASSERT_TRUE(pumpUntil({&d}, [&] { return d.count<event::JoinFailed>() == 1; }));
    EXPECT_EQ(d.last<event::JoinFailed>()->code, ErrorCode::NoMatchFound);
}

TEST(RelayRooms, JoinByNameFailsWithItsOwnErrorForMissingFullAndClosed) {
    RelayProcess relay;
    TestClient host, second, late;
    ASSERT_TRUE(connectReady(host, relay.port(), "u-h", "host"));
    ASSERT_TRUE(connectReady(second, relay.port(), "u-s", "second"));
    ASSERT_TRUE(connectReady(late, relay.port(), "u-l", "late"));
    // The random room has two places, so host and second fill it and late's join by name must fail
    // with RoomFull.
    fillRoom("Random FULL", randomRoom(), host, {&second});
    TestClient closer;
    ASSERT_TRUE(connectReady(closer, relay.port(), "u-c", "closer"));
    fillRoom("Friends SHUT", friendsRoom(), closer, {});
    closer.client.setRoomOpen(false);
    // Without this wait, late's join, which travels over another connection, could be handled
    // while the room is still open.
    ASSERT_TRUE(pumpUntil({&closer}, [&] { return !closer.client.room().isOpen; }));

    struct Case {
        std::string room;
        ErrorCode expected;
    };
    const std::vector<Case> cases = {{"Friends NOSUCH", ErrorCode::RoomMissing},
                                     {"Random FULL", ErrorCode::RoomFull},
                                     {"Friends SHUT", ErrorCode::RoomClosed}};
    for (const auto& c : cases) {
        // Events pile up over the cases, so each case waits for one failure more than before.
        // Otherwise the failure of an earlier case would satisfy the wait at once.
        const int before = late.count<event::JoinFailed>();
        ASSERT_TRUE(late.client.joinRoom(c.room)) << c.room;
        ASSERT_TRUE(pumpUntil({&late}, [&] {
            return late.count<event::JoinFailed>() == before + 1;
        })) << c.room;
        EXPECT_EQ(late.last<event::JoinFailed>()->code, c.expected) << c.room;
        EXPECT_EQ(late.last<event::JoinFailed>()->op, Op::JoinRoom);
        // A refused join must leave the client ready, which also lets the next case use the same
        // connection.
        EXPECT_TRUE(late.client.isReady());
        EXPECT_FALSE(late.client.inRoom());
    }
    late.client.createRoom("Random FULL", randomRoom());
    // The three joins above account for three failures, so this is the fourth. A refused creation
    // is reported as JoinFailed too, told apart by its code.
    ASSERT_TRUE(pumpUntil({&late}, [&] { return late.count<event::JoinFailed>() == 4; }));
    EXPECT_EQ(late.last<event::JoinFailed>()->code, ErrorCode::RoomExists);
}

TEST(RelayRooms, CallsAreStampedWithTheSenderAndReachTheirTargets) {
    RelayProcess relay;
    TestClient a, b, c;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    ASSERT_TRUE(connectReady(c, relay.port(), "u-c", "cleo"));
    fillRoom("Friends CALLS", friendsRoom(), a, {&b, &c});

    a.client.raiseCall(Target::ToAll, "SendAvatarPic", {int32_t(0), int32_t(2000003)});
    a.client.raiseCall(Target::ToOthers, "GameSizeChanged", {int32_t(3)});
    a.client.raiseCall(Target::ToAllViaServerBuffered, "DeckeAufMemory",
                       {int32_t(7), int32_t(0), int32_t(1), int32_t(12)});
    // The second name ends in a zero-width space, three bytes in UTF-8, and two names are empty.
    // The check below expects the invisible character to arrive unchanged.
    b.client.raiseCall(
        Target::ToAll, "ReceivePlayerNamen",
        {std::string("anna"), std::string("ben\u200b"), std::string(""), std::string("")});
    b.client.raiseCall(Target::ToAll, "ReceiveBoolIsKI", {false, false, true, true});
    // Client c gets three calls from a and two from b, 5 in all. Client a gets b's two and its own
    // via-server call back, 3 in all.
    ASSERT_TRUE(
        pumpUntil({&a, &b, &c}, [&] { return c.calls().size() == 5 && a.calls().size() == 3; }));

    // Calls of one sender keep their order; calls of different senders may interleave.
    auto from = [](const TestClient& t, int actor) {
        // Splits the received calls by sender and keeps their order, so the checks do not depend
        // on how calls of a and b interleave.
        std::vector<RemoteCall> out;
        for (const auto& call : t.calls())
            if (call.senderActor == actor) out.push_back(call);
        return out;
    };
    const int actorA = a.client.localActor();
    const int actorB = b.client.localActor();
    const auto aAtA = from(a, actorA);  // ToAll and ToOthers skip the sender; via-server returns
    ASSERT_EQ(aAtA.size(), 1u);
    EXPECT_EQ(aAtA[0].name, "DeckeAufMemory");
    // The via-server call is the third that a sent but carries sequence 1, so the two calls before
    // it took no number.
    EXPECT_EQ(aAtA[0].sequence, 1u);
    const auto bAtA = from(a, actorB);
    ASSERT_EQ(bAtA.size(), 2u);
    EXPECT_EQ(bAtA[0].name, "ReceivePlayerNamen");
    EXPECT_EQ(std::get<std::string>(bAtA[0].args[1]), "ben\u200b");
    EXPECT_EQ(bAtA[1].args, (std::vector<Value>{false, false, true, true}));

    const auto aAtC = from(c, actorA);
    ASSERT_EQ(aAtC.size(), 3u);
    EXPECT_EQ(aAtC[0].name, "SendAvatarPic");
    // The target arrives as the sender gave it, so a receiver can tell how a call was addressed.
    EXPECT_EQ(aAtC[0].target, Target::ToAll);
    EXPECT_EQ(std::get<int32_t>(aAtC[0].args[1]), 2000003);
    EXPECT_EQ(aAtC[1].target, Target::ToOthers);
    EXPECT_EQ(aAtC[2].target, Target::ToAllViaServerBuffered);
    EXPECT_EQ(from(c, actorB).size(), 2u);
}

TEST(RelayRooms, LateJoinerGetsBufferedCallsInOrderWithoutThoseOfPlayersWhoLeft) {
    RelayProcess relay;
    TestClient a, b, late;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    ASSERT_TRUE(connectReady(late, relay.port(), "u-l", "late"));
    fillRoom("Friends BUF", friendsRoom(), a, {&b});

    a.client.raiseCall(Target::ToOthersBuffered, "SendMemoPack", {int32_t(1)});
    b.client.raiseCall(Target::ToOthersBuffered, "SendPlayersLevel", {int32_t(1), int32_t(9)});
    a.client.raiseCall(Target::ToOthers, "ChangeRandomNormalMemos", {true});  // not kept
    a.client.raiseCall(Target::ToAllBuffered, "PlayerWantsRematch", {int32_t(0), int32_t(2)});
    a.client.raiseCall(Target::ToAllViaServerBuffered, "ReduceTimer", {int32_t(5), int32_t(0)});
    a.client.raiseCall(Target::ToOthersBuffered, "SendMemoPack", {int32_t(4)});
    // Client b receives a's five calls, the unbuffered one included, but not its own. Waiting for
    // them ensures that the relay has handled a's calls before b leaves.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.calls().size() == 5; }));
    b.client.leaveRoom();
    // The late joiner must come after the relay has removed b, or b's buffered SendPlayersLevel
    // could still be in the replay.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count<event::PlayerLeft>() == 1; }));

    late.client.joinRoom("Friends BUF");
    // Of a's five calls one was not buffered, and b's single call went with b, which leaves 4.
    ASSERT_TRUE(pumpUntil({&late}, [&] { return late.calls().size() == 4; }));
    const auto calls = late.calls();
    std::vector<std::pair<std::string, int32_t>> got;
    for (const auto& c : calls) got.push_back({c.name, std::get<int32_t>(c.args[0])});
    // Both SendMemoPack calls are expected, with 1 and 4: a later call of the same name does not
    // replace an earlier one in the buffer.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"SendMemoPack", 1}, {"PlayerWantsRematch", 0}, {"ReduceTimer", 5}, {"SendMemoPack", 4}};
    EXPECT_EQ(got, expected);
    for (const auto& c : calls) EXPECT_EQ(c.senderActor, a.client.localActor());
    // Replay comes after the join and before anything live.
    const auto joined = std::find_if(
        late.events.begin(), late.events.end(),
        [](const RelayEvent& e) { return std::holds_alternative<event::JoinedRoom>(e); });
    const auto firstCall = std::find_if(
        late.events.begin(), late.events.end(),
        [](const RelayEvent& e) { return std::holds_alternative<event::CallReceived>(e); });
    // Both iterators point into the same event vector, so the smaller one is the earlier event.
    // The four calls were checked above, so firstCall is not the end.
    EXPECT_LT(joined, firstCall);
}

TEST(RelayRooms, ViaServerOrderIsTheSameOnEveryClientUnderConcurrentSenders) {
    RelayProcess relay;
    // The index of a client in this array is also the first argument of its calls, which later
    // ties a sender's actor number back to the client.
    TestClient c[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(
            connectReady(c[i], relay.port(), "u-" + std::to_string(i), "p" + std::to_string(i)));
    fillRoom("Friends ORDER", friendsRoom(), c[0], {&c[1], &c[2], &c[3]});
    constexpr int kPerSender = 100;
    // Each round sends one call from each of the four clients, so 100 rounds make 400 calls. The
    // second argument n numbers a sender's calls from 0 to 99.
    for (int n = 0; n < kPerSender; ++n) {
        for (int i = 0; i < 4; ++i)
            c[i].client.raiseCall(Target::ToAllViaServerBuffered, "DeckeAufMemory",
                                  {int32_t(i), int32_t(n)});
        if (n % 10 == 0)
            for (auto& x : c) x.pump();  // lets the sockets interleave
    }
    ASSERT_TRUE(pumpUntil(
        {&c[0], &c[1], &c[2], &c[3]},
        [&] {
            // Via-server calls come back to their sender as well, so each client has to hold the
            // full 400, its own 100 among them.
            for (auto& x : c)
                if (x.calls().size() < 4 * kPerSender) return false;
            return true;
        },
        std::chrono::seconds(10)));

    // A pair of sender and n occurs once in the run, so two equal lists mean that both clients saw
    // the same overall order, not just the same calls.
    auto order = [](const TestClient& t) {
        std::vector<std::pair<int, int>> o;
        for (const auto& call : t.calls())
            o.push_back({call.senderActor, std::get<int32_t>(call.args[1])});
        return o;
    };
    const auto reference = order(c[0]);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(order(c[i]), reference) << "client " << i;
    // Sequence numbers run without gaps and each sender's calls stay in the order sent.
    const auto calls = c[0].calls();
    // Holds the number expected next from each sender. A sender seen for the first time starts at
    // 0, and the ++ below moves it on, so a lost, doubled or swapped call breaks the comparison.
    std::map<int, int> nextOf;
    for (size_t k = 0; k < calls.size(); ++k) {
        // Position 0 must carry sequence 1 and position 399 sequence 400. With a gap, every later
        // call would differ too.
        EXPECT_EQ(calls[k].sequence, k + 1);
        EXPECT_EQ(std::get<int32_t>(calls[k].args[1]), nextOf[calls[k].senderActor]++);
        EXPECT_EQ(c[std::get<int32_t>(calls[k].args[0])].client.localActor(), calls[k].senderActor);
    }
}

TEST(RelayRooms, DroppedPlayerRejoinsAsTheSameActorWithinItsTimeToLiveAndIsRemovedAfter) {
    RelayProcess relay;
    TestClient a, b;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    // The room starts without a time-to-live and gets one while running, so the test also covers
    // changing it in a room that already has players.
    fillRoom("Friends TTL", friendsRoom(0), a, {&b});
    a.client.setRoomOpen(false);
    a.client.setPlayerTtl(20000);
    // The change must be in force before b drops; with the initial 0 the relay would remove b at
    // once instead of keeping it inactive.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.client.room().playerTtlMs == 20000; }));
    a.client.raiseCall(Target::ToOthersBuffered, "StartGame");
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.calls().size() == 1; }));
    const int actorB = b.client.localActor();

    // The connection goes; the room keeps the player inactive.
    b.client.disconnect();
    // Waits for b's own Disconnected as well, so that the rejoin below starts from a connection
    // that has ended.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] {
        return a.count<event::PlayerInactive>() == 1 && b.count<event::Disconnected>() == 1;
    }));
    EXPECT_EQ(a.last<event::PlayerInactive>()->player.actor, actorB);
    ASSERT_NE(a.client.findPlayer(actorB), nullptr);
    EXPECT_FALSE(a.client.findPlayer(actorB)->active);
    // The cause is None because the client asked for the disconnect itself.
    EXPECT_EQ(b.last<event::Disconnected>()->cause, DisconnectCause::None);

    // Back into the closed room as the same actor, with the buffered calls again.
    ASSERT_TRUE(b.client.reconnectAndRejoin());
    // PlayerEntered stands at 2 because the first came from b's original join and the second from
    // this return.
    ASSERT_TRUE(pumpUntil(
        {&a, &b}, [&] { return b.client.inRoom() && a.count<event::PlayerEntered>() == 2; }));
    EXPECT_TRUE(b.last<event::JoinedRoom>()->rejoined);
    EXPECT_EQ(b.client.localActor(), actorB);
    EXPECT_TRUE(a.last<event::PlayerEntered>()->rejoined);
    EXPECT_TRUE(a.client.findPlayer(actorB)->active);
    // The test client keeps its events across connections: one StartGame from before the drop and
    // one from the replay make 2.
    ASSERT_TRUE(pumpUntil({&b}, [&] { return b.calls().size() == 2; }));
    EXPECT_EQ(b.calls().back().name, "StartGame");

    // A short time-to-live: gone for good once it runs out.
    a.client.setPlayerTtl(300);
    // As before, the new value must have reached the room before b drops; otherwise b's place
    // would be held for 20 seconds.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.client.room().playerTtlMs == 300; }));
    b.client.disconnect();
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count<event::PlayerLeft>() == 1; }));
    EXPECT_EQ(a.last<event::PlayerLeft>()->player.actor, actorB);
    EXPECT_EQ(a.client.findPlayer(actorB), nullptr);
    b.client.reconnectAndRejoin();
    // The room still exists with a in it, but b's place has run out, so the error is NotInRoom and
    // not RoomMissing.
    ASSERT_TRUE(pumpUntil({&b}, [&] { return b.count<event::JoinFailed>() == 1; }));
    EXPECT_EQ(b.last<event::JoinFailed>()->code, ErrorCode::NotInRoom);
}

TEST(RelayRooms, WithoutTimeToLiveADroppedPlayerLeavesAtOnce) {
    RelayProcess relay;
    TestClient a, b;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    fillRoom("Random NOTTL", randomRoom(), a, {&b});
    b.client.disconnect();
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count<event::PlayerLeft>() == 1; }));
    // With no time-to-live there is no inactive stage in between: the drop is reported directly as
    // PlayerLeft.
    EXPECT_EQ(a.count<event::PlayerInactive>(), 0);
    EXPECT_EQ(a.client.room().players.size(), 1u);
}

TEST(RelayRooms, MasterIsReassignedAndOnlyTheMasterMayChangeTheRoom) {
    RelayProcess relay;
    TestClient a, b, c;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    ASSERT_TRUE(connectReady(c, relay.port(), "u-c", "cleo"));
    // The order of the guests matters here: b enters before c and is therefore the next master
    // once a leaves.
    fillRoom("Friends MASTER", friendsRoom(), a, {&b, &c});
    ASSERT_TRUE(a.client.isMaster());

    // A non-master's kick and room changes are refused by the server.
    b.client.kickPlayer(a.client.localActor());
    b.client.setRoomOpen(false);
    b.client.setPlayerTtl(20000);
    // Each of the three refused requests is answered with its own failure, so the count of 3 shows
    // that none was ignored or let through.
    ASSERT_TRUE(pumpUntil({&b}, [&] { return b.count<event::OperationFailed>() == 3; }));
    for (const auto& e : b.events)
        if (const auto* f = std::get_if<event::OperationFailed>(&e)) {
            EXPECT_EQ(f->code, ErrorCode::NotMaster);
        }
    // The condition never holds, so this simply pumps for 100 ms and the result is of no interest.
    // It gives wrongly applied changes time to arrive before the checks that nothing happened.
    pumpUntil(
        {&a, &c}, [] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(a.client.inRoom());
    EXPECT_TRUE(a.client.room().isOpen);
    EXPECT_EQ(a.count<event::RoomChanged>(), 0);

    // The master leaves: the next player takes over.
    const int actorB = b.client.localActor();
    a.client.leaveRoom();
    ASSERT_TRUE(pumpUntil({&a, &b, &c}, [&] {
        // Both remaining players have to hear of the new master, and a must be out, before the
        // checks read any of their states.
        return c.count<event::MasterSwitched>() == 1 && b.count<event::MasterSwitched>() == 1 &&
               a.count<event::LeftRoom>() == 1;
    }));
    EXPECT_EQ(c.last<event::MasterSwitched>()->masterActor, actorB);
    EXPECT_TRUE(b.client.isMaster());
    EXPECT_EQ(a.last<event::LeftRoom>()->cause, LeaveCause::Requested);
    // Leaving a room ends only the stay in it; the connection goes on and the client could join
    // another room.
    EXPECT_EQ(a.client.state(), ClientState::ConnectedToMaster);

    // The new master puts a player out; everyone hears of it.
    b.client.kickPlayer(c.client.localActor());
    ASSERT_TRUE(pumpUntil({&b, &c}, [&] {
        // Client b counts two departures: a's leaving above and now c's removal.
        return c.count<event::LeftRoom>() == 1 && b.count<event::PlayerLeft>() == 2;
    }));
    EXPECT_EQ(c.last<event::LeftRoom>()->cause, LeaveCause::Kicked);
    // A kick puts the player out of the room but does not close its connection.
    EXPECT_TRUE(c.client.isReady());
    EXPECT_EQ(b.client.room().players.size(), 1u);
}

TEST(RelayRooms, NicknameChangesReachTheRoom) {
    RelayProcess relay;
    TestClient a, b;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(connectReady(b, relay.port(), "u-b", "ben"));
    fillRoom("Friends NICK", friendsRoom(), a, {&b});
    b.client.setNickname("benny");
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.count<event::NicknameChanged>() == 1; }));
    // Looks b up in a's copy of the room, so the new name must be stored in the player list and
    // not just announced by the event.
    EXPECT_EQ(a.client.findPlayer(b.client.localActor())->nickname, "benny");
}

TEST(RelayRooms, HeartbeatsNoticeASilentServer) {
    RelayProcess relay;
    TestClient a;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    // A stopped process closes nothing: its connection stays open, and only the missing answers
    // can tell the client that the server is gone.
    relay.pause();
    const bool noticed = pumpUntil({&a}, [&] { return a.count<event::Disconnected>() == 1; });
    // Resumed before the assertion, because a failed ASSERT leaves the test at once and would skip
    // this step.
    relay.resume();
    ASSERT_TRUE(noticed);
    EXPECT_EQ(a.last<event::Disconnected>()->cause, DisconnectCause::ClientTimeout);
    EXPECT_EQ(a.client.state(), ClientState::Disconnected);
}

TEST(RelayRooms, ServerDropsASilentClientAndKeepsItsPlaceForTheTimeToLive) {
    // One second keeps the test short; the wait for the goodbye below allows five.
    RelayProcess relay({"--client-timeout-ms", "1000"});
    TestClient a;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    // The 20-second time-to-live makes the relay keep the silent player's place, so a hears
    // PlayerInactive and not PlayerLeft.
    fillRoom("Friends SILENT", friendsRoom(20000), a, {});

    // A raw socket sends only what the test tells it to, so unlike a RelayClient it has no
    // heartbeat that would keep it connected.
    RawSocket silent(relay.port());
    ASSERT_TRUE(silent.handshake());
    // Hello and JoinRoom travel in one frame: the relay handles them in order, and the test need
    // not read the Welcome in between.
    ASSERT_TRUE(silent.sendFrame(frameOf(
        {Hello{kProtocolVersion, kAppId, "test", "u-s", "sid"}, JoinRoom{"Friends SILENT"}})));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.count<event::PlayerEntered>() == 1; }));
    // It sends nothing more, not even a ping.
    const auto reason = silent.readGoodbye(std::chrono::seconds(5));
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(*reason, "no message received in time");
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.count<event::PlayerInactive>() == 1; }));
    EXPECT_TRUE(a.client.isReady());  // the well-behaved client pings and stays
}

}  // namespace
}  // namespace gw::relay::test

namespace gw::relay::test {
namespace {

// Runs the relay inside the test process through RelayServer instead of starting gallowind-relay,
// and shows that a normal client can use it and hears why it ends.
TEST(RelayEmbedded, EmbeddedServerServesClientsAndSaysGoodbyeOnStop) {
    ServerOptions options;
    options.appId = kAppId;
    RelayServer server(options);
    // start returns the port that clients must use; 0 means it failed, and error() then has the
    // text for the message.
    const uint16_t port = server.start();
    ASSERT_NE(port, 0) << server.error();
    TestClient a;
    ASSERT_TRUE(connectReady(a, port, "u-a", "anna"));
    ASSERT_TRUE(a.client.createRoom("Friends LOCAL", RoomOptions{}));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.inRoom(); }));
    // The client is not pumped during the stop. It finds the goodbye on the next pumping, so the
    // reason must have been sent before the connection was closed.
    server.stop();
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.count<event::Disconnected>() == 1; }));
    EXPECT_EQ(a.last<event::Disconnected>()->cause, DisconnectCause::ClosedByServer);
    EXPECT_EQ(a.last<event::Disconnected>()->reason, "server stopping");
}

}  // namespace
}  // namespace gw::relay::test
