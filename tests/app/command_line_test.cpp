// The game binary's command line and start-up faced with bad input: a refused option ends with
// exit code 2 and names the option; a broken resource or a full disk is reported by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_shell.h"

namespace {

namespace fs = std::filesystem;

using Outcome = gw::test::ShellOutcome;

// A folder of its own for each test, so nothing reaches the player's own profile.
class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gw-cli-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "xdg");
    }
    void TearDown() override { fs::remove_all(dir); }

    /// Runs the game with `args` (shell words) under a time limit, without a display.
    Outcome run(const std::string& args, const std::string& before = "") {
        const std::string cmd = "cd \"" + dir.string() + "\" && " + before +
                                " env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=\"" +
                                (dir / "xdg").string() +
                                "\" ASAN_OPTIONS=detect_leaks=0 timeout -k 5 60 \"" +
                                GALLOWIND_BIN + "\" " + args + " 2>&1";
        return gw::test::runShell(cmd);
    }

    fs::path dir;
};

TEST_F(CommandLine, RefusedValuesEndWithExitCodeTwoAndNameTheOption) {
    const struct {
        const char* args;
        const char* option;
    } cases[] = {
        {"--match bogus", "--match"},
        {"--match 'easy ki9'", "--match"},
        {"--match 'easy human,'", "--match"},
        {"--match ''", "--match"},
        {"--relay-port 70000", "--relay-port"},
        {"--relay-port 0", "--relay-port"},
        {"--relay-port 80x", "--relay-port"},
        {"--data-dir ''", "--data-dir"},
        {"--resources ''", "--resources"},
        {"--screenshot ''", "--screenshot"},
        {"--run-seconds 1e300", "--run-seconds"},
        {"--run-seconds nan", "--run-seconds"},
        {"--run-seconds -1", "--run-seconds"},
        {"--log-level loud", "--log-level"},
        {"--window 390", "--window"},
        {"--window 0x844", "--window"},
        {"--window 390x844x3", "--window"},
        {"--window 99999x390", "--window"},
        {"--window -390x844", "--window"},
        {"--web-url play.example.org", "--web-url"},
        {"--web-url 'ftp://play.example.org'", "--web-url"},
        {"--join ''", "--join"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(std::string("--headless ") + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << ": " << r.output;
        EXPECT_NE(r.output.find(c.option), std::string::npos) << c.args << ": " << r.output;
    }
    // The edges of what is allowed still start.
    for (const char* args :
         {"--match 'easy human,ki4' --relay-port 65535 --run-seconds 0.1",
          "--relay-port 1 --run-seconds 0 --log-level off", "--window 200x8192 --run-seconds 0"}) {
        const Outcome r = run(std::string("--headless ") + args);
        EXPECT_EQ(r.exitCode, 0) << args << ": " << r.output;
    }
}

TEST_F(CommandLine, AWindowSizeIsTheHeadlessScreenToo) {
    // Upright: the match's canvas spans the asked screen, laid out for a phone.
    const Outcome r = run("--headless --drive --window 390x844 --match 'easy human'",
                          "printf 'find Canvas_Match\\nquit\\n' |");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\"rect\":[0,0,390,844]"), std::string::npos) << r.output;
}

// A folder, a pipe or a device where a text resource should be: the game names it and goes on
// as it does with a malformed resource, instead of ending or waiting forever.
TEST_F(CommandLine, AResourceThatIsNoRegularFileIsNamedAndTheGameGoesOn) {
    const fs::path resources = dir / "resources";
    fs::copy(GW_RESOURCE_DIR, resources, fs::copy_options::recursive);
    const fs::path chat = resources / "Chat" / "Chat.txt";
    const struct {
        const char* what;
        void (*make)(const fs::path&);
        const char* says;
    } cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "folder"},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "pipe"},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "device"},
    };
    for (const auto& c : cases) {
        fs::remove_all(chat);
        c.make(chat);
        const Outcome r =
            run("--headless --run-seconds 0.5 --log-level warn --resources \"" +
                resources.string() + "\" --data-dir \"" + (dir / "data").string() + "\"");
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find("\"Chat/Chat\""), std::string::npos) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << ": " << r.output;
    }
}

#ifdef GW_HAVE_SDL
// A disk that is full when the picture is written: a failure, and no empty PNG left behind.
TEST_F(CommandLine, AScreenshotThatCannotBeWrittenFailsAndLeavesNoFile) {
    Outcome r = run("--gallery --screenshot /dev/full");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("--screenshot"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("No space left"), std::string::npos) << r.output;

    // A file size limit stops the write part-way, as a filling disk does.
    r = run("--gallery --screenshot shot.png", "trap '' XFSZ; ulimit -f 8;");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("shot.png"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "shot.png")) << "a cut picture was left";
    // A picture written to the end is checked by the window tests (ScreenshotWithoutAnyDisplay).
}
#endif

}  // namespace
