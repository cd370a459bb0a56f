// The rules of rooms, kick marks, list forms and message staleness, without a network.
#include <deque>

#include "online_fixture.h"

namespace gw::test {
namespace {

// Fixes the variant alternative to a 32-bit integer. The handlers tell an integer from a bool, so
// a plain bool and I(1) are different arguments to them.
NetValue I(int v) { return static_cast<std::int32_t>(v); }
// Builds a received call as if actor 2 had sent it, the master in slot 0 of the room that
// enterRoom makes. Tests of the sender rules overwrite senderActor afterwards.
NetCall call(std::string name, std::vector<NetValue> args) {
    NetCall c;
    c.senderActor = 2;
    c.name = std::move(name);
    c.args = std::move(args);
    return c;
}

// ---------------------------------------------------------------------------------------
// Room names
// ---------------------------------------------------------------------------------------

class RoomNameTest : public OnlineFixture {
  protected:
    std::deque<int> draws;  // letters handed out in order; 0 (A) when used up
    // Full room names the filter turns down. They are compared whole, so refusing "Random AAAAA"
    // says nothing about longer names that begin the same way.
    std::vector<std::string> refused;
    // Replaces the random source and the name filter with scripted ones. Both lambdas read the
    // members when they are called, so a test may fill draws and refused after SetUp has run.
    void SetUp() override {
        OnlineFixture::SetUp();
        load();
        // A draw is a letter's offset from A: 1 gives B and 25 gives Z. The upper bound is ignored
        // here, so a test must queue values that are valid letters itself.
        launch().links.range = [this](int a, int) {
            if (draws.empty()) return a;
            const int v = draws.front();
            draws.pop_front();
            return v;
        };
        launch().links.isNameAllowed = [this](std::string_view n) {
            for (const auto& r : refused)
                if (r == n) return false;
            return true;
        };
    }
    // Replaces the listed rooms instead of adding to them, so a test states the whole list in one
    // call.
    void list(std::initializer_list<const char*> names) {
        launch().currentRoomList.clear();
        for (const char* n : names) launch().currentRoomList.push_back({n, 1, 4, true});
    }
};

// The saved name comes back without a look at the room list, while a missing or default one leads
// to a drawn name. With the draws 1 to 5 that name is "Friends BCDEF", which therefore shows in
// the result which path was taken.
TEST_F(RoomNameTest, TheLastHostedNameIsOfferedAgainUntilTheServiceSaysItIsTaken) {
    struct Case {
        const char* saved;
        std::vector<const char*> listed;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, {}, "Friends BCDEF"},          // never hosted: new name
        {" x", {}, "Friends BCDEF"},             // the default: new name
        {"Friends HTLAX", {}, "Friends HTLAX"},  // free: the same again
        // Friends' rooms are not listed: a listed name is someone else's (the service
        // refuses it as taken, and the host then gets a new one).
        {"Friends HTLAX", {"Friends HTLAX"}, "Friends HTLAX"},
    };
    for (const Case& c : cases) {
        // Each case gets an empty profile. Otherwise the name saved by one case would still be
        // there for the next, and the null case could not stand for a device that never hosted.
        launch().links.saved = std::make_shared<MemoryProfileData>();
        if (c.saved) {
            ASSERT_TRUE(launch().links.saved->SetString("LastHostedFriendsRoomName", c.saved));
        }
        launch().currentRoomList.clear();
        for (const char* n : c.listed) launch().currentRoomList.push_back({n, 1, 4, true});
        // Assigned, not appended: a case that reuses the saved name need not draw letters, and
        // leftovers would shift the letters of the case after it.
        draws = {1, 2, 3, 4, 5};
        EXPECT_EQ(launch().GetRandomRoomName("Friends"), c.expected) << (c.saved ? c.saved : "-");
    }
}

// The saved name is present but belongs to friends' rooms, so asking for a "Random" room must draw
// anyway: 16, 10, 22, 1, 4 spell QKWBE.
TEST_F(RoomNameTest, RandomRoomsNeverReuseTheLastHostedName) {
    ASSERT_TRUE(launch().links.saved->SetString("LastHostedFriendsRoomName", "Friends HTLAX"));
    draws = {16, 10, 22, 1, 4};
    EXPECT_EQ(launch().GetRandomRoomName("Random"), "Random QKWBE");
}

// Checks that the length grows after exactly ten failures, whichever of the two reasons caused
// them. Growing after nine would take the five J draws and one Z and give "Random JJJJJZ"; growing
// after eleven would give "Random ZZZZZ".
TEST_F(RoomNameTest, TenRejectedCandidatesMakeTheNextOneLonger) {
    // Ten 5-letter candidates: five refused by the filter, five already listed.
    for (int k = 0; k < 10; ++k) {
        // Spells the name that the five equal draws below will produce, from AAAAA for k = 0 to
        // JJJJJ for k = 9. The two must agree, or the candidate would be accepted and the count of
        // failures would be wrong.
        std::string name = "Random ";
        for (int i = 0; i < 5; ++i) name += static_cast<char>('A' + k);
        (k < 5 ? refused.push_back(name) : launch().currentRoomList.push_back({name, 1, 2, true}));
        for (int i = 0; i < 5; ++i) draws.push_back(k);
    }
    // Six draws for the eleventh candidate, one more than the earlier ones took, since it is the
    // first with six letters.
    for (int i = 0; i < 6; ++i) draws.push_back(25);
    EXPECT_EQ(launch().GetRandomRoomName("Random"), "Random ZZZZZZ");
}

TEST_F(RoomNameTest, GeneratedNamesPassTheFilterAndAvoidTheList) {
    // The midpoint of the bounds 0 and 26 is 13, the letter N. As the draw is constant, repeated
    // tries at one length give the same name, and only a longer name can get past a refusal.
    launch().links.range = [](int a, int b) { return a + (b - a) / 2; };  // always "N"
    list({"Friends NNNNN", "Friends NNNNNN"});
    // Five and six letters are blocked by the list, seven by the filter, so the first acceptable
    // name has eight. This shows that the length can grow several times in one request.
    refused = {"Friends NNNNNNN"};
    EXPECT_EQ(launch().GetRandomRoomName("Friends"), "Friends NNNNNNNN");
}

// ---------------------------------------------------------------------------------------
// Kick marks
// ---------------------------------------------------------------------------------------

std::tm utc(int y, int mon, int d, int h, int min) {
    // Zero-initialised, so the fields not set below, such as the seconds, hold 0 instead of
    // garbage.
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 3 March 2021 is stored as year 121,
    // month 2, day 3.
    t.tm_year = y - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = min;
    return t;
}

// The key joins "Kicked", the room name and day-month-year-hour-minute without padding. The key
// that is written and the key that is looked up must match exactly, so a padded "03" or "05" would
// make a mark impossible to find.
TEST(KickMark, KeyHasNoLeadingZerosAndTheNextMinuteFollowsTheGamesCalendar) {
    EXPECT_EQ(KickMarkKey("Friends HTLAX", utc(2021, 3, 3, 14, 5)),
              "KickedFriends HTLAX3-3-2021-14-5");
    struct Case {
        std::tm now;
        const char* next;
    };
    // The carry runs from minute to hour, day, month and year; 31 December 23:59 passes through
    // all of them. The last case needs no carry from the hour: day 29 already exceeds a February
    // of 28, so 10:00 becomes 1 March, 10:01.
    const Case cases[] = {
        {utc(2021, 3, 3, 14, 5), "KickedR3-3-2021-14-6"},
        {utc(2021, 3, 3, 14, 59), "KickedR3-3-2021-15-0"},
        {utc(2021, 3, 3, 23, 59), "KickedR4-3-2021-0-0"},
        {utc(2021, 4, 30, 23, 59), "KickedR1-5-2021-0-0"},
        {utc(2021, 5, 31, 23, 59), "KickedR1-6-2021-0-0"},
        {utc(2021, 12, 31, 23, 59), "KickedR1-1-2022-0-0"},
        {utc(2021, 2, 28, 23, 59), "KickedR1-3-2021-0-0"},
        {utc(2024, 2, 29, 10, 0), "KickedR1-3-2024-10-1"},  // February counts 28 days
    };
    for (const Case& c : cases) EXPECT_EQ(KickMarkKey("R", NextKickMinute(c.now)), c.next);
}

// A join looks up two keys, the current minute's and the next one's. With a mark for 20:10, the
// join at 20:10 finds it as the current minute, at 20:09 as the next, and at 20:11 it looks for
// 20:11 and 20:12 and finds neither.
TEST_F(OnlineFixture, AKickMarkForbidsTheRoomForItsMinuteAndTheMinuteBefore) {
    load();
    std::tm now = utc(2026, 12, 24, 20, 10);
    // Captures now by reference, so changing tm_min further down moves the clock that the launch
    // manager reads.
    launch().links.utcNow = [&now] { return now; };
    ASSERT_TRUE(launch().links.saved->SetString(KickMarkKey("Friends ABCD", now), "yes"));
    EXPECT_TRUE(launch().IsKickedFrom("Friends ABCD"));
    // The room name is part of the key, so a mark for one room leaves the others open in the same
    // minute.
    EXPECT_FALSE(launch().IsKickedFrom("Friends OTHER"));
    now.tm_min = 9;  // the minute before: the mark is the next minute's
    EXPECT_TRUE(launch().IsKickedFrom("Friends ABCD"));
    now.tm_min = 11;  // a minute later the join goes ahead
    EXPECT_FALSE(launch().IsKickedFrom("Friends ABCD"));
}

// ---------------------------------------------------------------------------------------
// List forms
// ---------------------------------------------------------------------------------------

TEST(ListForms, CommaFormNeedsItsFinalCommaAndKeepsOldEntries) {
    // count is the number of entries read, and first holds the expected start of the array. A 9
    // there stands for an entry that the reader must leave as it was.
    struct Case {
        const char* text;
        int count;
        std::vector<int> first;
    };
    // A number counts once a non-digit follows it. In "5,12" the 12 has no terminator, so the
    // count is 1 and the second entry keeps its 9. In "5,,12," the empty place between the commas
    // yields no number and takes up no entry.
    const Case cases[] = {
        {"5,12,", 2, {5, 12, 9}},  {"5,12", 1, {5, 9, 9}},  {"4,0,17,", 3, {4, 0, 17}},
        {"", 0, {9, 9, 9}},        {"x7y8z", 2, {7, 8, 9}},  // any non-digit ends a number
        {"5,,12,", 2, {5, 12, 9}},
    };
    for (const Case& c : cases) {
        std::array<int, 63> a;
        // 9 appears in none of the texts as a whole number, so an entry that still holds it was
        // not written.
        a.fill(9);
        EXPECT_EQ(ReadCommaForm(c.text, a), c.count) << c.text;
        for (size_t k = 0; k < c.first.size(); ++k) EXPECT_EQ(a[k], c.first[k]) << c.text;
    }
    std::array<int, 63> a;
    a.fill(9);
    EXPECT_EQ(ReadCommaForm("99999999999,", a), -1);  // overflow: rejected, untouched
    EXPECT_EQ(a[0], 9);
    std::string tooMany;
    // 64 numbers for an array of 63: the text is refused with -1 and not cut down to what fits.
    for (int k = 0; k < 64; ++k) tooMany += "1,";
    EXPECT_EQ(ReadCommaForm(tooMany, a), -1);
    // The writer ends the last number with a comma too; without it the reader would lose the 17.
    EXPECT_EQ(CommaForm({4, 0, 17}), "4,0,17,");
}

// The bar form is stricter than the comma form: it takes negative numbers, but a malformed entry
// fails the whole text, where the comma form would skip or drop it.
TEST(ListForms, BarFormRoundTripsAndRefusesGarbage) {
    EXPECT_EQ(BarForm({12, 3, -1}), "12|3|-1|");
    std::vector<int> v;
    EXPECT_TRUE(ReadBarForm("12|3|-1|", v));
    EXPECT_EQ(v, (std::vector<int>{12, 3, -1}));
    // v still holds three numbers from the read above, so this also shows that an empty text is
    // valid and clears the vector.
    EXPECT_TRUE(ReadBarForm("", v));
    EXPECT_TRUE(v.empty());
    // In order: no final bar, an empty entry, a letter, a minus without digits, a minus inside a
    // number, and a value too large for 32 bits.
    for (const char* bad : {"12|3", "1||", "a|", "-|", "1-2|", "99999999999|"})
        EXPECT_FALSE(ReadBarForm(bad, v)) << bad;
}

// ---------------------------------------------------------------------------------------
// Staleness of the timed messages
// ---------------------------------------------------------------------------------------

TEST_F(OnlineFixture, TimedMessagesAreAppliedDroppedOrStartAReconnectByTheirClock) {
    load();
    enterRoom();
    // Three players, in keeping with the sync data below, which carries three entries in its last
    // bar list.
    Settings::players = 3;
    // Applied means that Receive returned true. The other two both return false and differ in the
    // log: a reconnect leaves "match StartReconnecting", a drop leaves no line at all.
    enum Outcome { Applied, Dropped, Reconnects };
    struct Case {
        const char* name;
        std::vector<NetValue> args;
        Outcome outcome;
        bool reconnecting = false;
        bool synchronising = false;
    };
    // The receiver's clock is 10.
    const std::string memos = "1,2,";
    // With the receiver at 10, turn messages such as ReduceTimer apply from 9 to 12: one behind is
    // tolerated, 8 is stale, and 13 proves that messages were missed. The list messages tolerate
    // three behind. The clock's place differs: first in ReduceTimer, third in SkipPlayer, tenth in
    // GetSyncData, last in the others.
    const std::vector<Case> cases = {
        {"GetOnlineRandomTurnZaehler", {I(1), I(7)}, Applied},
        {"GetOnlineRandomTurnZaehler", {I(1), I(6)}, Dropped},
        {"GetOnlineRandomTurnZaehler", {I(1), I(10)}, Dropped, true},
        {"GetRCount", {memos, I(7)}, Applied},
        {"GetRCount", {memos, I(6)}, Dropped},
        {"GetMemories", {memos, I(7)}, Applied},  // exactly 3 behind: still applied
        {"GetMemories", {memos, I(6)}, Dropped},
        {"GetMemories", {memos, I(50)}, Dropped, true},
        {"ReduceTimer", {I(9), I(0)}, Applied},
        {"ReduceTimer", {I(12), I(0)}, Applied},
        {"ReduceTimer", {I(8), I(0)}, Dropped},
        {"ReduceTimer", {I(13), I(0)}, Reconnects},
        {"ReduceTimer", {I(10), I(0)}, Dropped, false, true},
        {"ReduceTimer", {I(10), I(0)}, Dropped, true},
        {"IncreaseTimer", {I(9)}, Applied},
        {"IncreaseTimer", {I(8)}, Dropped},
        {"IncreaseTimer", {I(10)}, Dropped, true},
        {"SkipPlayer", {I(0), I(1), I(9)}, Applied},
        {"SkipPlayer", {I(0), I(1), I(12)}, Applied},
        {"SkipPlayer", {I(0), I(1), I(8)}, Dropped},
        {"SkipPlayer", {I(1), I(1), I(10)}, Dropped},  // another slot is in turn
        {"SkipPlayer", {I(0), I(1), I(13)}, Reconnects},
        {"SkipPlayer", {I(0), I(1), I(10)}, Dropped, true},
        {"SkipPlayer", {I(0), I(1), I(8), I(0)}, Applied},  // its card turns say it is current
        {"GetSyncData",
         {I(0), I(3), I(3), I(0), I(5), std::string("1|2|"), std::string("0|300|"),
          std::string("00"), std::string("-1|-1|-1|"), I(9), I(1), I(10), std::string(""),
          std::string(""), std::string("")},
         Applied,
         false,
         true},
        {"GetSyncData",
         {I(0), I(3), I(3), I(0), I(5), std::string("1|2|"), std::string("0|300|"),
          std::string("00"), std::string("-1|-1|-1|"), I(8), I(1), I(10), std::string(""),
          std::string(""), std::string("")},
         Dropped,
         false,
         true},
        {"GetSyncData",
         {I(0), I(3), I(3), I(0), I(5), std::string("1|2|"), std::string("0|300|"),
          std::string("00"), std::string("-1|-1|-1|"), I(10), I(1), I(10), std::string(""),
          std::string(""), std::string("")},
         Dropped},  // not synchronising
    };
    for (const Case& c : cases) {
        // Set again for each case, because an applied message may move the clock or the flags and
        // the windows in the table are relative to 10.
        Settings::timerCountGame = 10;
        match->reconnecting = c.reconnecting;
        match->synchronising = c.synchronising;
        log.lines.clear();
        const bool applied = endpoint()->Receive(call(c.name, c.args));
        const bool reconnected = log.has("match StartReconnecting");
        // The log has to be consulted because Receive alone cannot tell a drop from a reconnect.
        const Outcome got = applied ? Applied : reconnected ? Reconnects : Dropped;
        EXPECT_EQ(got, c.outcome) << c.name << " t=" << std::get<int32_t>(c.args.back());
        // Returning false is not enough for a drop: nothing may have reached the logged objects
        // before the message was refused.
        if (c.outcome == Dropped) {
            EXPECT_TRUE(log.lines.empty()) << c.name;
        }
    }
}

// The last argument is the number of the match in the series, compared with gameCount. Requests
// pass when it is equal or higher, but Rematch must be strictly higher, since the same number
// means a start that was already carried out.
TEST_F(OnlineFixture, MessagesOfAnOlderMatchInTheSeriesAreDropped) {
    load();
    enterRoom();
    Settings::gameCount = 2;
    struct Case {
        const char* name;
        std::vector<NetValue> args;
        bool applied;
    };
    const Case cases[] = {
        {"RequestedSyncData", {I(0), I(5), I(1)}, false},
        {"RequestedSyncData", {I(0), I(5), I(2)}, true},
        {"PlayerWantsRematch", {I(0), I(1)}, false},
        {"PlayerWantsRematch", {I(0), I(3)}, true},
        {"Rematch", {I(1)}, false},
        {"Rematch", {I(2)}, false},  // the start this device followed, replayed on a rejoin
    };
    for (const Case& c : cases) EXPECT_EQ(endpoint()->Receive(call(c.name, c.args)), c.applied);
    // Checked before the valid Rematch below, so that its log line cannot be mistaken for one left
    // by the two refused ones.
    EXPECT_FALSE(log.has("result RematchJustStarted"));
    // The number may jump: this device is at 2 and takes over 4 directly, without having seen 3.
    EXPECT_TRUE(endpoint()->Receive(call("Rematch", {I(4)})));
    EXPECT_EQ(Settings::gameCount, 4);
    EXPECT_TRUE(log.has("result RematchJustStarted"));
    // Whether this device asked for the rematch decides which of the result screen's two reactions
    // follows.
    result->askedForRematch = true;
    EXPECT_TRUE(endpoint()->Receive(call("Rematch", {I(5)})));
    EXPECT_TRUE(log.has("result Rematch"));
}

TEST_F(OnlineFixture, StartMessagesFillTheSharedMatchState) {
    load();
    enterRoom();
    // Set to a known value first, so that the message with size 0 can be seen to leave it alone
    // while still setting the player count.
    Settings::difficulty = Settings::hard;
    EXPECT_TRUE(endpoint()->Receive(call("ReceiveGameSettings", {I(0), I(3)})));
    EXPECT_EQ(Settings::difficulty, Settings::hard);  // size 0 leaves it
    EXPECT_EQ(Settings::players, 3);
    EXPECT_TRUE(endpoint()->Receive(call("ReceiveGameSettings", {I(4), I(2)})));
    EXPECT_EQ(Settings::difficulty, Settings::expert);
    // The second name equals the first except for a zero-width space and a 2 behind it. The stored
    // name ends before that space, so both slots hold "anna".
    EXPECT_TRUE(endpoint()->Receive(call(
        "ReceivePlayerNamen",
        {std::string("anna"), std::string("anna\u200B2"), std::string("bot"), std::string("")})));
    EXPECT_EQ(Settings::playerNamen[1], "anna");
    // These are real bools, not I(0) and I(1); the four arguments map to slots 0 to 3.
    EXPECT_TRUE(endpoint()->Receive(call("ReceiveBoolIsKI", {false, false, true, false})));
    EXPECT_TRUE(Settings::isKI[2]);
    EXPECT_TRUE(endpoint()->Receive(call("ReceiveKIDifficults", {I(2), I(2), I(4), I(1)})));
    EXPECT_EQ(Settings::kiDifficulties[2], 4);
    EXPECT_TRUE(endpoint()->Receive(call("StartGame", {})));
    EXPECT_TRUE(log.has("lobby StartOnlineMatch"));
    // The same message, accepted a moment ago, is refused once the match runs, so a repeated start
    // cannot launch it again.
    Settings::onlineGameHasAlreadyStarted = true;
    EXPECT_FALSE(endpoint()->Receive(call("StartGame", {})));
}

// ---------------------------------------------------------------------------------------
// Hostile input
// ---------------------------------------------------------------------------------------

TEST_F(OnlineFixture, MalformedCallsFromOtherDevicesAreDroppedAndChangeNothing) {
    load();
    enterRoom();
    // One of two bad names for PlayerNameChanged: here the slot is valid and the length of 65 is
    // the reason to refuse; in the other entry the slot is out of range.
    const std::string longName(65, 'a');
    // Covers an unknown name, a wrong number of arguments, a wrong type (an integer for a bool and
    // the reverse), values out of range and list texts that do not parse. Slots run from 0 to 3,
    // so 4 and -1 both fail; card positions run from 0 to 62, so 63 is the first bad one.
    const std::vector<std::pair<const char*, std::vector<NetValue>>> bad = {
        {"NoSuchMessage", {I(1)}},
        {"GameSizeChanged", {}},
        {"GameSizeChanged", {I(1), I(2)}},
        {"GameSizeChanged", {std::string("3")}},
        {"GameSizeChanged", {I(0)}},
        {"GameSizeChanged", {I(5)}},
        {"AddKIPlayer", {I(4)}},
        {"AddKIPlayer", {I(-1)}},
        {"RemoveKIPlayer", {true}},
        {"PlayerNameChanged", {I(7), std::string("x")}},
        {"PlayerNameChanged", {I(1), longName}},
        {"KIDifficultyChanged", {I(1), I(9)}},
        {"SendAvatarPic", {I(1), I(1000001)}},
        {"SendAvatarPic", {I(9), I(2000001)}},
        {"SendPlayersLevel", {I(0), I(-3)}},
        {"SendMemoBackcard", {I(-1)}},
        {"SendBackgroundImage", {I(3000001)}},
        {"SendMemoPack", {I(-5)}},
        {"ChangeRandomNormalMemos", {I(1)}},
        {"ReceiveGameSettings", {I(2), I(0)}},
        {"ReceiveGameSettings", {I(2), I(99)}},
        {"ReceivePlayerNamen", {std::string("a"), std::string("b")}},
        {"ReceiveKIDifficults", {I(2), I(2), I(7), I(2)}},
        {"GetRCount", {std::string("99999999999999,"), I(0)}},
        {"GetMemories", {I(3), I(0)}},
        {"DeckeAufMemory", {I(63), I(0), I(1), I(0)}},
        {"DeckeAufMemory", {I(1), I(4), I(1), I(0)}},
        {"SendChat", {I(0), I(2000000), I(1)}},
        {"PlayerExitedGame", {I(12)}},
        {"GetSyncData",
         {I(0), I(3), I(3), I(0), I(5), std::string("1|x|"), std::string("0|"), std::string("00"),
          std::string("-1|"), I(0), I(0), I(0), std::string(""), std::string(""), std::string("")}},
        {"GetSyncData",
         {I(0), I(3), I(3), I(0), I(5), std::string("1|2|"), std::string("0|"), std::string("00"),
          std::string("-1|"), I(0), I(0), I(0), std::string(""), std::string(""), std::string(""),
          std::string("1|2|")}},  // skips and lazy counts: six numbers
    };
    // Sync data is dropped anyway when the device is not synchronising. With the flag set, the two
    // GetSyncData entries have to fail on their contents.
    match->synchronising = true;
    for (const auto& [name, args] : bad) {
        log.lines.clear();
        EXPECT_FALSE(endpoint()->Receive(call(name, args))) << name;
        // The streamed part is evaluated only when the check fails, which is when the log has a
        // line, so front() is not called on an empty vector.
        EXPECT_TRUE(log.lines.empty()) << name << ": " << log.lines.front();
    }
    // Still the count from before the loop: none of the refused size or settings messages wrote to
    // it on the way.
    EXPECT_EQ(Settings::players, 1);
}

// Each call is paired with the line the lobby logs for it, which shows that the arguments arrive
// in order and unchanged. The bool is logged as 1.
TEST_F(OnlineFixture, LobbyMessagesReachTheLobbyWithTheirArguments) {
    load();
    enterRoom();
    const std::vector<std::pair<NetCall, std::string>> cases = {
        {call("GameSizeChanged", {I(3)}), "lobby size 3"},
        {call("KIAnzahlChanged", {I(2)}), "lobby kiAnzahl 2"},
        {call("AddKIPlayer", {I(2)}), "lobby AddKI 2"},
        {call("RemoveKIPlayer", {I(3)}), "lobby RemovePlayer 3"},
        {call("PlayerNameChanged", {I(2), std::string("otto")}), "lobby name 2 otto"},
        {call("KIDifficultyChanged", {I(2), I(4)}), "lobby strength 2 4"},
        {call("SendAvatarPic", {I(0), I(2000005)}), "lobby avatar 0 2000005"},
        {call("SendPlayersLevel", {I(0), I(7)}), "lobby level 0 7"},
        {call("SendMemoBackcard", {I(3)}), "lobby back 3"},
        {call("SendBackgroundImage", {I(2)}), "lobby background 2"},
        {call("ChangeRandomNormalMemos", {true}), "lobby randomMemos 1"},
        {call("SendMemoPack", {I(4)}), "lobby pack 4"},
    };
    for (const auto& [c, line] : cases) {
        EXPECT_TRUE(endpoint()->Receive(c)) << c.name;
        EXPECT_TRUE(log.has(line)) << line;
    }
}

// ---------------------------------------------------------------------------------------
// Who may send
// ---------------------------------------------------------------------------------------

// The room of enterRoom: actor 2 the master in slot 0, actor 1 (this device) slot 1, actor 3
// slot 2. Each call is tried from a device its rule does not allow, then from one it does.
TEST_F(OnlineFixture, ACallFromADeviceItsSenderRuleDoesNotAllowIsDropped) {
    load();
    enterRoom();
    struct Case {
        const char* name;
        std::vector<NetValue> args;
        int refused, allowed;  // senders; 0: none allowed here
        bool inMatch = false;
    };
    // Used both as the receiver's clock and in the messages, so no call can be refused as stale
    // and the sender alone decides.
    const int now = 10;
    const Case cases[] = {
        {"GameSizeChanged", {I(3)}, 3, 2},
        {"ReceiveGameSettings", {I(2), I(3)}, 3, 2},
        {"StartGame", {}, 1, 2},
        {"SendAvatarPic", {I(0), I(2000001)}, 3, 2},  // slot 0's picture from slot 2
        {"PlayerExitedGame", {I(0)}, 3, 2, true},     // another slot's exit
        {"DeckeAufMemory", {I(1), I(0), I(1), I(now)}, 3, 2, true},
        {"ReduceTimer", {I(now), I(0)}, 3, 2, true},
        {"SkipPlayer", {I(0), I(1), I(now)}, 1, 2, true},  // neither its driver nor the master
        {"GetMemories", {std::string("1,2,"), I(now)}, 3, 2, true},
        {"Rematch", {I(1)}, 3, 2, true},
        {"PlayerWantsRematch", {I(0), I(0)}, 3, 2, true},
        {"RequestedSyncData", {I(0), I(now), I(0)}, 3, 2, true},
        // the grace time's decision is the master's, and only for a player who has left
        {"RemovePlayerAfterTime", {I(2), I(0)}, 3, 0, true},
    };
    // The refused sender goes first because the accepted call may change the state; the second try
    // then shows that nothing but the sender stood in the way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::onlineGameHasAlreadyStarted = c.inMatch;
        Settings::players = 3;
        // The accepted Rematch raises this to 1. Without the reset, the two following cases, which
        // carry match number 0, would be dropped as belonging to an older match.
        Settings::gameCount = 0;
        Settings::timerCountGame = now;
        Settings::memosAufgedeckt = 0;
        log.lines.clear();
        NetCall from = call(c.name, c.args);
        from.senderActor = c.refused;
        EXPECT_FALSE(endpoint()->Receive(from));
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        // Such a case has no sender that could succeed in this room, so it ends after the refusal.
        if (c.allowed == 0) continue;
        from.senderActor = c.allowed;
        EXPECT_TRUE(endpoint()->Receive(from));
    }
    // Settings is shared by the whole test program, so the flag is put back for the tests that run
    // after this one.
    Settings::onlineGameHasAlreadyStarted = false;
}

