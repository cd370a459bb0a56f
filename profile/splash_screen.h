// SplashScreen: the start of the game. Runs the saved data's start-up (first-start values,
// grants, language), then leaves for the main scene when the splash animation ends. When the
// saved data cannot be used it shows SavedDataNotice first and waits for the player.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "platform/key_value_store.h"
#include "profile/profile_start_up.h"

namespace gw {

class AntiCheatSystem;
class SavedDataNotice;

class SplashScreen : public ComponentOf<SplashScreen> {
  public:
    std::string_view typeName() const override { return "SplashScreen"; }
    static constexpr const char* kSplashScreenFinished = "SplashScreenFinished";
    static constexpr const char* kMainScene = "Main Scene";
    static constexpr const char* kSplashScene = "Splash";

    // ---- Fields (set by the scene wiring) ----
    std::string deviceLanguageCode;  ///< "de", "fr" ...; anything unknown gives english
    std::string storeProblem;        ///< why the store could not be opened; empty when it was
    SavedDataNotice* notice = nullptr;
    /// After the saved data's start-up: the match state's start values.
    std::function<void()> onStartUp;
    /// Just before the main scene loads.
    std::function<void()> onFinished;
    /// The "DeviceID" of a first start; empty draws one at random.
    std::function<int()> drawDeviceID;
    /// When the store could not be opened: puts the old file aside and opens a new profile
    /// (the application reopens its store); empty when that cannot be offered.
    std::function<StoreResult()> startFreshProfile;

    // ---- Operations ----
    /// Called by the splash animation at its end: loads "Main Scene", unless the notice is
    /// open, in which case that happens when the player has chosen.
    void SplashScreenFinished();
    /// The notice's reset: deletes the profile and starts the splash scene again.
    void ResetProfileAndRestart();
    /// The notice's other choice: on to the main scene with saving held (or, without a
    /// store, with nothing saved).
    void ContinueWithoutSaving();
    /// The notice's new profile when the store could not be opened: the splash runs again
    /// over the new store.
    void StartFreshProfile();

    const ProfileStartUpResult& startUpResult() const { return result_; }

    void awake() override;
    void start() override;
    void describe(FieldWriter& out) const override;

  private:
    void leave();
    AntiCheatSystem* antiCheat_ = nullptr;
    ProfileStartUpResult result_;
    bool animationEnded_ = false;
    bool left_ = false;
};

}  // namespace gw
