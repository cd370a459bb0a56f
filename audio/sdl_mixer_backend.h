// SdlMixerBackend: plays clips on the audio device through SDL_mixer. Channel 0 is the
// music source; the other channels mix the effects. createAudioBackend() falls back to
// a silent backend (saying so once in the log) where no device can be opened.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/audio_backend.h"

struct Mix_Chunk;

namespace gw {

class SdlMixerBackend final : public AudioBackend {
  public:
    /// Opens the default audio device; nullptr when there is none (the reason is logged).
    static std::unique_ptr<SdlMixerBackend> open();
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    // ---- AudioBackend ----
    void playEffect(const AudioClipPtr& clip) override;
    bool isEffectPlaying() const override;
    void playMusic(const AudioClipPtr& clip) override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    bool isAudible() const override { return true; }

    /// Converts the clips for the device now rather than on their first play.
    void prepare(const std::vector<AudioClipPtr>& clips);

  private:
    SdlMixerBackend(int rate, int channels);
    Mix_Chunk* chunkFor(const AudioClipPtr& clip);

    struct Cached {
        AudioClipPtr clip;       // keeps the samples' owner alive as long as the chunk
        std::vector<short> pcm;  // the chunk plays straight from this buffer
        Mix_Chunk* chunk = nullptr;
    };
    int rate_;
    int channels_;
    std::unordered_map<const AudioClip*, Cached> cache_;
};

/// The SDL_mixer backend, or a silent one (one log line) where no audio device opens.
std::unique_ptr<AudioBackend> createAudioBackend();

}  // namespace gw
