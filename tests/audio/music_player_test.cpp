/*
 * Runs a MusicPlayer in a headless engine and checks which clips reach a recording backend, in
 * what order and at what times. The fixture registers a scene with one tagged player and short
 * fake clips. A test starts that scene, calls the Play methods, steps frames and then reads the
 * recorded events. The backend's clock is moved on after each frame, so event times follow the
 * frames and not the wall clock. Settings come from a plain map that a test may change at any
 * point.
 */
#include "audio/music_player.h"

#include <gtest/gtest.h>

#include "audio/recording_audio_backend.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "test_clips.h"

namespace gw {
namespace {

using Kind = RecordingAudioBackend::Kind;

class MusicPlayerTest : public ::testing::Test {
  protected:
    // Clips are assigned while the scene is being built, so the menu clip is in place when the
    // first frame starts the music.
    MusicPlayerTest() : headless(engine) {
        engine.registerScene("Main Scene", [this](Scene& scene) {
            GameObject& obj = scene.create("MusicPlayer");
            obj.setTag(std::string(kMusicPlayerTag));
            MusicPlayer& m = obj.addComponent<MusicPlayer>(&backend, settings.reader());
            m.menuMusic = test::fakeClip("menu", 1.0f);
            m.gameMusic = test::fakeClip("game", 1.5f);
            m.winMusic = test::fakeClip("win", 2.0f);
            m.loseMusic = test::fakeClip("lose", 2.0f);
            m.levelUpMusic = test::fakeClip("levelUp", 2.0f);
        });
        // The device plays in real time; the recording backend's clock follows the frames.
        engine.afterFrame = [this] { backend.advance(engine.unscaledDeltaTime()); };
    }

    void startScene() {
        engine.loadScene("Main Scene");
        headless.stepFrame();
    }
    // Looks the player up afresh because a reload replaces the object. The result is dereferenced
    // unchecked, so startScene must come first.
    MusicPlayer& music() {
        return *engine.scene().findWithTag(kMusicPlayerTag)->getComponent<MusicPlayer>();
    }
    std::vector<double> startTimes(const std::string& clip) const {
        std::vector<double> out;
        for (const auto& e : backend.events()) {
            if (e.kind == Kind::Music && e.clip == clip) out.push_back(e.time);
        }
        return out;
    }

    // The audio backend outlives the scene, whose music player stops it when destroyed.
    RecordingAudioBackend backend;
    // The player's reader points into this object, so it too is declared before the engine and
    // outlives it.
    test::FakeSettings settings;
    Engine engine;
    HeadlessBackend headless;
};

TEST_F(MusicPlayerTest, MenuMusicStartsWithTheSceneAndRestartsExactlyAtItsEnd) {
    startScene();
    ASSERT_EQ(backend.musicStarts(), std::vector<std::string>{"menu"});
    // The menu clip lasts 1 s, so starts fall at about 0, 1, 2 and 3 s, and the next would come
    // after 3.5 s.
    headless.advance(3.5);
    const auto starts = startTimes("menu");
    ASSERT_EQ(starts.size(), 4u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // A restart can only happen on a frame, hence one frame of tolerance.
        EXPECT_NEAR(starts[i] - starts[i - 1], 1.0, headless.frameStep() + 1e-6);
    }
    // Each repetition stops the source and plays the clip again from its start.
    const auto& events = backend.events();
    for (std::size_t i = 1; i < events.size(); ++i) {
        if (events[i].kind == Kind::Music) {
            EXPECT_EQ(events[i - 1].kind, Kind::StopMusic);
        }
    }
    EXPECT_EQ(music().currentAudioClip->name, "menu");
}

TEST_F(MusicPlayerTest, OneShotPiecesEndInSilence) {
    startScene();
    music().PlayWinMusic();
    headless.advance(5.0);
    EXPECT_EQ(startTimes("win").size(), 1u);
    EXPECT_EQ(startTimes("menu").size(), 1u);  // the menu loop was cancelled by the win
    EXPECT_FALSE(backend.isMusicPlaying());
}

TEST_F(MusicPlayerTest, NewPieceStopsThePreviousAtOnce) {
    startScene();
    music().PlayWinMusic();
    headless.advance(0.5);
    // Emptied so that index 0 below is the first event caused by PlayGameMusic.
    backend.clear();
    music().PlayGameMusic();
    ASSERT_GE(backend.events().size(), 2u);
    EXPECT_EQ(backend.events()[0].kind, Kind::StopMusic);
    EXPECT_EQ(backend.events()[1].clip, "game");
    EXPECT_EQ(backend.currentMusic(), "game");
    headless.advance(4.0);
    // At 1.5 s a round, game starts at 0, 1.5 and 3 s; the fourth start would be at 4.5 s.
    EXPECT_EQ(backend.musicStarts(), (std::vector<std::string>{"game", "game", "game"}));
}

TEST_F(MusicPlayerTest, MusicOffPlaysNothingUntilSwitchedOnAgain) {
    // Set before the scene starts, so the player's own menu start is muted too.
    settings.values["Music"] = 0;
    startScene();
    music().PlayGameMusic();
    music().PlayWinMusic();
    music().PlayLoseMusic();
    music().PlayLevelUpMusic();
    headless.advance(3.0);
    EXPECT_TRUE(backend.musicStarts().empty());

    // The settings screen switches music on and starts the menu music.
    settings.values["Music"] = 1;
    music().PlayMenuMusic();
    headless.advance(1.5);
    EXPECT_EQ(backend.musicStarts(), (std::vector<std::string>{"menu", "menu"}));
}

TEST_F(MusicPlayerTest, SoundOffLeavesMusicAlone) {
    settings.values["Sound"] = 0;
    startScene();
    EXPECT_EQ(backend.musicStarts(), std::vector<std::string>{"menu"});
}

TEST_F(MusicPlayerTest, StopPlayingMusicCancelsTheRepetitions) {
    startScene();
    headless.advance(0.3);
    music().StopPlayingMusic();
    EXPECT_FALSE(backend.isMusicPlaying());
    EXPECT_FALSE(music().isInvoking(MusicPlayer::kPlayLoopCall));
    headless.advance(3.0);
    EXPECT_EQ(backend.musicStarts(), std::vector<std::string>{"menu"});
}

TEST_F(MusicPlayerTest, ReloadingTheSceneStartsTheMenuMusicAfresh) {
    startScene();
    music().PlayGameMusic();
    // The game music is still playing here, so the first event after this is the old player's
    // stop.
    backend.clear();
    startScene();
    EXPECT_EQ(backend.musicStarts(), std::vector<std::string>{"menu"});
    EXPECT_EQ(backend.events().front().kind, Kind::StopMusic);
    headless.advance(2.0);  // only the new scene's menu loop runs, no stale game repetitions
    EXPECT_TRUE(startTimes("game").empty());
}

}  // namespace
}  // namespace gw
