// Online matches played to the end: each device is its own headless game process against a
// real gallowind-relay on 127.0.0.1, and the devices must end with the same match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "../relay/relay_fixture.h"
#include "online_device.h"
#include "support/window_harness.h"

namespace gw::test {
namespace {

// Each test has its own relay process, held by the fixture. The devices are locals of the test
// body, so they are gone before the relay is.
class OnlineMatch : public ::testing::Test {
  protected:
    relay::test::RelayProcess relay;
    // A device that failed to start is reported but still returned, so the caller gets a non-null
    // pointer and the test goes on to its next assertion.
    std::unique_ptr<Device> device(const std::string& name) {
        auto d = std::make_unique<Device>(name, relay.port());
        EXPECT_TRUE(d->started());
        return d;
    }
    // Takes what follows the last space: "room AB12" gives "AB12". Without a space rfind returns
    // npos, and npos + 1 wraps to 0, so the whole text is returned.
    static std::string code(const std::string& room) { return room.substr(room.rfind(' ') + 1); }

    /// Steps every device in turn until `done` holds for all of their `match` answers.
    static bool playUntil(const std::vector<Device*>& devices,
                          const std::function<bool(const std::string&)>& done, int steps = 4000) {
        return stepUntil(devices, done, steps);
    }
    static bool finished(const std::string& m) { return flag(m, "finished"); }
    // All three flags are needed: a match that has started but doesn't show its timer yet doesn't
    // count as playing.
    static bool playing(const std::string& m) {
        return flag(m, "online") && flag(m, "started") && flag(m, "timerShown");
    }

    /// Two devices that pressed random match, both in the match.
    void randomMatch(Device& a, Device& b) {
        // The first device must be in its room before the second presses the button, so that there
        // is a room to be matched into. The assertions return from this helper, which is why it
        // returns void.
        a.connect();
        b.connect();
        a.cmd("tap randomMatchButton");
        ASSERT_TRUE(a.waitState("inRoom")) << a.net();
        b.cmd("tap randomMatchButton");
        ASSERT_TRUE(b.waitState("inRoom")) << b.net();
        ASSERT_TRUE(playUntil({&a, &b}, playing, 400)) << a.cmd("match") << "\n" << b.cmd("match");
    }

