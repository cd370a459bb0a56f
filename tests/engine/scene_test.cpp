/*
 * Exercises the life of scene objects and the application events their components hear. A
 * TestWorld is built from a wiring function that fills the scene, and the tests then step its
 * backend by hand, so what happens at once can be told from what waits for a frame. Probe and
 * local Listener components append to a log that outlives the world, and exact comparison of that
 * log checks order and count together. The programmer error tests share the file-wide list of
 * reported messages, which a scoped handler fills.
 */
#include <gtest/gtest.h>

#include <functional>
#include <source_location>

#include "engine/check.h"
#include "engine/driver.h"
#include "test_scene.h"

namespace gw {
namespace {

using testing::Probe;
using testing::TestWorld;

// The log already holds awake and enable before any frame, so both run while the world is built.
// Object b is switched off after its Probe was added and still logs nothing, which shows that
// awake waits until the wiring has finished.
TEST(Scene, LifecycleRunsAwakeEnableThenStartOnTheFirstFrame) {
    std::vector<std::string> log;
    TestWorld world([&](Scene& s) {
        s.create("a").addComponent<Probe>(&log, "a");
        GameObject& hidden = s.create("b");
        hidden.addComponent<Probe>(&log, "b");
        hidden.setActive(false);
    });
    EXPECT_EQ(log, (std::vector<std::string>{"a:awake", "a:enable"}));
    world.backend.stepFrame();
    EXPECT_EQ(log.back(), "a:start");
    log.clear();
    // An inactive object is found only with the second argument true. Its first activation gives
    // the full sequence that a went through while the world was built.
    world.scene().find("b", true)->setActive(true);
    world.backend.stepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"b:awake", "b:enable", "b:start"}));
    log.clear();
    // No frame is stepped here, so disable and enable must run inside setActive. Awake and start
    // do not come again on a second activation.
    world.scene().find("b")->setActive(false);
    world.scene().find("b", true)->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"b:disable", "b:enable"}));
}

// The child that was already off must not hear a second disable, so only c may appear in the log.
TEST(Scene, DeactivatingAParentDisablesTheChildrenOnce) {
    std::vector<std::string> log;
    TestWorld world([&](Scene& s) {
        GameObject& p = s.create("parent");
        GameObject& c = s.create("child", &p);
        c.addComponent<Probe>(&log, "c");
        GameObject& off = s.create("offChild", &p);
        off.addComponent<Probe>(&log, "off");
        off.setActive(false);
    });
    log.clear();
    world.scene().find("parent")->setActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"c:disable"}));
    // The child's own flag was never cleared; an inactive parent is enough to hide it from a plain
    // find.
    EXPECT_EQ(world.scene().find("child"), nullptr);
    EXPECT_NE(world.scene().find("child", true), nullptr);
}

TEST(Scene, InstantiateNamesTheCopyCloneAndCopiesComponentsAndChildren) {
    TestWorld world([](Scene& s) {
        GameObject& tmpl = s.create("7");
        tmpl.setTag("Memo_Obj");
        tmpl.addComponent<Probe>(nullptr, "card");
        s.create("face", &tmpl);
        tmpl.setActive(false);
    });
    Scene& s = world.scene();
    GameObject& copy = s.instantiate(*s.find("7", true), {2, 3});
    // The lookups below without the inactive flag, by tag and by path, need the copy to be active.
    copy.setActive(true);
    EXPECT_EQ(copy.name(), "7(Clone)");
    EXPECT_EQ(copy.tag(), "Memo_Obj");
    EXPECT_EQ(copy.transform.position, (Vec2{2, 3}));
    ASSERT_NE(copy.getComponent<Probe>(), nullptr);
    // A different address shows that the copy owns its own Probe, while the equal label shows that
    // the component's data came along.
    EXPECT_NE(copy.getComponent<Probe>(), s.find("7", true)->getComponent<Probe>());
    EXPECT_EQ(copy.getComponent<Probe>()->label, "card");
    ASSERT_EQ(copy.children().size(), 1u);
    EXPECT_EQ(copy.children()[0]->name(), "face");
    EXPECT_EQ(s.findAllWithTag("Memo_Obj").size(), 1u);  // the inactive template is not found
    EXPECT_EQ(s.find("7(Clone)/face"), copy.children()[0]);
}

