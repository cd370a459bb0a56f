// The tutorial on the headless backend with the manual clock, played through the driver's
// hit test: first launch and replay, the step timings, the bubble, the practice match, the
// privacy consent, the name dialog, the skip question and the end.
#include "screens/tutorial/tutorial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/memory_card.h"
#include "match/memory_card_movement.h"
#include "match/settings.h"
#include "platform/web_page.h"
#include "screens/main_scene.h"
#include "screens/screen_hooks.h"
#include "screens/tutorial/tutorial_wiring.h"
#include "text/language.h"
#include "text/resource_text.h"
#include "text/translator.h"

namespace gw {
namespace {

// Plays the tutorial frame by frame on a headless engine and checks what the player sees, what is
// saved and when the scene reloads. The fixture wires the main scene around one save store that
// outlives scene loads, so a second launch() finds what an earlier run stored. Taps and keys go
// through the driver, and progress is read from tutorialCounter, which holds the number of the
// next step: a value of 4 means that step 3 has run. The replay tests reuse the fixture with a
// finished tutorial already saved, and a last test checks the tutor's lines without a scene.
constexpr const char* kPrivacyUrl = "https://gallowind.example.org/privacy";

class TutorialTest : public ::testing::Test {
  protected:
    Engine engine;
    HeadlessBackend backend{engine};
    Driver driver{engine, [this] { backend.stepFrame(); }, backend.frameStep()};
    std::shared_ptr<ScreenSaveData> saved = std::make_shared<ScreenSaveData>();
    std::shared_ptr<RecordingWebPage> browser = std::make_shared<RecordingWebPage>();
    // Raised by the scene builder below, so a reload shows as one more than the value noted before
    // it.
    int loads = 0;

    void SetUp() override {
        // Settings are static and outlive the engine of a single test. Without the reset a test
        // would start with the tutorial flags and difficulty the previous one left behind.
        Settings::ResetProcessState();
        for (int k = 0; k < 3; ++k) saved->SetInt("Gekauft: " + std::to_string(k), 1);
        engine.registerScene("Main Scene", [this](Scene& s) {
            MainSceneDeps deps;
            deps.savedData = saved;
            deps.seed = 11;
            deps.withTutorial = true;
            deps.webPage = browser;
            deps.privacyUrl = kPrivacyUrl;
            wireMainScene(s, deps);
            ++loads;
        });
    }
    void TearDown() override { engine.setTimeScale(1); }

    /// Starts the game as on a launch with the saved data as it stands.
    void launch() {
        engine.loadScene("Main Scene");
        backend.stepFrame();
    }
    void advance(double s) { backend.advance(s); }
    Scene& scene() { return engine.scene(); }
    // Looked up on every call: a reload builds the scene's objects anew, so a reference kept from
    // before it must not be used afterwards.
    Tutorial& tut() { return *scene().findWithTag("GameController")->getComponent<Tutorial>(); }
    GameController& gc() {
        return *scene().findWithTag("GameController")->getComponent<GameController>();
    }
    bool shown(const std::string& name) {
        GameObject* o = driver.findObject(name);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& name) {
        GameObject* o = driver.findObject(name);
        if (!o) return "<none>";
        if (auto* t = o->getComponent<Text>()) return t->text;
        if (auto* f = o->getComponent<InputField>()) return f->text();
        return "<no text>";
    }
    // Returns the name of the object that took the touch, which is another name than the one asked
    // for when something lies on top. The 7 below is the length of the marker "hit":" in the
    // answer, and an answer without that marker gives an empty string.
    std::string tap(const std::string& name) {
        const std::string answer = driver.execute("tap " + name);
        EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << name << ": " << answer;
        const auto at = answer.find("\"hit\":\"");
        if (at == std::string::npos) return {};
        const auto from = at + 7;
        return answer.substr(from, answer.find('"', from) - from);
    }
    void back() { driver.execute("key back"); }

