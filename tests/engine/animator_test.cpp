#include "engine/animator.h"

#include <gtest/gtest.h>

#include "test_scene.h"

namespace gw {
namespace {

using testing::TestWorld;

// A card-like machine: idle -> (Turn) -> turning (0.5 s, event "Flipped" at 0.25) -> shown;
// shown -> (Cover) -> idle; a looping pulse with an event at its start.
std::shared_ptr<AnimatorController> cardController(std::vector<float>* scales = nullptr) {
    auto c = std::make_shared<AnimatorController>();
    c->clip({"Idle", 1.0f, true, {}, {}});
    AnimationClip turn{"Turn", 0.5f, false, {{0.25f, "Flipped"}, {0.5f, "TurnDone"}}, {}};
    if (scales)
        turn.apply = [scales](GameObject& o, float t) {
            o.transform.localScale.x = std::abs(1.0f - 4.0f * t);
            scales->push_back(t);
        };
    c->clip(turn);
    c->clip({"Shown", 1.0f, true, {}, {}});
    c->clip({"Pulse", 0.2f, true, {{0.0f, "Beat"}}, {}});
    c->state("idle", "Idle")
        .state("turning", "Turn")
        .state("shown", "Shown")
        .state("pulse", "Pulse");
    c->onTrigger("idle", "Turn", "turning")
        .onEnd("turning", "shown")
        .onTrigger("shown", "Cover", "idle");
    c->onTrigger("", "Pulse", "pulse");
    return c;
}

struct Listener : ComponentOf<Listener> {
    std::vector<std::string>* log = nullptr;
    std::string_view typeName() const override { return "Listener"; }
    void awake() override {
        for (const char* n : {"Flipped", "TurnDone", "Beat"}) {
            gameObject().addMessageHandler(n, *this, [this, n] { log->push_back(n); });
        }
    }
};

struct AnimWorld {
    std::vector<std::string> log;
    std::vector<float> times;
    TestWorld world;
    Animator* anim = nullptr;
    AnimWorld()
        : world([this](Scene& s) {
              GameObject& card = s.create("card");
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
    w.world.backend.advance(0.2);
    EXPECT_EQ(w.anim->currentStateName(), "turning");
    EXPECT_EQ(w.anim->currentClipName(), "Turn");
    EXPECT_TRUE(w.log.empty());
    w.world.backend.advance(0.1);
    EXPECT_EQ(w.log, (std::vector<std::string>{"Flipped"}));
    while (w.log.size() < 2) w.world.backend.stepFrame();
    EXPECT_EQ(w.log, (std::vector<std::string>{"Flipped", "TurnDone"}));
    EXPECT_EQ(w.anim->currentStateName(), "shown");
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

TEST(Animator, TimeScaleZeroFreezesTheClip) {
    AnimWorld w;
    w.anim->setTrigger("Turn");
    w.world.backend.advance(0.1);
    w.world.engine.setTimeScale(0);
    w.world.backend.advance(5.0);
    EXPECT_EQ(w.anim->currentStateName(), "turning");
    EXPECT_TRUE(w.log.empty());
    w.world.engine.setTimeScale(1);
    w.world.backend.advance(0.5);
    EXPECT_EQ(w.anim->currentStateName(), "shown");
}

}  // namespace
}  // namespace gw
