/*
 * Decides at run time how a vibration request is carried out: by an SDL haptic device that can
 * rumble, or by a line in the log. createVibration() goes through the devices SDL reports and
 * hands the first usable one, still open, to the returned object, which from then on owns both the
 * device and the haptic subsystem. If none is usable, the subsystem is shut down again, so the
 * log-only object holds no SDL state.
 */
#include "audio/vibration.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace gw {

namespace {

constexpr float kStrength = 0.6f;
constexpr Uint32 kMilliseconds = 200;  // about a phone's default short buzz

class SdlVibration final : public Vibration {
  public:
    explicit SdlVibration(SDL_Haptic* haptic) : haptic_(haptic) {}
    // The device is closed first, because it belongs to the subsystem that is shut down after it.
    ~SdlVibration() override {
        SDL_HapticClose(haptic_);
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
    SdlVibration(const SdlVibration&) = delete;
    SdlVibration& operator=(const SdlVibration&) = delete;

    bool hasDevice() const override { return true; }

  protected:
    void buzz() override {
        if (SDL_HapticRumblePlay(haptic_, kStrength, kMilliseconds) != 0) {
            spdlog::info("Vibration failed: {}", SDL_GetError());
        }
    }

  private:
    SDL_Haptic* haptic_;
};

class LoggedVibration final : public Vibration {
  public:
    bool hasDevice() const override { return false; }

  protected:
    void buzz() override { spdlog::info("Vibration: this device has no vibration motor"); }
};

}  // namespace

std::unique_ptr<Vibration> createVibration() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        spdlog::info("No vibration ({})", SDL_GetError());
        return std::make_unique<LoggedVibration>();
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* haptic = SDL_HapticOpen(i);
        if (!haptic) continue;
        // SDL needs the rumble initialised before SDL_HapticRumblePlay() can work. A device that
        // fails either test is closed below and the next is tried.
        if (SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0) {
            spdlog::info("Vibration through {}",
                         SDL_HapticName(i) ? SDL_HapticName(i) : "a haptic device");
            return std::make_unique<SdlVibration>(haptic);
        }
        SDL_HapticClose(haptic);
    }
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    spdlog::info("No vibration motor found: vibration requests go to the log");
    return std::make_unique<LoggedVibration>();
}

}  // namespace gw
