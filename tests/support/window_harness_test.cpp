// The window tests' harness: a game that dies before its first answer fails the test and says
// how it ended.
#include "window_harness.h"

#include <gtest/gtest.h>

namespace gw::test {
namespace {

TEST(WindowHarness, AGameThatDiesBeforeItsFirstAnswerFailsWithHowItEnded) {
    const struct {
        const char* what;
        const char* script;
        const char* says;
    } cases[] = {
        {"crash", "kill -SEGV $$", "killed by signal 11"},
        {"exit", "echo 'no display' >&2; exit 3", "exited with code 3"},
    };
    for (const auto& c : cases) {
        Child game;
        // $$ is the shell's own process id, so the child that start() made dies of the signal
        // itself and its status names signal 11 instead of an exit code.
        ASSERT_TRUE(game.start({"/bin/sh", "-c", c.script}, environmentWith({}), true));
        // Both scripts end without writing to stdout, so command() returns "" and answered() has
        // to turn that into a failure that carries the child's status.
        const ::testing::AssertionResult r = answered(game.command("advance 0.1"), game);
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(std::string(r.message()).find(c.says), std::string::npos)
            << c.what << ": " << r.message();
    }
    Child answers;
    // read holds the answer back until the command arrives, and exec turns the same process into
    // sleep, so status() below still finds it running.
    ASSERT_TRUE(answers.start({"/bin/sh", "-c", "read line; echo '{\"ok\":true}'; exec sleep 5"},
                              environmentWith({}), true));
    EXPECT_TRUE(answered(answers.command("advance 0.1"), answers));
    EXPECT_EQ(answers.status(), "running");
}

}  // namespace
}  // namespace gw::test

TEST(AnswerFields, ReadTheDriversJsonLines) {
    const std::string a =
        R"({"ok":true,"name":7,"name":"Zoë","score":-300,"cards":[3,1,4],"rect":[10,20,30,40.5]})";
    EXPECT_EQ(gw::test::stringField(a, "name"), "Zoë");  // the first "name" is no string
    EXPECT_EQ(gw::test::intField(a, "name"), 7);
    EXPECT_EQ(gw::test::intField(a, "score"), -300);
    EXPECT_EQ(gw::test::intField(a, "missing"), std::nullopt);
    EXPECT_EQ(gw::test::arrayText(a, "cards"), "[3,1,4]");
    EXPECT_EQ(gw::test::arrayText(a, "score"), "");
    float r[4];
    ASSERT_TRUE(gw::test::numberList(a, "rect", 4, r));
    EXPECT_FLOAT_EQ(r[3], 40.5f);
    EXPECT_FALSE(gw::test::numberList(a, "cards", 2, r));  // three numbers, not two
    // The rect is x, y, width and height: 10 + 30 / 2 = 25, and 20 + 40.5 / 2 = 40.25, which
    // becomes 40.
    int x = 0, y = 0;
    ASSERT_TRUE(gw::test::centre(a, x, y));
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 40);
}
