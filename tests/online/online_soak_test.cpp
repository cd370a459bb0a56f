// The online soak: seeded friends' matches of 2-4 devices (each a headless game process
// behind its own fault proxy) against one relay, each with one random fault: a device paused
// for 1-8 s, cut off for 2-25 s, its link delayed by 50-300 ms (for 10 s of the match, played
// at a player's pace so the milliseconds mean what they would), or killed outright. At the end
// of each match every device that finished it agrees on found cards and scores (and so on
// the winner), and no device hangs. In a tenth of the matches a hostile guest (a relay client
// of the test's own) plays too, forging calls once a second. GW_SOAK_MATCHES sets the number of
// matches (default 3, `make soak` runs 200), GW_SOAK_SEED the first seed. The summary says how many
// matches ended early and why, and how long the resynchronisations took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include "../relay/relay_fixture.h"
#include "fault_devices.h"
#include "hostile_client.h"
#include "support/fault_proxy.h"

namespace gw::test {
namespace {

using relay::test::kAppId;
using relay::test::RelayProcess;

constexpr double kMatchLimit = 400;  // game seconds for an easy board, faults included

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

double readNumber(const std::string& answer, const std::string& name) {
    const auto at = answer.find("\"" + name + "\":");
    if (at == std::string::npos) return -1;
    return std::atof(answer.c_str() + at + name.size() + 3);
}

struct Tally {
    int matches = 0, agreed = 0, withHostile = 0;
    std::map<std::string, int> endedEarly;  // why a device's match ended before the board did
    std::vector<double> resyncSeconds, answerSeconds;
    std::vector<std::string> noneFinished;   // matches no device finished normally, and why
    std::vector<std::string> disagreements;  // seed and what differed
    std::vector<std::string> failures;
};

/// What differs between two outcomes: "found", "scores", "winner".
std::string Differences(const MatchOutcome& a, const MatchOutcome& b) {
    std::string out;
    if (a.found != b.found) out += " found";
    if (a.scores != b.scores) out += " scores (" + a.scores + " / " + b.scores + ")";
    if (a.winner != b.winner)
        out += " winner (" + std::to_string(a.winner) + " / " + std::to_string(b.winner) + ")";
    return out;
}

void PlayOneMatch(RelayProcess& relay, std::uint32_t seed, Tally& tally) {
    std::mt19937 rng(seed);
    int n = std::uniform_int_distribution<int>(2, 4)(rng);
    // In a tenth of the matches a hostile guest takes a place too, and forges calls once a
    // second.
    const bool withHostile = seed % 10 == 0;
    if (withHostile) n = std::min(n, 3);
    std::vector<std::unique_ptr<FaultProxy>> proxies;
    std::vector<std::unique_ptr<GameDevice>> devices;
    std::vector<GameDevice*> all;
    for (int k = 0; k < n; ++k) {
        proxies.push_back(std::make_unique<FaultProxy>(relay.port()));
        devices.push_back(
            std::make_unique<GameDevice>("soak" + std::to_string(seed) + "-" + std::to_string(k),
                                         proxies.back()->port(), kAppId));
        all.push_back(devices.back().get());
    }
    std::ostringstream what;
    what << "seed " << seed << ", " << n << " devices";
    std::vector<GameDevice*> guests(all.begin() + 1, all.end());
    std::unique_ptr<HostileClient> hostile;
    if (withHostile) {
        hostile = std::make_unique<HostileClient>();
        what << " and a hostile guest";
    }
    const auto joinHostile = [&](const std::string& room) {
        if (!hostile || !hostile->join(relay.port(), room)) return 0;
        hostile->send(HostileClient::LobbyCalls());
        return 1;
    };
    if (!StartFriendsMatch(*all[0], guests, joinHostile)) {
        tally.failures.push_back(what.str() + ": the match did not start");
        return;
    }
    ++tally.matches;
    if (hostile) {
        hostile->slot = n;  // it joined last
        ++tally.withHostile;
    }
    // Every half second of game time the devices advance, the hostile guest sends its round.
    const auto advanceWithHostile = [&](const std::vector<GameDevice*>& ds, double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.5) {
            advanceAll(ds, std::min(0.5, seconds - t));
            if (!hostile || !hostile->inRoom()) continue;
            hostile->pump();
            if (std::fmod(t, 1.0) < 0.25) hostile->send(hostile->MatchCalls());
        }
    };

    // One fault, some seconds into the match, on a random device.
    advanceWithHostile(all, std::uniform_real_distribution<double>(1, 6)(rng));
    const int victim = std::uniform_int_distribution<int>(0, n - 1)(rng);
    const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
    GameDevice& v = *all[static_cast<size_t>(victim)];
    FaultProxy& p = *proxies[static_cast<size_t>(victim)];
    if (kind == 0) {
        const double s = std::uniform_real_distribution<double>(1, 8)(rng);
        what << ", device " << victim << " paused " << s << " s";
        v.cmd("app pause");
        std::vector<GameDevice*> others;
        for (GameDevice* d : all)
            if (d != &v) others.push_back(d);
        advanceWithHostile(others, s);
        v.cmd("app resume");
    } else if (kind == 1) {
        const double s = std::uniform_real_distribution<double>(2, 25)(rng);
        what << ", device " << victim << " cut " << s << " s";
        p.cut();
        advanceWithHostile(all, s);
        p.restore();
    } else if (kind == 2) {
        const int ms = std::uniform_int_distribution<int>(50, 300)(rng);
        what << ", device " << victim << " delayed " << ms << " ms for 10 s";
        p.setDelay(std::chrono::milliseconds(ms));
        advanceAllInRealTime(all, 10);
        p.setDelay(std::chrono::milliseconds(0));
    } else {
        what << ", device " << victim << " killed";
        v.kill();
    }

