// Drives the real game binary through standard input, as scripts and bots do.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/json.h"
#include "platform/key_value_store.h"

namespace {

// Runs the game once with script as its standard input and returns the lines of its standard
// output without their newlines. extra goes into the shell command unquoted, so it can hold
// several options. The exit code is not looked at: a game that dies early shows up as too few
// lines.
std::vector<std::string> drive(const std::string& script, const std::string& extra = "") {
    const auto dir =
        std::filesystem::temp_directory_path() / ("gw-driver-" + std::to_string(::getpid()));
    // Creates the parent folder as well, which is where commands.txt goes.
    std::filesystem::create_directories(dir / "data");
    {
        // A player who has finished the tutorial, so the game opens on the title screen.
        auto opened = gw::KeyValueStore::open(dir / "data" / "profile.db");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // one to return. The enclosing block lets go of the store before the game opens the same
        // profile.
        EXPECT_TRUE(opened.store) << opened.result.message;
        if (opened.store) (void)opened.store->setInt("Tutorial", 1);
    }
    const auto input = dir / "commands.txt";
    // The temporary stream is closed at the end of this statement, so the script is completely on
    // disk before the shell reads it.
    std::ofstream(input) << script;
    const std::string cmd = std::string("\"") + GALLOWIND_BIN +
                            "\" --headless --drive --log-level off " + extra + " --data-dir \"" +
                            (dir / "data").string() + "\" < \"" + input.string() + "\"";
    std::vector<std::string> lines;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[1 << 16];
        std::string cur;
        // fgets stops at a newline or a full buffer, so an answer longer than the buffer arrives
        // in pieces. cur joins them until the newline comes; a last line without one is dropped.
        while (fgets(buf, sizeof buf, p)) {
            cur += buf;
            if (!cur.empty() && cur.back() == '\n') {
                cur.pop_back();
                lines.push_back(cur);
                cur.clear();
            }
        }
        pclose(p);
    }
    std::filesystem::remove_all(dir);
    return lines;
}

// Plain substring test: the answers are not parsed, so the expected parts must match the game's
// JSON spacing exactly.
bool has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

TEST(Driver, AnswersEveryCommandWithOneJsonLine) {
    const auto out = drive(
        "advance 2\n"
        "settings\n"
        "find gameTitle\n"
        "inspect GameController\n"
        "dump\n"
        "warp 9\n"
        "tap nowhere\n"
        "advance -1\n"
        "key back\n"
        "type hello\n"
        "quit\n"
        "advance 1\n");
    // Twelve commands but eleven answers: out[i] belongs to command i, and quit is out[10]. ASSERT
    // stops here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(out.size(), 11u) << "quit ends the session; nothing after it runs";
    EXPECT_TRUE(has(out[0], R"("ok":true)") && has(out[0], R"("time":2)")) << out[0];
    EXPECT_TRUE(has(out[1], R"("difficulty":1)"))
        << "the main scene reset the board to medium: " << out[1];
    EXPECT_TRUE(has(out[2], R"("text":"Gallowind")") && has(out[2], R"("rect":[)")) << out[2];
    EXPECT_TRUE(has(out[3], R"("type":"Settings")")) << out[3];
    EXPECT_TRUE(has(out[4], R"("scene":"Main Scene")") && has(out[4], "title_Screen_Panel"))
        << out[4];
    // A refused command does not end the session: warp, the tap on nowhere and the negative
    // advance each get an answer, and the commands after them still run.
    EXPECT_TRUE(has(out[5], R"("ok":false)") && has(out[5], "unknown command 'warp'")) << out[5];
    EXPECT_TRUE(has(out[6], "no object 'nowhere'")) << out[6];
    EXPECT_TRUE(has(out[7], R"("ok":false)")) << out[7];
    EXPECT_TRUE(has(out[8], R"("ok":true)")) << out[8];
    EXPECT_TRUE(has(out[9], "no input field has the focus")) << out[9];
    EXPECT_EQ(out[10], R"({"ok":true})");
}

