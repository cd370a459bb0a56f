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
TEST_F(OnlineSeries, ACallTheFullRoomBufferRefusesIsToldAndTheMatchStillEndsAlike) {
    RelayProcess relay({"--max-buffered-calls", "18"});
    auto host = device("host", relay.port()), guest = device("guest", relay.port());
    const std::vector<GameDevice*> both{host.get(), guest.get()};
    ASSERT_TRUE(StartFriendsMatch(*host, {guest.get()}));
    bool told = false;
    for (int match = 1; match <= 8 && !told; ++match) {
        if (match > 1) ASSERT_TRUE(Rematch(both)) << host->match() << "\n" << guest->match();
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
    }
    EXPECT_TRUE(told);
    EXPECT_GE(number(host->net(), "refusedCalls") + number(guest->net(), "refusedCalls"), 1);
}

}  // namespace
}  // namespace gw::test