    bool ended = false;
    for (double t = 0; t < kMatchLimit && !ended; t += 0.5) {
        ended = true;
        for (GameDevice* d : all)
            if (d->alive() && !Finished(*d)) ended = false;
        if (!ended) advanceWithHostile(all, 0.5);
    }
    std::vector<GameDevice*> completed;
    std::string whyEarly;  // each device's reason, when none finishes normally
    for (GameDevice* d : all) {
        if (!d->alive()) {
            if (kind == 3 && d == &v) {
                ++tally.endedEarly["killed"];
                whyEarly += " killed;";
            } else {
                tally.failures.push_back(what.str() + ": a device died: " + d->status());
            }
            continue;
        }
        const std::string m = d->match();
        if (m.empty()) {
            tally.failures.push_back(what.str() + ": a device stopped answering");
            continue;
        }
        const std::string rs = d->cmd("resync");
        if (const double r = readNumber(rs, "lastResyncSeconds"); r >= 0)
            tally.resyncSeconds.push_back(r);
        if (const double r = readNumber(rs, "lastAnswerSeconds"); r >= 0)
            tally.answerSeconds.push_back(r);
        const long long reason = number(m, "timeOutReason");
        if (reason == 1) ++tally.endedEarly["too few players left (or removed)"];
        if (reason == 3) ++tally.endedEarly["gave up reconnecting"];
        if (reason == 1) whyEarly += " too few players left (or removed);";
        if (reason == 3) whyEarly += " gave up reconnecting;";
        if (flag(m, "finished") && (reason == -1 || reason == 2)) completed.push_back(d);
    }
    if (completed.empty()) tally.noneFinished.push_back(what.str() + ":" + whyEarly);
    if (!ended) {
        // What the devices still playing hold, to follow the hang from the report alone.
        std::string states;
        for (GameDevice* d : all)
            if (d->alive() && !Finished(*d)) states += "\n  " + d->match() + " " + d->cmd("resync");
        tally.failures.push_back(what.str() + ": the match did not end on every device:" + states);
    }
    bool agree = true;
    std::string differs;
    for (GameDevice* d : completed) {
        const MatchOutcome first = OutcomeOf(*completed.front()), here = OutcomeOf(*d);
        if (here == first) continue;
        agree = false;
        differs += Differences(first, here);
    }
    if (!agree) {
        tally.disagreements.push_back(what.str() + ":" + differs);
        std::string states;
        for (GameDevice* d : completed) states += "\n  " + d->match();
        tally.failures.push_back(what.str() + ": the devices disagree:" + states);
    }
    if (agree && !completed.empty()) ++tally.agreed;
    std::cout << "[soak] " << what.str() << ": " << completed.size() << " finished"
              << (agree ? ", agreeing" : ", DISAGREEING") << '\n'
              << std::flush;  // progress of a long run, seen as it goes
}

TEST(OnlineSoak, SeededMatchesUnderFaultsEndAgreeingAndNothingHangs) {
    const int count = envInt("GW_SOAK_MATCHES", 3);
    const auto first = static_cast<std::uint32_t>(envInt("GW_SOAK_SEED", 1));
    RelayProcess relay(kHostileRelayArgs);
    Tally tally;
    for (int k = 0; k < count; ++k) PlayOneMatch(relay, first + static_cast<unsigned>(k), tally);

    std::sort(tally.resyncSeconds.begin(), tally.resyncSeconds.end());
    std::sort(tally.answerSeconds.begin(), tally.answerSeconds.end());
    std::cout << "[soak] " << tally.matches << " matches (" << tally.withHostile
              << " with a hostile guest), " << tally.agreed
              << " ended agreeing on every device that finished\n";
    for (const auto& [why, times] : tally.endedEarly)
        std::cout << "[soak] a device's match ended early: " << why << ": " << times << "\n";
    std::cout << "[soak] matches no device finished normally: " << tally.noneFinished.size()
              << "\n";
    for (const std::string& m : tally.noneFinished) std::cout << "[soak]   " << m << "\n";
    std::cout << "[soak] disagreements: " << tally.disagreements.size() << "\n";
    for (const std::string& m : tally.disagreements) std::cout << "[soak]   " << m << "\n";
    if (!tally.resyncSeconds.empty())
        std::cout << "[soak] resynchronisations: " << tally.resyncSeconds.size() << ", median "
                  << tally.resyncSeconds[tally.resyncSeconds.size() / 2] << " s, worst "
                  << tally.resyncSeconds.back() << " s (game time, from the fault)\n";
    if (!tally.answerSeconds.empty())
        std::cout << "[soak] from the first request for the match state: median "
                  << tally.answerSeconds[tally.answerSeconds.size() / 2] << " s, worst "
                  << tally.answerSeconds.back() << " s\n";
    for (const std::string& f : tally.failures) ADD_FAILURE() << f;
    EXPECT_EQ(tally.matches, count);
}

}  // namespace
}  // namespace gw::test
