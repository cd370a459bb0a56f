/*
 * Checks calls that components schedule for later: their order, cancelling, the effect of the time
 * scale, and what is left once the owner is destroyed. The table-driven cases share one test body,
 * which builds a world with a single host, lets the case schedule its calls, advances the headless
 * backend and compares the log of what ran. Later tests take the same path by hand to look at
 * pending state between steps. Logs are captured by reference, so they are declared ahead of the
 * world whose calls write to them.
 */
#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include <utility>

#include "test_scene.h"

namespace gw {
namespace {

using testing::Probe;
using testing::TestWorld;

// Each case schedules calls on one component, advances the manual clock and expects the
// calls that ran, in order.
struct DelayedCase {
    // Shown on failure and also the source of the test's name, so two cases must still differ once
    // spaces and punctuation have become underscores.
    const char* name;
    std::function<void(Component&, std::vector<std::string>&)> schedule;
    // Backend seconds to move. A call due exactly at the end still runs, so a 5 ms repeat from 0
    // over 0.1 s gives 0.1 / 0.005 + 1 = 21 ticks.
    double advance;
    std::vector<std::string> expected;
};

class DelayedCalls : public ::testing::TestWithParam<DelayedCase> {};

TEST_P(DelayedCalls, RunInDueOrder) {
    const DelayedCase& c = GetParam();
    std::vector<std::string> ran;
    TestWorld world([](Scene& s) { s.create("host").addComponent<Probe>(); });
    Component& host = *world.scene().find("host")->getComponent<Probe>();
    c.schedule(host, ran);
    world.backend.advance(c.advance);
    EXPECT_EQ(ran, c.expected) << c.name;
}

// Makes a call that logs its label. The label is moved into the closure, but the log is held by
// reference and has to outlive the scheduled call.
auto rec(std::vector<std::string>& ran, std::string what) {
    return [&ran, what = std::move(what)] { ran.push_back(what); };
}

INSTANTIATE_TEST_SUITE_P(
    Scheduler, DelayedCalls,
    ::testing::Values(DelayedCase{"equal due times keep scheduling order",
                                  [](Component& h, auto& r) {
                                      // b is scheduled before a for the same moment, so sorting
                                      // ties by name would fail; c comes last but is due first.
                                      h.invoke("b", 0.5f, rec(r, "b"));
                                      h.invoke("a", 0.5f, rec(r, "a"));
                                      h.invoke("c", 0.2f, rec(r, "c"));
                                  },
                                  1.0,
                                  {"c", "b", "a"}},
                      DelayedCase{
                          "not before its time",
                          [](Component& h, auto& r) { h.invoke("late", 1.0f, rec(r, "late")); },
                          0.9,
                          {}},
                      DelayedCase{"exactly at its time",
                                  [](Component& h, auto& r) { h.invoke("x", 1.0f, rec(r, "x")); },
                                  1.0,
                                  {"x"}},
                      DelayedCase{"cancel by name leaves the others",
                                  [](Component& h, auto& r) {
                                      // Cancelling has to remove both calls named drop. The second
                                      // logs drop2, so a survivor shows which one was missed.
                                      h.invoke("keep", 0.3f, rec(r, "keep"));
                                      h.invoke("drop", 0.2f, rec(r, "drop"));
                                      h.invoke("drop", 0.4f, rec(r, "drop2"));
                                      h.cancelInvoke("drop");
                                  },
                                  1.0,
                                  {"keep"}},
                      DelayedCase{"cancel all of the component",
                                  [](Component& h, auto& r) {
                                      h.invoke("a", 0.1f, rec(r, "a"));
                                      h.invokeRepeating("b", 0.1f, 0.1f, rec(r, "b"));
                                      h.cancelInvoke();
                                  },
                                  1.0,
                                  {}},
                      DelayedCase{"repeating calls catch up within one frame",
                                  [](Component& h, auto& r) {
                                      // Every 5 ms: about three occurrences fall into each 1/60 s
                                      // frame.
                                      h.invokeRepeating("tick", 0.0f, 0.005f,
                                                        [&r] { r.push_back("t"); });
                                  },
                                  0.1, std::vector<std::string>(21, "t")},
                      DelayedCase{"a repeating call interleaves with one-shots by due time",
                                  [](Component& h, auto& r) {
                                      // Due at 0.1, 0.3 and 0.5, with the one-shot at 0.2 between
                                      // the first two; the next repeat at 0.7 lies beyond the 0.55
                                      // advanced.
                                      h.invokeRepeating("rep", 0.1f, 0.2f, rec(r, "rep"));
                                      h.invoke("once", 0.2f, rec(r, "once"));
                                  },
                                  0.55,
                                  {"rep", "once", "rep", "rep"}},
                      DelayedCase{"a call may cancel itself while repeating",
                                  [](Component& h, auto& r) {
                                      // The counter sits behind a shared pointer because the
                                      // closure is not mutable and may be copied; copies then go
                                      // on counting together.
                                      auto count = std::make_shared<int>(0);
                                      h.invokeRepeating("rep", 0.1f, 0.1f, [&h, &r, count] {
                                          r.push_back("rep");
                                          // Cancelling from inside the running call must also keep
                                          // it from being queued again: the repeats from 0.3
                                          // onwards do not appear.
                                          if (++*count == 2) h.cancelInvoke("rep");
                                      });
                                  },
                                  1.0,
                                  {"rep", "rep"}},
                      DelayedCase{"a call scheduled from a call waits for its own time",
                                  [](Component& h, auto& r) {
                                      h.invoke("first", 0.1f, [&h, &r] {
                                          r.push_back("first");
                                          // Zero delay, asked for while first is running. The case
                                          // fixes the order of the two, not whether second runs in
                                          // the same frame or a later one.
                                          h.invoke("second", 0.0f, rec(r, "second"));
                                      });
                                  },
                                  0.2,
                                  {"first", "second"}}),
    [](const auto& param_info) {
        std::string n = param_info.param.name;
        for (char& ch : n) {
            // The cast matters: isalnum is undefined for a negative char.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

TEST(Scheduler, IsInvokingFollowsPendingCalls) {
    TestWorld world([](Scene& s) { s.create("host").addComponent<Probe>(); });
    Component& h = *world.scene().find("host")->getComponent<Probe>();
    EXPECT_FALSE(h.isInvoking("x"));
    h.invoke("x", 0.5f, [] {});
    EXPECT_TRUE(h.isInvoking("x"));
    EXPECT_FALSE(h.isInvoking("y"));
    world.backend.advance(0.6);
    EXPECT_FALSE(h.isInvoking("x"));
    h.invokeRepeating("r", 0.0f, 0.1f, [] {});
    world.backend.advance(1.0);
    // A repeat has its next occurrence pending after it runs, so it counts as invoking until it is
    // cancelled.
    EXPECT_TRUE(h.isInvoking("r"));
    h.cancelInvoke("r");
    EXPECT_FALSE(h.isInvoking("r"));
}

TEST(Scheduler, TimeScaleZeroStopsCallsUntilResumed) {
    std::vector<std::string> ran;
    TestWorld world([](Scene& s) { s.create("host").addComponent<Probe>(); });
    Component& h = *world.scene().find("host")->getComponent<Probe>();
    // Due at game time 1.0: the half seconds before and after the pause add up to that, while the
    // 10 seconds at scale zero add nothing.
    h.invoke("x", 1.0f, rec(ran, "x"));
    world.backend.advance(0.5);
    world.engine.setTimeScale(0);
    world.backend.advance(10.0);
    EXPECT_TRUE(ran.empty());
    EXPECT_NEAR(world.engine.time(), 0.5, 1e-6);
    world.engine.setTimeScale(1);
    world.backend.advance(0.5);
    EXPECT_EQ(ran, std::vector<std::string>{"x"});
}

TEST(Scheduler, HalfTimeScaleHalvesTheClock) {
    std::vector<std::string> ran;
    TestWorld world([](Scene& s) { s.create("host").addComponent<Probe>(); });
    Component& h = *world.scene().find("host")->getComponent<Probe>();
    world.engine.setTimeScale(0.5f);
    h.invoke("x", 1.0f, rec(ran, "x"));
    // 1.9 real seconds are 0.95 of game time, just short of the call; the next 0.1 brings it to
    // 1.0.
    world.backend.advance(1.9);
    EXPECT_TRUE(ran.empty());
    world.backend.advance(0.1);
    EXPECT_EQ(ran.size(), 1u);
}

TEST(Scheduler, TheWindowKnowsHowLongItMaySleep) {
    TestWorld world([](Scene& s) { s.create("host").addComponent<Probe>(); });
    Component& h = *world.scene().find("host")->getComponent<Probe>();
    EXPECT_FALSE(world.engine.secondsToNextCall()) << "nothing pending";
    h.invoke("soon", 1.0f, [] {});
    h.invoke("later", 3.0f, [] {});
    world.backend.advance(0.5);
    ASSERT_TRUE(world.engine.secondsToNextCall());
    EXPECT_NEAR(*world.engine.secondsToNextCall(), 0.5, 1e-3);
    h.cancelInvoke("soon");  // a cancelled call keeps its place in the queue: looked past
    // With soon gone, later is next: 3.0 - 0.5 = 2.5 game seconds, which at half speed become 5.0
    // real ones.
    EXPECT_NEAR(*world.engine.secondsToNextCall(), 2.5, 1e-3);
    world.engine.setTimeScale(0.5f);
    EXPECT_NEAR(*world.engine.secondsToNextCall(), 5.0, 1e-3) << "real seconds";
    world.engine.setTimeScale(0);
    EXPECT_FALSE(world.engine.secondsToNextCall()) << "game time stands still";
}

TEST(Scheduler, NothingRunsOnADestroyedComponent) {
    std::vector<std::string> ran;
    TestWorld world([](Scene& s) {
        s.create("doomed").addComponent<Probe>();
        s.create("other").addComponent<Probe>();
    });
    GameObject* doomed = world.scene().find("doomed");
    Component& other = *world.scene().find("other")->getComponent<Probe>();
    // Both calls are due after 0.05, when the other component destroys their owner, so neither may
    // reach the log.
    doomed->getComponent<Probe>()->invoke("x", 0.5f, rec(ran, "doomed"));
    doomed->getComponent<Probe>()->invokeRepeating("r", 0.1f, 0.1f, rec(ran, "doomed-rep"));
    // Destroyed from another component's call before any of its calls fall due.
    other.invoke("kill", 0.05f, [&] { world.scene().destroy(doomed); });
    world.backend.advance(1.0);
    EXPECT_TRUE(ran.empty());
    // The destroyed component's calls must have left the queue too, not merely been skipped.
    EXPECT_EQ(world.scene().scheduler().pendingCount(), 0u);
}

TEST(Scheduler, ThousandPendingCallsStayOrdered) {
    Scheduler s;
    std::vector<int> order;
    // Queued from the latest due time to the earliest, the exact reverse of the expected order;
    // the latest is 0.999, so runDue(2.0) reaches them all.
    for (int i = 999; i >= 0; --i)
        s.schedule(1, "n", 0.0, i * 0.001, [&order, i] { order.push_back(i); });
    s.runDue(2.0);
    // Checked first because an empty list would also count as sorted.
    ASSERT_EQ(order.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

}  // namespace
}  // namespace gw