    /// The same match everywhere, down to attempts and skips.
    static void expectSameMatch(const std::vector<Device*>& devices, bool removed = true) {
        // The qualifier is needed: inside the class the plain name means this static method, which
        // hides the shared function.
        test::expectSameMatch(devices, {"versuche", "winner", "memosAufgedeckt", "skips"}, removed);
    }
};

// Plays one random match on both devices by the automatic player, then checks three things: the
// match is the same on both, each profile was credited according to its own result, and the
// recordings agree where the replay tool is available.
TEST_F(OnlineMatch, ATwoPlayerRandomMatchEndsAlikeOnBothDevicesAndPaysTheWinner) {
    auto a = device("a"), b = device("b");
    randomMatch(*a, *b);
    const std::string start = a->cmd("match");
    EXPECT_EQ(field(start, "timerText"), "5") << start;
    // Two devices claiming the same slot would each think it was their turn at the same time.
    EXPECT_NE(number(start, "mySlot"), number(b->cmd("match"), "mySlot"));
    // Both score cards show their player's avatar on both devices.
    for (Device* d : {a.get(), b.get()})
        for (const char* card : {"player_Avatar_0", "player_Avatar_1"})
            EXPECT_FALSE(field(d->cmd(std::string("inspect ") + card), "sprite").empty()) << card;
    a->cmd("match auto on");
    b->cmd("match auto on");
    ASSERT_TRUE(playUntil({a.get(), b.get()}, finished)) << a->cmd("match") << "\n"
                                                         << b->cmd("match");
    // The result screen of a random room leaves the room, so the other device may already
    // have put the leaver out of the finished match.
    expectSameMatch({a.get(), b.get()}, false);
    const std::string end = a->cmd("match");
    const std::string found = field(end, "found");
    // Each card's entry in found ends with a bar, so counting bars counts cards: a board of 20
    // must give 20, which shows that it was cleared completely.
    EXPECT_EQ(std::count(found.begin(), found.end(), '|'), number(end, "cards")) << end;
    // Both played, and the winner's total score counts its points.
    const long long winner = number(end, "winner");
    // A negative winner names no slot, and the checks below would then take both devices for
    // losers.
    ASSERT_GE(winner, 0) << end;
    for (Device* d : {a.get(), b.get()}) {
        const std::string m = d->cmd("match");
        EXPECT_EQ(number(d->cmd("store PlayedGames"), "value"), 1) << d->cmd("store PlayedGames");
        const bool won = number(m, "mySlot") == winner;
        const std::string wins = d->cmd("store Wins");
        // The loser's Wins key must not exist at all, so its value is not read: the comparison
        // becomes 0 with 0, and the next line checks that the key is absent. For the winner the
        // value must be exactly 1.
        EXPECT_EQ(won ? number(wins, "value") : 0, won ? 1 : 0) << m << wins;
        EXPECT_EQ(flag(wins, "exists"), won) << m << wins;
        if (won) {
            EXPECT_GT(number(d->cmd("store TotalXP"), "value"), 0) << d->cmd("store TotalXP");
            EXPECT_GT(number(d->cmd("store EarnedCoins"), "value"), 0)
                << d->cmd("store EarnedCoins");
            EXPECT_EQ(number(d->cmd("store Coins"), "value"),
                      number(d->cmd("store EarnedCoins"), "value"))
                << "a new profile has no other coins";
        }
    }
#ifdef GW_REPLAY_TOOL
    // Each device recorded the match; the replay tool finds the two records the same.
    const std::string cmp = std::string(GW_REPLAY_TOOL) + " " + a->dir().string() + " " +
                            b->dir().string() + " > /dev/null";
    // Passes only if the tool exits with zero. Its output is discarded, so on failure the command
    // is printed and can be run again by hand.
    EXPECT_EQ(std::system(cmp.c_str()), 0) << cmp;
#endif
}

// Touches cards on one device only and expects both to count them, so the turns must have
// travelled through the relay.
TEST_F(OnlineMatch, ThePlayerInTurnTurnsCardsWithTouchesAndEveryDeviceShowsThem) {
    auto a = device("a"), b = device("b");
    randomMatch(*a, *b);
    for (int i = 0; i < 60; ++i)  // past the start animation and the versus panel
        for (Device* d : {a.get(), b.get()}) d->cmd("advance 0.05");
    // If the turn isn't a's slot it must be b's, as there are only two players. It is asked after
    // the start animation, right before the taps.
    Device* inTurn =
        number(a->cmd("match"), "turn") == number(a->cmd("match"), "mySlot") ? a.get() : b.get();
    for (int id : {0, 1, 2}) {
        // The answer names the object that was really hit, so a panel lying over the board fails
        // here instead of silently swallowing the touch.
        const std::string hit = inTurn->cmd("tap " + std::to_string(id) + "(Clone)");
        EXPECT_EQ(field(hit, "hit"), std::to_string(id) + "(Clone)") << "nothing over the board";
        inTurn->cmd("advance 0.3");
    }
    ASSERT_TRUE(playUntil(
        {a.get(), b.get()},
        [](const std::string& m) {
            // Three cards turned count as one attempt. Both numbers are awaited on both devices,
            // because the one that wasn't touched learns of the cards later.
            return number(m, "memosAufgedeckt") == 3 && number(m, "versuche") == 1;
        },
        200))
        << a->cmd("match") << "\n"
        << b->cmd("match");
    expectSameMatch({a.get(), b.get()});
}

// Lets one player's clock run out five times. The first four expiries only pass the turn on; the
// fifth removes the player and, with one human left, ends the match.
TEST_F(OnlineMatch, AnIdlePlayerIsSkippedOnEveryDeviceOncePerExpiryAndRemovedAtTheFifth) {
    auto a = device("a"), b = device("b");
    randomMatch(*a, *b);
    // The turn has to come back to b five times, so a must keep playing without ending the board
    // first.
    a->cmd("match auto miss");  // b never touches a card
    const long long idle = number(b->cmd("match"), "mySlot");
    // Reads the idle player's number from a list with one entry per slot. For slot 1 in
    // "0|3|0|0|", one cut leaves "3|0|0|", and the text before the next bar gives 3.
    auto lazyOf = [idle](const std::string& m) {
        std::string lazy = field(m, "lazy");  // "0|3|0|0|"
        for (long long k = 0; k < idle; ++k) lazy = lazy.substr(lazy.find('|') + 1);
        return std::stoi(lazy.substr(0, lazy.find('|')));
    };
    // Every expiry is counted once on both devices and skipped once.
    for (int expiry = 1; expiry <= 4; ++expiry) {
        // Waits for at least the expected count, and for the turn to have left the idle player, so
        // the skip has taken effect on both devices. An expiry counted twice ends the wait and
        // then fails the exact comparison below, rather than running into the step limit.
        ASSERT_TRUE(playUntil(
            {a.get(), b.get()},
            [&](const std::string& m) { return lazyOf(m) >= expiry && number(m, "turn") != idle; }))
            << a->cmd("match") << "\n"
            << b->cmd("match");
        for (Device* d : {a.get(), b.get()})
            EXPECT_EQ(lazyOf(d->cmd("match")), expiry) << d->cmd("match");
        EXPECT_EQ(number(a->cmd("match"), "skips"), number(b->cmd("match"), "skips"));
    }
    ASSERT_TRUE(playUntil({a.get(), b.get()}, finished)) << a->cmd("match") << "\n"
                                                         << b->cmd("match");
    for (Device* d : {a.get(), b.get()}) {
        const std::string m = d->cmd("match");
        EXPECT_EQ(lazyOf(m), 5) << m;
        // One character per slot, '1' for a removed player: with slot 1 idle in this match the
        // text is "01".
        EXPECT_EQ(field(m, "removed")[static_cast<size_t>(idle)], '1') << m;
        EXPECT_EQ(number(m, "timeOutReason"), 1) << m;
        // Four expiries at two counts each make 4 x 2 = 8. The fifth removes the player and adds
        // nothing.
        EXPECT_EQ(number(m, "skips"), 8)
            << "four skips counted twice, the fifth that removed it: " << m;
    }
    // Each side is told its own reason: the player who stayed lacks opponents, the idle one was
    // put out.
    EXPECT_TRUE(contains(a->net(), "Not enough players in game!")) << a->net();
    EXPECT_TRUE(contains(b->net(), "You left game!")) << b->net();
}

TEST_F(OnlineMatch, AFourPlayerFriendsMatchWithTwoComputerOpponentsEndsAlike) {
    auto host = device("host"), guest = device("guest");
    host->connect();
    guest->connect();
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitState("inRoom")) << host->net();
    guest->joinByCode(typedStyle(code(host->room())));
    ASSERT_TRUE(guest->waitState("inRoom")) << guest->net();
    // A comma in the list means at least two players, so the host knows of the guest before it
    // fills the other slots.
    ASSERT_TRUE(host->waitFor([](const std::string& n) {
        return contains(arrayOf(n, "players"), ",");
    })) << host->net();
    host->cmd("advance 1.5");
    // The buttons are numbered by slot from 0. The two humans hold 0 and 1, so 2 and 3 are the
    // free ones.
    host->cmd("tap game_Prepare_Panel/kiButtons_2");
    host->cmd("advance 0.2");
    host->cmd("tap game_Prepare_Panel/kiButtons_3");
    const std::string want = R"(["human","human","ki","ki"])";
    // Checked on the guest, not on the host that made the choice, so the slots have crossed the
    // relay before the match is started.
    ASSERT_TRUE(guest->waitFor([&](const std::string& n) { return arrayOf(n, "slots") == want; }))
        << guest->net();
    host->cmd("tap game_Prepare_Panel/playButtonPanel");
    // The guest waits for its board under the spinner, which goes once the board is up.
    const auto spinning = [](Device& d) { return flag(d.cmd("find loading_Panel"), "active"); };
    // Only the guest is stepped, by 0.02 at a time and at most 400 times, which is 8 s of game
    // time. The spinner is looked for before each step, so even a short appearance is noticed.
    // Leaving the loop doesn't prove that the guest is playing; the wait after it does.
    bool guestSawSpinner = false;
    for (int i = 0; i < 400 && !playing(guest->cmd("match")); ++i) {
        guestSawSpinner = guestSawSpinner || spinning(*guest);
        guest->cmd("advance 0.02");
    }
    EXPECT_TRUE(guestSawSpinner);
    ASSERT_TRUE(playUntil({host.get(), guest.get()}, playing, 400)) << host->cmd("match") << "\n"
                                                                    << guest->cmd("match");
    EXPECT_FALSE(spinning(*guest));
    EXPECT_FALSE(spinning(*host));
    EXPECT_EQ(number(host->cmd("match"), "players"), 4);
    host->cmd("match auto on");
    guest->cmd("match auto on");
    // Allows twice the usual 4000 steps, as four players share the board.
    ASSERT_TRUE(playUntil({host.get(), guest.get()}, finished, 8000)) << host->cmd("match") << "\n"
                                                                      << guest->cmd("match");
    expectSameMatch({host.get(), guest.get()});
    EXPECT_EQ(field(host->cmd("match"), "removed"), "0000");
    // A friends' match earns nothing.
    EXPECT_FALSE(flag(host->cmd("store Wins"), "exists"));
}

// Takes one of three devices away in mid-match and checks both sides of the grace time: the slot
// is still held shortly before it ends and given up soon after, and the two who remain can finish
// the board.
TEST_F(OnlineMatch, APlayerGoneFromTheRoomIsRemovedAfterFifteenSecondsAndTheOthersPlayOn) {
    auto host = device("host"), g1 = device("g1");
    auto g2 = device("g2");
    for (Device* d : {host.get(), g1.get(), g2.get()}) d->connect();
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitState("inRoom")) << host->net();
    for (Device* g : {g1.get(), g2.get()}) {
        g->joinByCode(typedStyle(code(host->room())));
        ASSERT_TRUE(g->waitState("inRoom")) << g->net();
    }
    const std::string want = R"(["human","human","human",""])";
    // All three devices must list three humans before the start, so that nobody begins with an
    // older view of the room.
    for (Device* d : {host.get(), g1.get(), g2.get()})
        ASSERT_TRUE(d->waitFor([&](const std::string& n) { return arrayOf(n, "slots") == want; }))
            << d->net();
    host->cmd("advance 1.5");
    host->cmd("tap game_Prepare_Panel/playButtonPanel");
    ASSERT_TRUE(playUntil({host.get(), g1.get(), g2.get()}, playing, 400))
        << host->cmd("match") << "\n"
        << g2->cmd("match");
    // Asked while the device still exists; after the reset below there is nothing left to ask.
    const long long gone = number(g2->cmd("match"), "mySlot");
    g2.reset();  // the device is gone
    // Looks at one slot only: for slot 2, "001" means removed and "000" means still held.
    auto removed = [gone](const std::string& m) {
        return field(m, "removed")[static_cast<size_t>(gone)] == '1';
    };
    // Its turns expire meanwhile; its slot stays for the grace time.
    for (int i = 0; i < 14 * 20; ++i)
        for (Device* d : {host.get(), g1.get()}) d->cmd("advance 0.05");
    // 14 * 20 steps of 0.05 make 14 s, one second short of the grace time, so a removal seen here
    // came too early.
    for (Device* d : {host.get(), g1.get()})
        EXPECT_FALSE(removed(d->cmd("match"))) << d->cmd("match");
    ASSERT_TRUE(playUntil({host.get(), g1.get()}, removed, 80)) << host->cmd("match");
    for (Device* d : {host.get(), g1.get()}) {
        EXPECT_TRUE(contains(d->net(), "left room!")) << d->net();
        // Unlike the idle player's removal in a match of two, this one leaves two humans, so the
        // match must not end.
        EXPECT_FALSE(finished(d->cmd("match"))) << "two humans play on";
    }
    // Automatic play starts only now, so the board couldn't be finished before the removal was
    // checked.
    host->cmd("match auto on");
    g1->cmd("match auto on");
    ASSERT_TRUE(playUntil({host.get(), g1.get()}, finished)) << host->cmd("match") << "\n"
                                                             << g1->cmd("match");
    // Removed slots are compared here as well, by the default argument, so both devices must also
    // agree on who is gone.
    expectSameMatch({host.get(), g1.get()});
}

}  // namespace
}  // namespace gw::test
