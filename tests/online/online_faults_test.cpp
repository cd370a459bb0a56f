// Online matches under faults, each device its own headless game process against a real relay
// on 127.0.0.1: a device paused in its own turn comes back through the resynchronisation, a
// device cut off for 10 s rejoins as the same actor and keeps its slot, one cut off for 25 s
// is removed while the others play on. Every device that finishes agrees with the others.
#include <gtest/gtest.h>

#include "../relay/relay_fixture.h"
#include "fault_devices.h"
#include "support/fault_proxy.h"

namespace gw::test {
namespace {

using relay::test::kAppId;
using relay::test::RelayProcess;

constexpr double kMatchLimit = 300;  // seconds of game time for an easy board to end

class OnlineFaults : public ::testing::Test {
  protected:
    RelayProcess relay;
    std::unique_ptr<GameDevice> device(const std::string& name, uint16_t port = 0) {
        auto d = std::make_unique<GameDevice>(name, port ? port : relay.port(), kAppId);
        EXPECT_TRUE(d->started());
        return d;
    }
    static void ExpectAllAgree(const std::vector<GameDevice*>& finished) {
        ASSERT_FALSE(finished.empty());
        const MatchOutcome first = OutcomeOf(*finished.front());
        EXPECT_NE(first.found, "");
        for (GameDevice* d : finished) {
            EXPECT_TRUE(Finished(*d)) << d->match();
            EXPECT_EQ(OutcomeOf(*d), first) << d->match() << "\n" << finished.front()->match();
        }
    }
};

TEST_F(OnlineFaults, ADevicePausedInItsOwnTurnComesBackThroughTheResynchronisation) {
    auto host = device("host"), guest = device("guest");
    ASSERT_TRUE(StartFriendsMatch(*host, {guest.get()}));
    const std::vector<GameDevice*> both{host.get(), guest.get()};
    ASSERT_TRUE(advanceAllUntil(
        both, [](GameDevice& d) { return number(d.match(), "turn") == 1; }, 60))
        << "the guest's turn comes";
    guest->cmd("app pause");
    advanceAll({host.get()}, 5.0);
    guest->cmd("app resume");
    ASSERT_TRUE(advanceAllUntil(
        both, [&](GameDevice& d) { return &d != guest.get() || Resynchronised(d); }, 20))
        << guest->cmd("resync");
    // A turn may be passing on the host while the state travels: the two agree within a
    // few seconds of game time, not necessarily at the very step the guest takes the state.
    const auto sameTurnAndScores = [&](GameDevice&) {
        const std::string h = host->match(), g = guest->match();
        return number(g, "turn") == number(h, "turn") && field(g, "scores") == field(h, "scores");
    };
    EXPECT_TRUE(advanceAllUntil(both, sameTurnAndScores, 5.0)) << host->match() << guest->match();
    ASSERT_TRUE(advanceAllUntil(both, Finished, kMatchLimit)) << host->match() << guest->match();
    ExpectAllAgree(both);
}

TEST_F(OnlineFaults, ADeviceCutOffForTenSecondsRejoinsAsTheSameActorAndKeepsItsSlot) {
    FaultProxy proxy(relay.port());
    auto host = device("host"), guest = device("guest", proxy.port());
    ASSERT_TRUE(StartFriendsMatch(*host, {guest.get()}));
    const std::vector<GameDevice*> both{host.get(), guest.get()};
    advanceAll(both, 2);
    proxy.cut();
    advanceAll(both, 10);
    proxy.restore();
    ASSERT_TRUE(advanceAllUntil(
        both, [&](GameDevice& d) { return &d != guest.get() || Resynchronised(d); }, 20))
        << guest->cmd("resync");
    EXPECT_EQ(number(guest->match(), "mySlot"), 1);
    // The same actor: the room lists two players (a new actor would sit beside the old one
    // for its time-to-live), and the guest is the second.
    EXPECT_EQ(number(guest->net(), "localIndex"), 1) << guest->net();
    const std::string players = arrayField(host->net(), "players");
    EXPECT_EQ(std::count(players.begin(), players.end(), ','), 1) << players;
    EXPECT_EQ(field(host->match(), "removed"), "00") << host->match();
    ASSERT_TRUE(advanceAllUntil(both, Finished, kMatchLimit)) << host->match() << guest->match();
    ExpectAllAgree(both);
}

TEST_F(OnlineFaults, ADeviceCutOffForTwentyFiveSecondsIsRemovedAndTheOthersPlayOn) {
    FaultProxy proxy(relay.port());
    auto host = device("host"), second = device("second"), cut = device("cut", proxy.port());
    ASSERT_TRUE(StartFriendsMatch(*host, {second.get(), cut.get()}));
    const std::vector<GameDevice*> all{host.get(), second.get(), cut.get()};
    advanceAll(all, 2);
    proxy.cut();
    advanceAll(all, 25);
    proxy.restore();
    EXPECT_TRUE(flag(cut->match(), "finished")) << cut->match();
    EXPECT_EQ(number(cut->match(), "timeOutReason"), 3) << "it gave the match up";
    for (GameDevice* d : {host.get(), second.get()})
        EXPECT_EQ(field(d->match(), "removed"), "001") << d->match();
    const std::vector<GameDevice*> players{host.get(), second.get()};
    ASSERT_TRUE(advanceAllUntil(players, Finished, kMatchLimit)) << host->match();
    ExpectAllAgree(players);
}

}  // namespace
}  // namespace gw::test