TEST(Scene, DestroyTakesEffectAtTheEndOfTheFrame) {
    std::vector<std::string> log;
    TestWorld world([&](Scene& s) {
        GameObject& a = s.create("a");
        a.addComponent<Probe>(&log, "a");
        s.create("achild", &a).addComponent<Probe>(&log, "ac");
    });
    world.backend.stepFrame();
    log.clear();
    GameObject* a = world.scene().find("a");
    // The raw pointer a must not be followed once the frame has ended. The Ref can still be asked
    // afterwards whether its component lives.
    Ref<Probe> ref(a->getComponent<Probe>());
    world.scene().destroy(a);
    // The mark and the failed lookup take effect at once, although the object itself stays in
    // memory until the end of the frame.
    EXPECT_TRUE(a->isDestroyed());
    EXPECT_EQ(world.scene().find("a"), nullptr);
    EXPECT_TRUE(log.empty());  // still there until the frame ends
    EXPECT_TRUE(ref);
    world.backend.stepFrame();
    // Every disable comes before any destroy, so what a disable sends still finds its
    // listeners alive.
    EXPECT_EQ(log,
              (std::vector<std::string>{"a:disable", "ac:disable", "a:destroy", "ac:destroy"}));
    EXPECT_FALSE(ref);
    // Only a was passed to destroy, so an empty scene also proves that the child went with its
    // parent.
    EXPECT_TRUE(world.scene().objects().empty());
}

TEST(Scene, FindsByTagNameAndPath) {
    TestWorld world([](Scene& s) {
        GameObject& panel = s.create("game_Prepare_Panel");
        s.create("playButtonPanel", &panel).setTag("Button");
        GameObject& other = s.create("shop_Panel");
        s.create("playButtonPanel", &other);
    });
    Scene& s = world.scene();
    // Two objects share the name playButtonPanel, so only the path tells them apart; the parent's
    // name shows which one was found.
    EXPECT_EQ(s.find("shop_Panel/playButtonPanel")->parent()->name(), "shop_Panel");
    EXPECT_EQ(s.find("game_Prepare_Panel/playButtonPanel")->tag(), "Button");
    EXPECT_EQ(s.findWithTag("Button")->name(), "playButtonPanel");
    // A path whose first part does not exist must fail and not fall back to a match on the last
    // name alone.
    EXPECT_EQ(s.find("missing/playButtonPanel"), nullptr);
    EXPECT_EQ(s.findAllWithTag("Nothing").size(), 0u);
}

// Class-wide state, as the game's shared match state keeps it across reloads.
struct Counter : ComponentOf<Counter> {
    // Belongs to the class, so it keeps counting when a reload replaces the component, whereas
    // perInstance starts from 0 in each new one.
    static inline int loads = 0;
    int perInstance = 0;
    std::string_view typeName() const override { return "Counter"; }
    void awake() override {
        ++loads;
        ++perInstance;
    }
};

TEST(Scene, ReloadDestroysEveryObjectAndRunsTheWiringAgain) {
    // The static count survives from an earlier run of the test in the same process, so it is set
    // back before the world wakes its first Counter.
    Counter::loads = 0;
    std::vector<std::string> log;
    TestWorld world([&](Scene& s) {
        s.create("controller").addComponent<Counter>();
        s.create("probe").addComponent<Probe>(&log, "p");
    });
    world.backend.stepFrame();
    // Created outside the wiring, so running the wiring again must not bring it back.
    world.scene().create("extra");
    // A marker value: a component that survived the reload would not read 1 below, while a new one
    // goes from 0 to 1 in its awake.
    world.scene().find("controller")->getComponent<Counter>()->perInstance = 42;
    (void)world.scene().find("controller")->getComponent<Probe>();
    // A reload asked for during a frame happens at its end.
    world.scene().find("probe")->getComponent<Probe>()->invoke(
        "reload", 0.0f, [&] { world.engine.loadScene("Test"); });
    world.backend.stepFrame();
    world.backend.stepFrame();
    // One awake comes from building the world and one from the reload; a second reload would make
    // it 3.
    EXPECT_EQ(Counter::loads, 2);
    EXPECT_EQ(world.scene().find("extra"), nullptr);
    EXPECT_EQ(world.scene().find("controller")->getComponent<Counter>()->perInstance, 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "p:destroy"), log.end());
}

