// The relay's rules in-process: the service over fake peers and an explicit clock, so
// time-to-live, silence, rate limits and buffers are tested without sockets or waiting.
#include "relay/server/relay_service.h"

#include <gtest/gtest.h>

#include <memory>

#include "relay/protocol/codec.h"
#include "relay/server/shared_directory.h"
#include "tests/relay/service_fixture.h"

namespace gw::relay::test {
namespace {

// Plays short scripts of client messages against a Relay and checks what the fake peers received.
// Clients come from createRoom or connect, send hands messages to the service, and replies are
// read back through last, all and closed on the peer. Time moves through advance, whose callback
// lets chosen clients keep talking while the others stay silent. Each test builds its own relays,
// so no rooms, counters or limits carry over. One test also searches room directories directly,
// and another joins two relays through one shared directory.
RoomOptions withTtl(int ms) {
    RoomOptions o;
    o.playerTtlMs = ms;
    return o;
}

TEST(RelayService, SilentClientTurnsInactiveAndLeavesWhenItsTimeToLiveRunsOut) {
    Relay r;
    auto host = r.createRoom("u-h", "Friends TTL", withTtl(20000));
    auto quiet = r.connect("u-q");
    r.send(quiet, {JoinRoom{"Friends TTL"}});
    // The actor number is saved now because the host's later notices name the player by actor, not
    // by user id.
    const int quietActor = quiet.peer->last<RoomJoined>()->localActor;

    // The host pings; the other says nothing after joining.
    const auto keepAlive = [&] { r.send(host, {Ping{1}}); };
    r.advance(std::chrono::milliseconds(4900), keepAlive);
    EXPECT_FALSE(quiet.peer->closed);
    // The exact moment of the timeout is not fixed here: the loop steps one tick at a time until
    // the peer is closed. The two hours count from the clock's epoch and end the loop if the close
    // never comes, so the assertion below fails instead of the test hanging.
    while (!quiet.peer->closed && r.now < Clock::time_point{} + std::chrono::hours(2))
        r.advance(std::chrono::milliseconds(RelayService::kTickMs), keepAlive);
    ASSERT_TRUE(quiet.peer->closed);
    EXPECT_EQ(quiet.peer->closed->cause, DisconnectCause::ServerTimeout);
    ASSERT_NE(host.peer->last<PlayerInactive>(), nullptr);
    EXPECT_EQ(host.peer->last<PlayerInactive>()->actor, quietActor);

    // Its place is kept for the time-to-live, then it leaves.
    r.advance(std::chrono::milliseconds(19800), keepAlive);
    // The wait starts at the tick that closed the connection. After 19.8 s of the 20 s the place
    // must still be held; the next 0.3 s brings the total to 20.1 s, and the player must be gone.
    EXPECT_TRUE(host.peer->all<PlayerLeft>().empty());
    r.advance(std::chrono::milliseconds(300), keepAlive);
    ASSERT_EQ(host.peer->all<PlayerLeft>().size(), 1u);
    EXPECT_EQ(host.peer->last<PlayerLeft>()->actor, quietActor);
    EXPECT_FALSE(host.peer->closed);
}

TEST(RelayService, APlayerWhoComesBackAndDropsAgainKeepsItsPlaceForTheNewTimeToLive) {
    Relay r;
    auto host = r.createRoom("u-h", "Friends BACK", withTtl(10000));
    auto guest = r.connect("u-g");
    r.send(guest, {JoinRoom{"Friends BACK"}});
    // The token comes from the first join and is presented later over a new connection under the
    // same user id.
    const std::string token = guest.peer->last<RoomJoined>()->rejoinToken;
    const auto keepAlive = [&] { r.send(host, {Ping{1}}); };

    r.service.disconnected(guest.id, r.now);  // inactive until 10 s from now
    r.advance(std::chrono::seconds(6), keepAlive);
    auto back = r.connect("u-g");
    r.send(back, {RejoinRoom{"Friends BACK", token}});
    // Without this check a rejoin that quietly became a fresh join could still satisfy the counts
    // below.
    ASSERT_TRUE(back.peer->last<RoomJoined>()->rejoined);
    r.service.disconnected(back.id, r.now);  // inactive until 16 s
    // 6 s + 9 s puts the clock at 15 s, between the two deadlines of 10 s and 16 s. A first
    // deadline left standing after the rejoin would show up here as a PlayerLeft. The last step
    // reaches 17 s, past the second.
    r.advance(std::chrono::seconds(9), keepAlive);
    EXPECT_TRUE(host.peer->all<PlayerLeft>().empty());  // the first time is past, not the second
    r.advance(std::chrono::seconds(2), keepAlive);
    EXPECT_EQ(host.peer->all<PlayerLeft>().size(), 1u);
}

TEST(RelayService, EachKindOfFloodIsCutOffWithItsOwnReason) {
    struct Case {
        const char* name;
        std::function<void(Relay&, Relay::Client&)> flood;
        const char* reason;
        CutOffReason counted;  ///< where the metrics page counts it
    };
    // Each flood has to hit its own limit before the others. The bytes case sends only 41
    // messages, but each of its 40 calls carries 8 x 4000 = 32,000 characters, 1,280,000 in all.
    // It creates a room first so that the calls have one to go to. The room operations case needs
    // just 30 requests, though there is no room to find.
    const std::vector<Case> cases = {
        {"messages",
         [](Relay& r, Relay::Client& c) {
             for (int i = 0; i < 500; ++i) r.send(c, {SetNickname{"n"}});
         },
         "too many messages", CutOffReason::FloodMessages},
        {"bytes",
         [](Relay& r, Relay::Client& c) {
             r.send(c, {CreateRoom{"Friends BYTES", {}}});
             const std::vector<Value> big(8, Value(std::string(4000, 'x')));
             for (int i = 0; i < 40; ++i) r.send(c, {RaiseCall{Target::ToOthers, "X", big}});
         },
         "too many bytes", CutOffReason::FloodBytes},
        {"room operations",
         [](Relay& r, Relay::Client& c) {
             for (int i = 0; i < 30; ++i) r.send(c, {JoinRandomRoom{{}, 0}});
         },
         "too many room operations", CutOffReason::FloodRoomOps},
    };
    for (const auto& k : cases) {
        // A fresh relay for each case starts the cut-off counters at zero, so the loop below can
        // demand exactly one count under the expected reason and none under the others.
        Relay r;
        auto c = r.connect("u-flood");
        k.flood(r, c);
        ASSERT_TRUE(c.peer->closed) << k.name;
        EXPECT_EQ(c.peer->closed->reason, k.reason) << k.name;
        for (size_t reason = 0; reason < kCutOffReasons; ++reason)
            EXPECT_EQ(r.service.metrics().cutOffs[reason], reason == size_t(k.counted) ? 1u : 0u)
                << k.name << ": " << cutOffLabel(CutOffReason(reason));
        // Pings are free, and a client at an honest pace is never cut off.
        auto calm = r.connect("u-calm");
        // Counts callbacks of advance. Every callback sends four messages, and every fourth one
        // adds a random join, so the calm client uses the same kinds of message as two of the
        // floods, only more slowly.
        int step = 0;
        r.advance(std::chrono::seconds(10), [&] {
            r.send(calm, {Ping{1}, Ping{2}, Ping{3}, SetNickname{"calm"}});
            if (++step % 4 == 0) r.send(calm, {JoinRandomRoom{{}, 0}});  // five a second
        });
        // The streamed text is evaluated only when the expectation fails, that is, when closed
        // holds a value, so reading the reason through it is valid here.
        EXPECT_FALSE(calm.peer->closed) << k.name << ": " << calm.peer->closed->reason;
    }
}

TEST(RelayService, RandomJoinLooksAtAsFewRoomsAmongTwentyThousandAsAmongTwenty) {
    // Rooms as an attacker leaves them: fifteen properties each, nobody left to play.
    auto fill = [](InMemoryRoomDirectory& d, int count) {
        // All rooms share gameMode 0 and size 4, and the level repeats every ten rooms: level 3
        // fits rooms 3 and 13 of twenty, but 2,000 of twenty thousand. Only the last room added
        // has the board property.
        for (int i = 0; i < count; ++i) {
            RoomOptions o;
            o.maxPlayers = 4;
            o.properties = {{"gameMode", int32_t(0)}, {"level", int32_t(i % 10)}};
            for (int p = 0; p < 13; ++p)
                o.properties["filler" + std::to_string(p)] = std::string(20, char('a' + p));
            if (i == count - 1) o.properties["board"] = std::string("expert");
            d.add(std::make_unique<Room>("Room " + std::to_string(i), "test", o, uint64_t(i + 1)));
        }
    };
    const auto anyRoom = [](const Room&) { return true; };
    const auto noRoom = [](const Room&) { return false; };
    struct Query {
        const char* name;
        Properties expected;
        int maxPlayers;
        std::function<bool(const Room&)> accept;
        bool found;
    };
    // The queries cover both ends: conditions that no room meets, and conditions that thousands
    // meet. A size of 0 sets no condition, since the second query must find a room of four. With
    // noRoom every candidate is turned down, so only the candidate limit can end that search
    // early.
    const std::vector<Query> queries = {
        {"value nobody has", {{"gameMode", int32_t(0)}, {"level", int32_t(99)}}, 4, anyRoom, false},
        {"only the newest room", {{"gameMode", int32_t(0)}, {"board", "expert"}}, 0, anyRoom, true},
        {"another size", {{"gameMode", int32_t(0)}}, 2, anyRoom, false},
        {"many candidates, none taken", {{"gameMode", int32_t(0)}}, 4, noRoom, false},
        {"the oldest of many", {{"level", int32_t(3)}}, 4, anyRoom, true},
    };
    InMemoryRoomDirectory few, many;
    fill(few, 20);
    fill(many, 20000);
    for (const auto& q : queries) {
        // Index 0 holds the count for the small directory and index 1 for the large one, following
        // the order of the loop below.
        size_t examined[2] = {};
        int i = 0;
        for (auto* d : {&few, &many}) {
            Room* r = d->findRandom({"test", q.expected, q.maxPlayers}, q.accept,
                                    RelayService::kMaxRandomCandidates);
            EXPECT_EQ(r != nullptr, q.found) << q.name << " with " << d->size();
            examined[i++] = d->lastExamined();
        }
        EXPECT_LE(examined[1], RelayService::kMaxRandomCandidates) << q.name;
        // The large directory may cost at most four times the small one. Raising a count of 0 to 1
        // keeps the bound at 4 rather than 0 when the small search examined nothing.
        EXPECT_LE(examined[1], std::max<size_t>(examined[0], 1) * 4) << q.name;
    }

    // Full and closed rooms are not candidates at all.
    Relay r;
    // The creator takes the only place, so this room is full from the start.
    r.createRoom("u-a", "Random A", [] {
        RoomOptions o;
        o.maxPlayers = 1;
        return o;
    }());
    auto b = r.createRoom("u-b", "Random B");
    r.send(b, {SetRoomOpen{false}});
    r.createRoom("u-c", "Random C");
    auto joiner = r.connect("u-j");
    r.send(joiner, {JoinRandomRoom{{}, 0}});
    ASSERT_NE(joiner.peer->last<RoomJoined>(), nullptr);
    EXPECT_EQ(joiner.peer->last<RoomJoined>()->room.name, "Random C");
    // A count of 1 shows that the full and the closed room were not even looked at, which the
    // joined room's name alone would not prove. The cast is unchecked and holds only while the
    // service's directory is an InMemoryRoomDirectory.
    EXPECT_EQ(static_cast<InMemoryRoomDirectory&>(r.service.rooms()).lastExamined(), 1u);
}

TEST(RelayService, AFullRoomBufferRefusesTheCallWithAnErrorAndTheMasterCanClearIt) {
    ServerOptions o = Relay::defaults();
    // With room for three calls, the loop's fourth (i = 3) is the first to be refused.
    o.maxBufferedCalls = 3;
    Relay r(o);
    auto host = r.createRoom("u-h", "Friends BUF");
    auto guest = r.connect("u-g");
    r.send(guest, {JoinRoom{"Friends BUF"}});
    for (int i = 0; i < 4; ++i)
        r.send(guest, {RaiseCall{Target::ToAllViaServerBuffered, "DeckeAufMemory", {i}}});
    EXPECT_FALSE(guest.peer->closed);
    const auto* failed = guest.peer->last<OperationFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->op, Op::RaiseCall);
    EXPECT_EQ(failed->code, ErrorCode::RoomBufferFull);
    // The refused call reached nobody and took no sequence number.
    const auto calls = host.peer->all<RemoteCall>();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back().sequence, 3u);

