// The page's sound: every clip's samples go to the page once (it keeps them as WebAudio
// buffers), then plays and stops are single calls. Whether something still sounds is told
// from the clip's length on the steady clock, as the page never answers back.
#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "audio/audio_backend.h"
#include "audio/sdl_mixer_backend.h"
#include "platform/page_imports.h"

namespace gw {

namespace {

using Clock = std::chrono::steady_clock;

class PageAudioBackend final : public AudioBackend {
  public:
    PageAudioBackend() { gw_page_audio_volume(1.0f, 1.0f); }

    void playEffect(const AudioClipPtr& clip) override {
        if (!clip) return;
        gw_page_audio_play(idOf(clip), 0);
        effectsEnd_ = std::max(effectsEnd_, endOf(*clip));
    }
    bool isEffectPlaying() const override { return Clock::now() < effectsEnd_; }
    void playMusic(const AudioClipPtr& clip) override {
        if (!clip) return;
        gw_page_audio_play(idOf(clip), 1);
        musicEnd_ = endOf(*clip);
    }
    void stopMusic() override {
        gw_page_audio_stop_music();
        musicEnd_ = {};
    }
    bool isMusicPlaying() const override { return Clock::now() < musicEnd_; }
    bool isAudible() const override { return true; }

  private:
    static Clock::time_point endOf(const AudioClip& clip) {
        return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<float>(clip.length()));
    }
    // The clip's samples go over once; the bank keeps its clips for the whole run.
    int idOf(const AudioClipPtr& clip) {
        const auto [it, added] = ids_.try_emplace(clip.get(), static_cast<int>(ids_.size()) + 1);
        if (added) {
            kept_.push_back(clip);
            gw_page_audio_clip(it->second, clip->samples.data(),
                               static_cast<int>(clip->samples.size()), clip->sampleRate);
        }
        return it->second;
    }
    std::unordered_map<const AudioClip*, int> ids_;
    std::vector<AudioClipPtr> kept_;  // an id is never reused for another clip
    Clock::time_point effectsEnd_{}, musicEnd_{};
};

}  // namespace

std::unique_ptr<AudioBackend> createAudioBackend() { return std::make_unique<PageAudioBackend>(); }

}  // namespace gw
