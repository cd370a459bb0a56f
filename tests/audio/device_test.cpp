// The SDL side: the mixer backend on SDL's dummy driver, the silent fallback where no
// device opens, and vibration without a motor.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

#include "audio/sdl_mixer_backend.h"
#include "audio/synth.h"
#include "audio/vibration.h"

namespace gw {
namespace {

// Captures what is logged while it lives.
class LogCapture {
  public:
    // Swaps the process-wide default logger for one that writes to memory. The buffer holds the
    // last 64 messages, so older ones would no longer be counted.
    LogCapture()
        : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)),
          previous_(spdlog::default_logger()) {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink_));
    }
    // Puts the earlier logger back even when a failed ASSERT or a skip leaves the test early.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    // Counts the lines that contain text; a line holding it twice counts once.
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& line : sink_->last_formatted())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

  private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

// Builds a clip in memory, so the tests need no sound files.
AudioClipPtr tone(const char* name, float seconds) {
    synth::Mix mix(seconds);
    synth::Tone t;
    // Hold and release together last the given seconds. A length below the release time would make
    // the hold negative.
    t.hold = seconds - t.envelope.release;
    mix.addTone(0, t);
    auto clip = std::make_shared<AudioClip>(std::move(mix).toClip(name));
    return clip;
}

TEST(AudioDeviceTest, NoDeviceMeansSilenceAndOneLogLine) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // In place before the backend is created, so messages from opening the device are caught too.
    LogCapture log;
    auto backend = createAudioBackend();
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(backend);
    EXPECT_FALSE(backend->isAudible());
    backend->playEffect(tone("beep", 0.2f));  // accepted, nothing happens
    backend->playMusic(tone("song", 0.5f));
    EXPECT_FALSE(backend->isEffectPlaying());
    EXPECT_FALSE(backend->isMusicPlaying());
    // Exactly one: the two play calls must not repeat the message.
    EXPECT_EQ(log.count("without sound"), 1);
}

TEST(AudioDeviceTest, MixerPlaysEffectsOverMusicOnTheDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto backend = SdlMixerBackend::open();
    ::unsetenv("SDL_AUDIODRIVER");
    if (!backend) GTEST_SKIP() << "SDL has no dummy audio driver here";
    // Kept in a variable because the same clip is played again after the stop. The clips last a
    // second or more, so they should still be running when checked.
    auto song = tone("song", 2.0f);
    backend->playMusic(song);
    backend->playEffect(tone("beep", 1.0f));
    backend->playEffect(tone("boop", 1.0f));
    EXPECT_TRUE(backend->isMusicPlaying());
    EXPECT_TRUE(backend->isEffectPlaying());
    backend->stopMusic();
    EXPECT_FALSE(backend->isMusicPlaying());
    EXPECT_TRUE(backend->isEffectPlaying());  // stopping the music leaves the effects
    backend->playMusic(song);                 // the cached chunk plays again
    EXPECT_TRUE(backend->isMusicPlaying());
}

TEST(AudioDeviceTest, VibrationWithoutAMotorWritesALogLine) {
    // Must exist before createVibration(), or a line logged there would go to the normal logger.
    LogCapture log;
    auto vibration = createVibration();
    ASSERT_TRUE(vibration);
    // With a real device the log line is not expected, so the test is skipped rather than failed.
    if (vibration->hasDevice()) GTEST_SKIP() << "this machine has a vibration device";
    vibration->vibrate();
    EXPECT_EQ(log.count("has no vibration motor"), 1);
}

}  // namespace
}  // namespace gw