    r.send(guest, {ClearRoomBuffer{}});
    // The guest did not create the room and is not its master, so its request fails and the buffer
    // stays as it was.
    EXPECT_EQ(guest.peer->last<OperationFailed>()->code, ErrorCode::NotMaster);
    r.send(host, {ClearRoomBuffer{}});
    EXPECT_EQ(host.peer->all<RoomBufferCleared>().size(), 1u);
    EXPECT_EQ(guest.peer->all<RoomBufferCleared>().size(), 1u);
    r.send(guest, {RaiseCall{Target::ToAllViaServerBuffered, "Rematch", {1}}});
    // Clearing empties the buffer but does not restart the numbering: calls 1 to 3 came before, so
    // this one is 4.
    EXPECT_EQ(host.peer->all<RemoteCall>().back().sequence, 4u);
    auto late = r.connect("u-l");
    r.send(late, {JoinRoom{"Friends BUF"}});
    // A late joiner is sent what the buffer holds now, so the three cleared calls must not appear.
    const auto replay = late.peer->all<RemoteCall>();
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0].name, "Rematch");
}

TEST(RelayService, RoomBuffersOfAllRoomsStayWithinTheMemoryBudget) {
    ServerOptions o = Relay::defaults();
    o.maxMemoryBytes = size_t(64) << 20;
    // The rate limits are lifted out of reach so that the buffers fill up and nobody is cut off
    // for flooding first.
    o.maxBytesPerSecond = 1e12;
    o.byteBurst = 1e12;
    o.maxMessagesPerSecond = 1e9;
    o.messageBurst = 1e9;
    Relay r(o);
    const std::vector<Value> big(8, Value(std::string(4000, 'x')));
    int refused = 0;
    for (int room = 0; room < 12; ++room) {
        auto c = r.createRoom("u-" + std::to_string(room), "Friends " + std::to_string(room));
        // 140 calls of 32,000 characters make 4,480,000 for a room and 53,760,000 over twelve
        // rooms, before any overhead.
        for (int i = 0; i < 140; ++i) r.send(c, {RaiseCall{Target::ToOthersBuffered, "X", big}});
        refused += int(c.peer->all<OperationFailed>().size());
        EXPECT_FALSE(c.peer->closed);
    }
    // At least one refusal shows that a limit was really reached; otherwise the checks below could
    // pass on buffers that never came near it.
    EXPECT_GT(refused, 0);
    EXPECT_LE(r.service.budget().buffered(), r.service.budget().bufferShare());
    EXPECT_LE(r.service.budget().used(), o.maxMemoryBytes);
}