    /// Steps frame by frame until the tutorial has run `step`; the game time it ran at.
    double runUntilStep(int step, double limit = 30) {
        // The limit counts game time from this call. A step that has already run returns at once
        // without stepping a frame, and a step that never comes is reported as a failure, after
        // which the test goes on.
        const double end = engine.time() + limit;
        while (tut().tutorialCounter <= step && engine.time() < end) backend.stepFrame();
        EXPECT_GT(tut().tutorialCounter, step) << "step " << step << " never ran";
        return engine.time();
    }
    /// Finds `count` triples of the practice board by tapping their cards.
    void findTriples(int count) {
        // Taps go through the hit test, so the cards must lie on their places first; a card still
        // in flight could take a touch meant for another.
        settleBoard();
        for (int found = 0; found < count; ++found) {
            // Grouped afresh for every triple, because a find marks its three cards isRight and
            // they must drop out of the next search.
            std::map<int, std::vector<MemoryCard*>> sets;
            for (MemoryCard* c : gc().BoardCards()) {
                if (!c->isRight && c->gameObject().activeInHierarchy())
                    sets[c->memoryIndex].push_back(c);
            }
            auto it = std::find_if(sets.begin(), sets.end(),
                                   [](auto& kv) { return kv.second.size() == 3; });
            // A failed ASSERT leaves only this helper, not the test that called it, so the checks
            // after the call still run and may fail as well.
            ASSERT_NE(it, sets.end()) << "no triple left on the board";
            for (MemoryCard* c : it->second) {
                EXPECT_EQ(tap(c->gameObject().name()), c->gameObject().name())
                    << "something covers the card";
                // The waits make one triple last at least 3 * 0.4 + 0.6 = 1.8 s, and the helper
                // returns at least 1.0 s after the last card was tapped. Checks on timing after a
                // call have to count that second in.
                advance(0.4);
            }
            advance(0.6);
        }
    }
    /// Waits until every card of the board has landed on its place.
    void settleBoard() {
        for (int i = 0; i < 600; ++i) {
            const auto cards = gc().BoardCards();
            // A card without a movement component counts as landed, and an empty board as settled.
            // Callers must therefore have reached a step that deals a board before they rely on
            // this.
            const bool flying = std::any_of(cards.begin(), cards.end(), [](MemoryCard* c) {
                auto* m = c->getComponent<MemoryCardMovement>();
                return m && m->isMoving;
            });
            if (!flying) return;
            backend.stepFrame();
        }
        ADD_FAILURE() << "cards still flying";
    }
    /// From a launch or a replay to the practice match (step 18 has run).
    void reachPracticeMatch() { runUntilStep(18, 60); }
};

// ---- First launch ------------------------------------------------------------------------

TEST_F(TutorialTest, FirstLaunchWalksEveryStepOnTimeAndSavesTheEndOnlyAtTheEnd) {
    launch();
    ASSERT_TRUE(Settings::isTutorial);
    EXPECT_FALSE(Settings::isTutorialRealGame);
    EXPECT_FALSE(shown("skipButton")) << "no skip on the first launch";
    EXPECT_EQ(Settings::players, 1);
    EXPECT_EQ(Settings::difficulty, Settings::easy);
    EXPECT_TRUE(gc().BoardCards().empty()) << "the scripted board waits for step 5";

    // Step 0 follows the match-start animation; then every step after its own delay.
    double last = runUntilStep(0);
    EXPECT_TRUE(shown("tutorialPanel"));
    EXPECT_FALSE(shown("speechBubble"));
    // Steps run only on frame boundaries, so a measured delay may be off by one frame; the small
    // extra covers rounding. Each delay is measured from the time the previous step was seen,
    // which keeps these errors from adding up over the 18 steps.
    const double frame = backend.frameStep() + 1e-6;
    for (int step = 1; step <= 18; ++step) {
        const double at = runUntilStep(step);
        EXPECT_NEAR(at - last, Tutorial::StepDelay(step - 1), frame) << "before step " << step;
        last = at;
        if (step == 1) {
            EXPECT_EQ(text("speechText"), "Hi! Welcome to Gallowind!");
        }
        if (step == 5) {
            EXPECT_EQ(gc().BoardCards().size(), 9u);
            // The scripted board is not shuffled: ids 0 to 2 give set 0, ids 3 to 5 set 1 and ids
            // 6 to 8 set 2. The demonstration can so turn triples by id.
            for (MemoryCard* c : gc().BoardCards())
                EXPECT_EQ(c->memoryIndex, c->id / 3) << "picture order";
        }
        if (step == 8) {
            // Either flag will do, as the three cards may be just turned up or already recognised
            // as a triple by now. Card 3 opens the second triple and must still be untouched.
            for (int id = 0; id < 3; ++id)
                EXPECT_TRUE(gc().CardById(id)->isChosen || gc().CardById(id)->isRight);
            EXPECT_FALSE(gc().CardById(3)->isChosen);
        }
        if (step == 17) {
            EXPECT_EQ(text("speechText"), "Now it's your turn! Find the three triples.");
        }
    }
    // The practice match waits for the player: touches on cards count only now.
    EXPECT_TRUE(Settings::isTutorialRealGame);
    advance(0.1);
    EXPECT_EQ(gc().BoardCards().size(), 9u) << "a fresh board replaced the demonstration";
    for (MemoryCard* c : gc().BoardCards()) EXPECT_FALSE(c->isChosen || c->isRight);
    advance(30);
    EXPECT_EQ(tut().tutorialCounter, 19) << "the practice match has no timer of its own";

    findTriples(3);
    // At least a second has passed since the last tap, yet the counter is only 20: step 19 ran on
    // the find itself, while step 20 is still waiting for its own delay.
    EXPECT_EQ(tut().tutorialCounter, 20) << "the third triple continues at once";
    EXPECT_EQ(text("speechText"), "Great job! You found all the triples!");
    runUntilStep(20);
    runUntilStep(21);
    ASSERT_TRUE(tut().IsPrivacyPolicyOpened()) << "the consent is asked on the first launch";
    EXPECT_FALSE(shown("privacyPolicyCloseButton"))
        << "in the tutorial the consent is the only way on";
    advance(10);
    EXPECT_EQ(tut().tutorialCounter, 22) << "the privacy panel waits";

    // Continuing without the tick only turns the accept text red.
    tap("privacyPolicyContinueButton");
    EXPECT_TRUE(tut().IsPrivacyPolicyOpened());
    EXPECT_EQ(driver.findObject("acceptTxt")->getComponent<Text>()->color, Tutorial::kAcceptRed);
    // The default "none" comes back only while the key is absent, so this tells a consent that was
    // never written from one stored with an empty text.
    EXPECT_EQ(saved->GetString("PrivacyPolicy", "none"), "none");
    EXPECT_EQ(tut().tutorialCounter, 22);
    tap("privacyPolicyWebButton");
    EXPECT_EQ(browser->opened, std::vector<std::string>{kPrivacyUrl});
    tap("privacyPolicyTickBox");
    EXPECT_TRUE(shown("privacyPolicyHaken"));
    EXPECT_EQ(driver.findObject("acceptTxt")->getComponent<Text>()->color, Tutorial::kAcceptBlack);
    EXPECT_EQ(driver.findObject("privacyPolicyContinueButton")->getComponent<Image>()->color,
              Tutorial::kContinueGreen);
    tap("acceptTxt");  // the text toggles the tick as well
    EXPECT_FALSE(shown("privacyPolicyHaken"));
    EXPECT_EQ(driver.findObject("privacyPolicyContinueButton")->getComponent<Image>()->color,
              Tutorial::kContinueGrey);
    // Third toggle: the box set the tick, the text cleared it, and the box sets it again. Continue
    // is accepted only in this state.
    tap("privacyPolicyTickBox");
    tap("privacyPolicyContinueButton");
    EXPECT_FALSE(tut().IsPrivacyPolicyOpened());
    EXPECT_EQ(saved->GetString("PrivacyPolicy", "none"), GW_VERSION)
        << "the version that was accepted";

    // Step 22: the name dialog with the saved online name; a refused name puts it back.
    EXPECT_EQ(tut().tutorialCounter, 23);
    ASSERT_TRUE(shown("nameInputPanel"));
    EXPECT_EQ(text("speechText"), "Now tell me: what's your name?");
    EXPECT_EQ(text("nameInputField"), "player 1");
    // Too many digits, nothing, only spaces: back to the saved name, nothing saved.
    for (const char* refused : {"type 2346789", "", "type \"   \""}) {
        tap("nameInputField");
        // Twelve is more than the eight characters of "player 1", so the field is empty before
        // anything is typed. The empty entry of the list types nothing and confirms the cleared
        // field.
        for (int i = 0; i < 12; ++i) driver.execute("backspace");
        if (*refused) driver.execute(refused);
        driver.execute("enter");
        EXPECT_EQ(text("nameInputField"), "player 1") << refused;
        EXPECT_EQ(saved->GetString("OnlineName", "unset"), "unset") << refused;
    }
    tap("nameInputField");
    for (int i = 0; i < 12; ++i) driver.execute("backspace");
    driver.execute("type Mi_re!la");
    // Two stages shape the name. Typing drops the "_" and the "!" but keeps the capital, and
    // confirming with enter then turns "Mirela" into "mirela", which is stored under both keys.
    EXPECT_EQ(text("nameInputField"), "Mirela")
        << "the typing filter drops what a name may not hold";
    driver.execute("enter");
    EXPECT_EQ(text("nameInputField"), "mirela");
    EXPECT_EQ(saved->GetString("OnlineName", ""), "mirela");
    EXPECT_EQ(saved->GetString("PlayersNamen0", ""), "mirela");
    advance(5);
    EXPECT_EQ(tut().tutorialCounter, 23) << "the name dialog waits for its button";
    tap("nameInputContinueButton");
    EXPECT_FALSE(shown("nameInputPanel"));
    EXPECT_EQ(text("speechText"), "Nice to meet you!");

    runUntilStep(24);
    EXPECT_EQ(text("speechText"), "Have fun playing Gallowind!");
    EXPECT_EQ(saved->GetInt("Tutorial", 0), 0) << "not saved before the end";
    const int before = loads;
    const double lastTalk = engine.time();
    // The flag is checked before every frame, so saving it one frame ahead of the reload would
    // fail here: both have to happen within the same stepFrame. Should the reload never come, the
    // loop gives up after 5 s of game time.
    while (loads == before && engine.time() < lastTalk + 5) {
        EXPECT_EQ(saved->GetInt("Tutorial", 0), 0) << "not saved before the end";
        backend.stepFrame();
    }
    EXPECT_NEAR(engine.time() - lastTalk, 2.8, 2 * frame) << "the end follows the last line";
    EXPECT_EQ(saved->GetInt("Tutorial", 0), 1);
    EXPECT_EQ(loads, before + 1) << "the end reloads the main scene";
    EXPECT_FALSE(Settings::isTutorial);
    EXPECT_FALSE(Settings::isTutorialRealGame);
    EXPECT_FALSE(shown("tutorialPanel"));
    EXPECT_TRUE(shown("tutorialButton")) << "back on the title screen, with the replay";
}

TEST_F(TutorialTest, TouchingTheBubbleHurriesOnlyTalkSteps) {
    launch();
    runUntilStep(1);  // line 1 shows, step 2 is 2.8 s away
    ASSERT_TRUE(shown("speechBubble"));
    EXPECT_EQ(tut().tutorialCounter, 2);
    EXPECT_EQ(tap("speechBubble"), "speechBubble");
    // The counter separates the two outcomes of a touch. It rises at the tap when the talk is
    // hurried and stays put when the touch merely hides the bubble.
    EXPECT_EQ(tut().tutorialCounter, 3) << "step 2 ran at once";
    EXPECT_EQ(text("speechText"), "I'll show you how to play.");
    EXPECT_TRUE(tut().isInvoking(Tutorial::kContinueTutorial)) << "and step 3 is scheduled again";

    runUntilStep(9);  // line 5 shows while cards 3-5 fly
    ASSERT_TRUE(shown("speechBubble"));
    const int counter = tut().tutorialCounter;
    tap("speechBubble");
    EXPECT_FALSE(shown("speechBubble")) << "the touch hides the bubble";
    EXPECT_EQ(tut().tutorialCounter, counter) << "but the demonstration keeps its rhythm";
    EXPECT_TRUE(tut().isInvoking(Tutorial::kContinueTutorial));

    runUntilStep(17);  // line 7 shows; the practice match that follows is not hurried
    ASSERT_TRUE(shown("speechBubble"));
    tap("speechBubble");
    // Still 18, so step 18 was not pulled forward. It would have started the practice match and
    // set isTutorialRealGame.
    EXPECT_EQ(tut().tutorialCounter, 18);
    EXPECT_FALSE(Settings::isTutorialRealGame);

    runUntilStep(18);
    advance(0.1);
    findTriples(3);  // step 19 ran; the talk after the match is hurried again
    ASSERT_EQ(tut().tutorialCounter, 20);
    tap("speechBubble");
    EXPECT_EQ(tut().tutorialCounter, 21);
    EXPECT_EQ(text("speechText"),
              "If your three memos don't belong together, they are turned face down again and the "
              "next player goes.");
}

TEST_F(TutorialTest, TouchesOnTheScriptedBoardAreIgnored) {
    launch();
    runUntilStep(5);
    advance(1.0);
    // Card 4 belongs to the second triple (4 / 3 = 1), which the demonstration turns after the
    // first. If it were chosen this early, the tap would have done it.
    tap("4(Clone)");
    advance(0.5);
    EXPECT_FALSE(gc().CardById(4)->isChosen);
}

TEST_F(TutorialTest, ThreeFoundTriplesEndThePracticeMatchWhateverTheBoardHolds) {
    launch();
    runUntilStep(17);
    // This has to come before step 18, which deals the practice board by the difficulty in force
    // then: twelve cards, where the easy board has nine.
    Settings::SetDifficulty(Settings::medium);  // a board of four triples
    runUntilStep(18);
    advance(0.1);
    ASSERT_EQ(gc().BoardCards().size(), 12u);
    findTriples(2);
    EXPECT_EQ(tut().tutorialCounter, 19);
    // The match ends on this count reaching three and not on an empty board, which is why a board
    // of four triples can tell the two rules apart.
    EXPECT_EQ(tut().memosRightAufgedecktCounter, 2);
    findTriples(1);
    EXPECT_EQ(tut().tutorialCounter, 20) << "one triple still lies on the board";
    EXPECT_FALSE(gc().isGameFinished);
    const double third = engine.time();
    findTriples(1);  // the last one, found while the tutor talks, hurries nothing
    // Finding the fourth triple took at least 1.8 s, so at most 1.1 s remain of the 2.9 s. Step 20
    // falls into that span; had the extra find moved the tutorial on as well, the counter would be
    // past 21.
    advance(third + 2.9 - engine.time());
    EXPECT_EQ(tut().tutorialCounter, 21) << "only step 20 ran since the third triple";
    EXPECT_FALSE(tut().IsPrivacyPolicyOpened());
}

TEST_F(TutorialTest, HintsShowTheHandAfterSixThenEveryFiveSecondsAndComplimentsFollowFinds) {
    launch();
    reachPracticeMatch();
    advance(0.1);
    auto handsShown = [this] {
        int n = 0;
        for (MemoryCard* c : gc().BoardCards())
            n += c->handClick && c->handClick->activeInHierarchy() ? 1 : 0;
        return n;
    };
    // With the 0.1 s above this makes 5.9 s, just short of the first hint, and the next 0.2 s
    // carry the clock over the 6 s mark.
    advance(5.8);
    EXPECT_EQ(handsShown(), 0);
    advance(0.2);
    EXPECT_EQ(handsShown(), 1) << "the first hint after 6 s";
    const std::string hint = text("speechText");
    EXPECT_TRUE(hint == "Find 3 memos that belong together!" || hint == "Tap on a memo card!")
        << hint;
    advance(3.1);
    EXPECT_EQ(handsShown(), 0) << "the hand taps for 3 s";

    // A card turned up restarts the wait, and the next hint points into its triple.
    MemoryCard* first = gc().CardById(0);
    tap("0(Clone)");
    // The hint comes 5 s after the tap: none at 4.8 s, one at 5.1 s. Without the restart the next
    // one would be due 11 s into the match, about 1.8 s into this wait.
    advance(4.8);
    EXPECT_EQ(handsShown(), 0);
    advance(0.3);
    ASSERT_EQ(handsShown(), 1);
    for (MemoryCard* c : gc().BoardCards()) {
        if (c->handClick->activeInHierarchy()) {
            EXPECT_EQ(c->memoryIndex, first->memoryIndex);
            // The hand must not point at the card that is already face up, as tapping that one
            // would not help to complete the triple.
            EXPECT_NE(c, first);
        }
    }
    // Now 10.1 s after the tap. The previous hand left after its 3 s, at about 8 s, so the one
    // counted here belongs to a new hint.
    advance(5.0);
    EXPECT_EQ(handsShown(), 1) << "again 5 s later";

    // Finish the started triple: a compliment from the first list.
    for (MemoryCard* c : gc().BoardCards()) {
        if (c != first && c->memoryIndex == first->memoryIndex) {
            tap(c->gameObject().name());
            advance(0.4);
        }
    }
    const std::vector<std::string> firsts{"Awesome!",   "Great!", "Very good!",
                                          "Very nice!", "Wow!",   "Perfect!"};
    EXPECT_NE(std::find(firsts.begin(), firsts.end(), text("speechText")), firsts.end())
        << text("speechText");
    findTriples(1);
    const std::string second = text("speechText");
    EXPECT_TRUE(second == "Only 1 left!" || second == "You almost made it!") << second;
}

TEST_F(TutorialTest, OnTheFirstLaunchTheBackKeyOffersNoSkip) {
    launch();
    runUntilStep(2);
    back();
    // The back key has two other answers: on a replay it opens the skip question and stops time,
    // and outside the tutorial it asks whether to quit. Neither may show here, and the clock has
    // to keep running.
    EXPECT_FALSE(tut().IsSkipTutorialPanelOpened());
    EXPECT_FALSE(shown("reallyWantsToExitApplicationPanel"));
    EXPECT_TRUE(Settings::isTutorial);
    EXPECT_EQ(engine.timeScale(), 1.0f);
}

TEST_F(TutorialTest, QuittingBeforeTheEndStartsTheTutorialAgainOnTheNextLaunch) {
    launch();
    reachPracticeMatch();
    EXPECT_EQ(saved->GetInt("Tutorial", 0), 0);
    // Clears the static flags but leaves the save store alone, which is what a killed and
    // restarted game would find. The tutorial then starts from the beginning because its end was
    // never stored.
    Settings::ResetProcessState();  // a new process on the same saved data
    launch();
    EXPECT_TRUE(Settings::isTutorial);
    EXPECT_EQ(tut().tutorialCounter, 0);
}

TEST_F(TutorialTest, TheDriverReportsAndFinishesTheTutorial) {
    addTutorialCommands(driver, engine);
    launch();
    runUntilStep(3);
    const std::string state = driver.execute("tutorial");
    EXPECT_NE(state.find(R"("isTutorial":true)"), std::string::npos) << state;
    EXPECT_NE(state.find(R"("tutorialCounter":4)"), std::string::npos) << state;
    const int before = loads;
    EXPECT_NE(driver.execute("tutorial finish").find(R"("ok":true)"), std::string::npos);
    // No frame is stepped by the test in between, so the reload has to be done by the time the
    // command returns.
    EXPECT_EQ(loads, before + 1);
    EXPECT_EQ(saved->GetInt("Tutorial", 0), 1);
    EXPECT_FALSE(Settings::isTutorial);
    EXPECT_TRUE(shown("tutorialButton"));
    EXPECT_NE(driver.execute("tutorial again").find("only 'finish'"), std::string::npos);
}

// ---- Replay ------------------------------------------------------------------------------

class TutorialReplayTest : public TutorialTest {
  protected:
    void SetUp() override {
        // The base must run first, since it resets the settings and registers the scene. The
        // values after it stand for a player who finished the tutorial; launch() reads them only
        // later, so tests may still change them.
        TutorialTest::SetUp();
        saved->SetInt("Tutorial", 1);
        saved->SetString("PrivacyPolicy", "1.0.0");
        saved->SetString("OnlineName", "tobin");
    }
};

TEST_F(TutorialReplayTest, AFinishedTutorialStaysAwayUntilTheReplayButton) {
    launch();
    advance(1.0);
    EXPECT_FALSE(Settings::isTutorial);
    EXPECT_FALSE(shown("tutorialPanel"));
    back();
    EXPECT_TRUE(shown("reallyWantsToExitApplicationPanel"))
        << "outside the tutorial back asks to quit";
    // Closes the quit question again; left open, it could take the touch meant for the button
    // below.
    back();
    EXPECT_EQ(tap("tutorialButton"), "tutorialButton");
    EXPECT_TRUE(Settings::isTutorial);
    EXPECT_TRUE(shown("skipButton")) << "a replay can be skipped";
}

TEST_F(TutorialReplayTest, ReplaySkipsConsentAndNameAndEndsWithTheLastLine) {
    launch();
    advance(1.0);
    tap("tutorialButton");
    reachPracticeMatch();
    advance(0.1);
    findTriples(3);
    runUntilStep(20);
    // After step 20 the counter jumps over 21 to 23, the consent, the name dialog and the reply to
    // the name. The bubble counter moves along to 12, the farewell, so that step 24 does not show
    // a line that belongs to a skipped step.
    EXPECT_EQ(tut().tutorialCounter, 24);
    EXPECT_EQ(tut().speechBubbleCounter, 12);
    runUntilStep(24);
    EXPECT_EQ(text("speechText"), "Have fun playing Gallowind!");
    EXPECT_FALSE(tut().IsPrivacyPolicyOpened());
    EXPECT_FALSE(shown("nameInputPanel"));
    EXPECT_EQ(saved->GetString("PrivacyPolicy", ""), "1.0.0");
    EXPECT_EQ(saved->GetString("OnlineName", ""), "tobin");
    const int before = loads;
    advance(3.0);
    EXPECT_EQ(loads, before + 1);
    EXPECT_EQ(saved->GetInt("Tutorial", 0), 1);
    EXPECT_FALSE(Settings::isTutorial);
}

TEST_F(TutorialReplayTest, TheSkipQuestionStopsTimeAndSkippingReloadsTheMenus) {
    launch();
    advance(1.0);
    tap("tutorialButton");
    runUntilStep(3);
    const int counter = tut().tutorialCounter;

    back();  // the back key offers the question on a replay
    ASSERT_TRUE(tut().IsSkipTutorialPanelOpened());
    EXPECT_EQ(engine.timeScale(), 0.0f);
    // Frames still run here, but with a time scale of 0 the scheduled step gets no nearer. Ten
    // seconds would otherwise be enough for several steps.
    advance(10);
    EXPECT_EQ(tut().tutorialCounter, counter) << "time stands while the question shows";
    back();
    EXPECT_FALSE(tut().IsSkipTutorialPanelOpened()) << "a second press closes it";
    EXPECT_EQ(engine.timeScale(), 1.0f);

    tap("skipButton");
    ASSERT_TRUE(tut().IsSkipTutorialPanelOpened());
    tap("skipTutorialNoButton");
    EXPECT_FALSE(tut().IsSkipTutorialPanelOpened());
    EXPECT_EQ(engine.timeScale(), 1.0f);

    tap("skipButton");
    const int before = loads;
    tap("skipTutorialYesButton");
    advance(0.1);
    EXPECT_EQ(loads, before + 1);
    EXPECT_FALSE(Settings::isTutorial);
    // The question had stopped time, so skipping must start it again, or the menus would come up
    // with a standing clock.
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_EQ(saved->GetInt("Tutorial", 0), 1);
    EXPECT_FALSE(shown("tutorialPanel"));
}

TEST_F(TutorialReplayTest, ThePrivacyPanelOpensFromTheSettingsToo) {
    launch();
    advance(1.0);
    tap("settingsButton");
    advance(0.5);
    EXPECT_EQ(tap("privacyPolicyButton"), "privacyPolicyButton");
    ASSERT_TRUE(tut().IsPrivacyPolicyOpened());
    tap("privacyPolicyCloseButton");
    EXPECT_FALSE(tut().IsPrivacyPolicyOpened()) << "closed without a new consent";
    EXPECT_EQ(saved->GetString("PrivacyPolicy", ""), "1.0.0");

    tap("privacyPolicyButton");
    tap("privacyPolicyContinueButton");
    // The saved consent of "1.0.0" does not set the tick by itself. After the relaunch further
    // down, the consent that names GW_VERSION does.
    EXPECT_TRUE(tut().IsPrivacyPolicyOpened()) << "continuing still needs the tick";
    tap("privacyPolicyTickBox");
    tap("privacyPolicyContinueButton");
    EXPECT_FALSE(tut().IsPrivacyPolicyOpened());
    EXPECT_EQ(saved->GetString("PrivacyPolicy", ""), GW_VERSION)
        << "the consent now names this version";
    EXPECT_FALSE(Settings::isTutorial) << "outside the tutorial nothing follows";
    // On a first launch the same button runs the name dialog step and raises the counter from 22
    // to 23. Opened from the settings, it must leave the counter at its start value.
    EXPECT_EQ(tut().tutorialCounter, 0);

    // Opened again after the next start, the panel shows the consent given.
    launch();
    advance(1.0);
    tap("settingsButton");
    advance(0.5);
    tap("privacyPolicyButton");
    EXPECT_TRUE(shown("privacyPolicyHaken"));
    EXPECT_EQ(driver.findObject("privacyPolicyContinueButton")->getComponent<Image>()->color,
              Tutorial::kContinueGreen);
    // The link says where the policy is, also on a device where no browser opens.
    EXPECT_FALSE(shown("privacyPolicyAddressTxt"));
    tap("privacyPolicyWebButton");
    EXPECT_EQ(text("privacyPolicyAddressTxt"),
              std::string("The privacy policy opens in your browser:\n") + kPrivacyUrl);
    // Names a program that does not exist, so opening fails on any machine that runs the test, and
    // the failure text has to replace the one from the successful try.
    tut().webPage = std::make_shared<SystemWebPage>("gallowind-no-such-opener");
    tap("privacyPolicyWebButton");
    EXPECT_EQ(text("privacyPolicyAddressTxt"),
              std::string("No browser could be opened. The privacy policy is at:\n") + kPrivacyUrl);
}

// ---- The tutor's lines -----------------------------------------------------------------------

TEST(TutorialLines, EveryLanguageHasItsOwnTwelveLines) {
    Translator t(resourceLoaderFor(defaultResourceRoot()));
    t.SetLanguage(Language::english);
    std::vector<std::string> english;
    for (int line = 1; line <= 12; ++line) english.push_back(t.GetTutorialTranslation(line, ""));
    for (Language lang : kAllLanguages) {
        t.SetLanguage(lang);
        std::vector<std::string> lines;
        for (int line = 1; line <= 12; ++line) {
            lines.push_back(t.GetTutorialTranslation(line, ""));
            EXPECT_FALSE(lines.back().empty()) << t.GetLanguageName() << " line " << line;
            if (lang != Language::english) {
                // Catches a line that was left in English or that falls back to it. Lines are
                // numbered from 1 and the vector from 0, hence the line - 1.
                EXPECT_NE(lines.back(), english[static_cast<std::size_t>(line - 1)])
                    << t.GetLanguageName() << " line " << line;
            }
        }
        // A set drops duplicates, so a size of 12 means that no line of this language is used
        // twice.
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 12u)
            << t.GetLanguageName();
        // Past the last line the caller's default comes back, here the empty string. A thirteenth
        // line in the resources would have no step to show it and fails the test.
        EXPECT_EQ(t.GetTutorialTranslation(13, ""), "") << "the steps show exactly twelve lines";
        // The greeting and the farewell name the game.
        EXPECT_NE(lines.front().find("Gallowind"), std::string::npos) << t.GetLanguageName();
        EXPECT_NE(lines.back().find("Gallowind"), std::string::npos) << t.GetLanguageName();
    }
}

}  // namespace
}  // namespace gw
