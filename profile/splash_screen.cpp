/*
 * Runs the profile start-up once the scene starts and leaves for the main scene when two
 * conditions are met: the animation has ended and no notice is open. These can come in either
 * order, so SplashScreenFinished and ContinueWithoutSaving both lead to leave(). Resetting or
 * starting a fresh profile loads the splash scene again instead.
 */
#include "profile/splash_screen.h"

#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "profile/anti_cheat_system.h"
#include "profile/saved_data_notice.h"

namespace gw {

void SplashScreen::awake() {
    antiCheat_ = getComponent<AntiCheatSystem>();
    gameObject().addMessageHandler(kSplashScreenFinished, *this,
                                   [this] { SplashScreenFinished(); });
    if (notice) {
        // The notice holds these handlers, so each checks its Ref before using the splash screen.
        // An open store is reset; without one, a new profile has to be opened.
        notice->onReset = [self = Ref<SplashScreen>(this)] {
            if (!self) return;
            if (self->antiCheat_ && self->antiCheat_->store())
                self->ResetProfileAndRestart();
            else
                self->StartFreshProfile();
        };
        notice->onContinue = [self = Ref<SplashScreen>(this)] {
            if (self) self->ContinueWithoutSaving();
        };
    }
}

// On a store problem this returns before the start-up, so result_ keeps its defaults and onStartUp
// is not called. Locked data still gets both, and the notice opens afterwards.
void SplashScreen::start() {
    if (!storeProblem.empty() || !antiCheat_ || !antiCheat_->store()) {
        // Without the saved data the game cannot keep anything; say so and where.
        spdlog::error("{}", storeProblem.empty() ? "No saved data at start" : storeProblem);
        if (notice)
            notice->OpenProblem(storeProblem.empty() ? "The saved data is missing." : storeProblem,
                                static_cast<bool>(startFreshProfile));
        return;
    }
    result_ = RunProfileStartUp(*antiCheat_, deviceLanguageCode,
                                drawDeviceID ? drawDeviceID() : DrawDeviceID());
    if (onStartUp) onStartUp();
    if (result_.locked && notice) notice->OpenLocked();
}

void SplashScreen::SplashScreenFinished() {
    // Set before the notice is checked, so a choice made later knows it may leave at once.
    animationEnded_ = true;
    if (notice && notice->IsOpen()) return;  // the player chooses first
    leave();
}

void SplashScreen::ContinueWithoutSaving() {
    spdlog::warn("Playing on without saving");
    // If the animation is still running, SplashScreenFinished leaves at its end.
    if (animationEnded_) leave();
}

void SplashScreen::StartFreshProfile() {
    if (!startFreshProfile) return;
    if (StoreResult r = startFreshProfile(); !r) {
        if (notice) notice->OpenProblem("A new profile could not be started. " + r.message, true);
        return;
    }
    spdlog::info("A new profile was started; the old file was kept");
    engine().loadScene(kSplashScene);  // the start-up runs again as a first start
}

void SplashScreen::ResetProfileAndRestart() {
    if (!antiCheat_) return;
    if (StoreResult r = antiCheat_->ResetProfile(); !r) {
        // Passing false hides the reset button, so playing without saving is the choice left.
        if (notice) notice->OpenProblem("The profile could not be reset. " + r.message, false);
        return;
    }
    engine().loadScene(kSplashScene);  // the start-up runs again as a first start
}

void SplashScreen::leave() {
    // Keeps onFinished and the scene load to a single run.
    if (left_) return;
    left_ = true;
    if (onFinished) onFinished();
    engine().loadScene(kMainScene);
}

void SplashScreen::describe(FieldWriter& out) const {
    out.field("firstStart", result_.firstStart);
    out.field("locked", result_.locked);
    out.field("storeProblem", storeProblem);
}

}  // namespace gw
