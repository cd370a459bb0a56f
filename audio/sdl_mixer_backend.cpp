/*
 * Plays clips through SDL_mixer, with one channel kept for music and the others for effects.
 * Before a clip is first played, chunkFor converts it to 16-bit PCM at the device rate and caches
 * it; prepare does this ahead of time. The cache holds the sample buffers that the chunks point
 * to, so playback must be halted before it is emptied. When the device cannot be opened,
 * createAudioBackend falls back to the silent backend.
 */
#include "audio/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

namespace gw {

namespace {

constexpr int kMusicChannel = 0;
constexpr int kEffectChannels = 16;
constexpr int kDeviceRate = 44100;
// Headroom: a few effects on top of the music must not clip in the mixer.
constexpr int kEffectVolume = MIX_MAX_VOLUME * 3 / 4;
// MIX_MAX_VOLUME is 128, so effects play at 96 and music at 80.
constexpr int kMusicVolume = MIX_MAX_VOLUME * 5 / 8;

#if defined(__linux__) && !defined(__ANDROID__)
// ALSA writes a screenful of its own diagnostics to stderr when a machine has no sound
// card; the game says it once itself. Quiet only while the device opens.
void quietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

// Installs the quiet handler for as long as the object lives. The library is looked up at run
// time; if it or the symbol is missing, set_ stays null and no handler is touched.
class QuietAlsa {
  public:
    QuietAlsa() {
        alsa_ = dlopen("libasound.so.2", RTLD_LAZY);
        if (alsa_) set_ = reinterpret_cast<SetHandler>(dlsym(alsa_, "snd_lib_error_set_handler"));
        if (set_) set_(quietAlsaHandler);
    }
    // The handler is reset before dlclose, because set_ points into the library.
    ~QuietAlsa() {
        if (set_) set_(nullptr);  // ALSA's own handler again
        if (alsa_) dlclose(alsa_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

  private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* alsa_ = nullptr;
    SetHandler set_ = nullptr;
};
#else
struct QuietAlsa {};
#endif

}  // namespace

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::open() {
    QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::info("No audio device ({}): the game runs without sound", SDL_GetError());
        return nullptr;
    }
    // allowed_changes 0: SDL converts to whatever the hardware wants, we always hand it S16 stereo.
    if (Mix_OpenAudioDevice(kDeviceRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        spdlog::info("No audio device ({}): the game runs without sound", Mix_GetError());
        // The subsystem did start above, so this failure path has to release it again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(1 + kEffectChannels);
    Mix_ReserveChannels(1);  // channel 0 is never taken for an effect
    // Channel -1 means all channels, so the music volume has to be set afterwards or it would be
    // overwritten.
    Mix_Volume(-1, kEffectVolume);
    Mix_Volume(kMusicChannel, kMusicVolume);
    spdlog::info("Audio: {} Hz through the {} driver", kDeviceRate, SDL_GetCurrentAudioDriver());
    return std::unique_ptr<SdlMixerBackend>(new SdlMixerBackend(kDeviceRate, 2));
}

SdlMixerBackend::SdlMixerBackend(int rate, int channels) : rate_(rate), channels_(channels) {}

SdlMixerBackend::~SdlMixerBackend() {
    // Channels stop first, since a playing one reads from the cached buffers. Mix_FreeChunk frees
    // only the chunk here, not its samples; those go with the vectors in cache_.clear().
    Mix_HaltChannel(-1);
    for (auto& [key, cached] : cache_) Mix_FreeChunk(cached.chunk);
    cache_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixerBackend::prepare(const std::vector<AudioClipPtr>& clips) {
    for (const auto& c : clips) chunkFor(c);
}

Mix_Chunk* SdlMixerBackend::chunkFor(const AudioClipPtr& clip) {
    if (!clip || clip->samples.empty()) return nullptr;
    if (auto it = cache_.find(clip.get()); it != cache_.end()) return it->second.chunk;
    Cached cached;
    cached.clip = clip;
    // Resample (linearly; the bank already renders at the device rate) and spread mono to every
    // channel.
    const double step = static_cast<double>(clip->sampleRate) / rate_;
    // step is the number of clip samples per output frame: a 22050 Hz clip on a 44100 Hz device
    // gives 0.5, so 1000 samples become 2000 frames. Rounding down keeps j within the samples.
    const auto frames =
        static_cast<std::size_t>(std::floor(static_cast<double>(clip->samples.size()) / step));
    cached.pcm.resize(frames * static_cast<std::size_t>(channels_));
    for (std::size_t i = 0; i < frames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const auto j = static_cast<std::size_t>(pos);
        const float a = clip->samples[j];
        // The last sample has no successor, so its own value is held. With step 0.5, frame 3 has
        // pos 1.5 and gets the mean of samples 1 and 2.
        const float b = j + 1 < clip->samples.size() ? clip->samples[j + 1] : a;
        const float v =
            std::clamp(a + (b - a) * static_cast<float>(pos - static_cast<double>(j)), -1.0f, 1.0f);
        const auto s = static_cast<short>(std::lround(v * 32767.0f));
        for (int c = 0; c < channels_; ++c)
            cached.pcm[i * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(c)] = s;
    }
    // Mix_QuickLoad_RAW does not copy: the chunk points into pcm, which must stay in place as long
    // as the chunk is used. The length is in bytes, 176400 for one second of stereo at 44100 Hz.
    cached.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(cached.pcm.data()),
                                     static_cast<Uint32>(cached.pcm.size() * sizeof(short)));
    if (!cached.chunk) {
        spdlog::warn("Sound {} could not be prepared: {}", clip->name, Mix_GetError());
        return nullptr;
    }
    Mix_Chunk* chunk = cached.chunk;
    cache_.emplace(clip.get(), std::move(cached));  // moving the vector keeps its buffer
    return chunk;
}

void SdlMixerBackend::playEffect(const AudioClipPtr& clip) {
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return;
    // Channel -1 asks for a free channel outside the reserved one. With 16 effects already
    // sounding there is none, and the new effect is dropped rather than cutting off an older one.
    if (Mix_PlayChannel(-1, chunk, 0) < 0)
        spdlog::debug("Sound {} dropped: every effect channel is busy", clip->name);
}

bool SdlMixerBackend::isEffectPlaying() const {
    // Counting starts at 1 so that music does not pass for an effect.
    for (int c = 1; c <= kEffectChannels; ++c) {
        if (Mix_Playing(c)) return true;
    }
    return false;
}

void SdlMixerBackend::playMusic(const AudioClipPtr& clip) {
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return;
    // The 0 means no extra loops; repeating is left to the caller.
    Mix_PlayChannel(kMusicChannel, chunk, 0);
}

void SdlMixerBackend::stopMusic() { Mix_HaltChannel(kMusicChannel); }

bool SdlMixerBackend::isMusicPlaying() const { return Mix_Playing(kMusicChannel) != 0; }

std::unique_ptr<AudioBackend> createAudioBackend() {
    if (auto sdl = SdlMixerBackend::open()) return sdl;
    return std::make_unique<SilentAudioBackend>();
}

}  // namespace gw
