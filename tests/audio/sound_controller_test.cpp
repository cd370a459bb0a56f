/*
 * Checks which clip a SoundController sends to a recording backend for each operation. The fixture
 * fills the controller's fields with fake clips of distinct names, so a recorded name tells which
 * field was used. No engine is involved: tests call the operations directly, move the backend's
 * clock by hand and change settings in a map that the controller reads at each call.
 */
#include "audio/sound_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "audio/recording_audio_backend.h"
#include "test_clips.h"

namespace gw {
namespace {

using test::fakeClip;

// Numbers the clips from 0, so the number in a name is also its list index: ("combo", 4) gives
// combo0 to combo3.
std::vector<AudioClipPtr> fakeList(const std::string& prefix, int count) {
    std::vector<AudioClipPtr> out;
    for (int i = 0; i < count; ++i) out.push_back(fakeClip(prefix + std::to_string(i)));
    return out;
}

class SoundControllerTest : public ::testing::Test {
  protected:
    SoundControllerTest() : sounds(&backend, settings.reader()) {
        sounds.clickSound = fakeClip("click");
        sounds.clickBackSound = fakeClip("clickBack");
        sounds.itemGekauftSound = fakeClip("gekauft");
        sounds.menuSwitchedSounds = fakeList("switched", 3);
        sounds.memoCardAufgedecktSounds = fakeList("aufgedeckt", 3);
        // Two variants here and three in the other random lists, so the draw is tested with
        // different list sizes.
        sounds.memoCardZudeckenSounds = fakeList("zudecken", 2);
        sounds.comboRightAufgedecktSounds = fakeList("combo", 4);
        sounds.ticTacSounds = {fakeClip("tic"), fakeClip("tac")};
        sounds.explosionSound = fakeClip("explosion");
        sounds.vsSound = fakeClip("vs");
        sounds.shopItemAufgerufenSound = fakeClip("aufgerufen");
        sounds.itemChooseSound = fakeClip("choose");
        sounds.levelUpSound = fakeClip("levelUp");
        sounds.earnXPSound = fakeClip("xp");
        sounds.earnCoinsSound = fakeClip("coins");
        sounds.playerInTurnSound = fakeClip("inTurn");
        sounds.playersTimeOverSound = fakeClip("timeOver");
        sounds.uiNotice = fakeClip("notice");
        // A fixed seed repeats the same draws on each run, so the distribution test cannot fail
        // now and then by chance.
        sounds.setRandomSeed(7);
    }

    // Every single-clip operation and the clip it must play.
    std::vector<std::pair<std::function<void()>, std::string>> singleClipOperations() {
        // The lambdas refer through this to the fixture's controller itself, so they stay valid
        // after the return and see later changes to its fields.
        SoundController& s = sounds;
        return {
            {[&] { s.PlayClickSound(); }, "click"},
            {[&] { s.PlayClickBackSound(); }, "clickBack"},
            {[&] { s.PlayItemGekauftSound(); }, "gekauft"},
            {[&] { s.PlayPlayersTimeOver(); }, "timeOver"},
            {[&] { s.PlaypPayerInTurnSound(); }, "inTurn"},
            {[&] { s.PlayExplosionSound(); }, "explosion"},
            {[&] { s.PlayVSSound(); }, "vs"},
            {[&] { s.PlayShopItemAufgerufenSound(); }, "aufgerufen"},
            {[&] { s.PlayItemChooseSound(); }, "choose"},
            {[&] { s.PlayLevelUpSound(); }, "levelUp"},
            {[&] { s.PlayEarnXPSound(); }, "xp"},
            {[&] { s.PlayEarnCoinsSound(); }, "coins"},
            {[&] { s.PlayUINoticeSound(); }, "notice"},
            {[&] { s.PlaySound(s.vsSound); }, "vs"},
        };
    }