TEST(RelayService, RoomListComesInPagesWithinTheFrameLimitAndLobbyPropertiesAreCapped) {
    ServerOptions o = Relay::defaults();
    o.maxRooms = 100000;
    Relay r(o);
    const RoomOptions listed = listedWithLongTitle();
    constexpr int kRooms = 300;  // about 280 KB of list
    for (int i = 0; i < kRooms; ++i) {
        auto c = r.createRoom("u-" + std::to_string(i), "Friends " + std::to_string(i), listed);
        ASSERT_NE(c.peer->last<RoomJoined>(), nullptr);
    }
    // The watcher enters the lobby only after all rooms exist, so its pages describe the complete
    // list.
    auto watcher = r.connect("u-w");
    r.send(watcher, {JoinLobby{}});
    const auto pages = watcher.peer->all<RoomList>();
    ASSERT_GT(pages.size(), 4u);
    size_t rooms = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        // Only the first page is marked full; the later ones continue it.
        EXPECT_EQ(pages[i].full, i == 0);
        std::string bytes;
        // The whole message is encoded, not just its rooms, because the frame limit applies to
        // everything that goes out.
        encode(ServerMessage{pages[i]}, bytes);
        EXPECT_LE(bytes.size(), Limits::kMaxFrameBytes);
        rooms += pages[i].rooms.size();
    }
    EXPECT_EQ(rooms, size_t(kRooms));

    RoomOptions heavy;
    // Listing both properties puts 1,200 characters of values into the lobby and is refused.
    // Listing only "a" brings that to 600 and is accepted, although "b" is still in the room. The
    // refusal leaves the connection usable, so the same client tries again.
    heavy.properties = {{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}};
    heavy.lobbyProperties = {"a", "b"};
    auto c = r.createRoom("u-heavy", "Friends HEAVY", heavy);
    ASSERT_NE(c.peer->last<JoinFailed>(), nullptr);
    EXPECT_EQ(c.peer->last<JoinFailed>()->code, ErrorCode::InvalidRequest);
    heavy.lobbyProperties = {"a"};  // unlisted properties may be large
    r.send(c, {CreateRoom{"Friends HEAVY", heavy}});
    EXPECT_NE(c.peer->last<RoomJoined>(), nullptr);
}

}  // namespace
}  // namespace gw::relay::test