// A reconnecting device takes the state of one device only, so a player who answers first
// with a state of its own making is not believed: the master's, or, when the master itself
// asks, the lowest other slot still in the room.
TEST(StateAnswerer, IsTheMasterOrForTheMasterTheLowestOtherSlotPresent) {
    struct Case {
        const char* what;
        int masterSlot, requester;
        std::array<bool, 4> present;
        int answerer;
    };
    for (const Case& c : {Case{"a guest asks", 0, 2, {true, true, true, true}, 0},
                          Case{"the master asks", 1, 1, {true, true, true, false}, 0},
                          Case{"the master asks, slot 0 gone", 0, 0, {true, false, true, true}, 2},
                          Case{"nobody else left", 0, 0, {true, false, false, false}, -1}}) {
        SCOPED_TRACE(c.what);
        RoomRoles room;
        // Actor numbers are kept clear of the slot numbers 0 to 3, so code that confuses the two
        // cannot pass by chance.
        room.slotActor = {11, 12, 13, 14};
        room.master = room.slotActor[static_cast<size_t>(c.masterSlot)];
        room.present = c.present;
        EXPECT_EQ(StateAnswererFor(room, c.requester), c.answerer);
        // MaySend must agree with StateAnswererFor for each slot: just the answerer may send, and
        // with an answerer of -1 no slot matches, so all four are refused.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(MaySend(Sender::StateAnswerer, room, room.slotActor[static_cast<size_t>(s)],
                              c.requester),
                      s == c.answerer)
                << s;
    }
}

