// A friends' series and what follows it, each device its own headless game process against a
// real gallowind-relay on 127.0.0.1: a cut in a rematch rejoins, a long series fits a small
// room buffer, both devices go back to the title and meet again, the master's later memo
// choices reach the guest, and a guest killed mid-match is named on the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../relay/relay_fixture.h"
#include "fault_devices.h"
#include "support/fault_proxy.h"

namespace gw::test {
namespace {

using relay::test::kAppId;
using relay::test::RelayProcess;

constexpr double kMatchLimit = 300;  // seconds of game time for an easy board to end

bool Playing(GameDevice& d) {
    const std::string m = d.match();
    return flag(m, "started") && !flag(m, "finished") && flag(m, "timerShown");
}

class OnlineSeries : public ::testing::Test {
  protected:
    std::unique_ptr<GameDevice> device(const std::string& name, uint16_t port) {
        auto d = std::make_unique<GameDevice>(name, port, kAppId);
        EXPECT_TRUE(d->started());
        return d;
    }
    /// Every device finished the same match.
    static void ExpectAllAgree(const std::vector<GameDevice*>& devices) {
        const MatchOutcome first = OutcomeOf(*devices.front());
        EXPECT_NE(first.found, "");
        for (GameDevice* d : devices) {
            EXPECT_TRUE(Finished(*d)) << d->match();
            EXPECT_EQ(OutcomeOf(*d), first) << d->match() << "\n" << devices.front()->match();
        }
    }
    /// Plays the running match to its end on every device, and they agree on it.
    static void FinishAlike(const std::vector<GameDevice*>& devices) {
        ASSERT_TRUE(advanceAllUntil(devices, Finished, kMatchLimit))
            << devices.front()->match() << "\n"
            << devices.back()->match();
        ExpectAllAgree(devices);
    }
    /// Every device asks for the rematch on the result screen; true once all play the new one.
    static bool Rematch(const std::vector<GameDevice*>& devices) {
        advanceAll(devices, 1.0);  // the result screen has opened
        for (GameDevice* d : devices) d->cmd("tap rematchButton");
        return advanceAllUntil(devices, Playing, 20);
    }
};

TEST_F(OnlineSeries, ACutOfThreeSecondsInARematchRejoins) {
    RelayProcess relay;
    FaultProxy proxy(relay.port());
    auto host = device("host", relay.port()), guest = device("guest", proxy.port());
    const std::vector<GameDevice*> both{host.get(), guest.get()};
    ASSERT_TRUE(StartFriendsMatch(*host, {guest.get()}));
    FinishAlike(both);
    ASSERT_TRUE(Rematch(both)) << host->match() << "\n" << guest->match();

    advanceAll(both, 2);
    proxy.cut();
    advanceAll(both, 3);
    proxy.restore();
    ASSERT_TRUE(advanceAllUntil(
        both, [&](GameDevice& d) { return &d != guest.get() || Resynchronised(d); }, 20))
        << guest->cmd("resync") << "\n"
        << guest->net();
    EXPECT_EQ(field(guest->net(), "state"), "inRoom") << guest->net();
    EXPECT_EQ(field(host->match(), "removed"), "00") << host->match();
    FinishAlike(both);
}

TEST_F(OnlineSeries, SixRematchesFitARoomBufferOfOneHundredAndFiftyCalls) {
    RelayProcess relay({"--max-buffered-calls", "150"});
    auto host = device("host", relay.port()), guest = device("guest", relay.port());
    const std::vector<GameDevice*> both{host.get(), guest.get()};
    ASSERT_TRUE(StartFriendsMatch(*host, {guest.get()}));
    FinishAlike(both);
    for (int rematch = 1; rematch <= 6; ++rematch) {
        ASSERT_TRUE(Rematch(both)) << "rematch " << rematch << "\n"
                                   << host->match() << "\n"
                                   << guest->match();
        FinishAlike(both);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(number(host->cmd("inspect GameController"), "gameCount"), 6);
    for (GameDevice* d : both) EXPECT_EQ(number(d->net(), "refusedCalls"), 0) << d->net();
}

// A match of two sends about twenty buffered calls: some fill this room's buffer, some not.
// The series goes on for one match after the first refusal told.
TEST_F(OnlineSeries, ACallTheFullRoomBufferRefusesIsToldAndTheMatchStillEndsAlike) {
    RelayProcess relay({"--max-buffered-calls", "18"});
    auto host = device("host", relay.port()), guest = device("guest", relay.port());
    const std::vector<GameDevice*> both{host.get(), guest.get()};
    ASSERT_TRUE(StartFriendsMatch(*host, {guest.get()}));
    bool told = false;
    int toldIn = 0;
    for (int match = 1; (toldIn == 0 && match <= 8) || match == toldIn + 1; ++match) {
        if (match > 1) {
            ASSERT_TRUE(Rematch(both)) << "match " << match << "\n"
                                       << host->match() << "\n"
                                       << guest->match();
        }
        ASSERT_TRUE(advanceAllUntil(
            both,
            [&](GameDevice& d) {
                told =
                    told || d.net().find("The room could not pass on a move") != std::string::npos;
                return Finished(d);
            },
            kMatchLimit))
            << host->match() << "\n"
            << guest->match();
        ExpectAllAgree(both);
        if (told && toldIn == 0) toldIn = match;
    }
    EXPECT_TRUE(told);
    EXPECT_GE(number(host->net(), "refusedCalls") + number(guest->net(), "refusedCalls"), 1);
}

// The host's room with the guest in its lobby, both lobbies open.
bool FriendsLobby(GameDevice& host, GameDevice& guest) {
    if (!JoinFriendsRoom(host, {&guest})) return false;
    advanceAll({&host, &guest}, 1.5);
    return true;
}

TEST_F(OnlineSeries, APackAndTheRandomTogglePickedAfterTheGuestJoinedReachTheGuest) {
    RelayProcess relay;
    auto host = device("host", relay.port()), guest = device("guest", relay.port());
    const std::vector<GameDevice*> both{host.get(), guest.get()};
    ASSERT_TRUE(FriendsLobby(*host, *guest));
    EXPECT_EQ(field(host->cmd("find game_Prepare_Panel/playerCountTxt"), "text"), "2");

    // A pack from the picker: the second entry is not the pack in use.
    const long long before = number(host->net(), "memoPack");
    host->cmd("tap memoPackChangeButton");
    advanceAll(both, 1.0);
    host->cmd("tap MemoPackObj_1");
    advanceAll(both, 1.0);
    const long long picked = number(host->net(), "memoPack");
    EXPECT_NE(picked, before);
    EXPECT_TRUE(guest->waitFor("net", [&](const std::string& n) {
        return number(n, "memoPack") == picked;
    })) << guest->net();

    // The Random toggle: the master's random pick goes with it.
    host->cmd("tap randomMemosButton");
    ASSERT_TRUE(flag(host->net(), "randomMode")) << host->net();
    EXPECT_TRUE(guest->waitFor("net",
                               [&](const std::string& n) {
                                   return flag(n, "randomMode") &&
                                          number(n, "memoPack") == number(host->net(), "memoPack");
                               }))
        << guest->net() << "\n"
        << host->net();

    host->cmd("tap game_Prepare_Panel/gameSizeButtons_0");
    advanceAll(both, 0.3);
    host->cmd("tap playButtonPanel");
    ASSERT_TRUE(advanceAllUntil(both, Playing, 20)) << host->match() << "\n" << guest->match();
    const long long cards = number(host->match(), "cards");
    ASSERT_GT(cards, 0);
    EXPECT_EQ(number(guest->match(), "cards"), cards);
    for (long long id = 0; id < cards; ++id) {
        const std::string card = "inspect " + std::to_string(id) + "(Clone)";
        const std::string h = field(host->cmd(card), "picture"),
                          g = field(guest->cmd(card), "picture");
        EXPECT_FALSE(h.empty()) << id;
        EXPECT_EQ(g, h) << "card " << id;
    }
}

// Both devices open the online menu and press Random Match; true once both play.
bool RandomMatch(GameDevice& a, GameDevice& b) {
    for (GameDevice* d : {&a, &b}) {
        d->cmd("tap onlineButton");
        if (!d->waitState("inLobby")) return false;
        d->cmd("advance 1.5");
        if (!flag(d->cmd("find online_Menu_Panel_Content"), "active")) return false;
    }
    a.cmd("tap randomMatchButton");
    if (!a.waitState("inRoom")) return false;
    b.cmd("tap randomMatchButton");
    if (!b.waitState("inRoom")) return false;
    return advanceAllUntil({&a, &b}, Playing, 20);
}

TEST_F(OnlineSeries, AfterARandomMatchBothGoBackToTheTitleAndMeetAgain) {
    RelayProcess relay;
    auto a = device("a", relay.port()), b = device("b", relay.port());
    const std::vector<GameDevice*> both{a.get(), b.get()};
    ASSERT_TRUE(RandomMatch(*a, *b)) << a->match() << "\n" << b->net();
    // The versus panel shows the opponent's avatar, as the match's score card does.
    for (GameDevice* d : both) {
        const std::string other = std::to_string(1 - number(d->match(), "mySlot"));
        EXPECT_EQ(field(d->cmd("inspect vsAvatarImages_" + other), "sprite"),
                  field(d->cmd("inspect player_Avatar_" + other), "sprite"));
    }
    // Idle turns on a, so that its idle counts are not all 0 at the end.
    b->cmd("match auto on");
    ASSERT_TRUE(advanceAllUntil(
        both,
        [](GameDevice& d) {
            return number(d.match(), "turn") == 0 &&
                   d.match().find("\"lazy\":\"0|") == std::string::npos;
        },
        60))
        << a->match();
    a->cmd("match auto on");
    ASSERT_TRUE(advanceAllUntil(both, Finished, kMatchLimit)) << a->match() << "\n" << b->match();
    advanceAll(both, 1.5);  // the result screens have opened

    // One leaves with the back key, the other with the menu button; past the rewards the
    // online menu is back, and both go on to the title.
    a->cmd("key back");
    a->cmd("advance 0.3");
    a->cmd("tap reallyExitGameYesButton");
    b->cmd("tap menuButton");
    advanceAll(both, 1.0);
    for (GameDevice* d : both) {
        for (int i = 0; i < 3 && flag(d->cmd("find playerRewardPanel"), "active"); ++i) {
            d->cmd("tap playerRewardPanel");
            d->cmd("advance 1.0");
        }
    }
    advanceAll(both, 2.0);
    for (GameDevice* d : both) {
        EXPECT_TRUE(flag(d->cmd("find online_Menu_Panel_Content"), "active")) << d->net();
        d->cmd("tap onlineBackButton");
    }
    advanceAll(both, 1.5);
    for (GameDevice* d : both) {
        EXPECT_TRUE(flag(d->cmd("find title_Screen_Panel_Content"), "active"))
            << d->net() << "\n"
            << d->cmd("inspect GameController");
        EXPECT_FALSE(flag(d->cmd("find game_Prepare_Panel_Content"), "active"));
    }
    // Play opens a normal setup.
    a->cmd("tap playOfflineButton");
    advanceAll(both, 1.5);
    const std::string setup = a->net();
    EXPECT_FALSE(flag(setup, "isOnlineGame")) << setup;
    EXPECT_TRUE(flag(a->cmd("find game_Prepare_Panel_Content"), "active"));
    a->cmd("tap prepareBackButton");
    advanceAll(both, 1.5);

    // Online again: a second random match, with no idle count of the first.
    ASSERT_TRUE(RandomMatch(*a, *b)) << a->match() << "\n" << a->net() << "\n" << b->net();
    for (GameDevice* d : both) EXPECT_EQ(field(d->match(), "lazy"), "0|0|0|0|") << d->match();
    for (GameDevice* d : both) d->cmd("match auto on");
    ASSERT_TRUE(advanceAllUntil(both, Finished, kMatchLimit)) << a->match() << "\n" << b->match();
    const MatchOutcome first = OutcomeOf(*a);
    EXPECT_EQ(OutcomeOf(*b), first) << a->match() << "\n" << b->match();
}

TEST_F(OnlineSeries, AGuestKilledMidMatchIsNamedOnTheHostAndMarkedLeft) {
    RelayProcess relay;
    auto host = device("host", relay.port()), guest = device("guest", relay.port());
    ASSERT_TRUE(StartFriendsMatch(*host, {guest.get()}));
    advanceAll({host.get(), guest.get()}, 2);
    guest->kill();
    // The relay keeps the place 20 s, the match waits 15 s of grace: by then it is named.
    bool told = false;
    for (int step = 0; step < 800 && !told; ++step) {  // 40 s of game time
        host->cmd("advance 0.05");
        told =
            host->net().find(R"("message":"Player \"player 2\" left room!")") != std::string::npos;
    }
    EXPECT_TRUE(told) << host->net();
    EXPECT_EQ(field(host->match(), "removed"), "01") << host->match();
    ASSERT_TRUE(host->waitFor("match", [](const std::string& m) { return flag(m, "finished"); }))
        << host->match();
    advanceAll({host.get()}, 1.5);  // the result screen has opened
    EXPECT_EQ(field(host->cmd("find playerRematchTxts_1"), "text"), "Left!");
    EXPECT_TRUE(flag(host->cmd("find playerRematchMark_1"), "active")) << "the mark shows";
    EXPECT_EQ(field(host->cmd("inspect GameController"), "playersIsExited"), "0100");
}

}  // namespace
}  // namespace gw::test