namespace gw::relay::test {
namespace {

TEST(RelayService, FourPlayersPlayThirtyMinutesOfMatchesWithoutTheBufferCuttingAnyoneOff) {
    // The game's own traffic on the expert board: the driver of the turn ticks the timer
    // once a second, every card turn goes out and is sent again 0.25 s later (the resend
    // of an unconfirmed turn), three cards a turn of four seconds, and a rematch every ten
    // minutes with a new dealing. All through the via-server target except the dealing.
    Relay r;
    RoomOptions o;
    o.maxPlayers = 4;
    Relay::Client players[4];
    players[0] = r.createRoom("u-0", "Friends LONG", o);
    for (int i = 1; i < 4; ++i) {
        players[i] = r.connect("u-" + std::to_string(i));
        r.send(players[i], {JoinRoom{"Friends LONG"}});
    }
    std::string draws;
    // 7 and 60 share no factor, so i * 7 % 60 gives each number from 0 to 59 exactly once, in a
    // fixed mixed order: 0, 7, 14 and so on.
    for (int i = 0; i < 60; ++i) draws += std::to_string(i * 7 % 60) + ",";
    // One dealing is eight buffered calls: four from player 0 in a single send, then one rematch
    // vote from each player.
    auto deal = [&](int game) {
        r.send(players[0],
               {RaiseCall{Target::ToOthersBuffered, "Rematch", {game}},
                RaiseCall{
                    Target::ToOthersBuffered, "GetOnlineRandomTurnZaehler", {game % 4, int32_t(0)}},
                RaiseCall{Target::ToOthersBuffered, "GetRCount", {draws, int32_t(0)}},
                RaiseCall{Target::ToOthersBuffered, "GetMemories", {draws, int32_t(0)}}});
        for (int i = 0; i < 4; ++i)
            r.send(players[i], {RaiseCall{Target::ToAllBuffered, "PlayerWantsRematch", {i, game}}});
    };
    for (int i = 0; i < 4; ++i)
        r.send(players[i], {RaiseCall{Target::ToOthersBuffered, "SendPlayersLevel", {i, 12}}});
    r.send(players[0], {RaiseCall{Target::ToOthersBuffered, "SendMemoPack", {3}},
                        RaiseCall{Target::ToOthersBuffered, "StartGame", {}}});
    deal(0);

    int32_t clock = 0, card = 0;
    int64_t ms = 0;
    // Half an hour sends 1,800 timer calls, 2,700 card calls (450 turns of six), 32 for four
    // dealings and 6 at the start, 4,538 in all. The equality checks inside rely on a tick length
    // that divides 250 ms; otherwise moments such as 1250 would be stepped over.
    r.advance(std::chrono::minutes(30), [&] {
        ms += RelayService::kTickMs;
        // The turn passes on every 4 s: at 9,000 ms, 9000 / 4000 = 2 makes it player 2's, and at
        // 16,000 ms it is player 0's again.
        const int slot = int(ms / 4000) % 4;
        if (ms % 1000 == 0) {
            // A waiting player makes no calls for twelve seconds apart from rematch votes, so the
            // pings keep its connection from falling silent.
            for (auto& p : players) r.send(p, {Ping{uint64_t(ms)}});
            r.send(players[slot],
                   {RaiseCall{Target::ToAllViaServerBuffered, "ReduceTimer", {++clock, slot}}});
        }
        const int64_t inTurn = ms % 4000;
        if (inTurn == 1000 || inTurn == 2000 || inTurn == 3000 || inTurn == 1250 ||
            inTurn == 2250 || inTurn == 3250) {
            // The card advances only on the whole second. The sending at 1250 repeats the card of
            // 1000, and the clock has not moved either, so the resend carries the same values.
            if (inTurn % 1000 == 0) ++card;
            r.send(players[slot], {RaiseCall{Target::ToAllViaServerBuffered,
                                             "DeckeAufMemory",
                                             {card % 60, slot, card, clock}}});
        }
        if (ms % 600000 == 0) deal(int(ms / 600000));
    });

    for (const auto& p : players) {
        EXPECT_FALSE(p.peer->closed) << p.peer->closed->reason;
        EXPECT_TRUE(p.peer->all<OperationFailed>().empty());
    }
    const Room* room = r.service.rooms().find("Friends LONG");
    ASSERT_NE(room, nullptr);
    const auto& options = r.service.options();
    std::printf("30 minutes of matches for four: %zu buffered calls, %zu bytes\n",
                room->buffered().size(), room->bufferedBytes());
    // The defaults leave room for more than three such sessions without a clear.
    EXPECT_LT(room->buffered().size() * 3, options.maxBufferedCalls);
    EXPECT_LT(room->bufferedBytes() * 3, options.maxBufferedBytes);
}

TEST(RelayService, TwoJoinOrCreatesAtOnceEndInOneRoomOfTwoOnOneLoopAndAcrossLoops) {
    const auto ask = randomOfTwo;

    // One loop handles one message at a time: the second finds the room of the first.
    Relay one;
    auto a = one.connect("u-a"), b = one.connect("u-b");
    one.send(a, {ask("Random AAAAA")});
    one.send(b, {ask("Random BBBBB")});
    expectRoomOfTwo(a, b);
    EXPECT_EQ(one.service.roomCount(), 1u);

    // Two loops: the first's room is in the shared directory before its request is done, so
    // the second is sent there, asks again and joins it.
    SharedDirectory shared(2);
    Relay loop0, loop1;
    loop0.service.attach(&shared, 0);
    loop1.service.attach(&shared, 1);
    auto c = loop0.connect("u-c"), d = loop1.connect("u-d");
    loop0.send(c, {ask("Random AAAAA")});
    loop1.send(d, {ask("Random BBBBB")});
    const MoveToServer* move = d.peer->last<MoveToServer>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->op, Op::JoinRandomOrCreate);
    EXPECT_EQ(move->room, "Random AAAAA");
    EXPECT_EQ(move->path, "/loop/0");
    // The client follows the move by connecting to loop 0 under the same user id and repeating its
    // request unchanged. It lands in the existing room, so its own name, Random BBBBB, is not
    // used.
    auto moved = loop0.connect("u-d");
    loop0.send(moved, {ask("Random BBBBB")});
    expectRoomOfTwo(c, moved);
    EXPECT_EQ(shared.roomCount(), 1);