    RecordingAudioBackend backend;
    test::FakeSettings settings;
    // Declared last because it is built from the two members above and must be destroyed before
    // them.
    SoundController sounds;
};

TEST_F(SoundControllerTest, EachEventPlaysItsOwnClip) {
    for (auto& [operation, clip] : singleClipOperations()) {
        // Without this the list would also hold the effects of earlier operations.
        backend.clear();
        operation();
        EXPECT_EQ(backend.effects(), std::vector<std::string>{clip});
    }
}

TEST_F(SoundControllerTest, SoundOffSilencesEveryEffectButKeepsCounting) {
    settings.values["Sound"] = 0;
    for (auto& [operation, clip] : singleClipOperations()) operation();
    // These five choose their clip by chance, index or turn, so they are not in the single-clip
    // list and are called one by one.
    sounds.PlayMenuSwitchedSound();
    sounds.PlayMemoAufgedecktSound();
    sounds.PlayMemoZudeckenSound();
    sounds.PlayRightAufgedecktSound(2);
    sounds.PlayTicTacSound();
    EXPECT_TRUE(backend.events().empty());
    // The tic-tac alternation goes on while muted, so the next audible call is a tac.
    EXPECT_TRUE(sounds.isTic);

    settings.values["Sound"] = 1;  // read at every call: switching back counts at once
    sounds.PlayTicTacSound();
    EXPECT_EQ(backend.effects(), std::vector<std::string>{"tac"});
}

TEST_F(SoundControllerTest, TicTacAlternatesStartingWithTic) {
    sounds.PlayTicTacSound();
    sounds.PlayTicTacSound();
    sounds.PlayTicTacSound();
    EXPECT_EQ(backend.effects(), (std::vector<std::string>{"tic", "tac", "tic"}));
}

TEST_F(SoundControllerTest, ComboPicksItsClipClampedToTheList) {
    // The fixture has four combo clips, indices 0 to 3. Negative values go to 0, and 3 and 4 sit
    // on either side of the upper limit.
    const std::vector<std::pair<int, std::string>> cases{
        {-5, "combo0"}, {-1, "combo0"}, {0, "combo0"},   {1, "combo1"},
        {3, "combo3"},  {4, "combo3"},  {1000, "combo3"}};
    for (const auto& [combo, clip] : cases) {
        backend.clear();
        sounds.PlayRightAufgedecktSound(combo);
        EXPECT_EQ(backend.effects(), std::vector<std::string>{clip}) << "combo " << combo;
    }
}

TEST_F(SoundControllerTest, VariantsAreDrawnFromTheWholeList) {
    // Each operation is paired with a pointer to its own list, from which the expected names and
    // the count are taken.
    const std::vector<std::pair<std::function<void()>, std::vector<AudioClipPtr>*>> lists{
        {[&] { sounds.PlayMenuSwitchedSound(); }, &sounds.menuSwitchedSounds},
        {[&] { sounds.PlayMemoAufgedecktSound(); }, &sounds.memoCardAufgedecktSounds},
        {[&] { sounds.PlayMemoZudeckenSound(); }, &sounds.memoCardZudeckenSounds},
    };
    for (const auto& [operation, variants] : lists) {
        backend.clear();
        constexpr int kCalls = 600;
        for (int i = 0; i < kCalls; ++i) operation();
        std::map<std::string, int> seen;
        for (const auto& name : backend.effects()) ++seen[name];
        // Fails if a variant was never drawn or if a clip from another list turned up.
        ASSERT_EQ(seen.size(), variants->size());
        for (const auto& clip : *variants) {
            // Uniform: each variant near its share (far outside chance for a fair draw).
            const double share = static_cast<double>(seen[clip->name]) / kCalls;
            // With three variants the fair share of 600 calls is 200, and 0.08 allows about 152 to
            // 248. With two it is 300, with about 252 to 348 allowed.
            EXPECT_NEAR(share, 1.0 / static_cast<double>(variants->size()), 0.08) << clip->name;
        }
    }
}

TEST_F(SoundControllerTest, EffectsMixOnTopAndReportWhileSounding) {
    sounds.PlayClickSound();
    // Fake clips last 0.2 s: the click sounds from 0 to 0.2 and vs from 0.1 to 0.3. The checks
    // fall at 0.1, 0.25 and 0.35 s.
    backend.advance(0.1);
    sounds.PlayVSSound();  // does not stop the click
    EXPECT_TRUE(sounds.IsPlaying());
    backend.advance(0.15);  // click over, vs still on
    EXPECT_TRUE(sounds.IsPlaying());
    backend.advance(0.1);
    EXPECT_FALSE(sounds.IsPlaying());
    EXPECT_EQ(backend.effects(), (std::vector<std::string>{"click", "vs"}));
}

TEST_F(SoundControllerTest, MissingClipsAreSkippedSafely) {
    sounds.clickSound = nullptr;
    sounds.comboRightAufgedecktSounds.clear();
    // The tic is still there and only the tac is gone, yet even the first call must stay silent:
    // an incomplete pair plays nothing.
    sounds.ticTacSounds.resize(1);
    // An empty list leaves no valid index to draw, so the call must return before picking one.
    sounds.menuSwitchedSounds.clear();
    sounds.PlayClickSound();
    sounds.PlayRightAufgedecktSound(1);
    sounds.PlayTicTacSound();
    sounds.PlayMenuSwitchedSound();
    EXPECT_TRUE(backend.events().empty());
}

}  // namespace
}  // namespace gw
