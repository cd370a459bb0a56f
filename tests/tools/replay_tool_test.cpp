// gallowind-replay on records of two devices: the same match, a match that parts at a card
// turn, another deal, and a profile file as one of the two.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "match/match_record.h"
#include "platform/key_value_store.h"
#include "profile/match_records.h"

namespace gw {
namespace {

// Starts the replay program as a child process and judges it by its exit code and by the text it
// prints. Each test builds match records in memory, write() puts their encoded form into a
// directory named after the process id, and run() gets the paths as one argument string. The tests
// expect 0 for records that agree or a single readable one, 1 for a difference and 2 for input
// that is missing or no record.
struct ToolRun {
    int code = -1;
    std::string out;
};

ToolRun run(const std::string& args) {
    ToolRun r;
    const std::string cmd = std::string(GW_REPLAY_TOOL) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    // pclose returns a wait status, not the exit code. A child ended by a signal gives -1, the
    // same as a pipe that never opened.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

MatchRecord twoPlayerMatch() {
    MatchRecord r;
    r.players = 2;
    r.online = true;
    r.seats = {MatchRecord::kHuman, MatchRecord::kHuman, 0, 0};
    r.sets = {0, 1, 0, 1, 0, 1};
    r.pictures = {"🌞", "🐻", "☁️", "❄️", "🌥️", "🐻‍❄️"};
    // Each turn is slot, card, time in hundredths. Slot 0 turns cards 0, 1, 2 of sets 0, 1, 0 and
    // misses; slot 1 turns 0, 2, 4, all of set 0.
    r.turns = {{0, 0, 150}, {0, 1, 260}, {0, 2, 370}, {1, 0, 600}, {1, 2, 700}, {1, 4, 810}};
    return r;
}

class ReplayTool : public ::testing::Test {
  protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gw-replay-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const MatchRecord& r) {
        const auto p = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the tool reads it.
        std::ofstream(p) << r.Encode() << "\n";
        return p.string();
    }
};

TEST_F(ReplayTool, TwoDevicesWithTheSameRecordAgree) {
    MatchRecord a = twoPlayerMatch(), b = twoPlayerMatch();
    b.localSlot = 1;
    for (auto& t : b.turns) t.hundredths += 37;  // its own clock
    const ToolRun r = run(write("a", a) + " " + write("b", b));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("same match: 6 card turns"), std::string::npos) << r.out;
}

TEST_F(ReplayTool, NamesTheFirstCardTurnWhereTwoDevicesDiffer) {
    const MatchRecord a = twoPlayerMatch();
    MatchRecord b = a;
    // Turns 4 and 5 both differ now; the tool has to name the earlier one, counted from 0.
    b.turns[4].card = 5;
    b.turns[5].card = 3;
    ToolRun r = run(write("a", a) + " " + write("b", b));
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("first difference at card turn 4: slot 1 card 2 against slot 1 card 5"),
              std::string::npos)
        << r.out;

    MatchRecord shorter = a;
    // Five turns against six: 0 to 4 agree, so the difference is at 5, which one record lacks.
    shorter.turns.pop_back();
    r = run(write("a", a) + " " + write("c", shorter));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("at card turn 5"), std::string::npos) << r.out;

    MatchRecord otherDeal = a;
    std::swap(otherDeal.sets[0], otherDeal.sets[1]);
    r = run(write("a", a) + " " + write("d", otherDeal));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("the dealt boards differ"), std::string::npos) << r.out;
}

TEST_F(ReplayTool, ReadsTheNewestRecordOfAProfileAndRefusesWhatIsNone) {
    const auto db = dir / "profile.db";
    {
        auto opened = KeyValueStore::open(db);
        ASSERT_TRUE(opened.store);
        // The same keys as the game's store, written through a plain map.
        MemoryProfileData saved;
        MatchRecord older = twoPlayerMatch();
        older.turns.resize(3);
        ASSERT_TRUE(match_records::Add(saved, older.Encode()));
        ASSERT_TRUE(match_records::Add(saved, twoPlayerMatch().Encode()));
        for (const char* k : {"MatchRecord0", "MatchRecord1"})
            ASSERT_TRUE(opened.store->setString(k, saved.GetString(k, "")));
        ASSERT_TRUE(opened.store->setInt("MatchRecordCount", saved.GetInt("MatchRecordCount", 0)));
    }
    // Given a directory, the tool finds the profile in it. Agreement with the six-turn record
    // shows it took the newest, as the older has three turns.
    ToolRun r = run(dir.string() + " " + write("a", twoPlayerMatch()));
    EXPECT_EQ(r.code, 0) << r.out;
    r = run("--record 1 " + db.string());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("3 card turns"), std::string::npos) << r.out;

    std::ofstream(dir / "junk") << "no record here\n";
    r = run((dir / "junk").string() + " " + db.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("not a recorded match"), std::string::npos) << r.out;
    EXPECT_EQ(run((dir / "missing").string()).code, 2);
}

}  // namespace
}  // namespace gw