TEST(Scene, MessagesReachHandlersUntilTheirOwnerIsGone) {
    TestWorld world([](Scene& s) { s.create("obj").addComponent<Probe>(); });
    GameObject& obj = *world.scene().find("obj");
    int calls = 0;
    GameObject& other = world.scene().create("owner");
    auto& owner = other.addComponent<Probe>();
    // The handler sits on obj but is tied to a component of another object, so the two lifetimes
    // can be tested apart.
    obj.addMessageHandler("Ping", owner, [&] { ++calls; });
    EXPECT_TRUE(obj.sendMessage("Ping"));
    EXPECT_FALSE(obj.sendMessage("Pong"));
    world.scene().destroy(&other);
    // Destruction completes only when the frame ends, so the step is needed before the handler
    // counts as gone. The message then finds no taker although obj itself still lives, and the
    // count stays at 1.
    world.backend.stepFrame();
    EXPECT_FALSE(obj.sendMessage("Ping"));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace gw

namespace gw {
namespace {

// File-wide because recordError is a plain function and cannot capture a list local to a test.
std::vector<std::string> reported;
void recordError(std::string_view message, const std::source_location&) {
    // Stores its own copy, since a string_view does not keep the text of the message alive.
    reported.emplace_back(message);
}

// Records programmer errors instead of stopping, for as long as it lives.
struct RecordedErrors {
    // Member initializers run before the constructor body, so the handler is swapped and the
    // former one kept before the list is cleared. The destructor puts the former one back, also
    // when an ASSERT leaves the test early.
    ProgrammerErrorHandler old = setProgrammerErrorHandler(recordError);
    RecordedErrors() { reported.clear(); }
    ~RecordedErrors() { setProgrammerErrorHandler(old); }
};

TEST(ProgrammerErrors, AreReportedWithAMessageAndTheCallReturnsSafely) {
    // Declared before both worlds and so destroyed after them, which keeps the recording handler
    // in place while they are torn down.
    RecordedErrors errors;
    TestWorld world([](Scene& s) { s.create("card").addComponent<testing::Probe>(); });
    GameObject* card = world.scene().find("card");
    // Taken while the component is alive, because a later case destroys the card and then follows
    // this Ref.
    Ref<testing::Probe> probe(card->getComponent<testing::Probe>());
    TestWorld other([](Scene& s) { s.create("elsewhere"); });
    struct Case {
        const char* mistake;
        std::function<void()> make;
        const char* says;
    };
    testing::Probe loose;  // never attached
    const Case cases[] = {
        {"destroying another scene's object",
         [&] { world.scene().destroy(other.scene().find("elsewhere")); }, "another scene"},
        {"a component used before it is attached", [&] { loose.invoke("later", 1.0f, [] {}); },
         "before it was attached"},
        {"asking a detached component for a sibling",
         [&] { EXPECT_EQ(loose.getComponent<testing::Probe>(), nullptr); },
         "before it was attached"},
        {"following a Ref after its component is gone",
         [&] {
             // Marking the card is not enough for this mistake: the frame has to end before the
             // component is really gone and the Ref reports it.
             world.scene().destroy(card);
             world.backend.stepFrame();
             EXPECT_EQ(probe.operator->(), nullptr);
         },
         "destroyed component"},
        {"following an empty Ref", [] { EXPECT_EQ(Ref<testing::Probe>().operator->(), nullptr); },
         "empty Ref"},
    };
    for (const Case& c : cases) {
        reported.clear();
        c.make();
        // Stops the test on a wrong count, as the next line reads the first entry and must not do
        // so on an empty list.
        ASSERT_EQ(reported.size(), 1u) << c.mistake;
        EXPECT_NE(reported[0].find(c.says), std::string::npos) << c.mistake << ": " << reported[0];
    }
    EXPECT_NE(other.scene().find("elsewhere"), nullptr) << "the other scene's object stays";
    EXPECT_FALSE(loose.isInvoking("later"));
}

// The app going to the background and back: only changes count, inactive objects hear
// nothing, a change made during a frame reaches the components when the frame ends, and the
// driver runs no frames while the app is paused.
TEST(ApplicationPause, ComponentsHearEachChangeOnceAndAPausedAppRunsNoFrames) {
    struct Listener : ComponentOf<Listener> {
        // Has to be set in the wiring, since update follows it without a null check from the first
        // frame on.
        std::vector<std::string>* log = nullptr;
        bool pauseDuringUpdate = false;
        std::string_view typeName() const override { return "Listener"; }
        void update(float) override {
            log->push_back("update");
            if (pauseDuringUpdate) {
                pauseDuringUpdate = false;
                engine().setApplicationPaused(true);
                // Logged after the request returns, so the order update, asked, pause proves that
                // the callback was not made from inside the call.
                log->push_back("asked");
            }
        }
        void onApplicationPause(bool paused) override {
            log->push_back(paused ? "pause" : "resume");
        }
    };
    std::vector<std::string> log;
    TestWorld world([&](Scene& s) {
        s.create("on").addComponent<Listener>().log = &log;
        GameObject& off = s.create("off");
        // Shares the same log, so a callback reaching the inactive object would break the exact
        // lists below.
        off.addComponent<Listener>().log = &log;
        off.setActive(false);
    });
    world.backend.stepFrame();
    log.clear();
    world.engine.setApplicationPaused(false);  // not paused: no change
    world.engine.setApplicationPaused(true);
    world.engine.setApplicationPaused(true);
    // Outside a frame the changes arrive immediately: the log is compared with no step in between.
    // Four calls give two entries, as the first and third repeat the state already set.
    world.engine.setApplicationPaused(false);
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume"}));

    log.clear();
    world.scene().find("on")->getComponent<Listener>()->pauseDuringUpdate = true;
    // Leaves the application paused, which is the state the driver commands below start from.
    world.backend.stepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"update", "asked", "pause"}));

    log.clear();
    Driver driver(
        world.engine, [&] { world.backend.stepFrame(); }, world.backend.frameStep());
    const auto frame = world.engine.frameCount();
    // The command still answers ok while paused; only the unchanged frame count shows that it did
    // nothing.
    EXPECT_NE(driver.execute("advance 1").find("\"ok\":true"), std::string::npos);
    EXPECT_EQ(world.engine.frameCount(), frame) << "paused: no frames";
    EXPECT_NE(driver.execute("app resume").find("\"paused\":false"), std::string::npos);
    // A lone resume also confirms that the paused advance let no update through.
    EXPECT_EQ(log, (std::vector<std::string>{"resume"}));
    driver.execute("advance 0.05");
    EXPECT_GT(world.engine.frameCount(), frame);
    EXPECT_NE(driver.execute("app pause").find("\"paused\":true"), std::string::npos);
    EXPECT_NE(driver.execute("app sideways").find("\"ok\":false"), std::string::npos);
}

// Quitting: active components hear it once, however many ways the app ends at once (the
// quit panel, then the end of the run loop), and the engine stops asking for frames.
TEST(ApplicationQuit, ActiveComponentsHearItOnce) {
    struct Listener : ComponentOf<Listener> {
        // Points at a counter of the test, which must be set before the quit because the handler
        // follows it unchecked.
        int* heard = nullptr;
        std::string_view typeName() const override { return "Listener"; }
        void onApplicationQuit() override { ++*heard; }
    };
    int on = 0, off = 0;
    TestWorld world([&](Scene& s) {
        s.create("on").addComponent<Listener>().heard = &on;
        GameObject& hidden = s.create("off");
        hidden.addComponent<Listener>().heard = &off;
        hidden.setActive(false);
    });
    world.backend.stepFrame();
    // Called twice in a row with no frame between, so a count of 1 shows that the second call is
    // not passed on.
    world.engine.endApplication();
    world.engine.endApplication();
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 0);
    EXPECT_TRUE(world.engine.quitRequested());
}

}  // namespace
}  // namespace gw