TEST(Driver, TheOnlineButtonConnectsBehindTheConnectingWindow) {
    // No relay listens on port 1: the window stays with its dots.
    const auto out = drive("advance 3\ntap onlineButton\nadvance 1\nfind isConnectingTxt\nnet\n",
                           "--server ws://127.0.0.1:1");
    ASSERT_EQ(out.size(), 5u);
    // out[3] answers the find and out[4] the net command, both after a further second has passed
    // since the tap.
    EXPECT_TRUE(has(out[3], "Is Connecting To Server") && has(out[3], R"("active":true)"))
        << out[3];
    EXPECT_TRUE(has(out[4], R"("connected":false)")) << out[4];
}

TEST(Driver, CaptionKeysChangeTheStoreScreenshotCaption) {
    const auto out = drive(
        "advance 3\nkey 3\nfind screenshotText\nkey right\nfind screenshotText\nkey 7\nfind "
        "screenshotText\n",
        "--screenshots");
    // The three finds are answers 2, 4 and 6; the key presses between them have answers of their
    // own.
    ASSERT_EQ(out.size(), 7u);
    // Cuts the answer from its "text" key to the end, so whatever follows the text is compared
    // too. An answer without that key makes substr throw, which fails the test.
    const auto text = [](const std::string& line) { return line.substr(line.find("\"text\"")); };
    const std::string english = text(out[2]), french = text(out[4]);
    EXPECT_NE(english, french) << "the right arrow moves the caption to the next language";
    EXPECT_TRUE(has(out[4], "!")) << out[4];
    EXPECT_EQ(text(out[6]), french) << "7 is no caption: nothing changes";
}

// Numbers a float or a frame count cannot hold are refused, not converted.
TEST(Driver, RefusesTimesAndPointsOutOfRange) {
    // 1e300 and -1e39 are beyond a float's range of about 3.4e38 either way. The valid advance
    // comes last to show what the refused ones left behind.
    const auto out = drive(
        "advance 1e300\n"
        "advance 86401\n"
        "hold gameTitle 1e300\n"
        "touch 1e300 10\n"
        "touch 10 -1e39\n"
        "advance 0.5\n");
    ASSERT_EQ(out.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(has(out[i], R"("ok":false)")) << out[i];
    // The clock reads exactly the last advance; time run by a refused command would be added to
    // it.
    EXPECT_TRUE(has(out[5], R"("time":0.5)")) << "the refused commands ran no frames: " << out[5];
}

// Answers are JSON, so their texts are UTF-8 whatever bytes came in: each byte that starts no
// well-formed character becomes U+FFFD, and well-formed text stays as it is.
TEST(DriverAnswers, TextsThatAreNotUtf8BecomeReplacementCharacters) {
    // U+FFFD in UTF-8.
    const std::string bad = "\xEF\xBF\xBD";
    // One replacement is expected per bad byte, not per bad sequence: the surrogate ED A0 80 gives
    // three. The literal for the stray bytes is split because b is a hex digit and would otherwise
    // be read as part of the \xFE escape.
    const struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"well-formed", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\xA6\x89",
         "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\xA6\x89"},
        {"stray bytes",
         "a\xFF\xFE"
         "b",
         "a" + bad + bad + "b"},
        {"cut sequence", "\xE2\x82", bad + bad},
        {"overlong slash", "\xC0\xAF", bad + bad},
        {"overlong three bytes", "\xE0\x80\xAF", bad + bad + bad},
        {"surrogate", "\xED\xA0\x80", bad + bad + bad},
        {"past U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
        {"continuation alone", "\x80x", bad + "x"},
    };
    for (const auto& c : cases) {
        // escape() also adds the surrounding quotes, hence the ones put around the expected text.
        EXPECT_EQ(gw::JsonWriter::escape(c.in), "\"" + c.out + "\"") << c.what;
    }
    // Through the driver: an unknown command echoes its name.
    const auto out = drive("\xFF\xC3(\n");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(has(out[0], "unknown command '" + bad + bad + "('")) << out[0];
}

}  // namespace
