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
        ASSERT_TRUE(game.start({"/bin/sh", "-c", c.script}, environmentWith({}), true));
        const ::testing::AssertionResult r = answered(game.command("advance 0.1"), game);
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(std::string(r.message()).find(c.says), std::string::npos)
            << c.what << ": " << r.message();
    }
    Child answers;
    ASSERT_TRUE(answers.start({"/bin/sh", "-c", "read line; echo '{\"ok\":true}'; exec sleep 5"},
                              environmentWith({}), true));
    EXPECT_TRUE(answered(answers.command("advance 0.1"), answers));
    EXPECT_EQ(answers.status(), "running");
}

}  // namespace
}  // namespace gw::test
