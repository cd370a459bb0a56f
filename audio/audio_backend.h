// AudioBackend: where clips are heard. One effects source that mixes any number of
// one-shot effects and one music source that plays one clip at a time. The SDL_mixer
// backend plays on the device; the recording backend notes every call for tests.
#pragma once

#include "audio/audio_clip.h"

namespace gw {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    // ---- Effects ----
    /// Plays clip once on the effects source, on top of whatever already plays there.
    virtual void playEffect(const AudioClipPtr& clip) = 0;
    /// True while any effect is still sounding.
    virtual bool isEffectPlaying() const = 0;

    // ---- Music ----
    /// Plays clip once from its start on the music source (which the caller stopped first).
    virtual void playMusic(const AudioClipPtr& clip) = 0;
    virtual void stopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;

    // ---- Device ----
    /// False when no device could be opened and everything is dropped silently.
    virtual bool isAudible() const = 0;
};

/// The backend of a machine without an audio device: accepts everything, plays nothing.
class SilentAudioBackend final : public AudioBackend {
  public:
    void playEffect(const AudioClipPtr&) override {}
    bool isEffectPlaying() const override { return false; }
    void playMusic(const AudioClipPtr&) override {}
    void stopMusic() override {}
    bool isMusicPlaying() const override { return false; }
    bool isAudible() const override { return false; }
};

}  // namespace gw
