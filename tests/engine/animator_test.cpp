/*
 * Runs small state machines and checks their states, clip events and pose times. Most tests share
 * cardController, which AnimWorld puts on a card beside a Listener that logs events by name, while
 * the Turn clip logs the time of each pose. Tests set triggers or call play, then move time
 * through the engine's frames, or call the animator's advance directly when one step must span
 * several rounds of a loop.
 */
#include "engine/animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "test_scene.h"

namespace gw {
namespace {

using testing::TestWorld;

// A card-like machine: idle -> (Turn) -> turning (0.5 s, event "Flipped" at 0.25) -> shown;
// shown -> (Cover) -> idle; a looping pulse with an event at its start.
std::shared_ptr<AnimatorController> cardController(std::vector<float>* scales = nullptr) {
    auto c = std::make_shared<AnimatorController>();
    c->clip({"Idle", 1.0f, true, {}, {}});
    // TurnDone sits exactly at the clip's end, where the state also changes, so it must fire
    // before the machine moves on to shown.
    AnimationClip turn{"Turn", 0.5f, false, {{0.25f, "Flipped"}, {0.5f, "TurnDone"}}, {}};
    // The clip keeps the raw pointer, so the vector must outlive the controller.
    if (scales)
        turn.apply = [scales](GameObject& o, float t) {
            // The width goes from 1 at the start to 0 at 0.25 s, the moment of Flipped, and back
            // to 1 at 0.5 s.
            o.transform.localScale.x = std::abs(1.0f - 4.0f * t);
            scales->push_back(t);
        };
    c->clip(turn);
    c->clip({"Shown", 1.0f, true, {}, {}});
    c->clip({"Pulse", 0.2f, true, {{0.0f, "Beat"}}, {}});
    c->clip({"Tick", 0.2f, true, {{0.1f, "Beat"}}, {}});
    // No transition leads to tick; tests enter it with play.
    c->state("idle", "Idle")
        .state("turning", "Turn")
        .state("shown", "Shown")
        .state("pulse", "Pulse")
        .state("tick", "Tick");
    c->onTrigger("idle", "Turn", "turning")
        .onEnd("turning", "shown")
        .onTrigger("shown", "Cover", "idle");
    // An empty source name lets the trigger work whatever the current state is.
    c->onTrigger("", "Pulse", "pulse");
    return c;
}

struct Listener : ComponentOf<Listener> {
    std::vector<std::string>* log = nullptr;
    std::string_view typeName() const override { return "Listener"; }
    void awake() override {
        for (const char* n : {"Flipped", "TurnDone", "Beat"}) {
            // Each handler keeps its own copy of the name pointer, which stays valid because it
            // points to a string literal.
            gameObject().addMessageHandler(n, *this, [this, n] { log->push_back(n); });
        }
    }
};

struct AnimWorld {
    // The log and the times come before the world because its components point to them and must be
    // destroyed first.
    std::vector<std::string> log;
    std::vector<float> times;
    TestWorld world;
    Animator* anim = nullptr;
    AnimWorld()
        : world([this](Scene& s) {
              GameObject& card = s.create("card");
              // The log is set after the component has been added. That is early enough, because
              // the handlers read the pointer only when an event arrives.
              card.addComponent<Listener>().log = &log;
              card.addComponent<Animator>().controller = cardController(&times);
          }) {
        anim = world.scene().find("card")->getComponent<Animator>();
    }
};

TEST(Animator, TriggerMovesToTheStateAndClipEventsCallOperations) {
    AnimWorld w;
    w.world.backend.stepFrame();
    EXPECT_EQ(w.anim->currentStateName(), "idle");
    w.anim->setTrigger("Cover");  // no transition from idle: stays set, nothing happens
    w.anim->setTrigger("Turn");
    // 0.2 s stops short of Flipped at 0.25 s, and the next 0.1 s passes it.
    w.world.backend.advance(0.2);
    EXPECT_EQ(w.anim->currentStateName(), "turning");
    EXPECT_EQ(w.anim->currentClipName(), "Turn");
    EXPECT_TRUE(w.log.empty());
    w.world.backend.advance(0.1);
    EXPECT_EQ(w.log, (std::vector<std::string>{"Flipped"}));
    while (w.log.size() < 2) w.world.backend.stepFrame();
    EXPECT_EQ(w.log, (std::vector<std::string>{"Flipped", "TurnDone"}));
    EXPECT_EQ(w.anim->currentStateName(), "shown");
    // The pose followed the clip frame by frame from its start to exactly its end.
    ASSERT_GE(w.times.size(), 29u);
    // The first pose is one frame into the clip, not at 0: the frame that takes the trigger also
    // advances the new state.
    EXPECT_NEAR(w.times.front(), 1.0f / 60, 1e-4);
    for (std::size_t i = 1; i < w.times.size(); ++i)
        EXPECT_NEAR(w.times[i] - w.times[i - 1], 1.0f / 60, 1e-4) << "frame " << i;
    // Compared exactly, because the last pose must be cut to the clip's length and not overshoot
    // it by part of a frame.
    EXPECT_EQ(w.times.back(), 0.5f);
    // The Cover trigger set while idle waited for a state that uses it.
    w.world.backend.stepFrame();
    EXPECT_EQ(w.anim->currentStateName(), "idle");
}

TEST(Animator, ResetTriggerCancelsAWaitingTrigger) {
    AnimWorld w;
    w.anim->setTrigger("Turn");
    w.anim->resetTrigger("Turn");
    w.world.backend.advance(1.0);
    EXPECT_EQ(w.anim->currentStateName(), "idle");
}

TEST(Animator, LoopFiresItsStartEventOnEveryRound) {
    AnimWorld w;
    w.anim->setTrigger("Pulse");  // from any state
    w.world.backend.advance(1.0);
    EXPECT_EQ(w.anim->currentStateName(), "pulse");
    // Entered on the first frame, whose time already counts: beats at 0, 0.2 ... 1.0.
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "Beat"), 6);
}