// A clock far ahead proves missed messages only from the device that drives the turn in play.
TEST_F(OnlineFixture, AClockFarAheadFromADeviceNotDrivingTheTurnIsDroppedNotAReconnect) {
    load();
    enterRoom();
    Settings::onlineGameHasAlreadyStarted = true;
    Settings::players = 3;
    Settings::timerCountGame = 10;
    // Slot 0 belongs to actor 2, which makes that actor the driver of the turn in play and the one
    // whose clock counts as proof.
    match->inTurn = 0;
    struct Case {
        int sender;
        std::vector<NetValue> args;
        bool reconnects;
    };
    // The arguments are the clock and the slot. 60 against 10 is far ahead, but starts a reconnect
    // only from actor 2; INT32_MAX is refused even from there, so an absurd clock cannot force a
    // reconnect.
    const Case cases[] = {
        {3, {I(60), I(2)}, false},  // its own slot, not in turn
        {1, {I(60), I(1)}, false},
        {2, {I(60), I(0)}, true},          // the driver of the turn in play
        {2, {I(INT32_MAX), I(0)}, false},  // no clock of this match at all
    };
    for (const Case& c : cases) {
        log.lines.clear();
        NetCall from = call("ReduceTimer", c.args);
        from.senderActor = c.sender;
        EXPECT_FALSE(endpoint()->Receive(from));
        EXPECT_EQ(log.has("match StartReconnecting"), c.reconnects) << c.sender;
        from.name = "SkipPlayer";
        // SkipPlayer takes the slot first and the clock third, so {60, 0} becomes {0, 5, 60}. The
        // same sender and clock must lead to the same decision in both messages.
        from.args = {c.args[1], I(5), c.args[0]};
        // Without this, the reconnect logged for ReduceTimer would count for SkipPlayer as well.
        log.lines.clear();
        EXPECT_FALSE(endpoint()->Receive(from));
        EXPECT_EQ(log.has("match StartReconnecting"), c.reconnects) << c.sender;
    }
    Settings::onlineGameHasAlreadyStarted = false;
}

