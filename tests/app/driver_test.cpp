// Drives the real game binary through standard input, as scripts and bots do.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/key_value_store.h"

namespace {

std::vector<std::string> drive(const std::string& script, const std::string& extra = "") {
    const auto dir =
        std::filesystem::temp_directory_path() / ("gw-driver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    {
        // A player who has finished the tutorial, so the game opens on the title screen.
        auto opened = gw::KeyValueStore::open(dir / "data" / "profile.db");
        EXPECT_TRUE(opened.store) << opened.result.message;
        if (opened.store) opened.store->setInt("Tutorial", 1);
    }
    const auto input = dir / "commands.txt";
    std::ofstream(input) << script;
    const std::string cmd = std::string("\"") + GALLOWIND_BIN +
                            "\" --headless --drive --log-level off " + extra + " --data-dir \"" +
                            (dir / "data").string() + "\" < \"" + input.string() + "\"";
    std::vector<std::string> lines;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[1 << 16];
        std::string cur;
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
    ASSERT_EQ(out.size(), 11u) << "quit ends the session; nothing after it runs";
    EXPECT_TRUE(has(out[0], R"("ok":true)") && has(out[0], R"("time":2)")) << out[0];
    EXPECT_TRUE(has(out[1], R"("difficulty":1)"))
        << "the main scene reset the board to medium: " << out[1];
    EXPECT_TRUE(has(out[2], R"("text":"Gallowind")") && has(out[2], R"("rect":[)")) << out[2];
    EXPECT_TRUE(has(out[3], R"("type":"Settings")")) << out[3];
    EXPECT_TRUE(has(out[4], R"("scene":"Main Scene")") && has(out[4], "title_Screen_Panel"))
        << out[4];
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
    EXPECT_TRUE(has(out[3], "Is Connecting To Server") && has(out[3], R"("active":true)"))
        << out[3];
    EXPECT_TRUE(has(out[4], R"("connected":false)")) << out[4];
}

TEST(Driver, CaptionKeysChangeTheStoreScreenshotCaption) {
    const auto out = drive(
        "advance 3\nkey 3\nfind screenshotText\nkey right\nfind screenshotText\nkey 7\nfind "
        "screenshotText\n",
        "--screenshots");
    ASSERT_EQ(out.size(), 7u);
    const auto text = [](const std::string& line) { return line.substr(line.find("\"text\"")); };
    const std::string english = text(out[2]), french = text(out[4]);
    EXPECT_NE(english, french) << "the right arrow moves the caption to the next language";
    EXPECT_TRUE(has(out[4], "!")) << out[4];
    EXPECT_EQ(text(out[6]), french) << "7 is no caption: nothing changes";
}

}  // namespace