TEST(Animator, LoopCrossedSeveralTimesInOneStepFiresEveryDueEvent) {
    struct Case {
        const char* state;
        float first, step;  // seconds
        // Both counts run from the start of the case, so the second includes the first.
        int beatsAfterFirst, beatsAfterStep;
    };
    // Tick beats at 0.1 of each 0.2 s round, Pulse at 0 of each round.
    const Case cases[] = {
        {"tick", 0.15f, 0.5f, 1, 3},   // 0.1, then 0.3 and 0.5
        {"tick", 0.05f, 0.8f, 0, 4},   // 0.1, 0.3, 0.5 and 0.7
        {"pulse", 0.1f, 0.45f, 1, 3},  // 0, then 0.2 and 0.4
    };
    for (const Case& c : cases) {
        // A new world for each case, so that beats logged by one do not count in the next.
        AnimWorld w;
        w.anim->play(c.state);
        w.anim->advance(c.first);
        EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "Beat"), c.beatsAfterFirst) << c.state;
        w.anim->advance(c.step);
        EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "Beat"), c.beatsAfterStep)
            << c.state << " after a step of " << c.step;
        // The time wraps with the loop: 0.15 + 0.5 is 0.65 s, which is 0.05 s into the fourth
        // round.
        EXPECT_NEAR(w.anim->stateTime(), std::fmod(c.first + c.step, 0.2f), 1e-4) << c.state;
    }
}

// An operation called by a clip event jumps to another state.
struct Jumper : ComponentOf<Jumper> {
    std::vector<std::string>* log = nullptr;
    std::string_view typeName() const override { return "Jumper"; }
    void awake() override {
        // This calls play while the animator is still handling the old clip's event, so the state
        // changes in the middle of an advance.
        gameObject().addMessageHandler("Jump", *this,
                                       [this] { getComponent<Animator>()->play("landing"); });
        gameObject().addMessageHandler("Landed", *this, [this] { log->push_back("Landed"); });
    }
};

TEST(Animator, PlayFromAnEventStartsTheStateAtItsBeginningWithItsStartEvent) {
    std::vector<std::string> log;
    std::vector<float> times;
    TestWorld world([&](Scene& s) {
        auto c = std::make_shared<AnimatorController>();
        // Jump comes at 0.5 s of a 1 s clip, so the run is left halfway and after 0.6 s the
        // landing is about 0.1 s old.
        c->clip({"Run", 1.0f, false, {{0.5f, "Jump"}}, {}});
        AnimationClip land{"Land", 1.0f, false, {{0.0f, "Landed"}}, {}};
        land.apply = [&times](GameObject&, float t) { times.push_back(t); };
        c->clip(land);
        c->state("running", "Run").state("landing", "Land");
        GameObject& o = s.create("runner");
        o.addComponent<Jumper>().log = &log;
        o.addComponent<Animator>().controller = c;
    });
    Animator* anim = world.scene().find("runner")->getComponent<Animator>();
    world.backend.advance(0.6);
    EXPECT_EQ(anim->currentStateName(), "landing");
    EXPECT_EQ(log, std::vector<std::string>{"Landed"});
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0.0f) << "the new state starts at 0, not at the old clip's time";
    // Had the old clip's time been carried over, this would be about 0.6. The limit leaves a few
    // frames of slack above 0.1.
    EXPECT_LT(anim->stateTime(), 0.15f);
}

TEST(Animator, TimeScaleZeroFreezesTheClip) {
    AnimWorld w;
    w.anim->setTrigger("Turn");
    // Stops 0.1 s into the turn, before its first event, so an event fired during the pause would
    // show in the log.
    w.world.backend.advance(0.1);
    w.world.engine.setTimeScale(0);
    w.world.backend.advance(5.0);
    EXPECT_EQ(w.anim->currentStateName(), "turning");
    EXPECT_TRUE(w.log.empty());
    w.world.engine.setTimeScale(1);
    // With the 0.1 s from before the pause this makes 0.6 s, past the clip's end at 0.5 s.
    w.world.backend.advance(0.5);
    EXPECT_EQ(w.anim->currentStateName(), "shown");
}

}  // namespace
}  // namespace gw