// ---------------------------------------------------------------------------------------
// Senders
// ---------------------------------------------------------------------------------------

TEST_F(OnlineFixture, WithoutAnEndpointSendersSendNothing) {
    // Has to be set before load(), which builds the scene that the senders then find without an
    // endpoint.
    withEndpoint = false;
    load();
    // Even with the flag for sending to all, the own handler does not run: the result is false and
    // the lobby logs nothing.
    EXPECT_FALSE(MultiplayerManager::GameSizeChanged(scene(), 3, true));
    EXPECT_FALSE(MultiplayerManager::SendMemoPack(scene(), 1));
    EXPECT_TRUE(log.lines.empty());
}

// The third argument of GameSizeChanged decides whether the sender handles its own message. If so,
// the lobby has the new size by the time the call returns, with no wait for the network.
TEST_F(OnlineFixture, ToAllRunsTheSendersOwnHandlerAtOnceAndToOthersDoesNot) {
    load();
    MultiplayerManager::GameSizeChanged(scene(), 3, true);
    EXPECT_TRUE(log.has("lobby size 3"));
    log.lines.clear();
    MultiplayerManager::GameSizeChanged(scene(), 2, false);
    // This sender takes no such flag and behaves like the "others" form: the sending device's own
    // lobby is not told.
    MultiplayerManager::SendMemoPack(scene(), 1);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace gw::test