    // Nothing to join, and the name is taken by a room that does not match: error 5, so the
    // client asks again under another name. The old pair still works beside it.
    auto e = loop1.connect("u-e"), f = loop1.connect("u-f");
    // Random AAAAA is full with its two players, and this room has default options, so neither can
    // answer the request from f.
    loop1.send(e, {CreateRoom{"Friends TAKEN", RoomOptions{}}});
    loop1.send(f, {ask("Friends TAKEN")});
    ASSERT_NE(f.peer->last<JoinFailed>(), nullptr);
    EXPECT_EQ(f.peer->last<JoinFailed>()->op, Op::JoinRandomOrCreate);
    EXPECT_EQ(f.peer->last<JoinFailed>()->code, ErrorCode::RoomExists);
    loop1.send(f, {JoinRandomRoom{{{"gameMode", int32_t(0)}}, 2}});
    // A different code from the RoomExists above proves that this is a new reply and not the
    // earlier failure read again.
    EXPECT_EQ(f.peer->last<JoinFailed>()->code, ErrorCode::NoMatchFound);
    // Only the options are taken from the helper's request; the room's name is the one given to
    // CreateRoom.
    loop1.send(f, {CreateRoom{"Random CCCCC", randomOfTwo("").create.options}});
    ASSERT_NE(f.peer->last<RoomJoined>(), nullptr);
    EXPECT_TRUE(f.peer->last<RoomJoined>()->created);
}

}  // namespace
}  // namespace gw::relay::test
