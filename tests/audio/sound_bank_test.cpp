// What a listener would notice in the synthesised clips: silence, clipping, clicks at the
// edges or the loop seam, wrong lengths, sounds that do not rise or that sound the same.
#include "audio/sound_bank.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio_objects.h"
#include "audio/music_player.h"
#include "audio/recording_audio_backend.h"
#include "audio/sound_controller.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"

namespace gw {
namespace {

// Synthesised on first use and then shared by the tests of this process, which only read it.
const SoundBank& bank() {
    static const SoundBank b = SoundBank::synthesize();
    return b;
}

// Largest absolute sample in the half-open range from..to, with the end cut to the clip's size. An
// empty range gives 0.
float peakOf(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

// Root mean square over a half-open range. The sum is kept in double because adding many tiny
// squares in float would lose precision, and an empty range returns 0 before it could divide by
// zero.
float rmsOf(const std::vector<float>& s, std::size_t from, std::size_t to) {
    to = std::min(to, s.size());
    if (from >= to) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

// Rounds down to whole samples: 0.005 s at 22050 Hz is 110.25 and gives 110.
std::size_t samplesIn(const AudioClip& c, float seconds) {
    return static_cast<std::size_t>(seconds * static_cast<float>(c.sampleRate));
}

// Crossings per second over the first window: rises and falls with the pitch heard.
float brightness(const AudioClip& c, float seconds = 0.15f) {
    const std::size_t n = std::min(samplesIn(c, seconds), c.samples.size());
    int crossings = 0;
    for (std::size_t i = 1; i < n; ++i) {
        // Zero counts as positive, so a wave that only touches zero from above adds no crossing.
        if ((c.samples[i - 1] < 0) != (c.samples[i] < 0)) ++crossings;
    }
    // A plain sine crosses zero twice per period, so 440 Hz gives about 880 here. The tests
    // compare these values with each other and do not read them as pitches.
    return static_cast<float>(crossings) / seconds;
}

TEST(SoundBankTest, CatalogueListsEveryClipAndWiringFillsEveryField) {
    const auto& clips = bank().clips();
    const auto& catalogue = bank().catalogue();
    // Fatal on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(clips.size(), catalogue.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(catalogue[i].name, clips[i]->name);
        EXPECT_FLOAT_EQ(catalogue[i].length, clips[i]->length());
        EXPECT_FALSE(catalogue[i].description.empty()) << clips[i]->name;
        // Compares pointers: find must hand out the very clip held in the list, not an equal copy.
        EXPECT_EQ(bank().find(clips[i]->name), clips[i]);
    }

    RecordingAudioBackend backend;
    // No settings reader is passed. The scene test below does the same and still hears music and
    // effects, so without a reader both count as switched on.
    SoundController s(&backend, {});
    bank().wire(s);
    for (const AudioClipPtr* field :
         {&s.clickSound, &s.clickBackSound, &s.itemGekauftSound, &s.explosionSound, &s.vsSound,
          &s.shopItemAufgerufenSound, &s.itemChooseSound, &s.levelUpSound, &s.earnXPSound,
          &s.earnCoinsSound, &s.playerInTurnSound, &s.playersTimeOverSound, &s.uiNotice}) {
        EXPECT_TRUE(*field);
    }
    EXPECT_EQ(s.menuSwitchedSounds.size(), 3u);
    EXPECT_EQ(s.memoCardAufgedecktSounds.size(), 3u);
    EXPECT_EQ(s.memoCardZudeckenSounds.size(), 3u);
    EXPECT_EQ(s.comboRightAufgedecktSounds.size(), 6u);
    EXPECT_EQ(s.ticTacSounds.size(), 2u);

    MusicPlayer m(&backend, {});
    bank().wire(m);
    for (const AudioClipPtr* field :
         {&m.menuMusic, &m.gameMusic, &m.winMusic, &m.loseMusic, &m.levelUpMusic}) {
        EXPECT_TRUE(*field);
    }
}

TEST(SoundBankTest, EveryClipIsAudibleNeverClipsAndHasItsIntendedLength) {
    for (const ClipInfo& info : bank().catalogue()) {
        const AudioClip& c = *bank().find(info.name);
        SCOPED_TRACE(c.name);
        // Checked first because a NaN would slip through the peak test: std::max keeps its first
        // argument when the comparison with NaN is false.
        for (float v : c.samples) ASSERT_TRUE(std::isfinite(v));
        const float peak = peakOf(c.samples);
        EXPECT_LE(peak, 0.95f) << "clips";
        EXPECT_GE(peak, 0.25f) << "too quiet";
        EXPECT_GT(rmsOf(c.samples, 0, c.samples.size()), 0.02f) << "nearly silent";
        double sum = 0;
        for (float v : c.samples) sum += v;
        // The plain mean of the samples shows a constant offset, which peak and rms alone would
        // not tell apart from sound.
        EXPECT_LT(std::abs(sum / static_cast<double>(c.samples.size())), 0.01)
            << "off-centre (thumps, less headroom)";
        // The loop flag is asked before the music flag, so a clip carrying both is held to the
        // loop's longer range.
        if (info.isLoop) {
            EXPECT_GE(c.length(), 10.0f);
            EXPECT_LE(c.length(), 25.0f);
        } else if (info.isMusic) {
            EXPECT_GE(c.length(), 2.5f);
            EXPECT_LE(c.length(), 6.0f);
        } else {
            EXPECT_GE(c.length(), 0.04f);
            EXPECT_LE(c.length(), 1.2f);
        }
    }
}

TEST(SoundBankTest, EffectsSoundAtOnceAndFadeOutCleanly) {
    for (const ClipInfo& info : bank().catalogue()) {
        const AudioClip& c = *bank().find(info.name);
        SCOPED_TRACE(c.name);
        // The limits further down scale with this peak. At a peak of 0.5 the last 5 ms must stay
        // below an rms of 0.011, and an effect must pass 0.025 within its first 40 ms.
        const float peak = peakOf(c.samples);
        // Playback begins from silence, so a first sample away from zero would be heard as a
        // click.
        EXPECT_LT(std::abs(c.samples.front()), 1e-3f);
        EXPECT_LT(std::abs(c.samples.back()), 1e-3f);
        // The last few milliseconds are already quiet, so the ending is no cut-off.
        EXPECT_LT(rmsOf(c.samples, c.samples.size() - samplesIn(c, 0.005f), c.samples.size()),
                  0.02f * peak + 1e-3f);
        if (!info.isMusic) {
            // A touch is answered at once: the effect is clearly there within 40 ms.
            EXPECT_GT(peakOf(c.samples, 0, samplesIn(c, 0.04f)), 0.05f * peak);
        }
    }
}

TEST(SoundBankTest, LoopsEndWhereTheyStart) {
    for (const ClipInfo& info : bank().catalogue()) {
        if (!info.isLoop) continue;
        const AudioClip& c = *bank().find(info.name);
        SCOPED_TRACE(c.name);
        // Played back to back the seam joins two near-silent ends: no jump, no click, even
        // when the restart comes a frame late. The last notes die away by themselves.
        EXPECT_LT(std::abs(c.samples.back() - c.samples.front()), 1e-3f);
        // A small last sample could be a mere zero crossing of a loud wave, so the last 5 ms are
        // measured as a whole.
        EXPECT_LT(rmsOf(c.samples, c.samples.size() - samplesIn(c, 0.005f), c.samples.size()),
                  0.01f);
        // Across the seam, played back to back, the wave moves smoothly into the next
        // round's first beat: no step between neighbouring samples is a jump.
        std::vector<float> seam(c.samples.end() - static_cast<long>(samplesIn(c, 0.002f)),
                                c.samples.end());
        // Joins the last 2 ms to the first 0.3 ms. The short second part keeps the check on the
        // joint itself and mostly out of the first note's own attack.
        seam.insert(seam.end(), c.samples.begin(),
                    c.samples.begin() + static_cast<long>(samplesIn(c, 0.0003f)));
        for (std::size_t i = 1; i < seam.size(); ++i)
            EXPECT_LT(std::abs(seam[i] - seam[i - 1]), 0.01f) << i;
        // And the piece plays to its end: the last beat is not a long hole.
        EXPECT_GT(rmsOf(c.samples, c.samples.size() - samplesIn(c, 1.0f), c.samples.size()),
                  0.005f);
    }
}

TEST(SoundBankTest, FindsRiseWithTheComboMissesSoundLowerAndTicIsHigherThanTac) {
    RecordingAudioBackend backend;
    SoundController s(&backend, {});
    bank().wire(s);
    for (std::size_t i = 1; i < s.comboRightAufgedecktSounds.size(); ++i) {
        // Each clip is compared with the one before it, so the rise must be strict at every step
        // of the combo and not just from first to last.
        EXPECT_GT(brightness(*s.comboRightAufgedecktSounds[i]),
                  brightness(*s.comboRightAufgedecktSounds[i - 1]))
            << "combo " << i;
    }
    // Index 0 is the tic and index 1 the tac; only the first 20 ms of each are compared.
    EXPECT_GT(brightness(*s.ticTacSounds[0], 0.02f), brightness(*s.ticTacSounds[1], 0.02f));
    // A miss is gentle and low: darker than any find, so the two never get confused.
    for (const auto& miss : s.memoCardZudeckenSounds) {
        // The finds rise with their index, so the first one stands for the lowest. If it has 1000
        // crossings a second, a miss must stay below 800 over its whole length.
        EXPECT_LT(brightness(*miss, miss->length()),
                  0.8f * brightness(*s.comboRightAufgedecktSounds[0], 0.3f))
            << miss->name;
    }
}

TEST(SoundBankTest, NoTwoClipsSoundTheSame) {
    const auto& clips = bank().clips();
    for (std::size_t a = 0; a < clips.size(); ++a) {
        for (std::size_t b = a + 1; b < clips.size(); ++b) {
            const auto& x = clips[a]->samples;
            const auto& y = clips[b]->samples;
            // Compares only the stretch both clips have, aligned at their first samples, so a
            // shortened copy of another clip is caught as well.
            const std::size_t n = std::min(x.size(), y.size());
            double xy = 0, xx = 0, yy = 0;
            for (std::size_t i = 0; i < n; ++i) {
                xy += static_cast<double>(x[i]) * y[i];
                xx += static_cast<double>(x[i]) * x[i];
                yy += static_cast<double>(y[i]) * y[i];
            }
            // Normalised correlation, which ignores volume: for y = 2x the sums are 2S, S and 4S,
            // and 2S / sqrt(4S * S) is 1. The tiny constant keeps the division defined if one
            // stretch is silent.
            const double similarity = xy / std::sqrt(xx * yy + 1e-12);
            EXPECT_LT(similarity, 0.9) << clips[a]->name << " and " << clips[b]->name;
        }
    }
}

TEST(SoundBankTest, SynthesisIsReproducible) {
    // Made directly and not through bank(), which would return the same object and compare it with
    // itself.
    const SoundBank again = SoundBank::synthesize();
    ASSERT_EQ(again.clips().size(), bank().clips().size());
    for (std::size_t i = 0; i < again.clips().size(); ++i) {
        EXPECT_EQ(again.clips()[i]->samples, bank().clips()[i]->samples) << again.clips()[i]->name;
    }
}

TEST(SoundBankTest, SceneGetsBothTaggedObjectsAndTheMenuMusicStarts) {
    // Declared before the engine so that it outlives the scene objects that were given a reference
    // to it.
    RecordingAudioBackend backend;
    Engine engine;
    HeadlessBackend headless(engine);
    engine.registerScene("Main Scene",
                         [&](Scene& scene) { addAudioObjects(scene, bank(), backend, {}); });
    engine.loadScene("Main Scene");
    headless.stepFrame();
    GameObject* soundObject = engine.scene().findWithTag(kSoundControllerTag);
    GameObject* musicObject = engine.scene().findWithTag(kMusicPlayerTag);
    ASSERT_TRUE(soundObject && soundObject->getComponent<SoundController>());
    ASSERT_TRUE(musicObject && musicObject->getComponent<MusicPlayer>());
    EXPECT_EQ(backend.musicStarts(), std::vector<std::string>{"menuMusic"});
    // The bank wires six combo clips, so 99 is clamped to the last index, 5.
    soundObject->getComponent<SoundController>()->PlayRightAufgedecktSound(99);
    EXPECT_EQ(backend.effects(), std::vector<std::string>{"comboRightAufgedecktSounds_5"});
}

TEST(SoundBankTest, GalleryPreviewPlaysEffectsOnTopAndMusicAlone) {
    RecordingAudioBackend backend;
    // The order matters: the effect comes between two pieces, so the lists below show that it
    // neither stops nor restarts the music, while the second piece replaces the first.
    EXPECT_TRUE(previewClip(backend, bank(), "gameMusic"));
    EXPECT_TRUE(previewClip(backend, bank(), "uiNotice"));
    EXPECT_TRUE(previewClip(backend, bank(), "winMusic"));
    EXPECT_FALSE(previewClip(backend, bank(), "noSuchSound"));
    EXPECT_EQ(backend.effects(), std::vector<std::string>{"uiNotice"});
    EXPECT_EQ(backend.musicStarts(), (std::vector<std::string>{"gameMusic", "winMusic"}));
    EXPECT_EQ(backend.currentMusic(), "winMusic");
}

}  // namespace
}  // namespace gw
