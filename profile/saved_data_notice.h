// SavedDataNotice: the panel the splash scene shows when the saved data cannot be used: it
// failed its integrity check (the player may reset the profile on purpose, or play on
// without saving), or the file could not be opened at all (the player can only quit).
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class Button;
class Text;

class SavedDataNotice : public ComponentOf<SavedDataNotice> {
  public:
    std::string_view typeName() const override { return "SavedDataNotice"; }

    // ---- Texts ----
    std::string lockedTitle = "Your progress cannot be saved";
    std::string lockedMessage =
        "The saved data on this device was changed outside the game, or comes from another device. "
        "Until you reset your profile, nothing you earn, buy or set is saved. Resetting deletes "
        "your "
        "level, coins, statistics and purchases; a copy of the old file stays in the data folder.";
    std::string resetText = "Reset profile";
    std::string confirmResetText = "Tap again to reset";
    std::string continueText = "Play without saving";
    std::string problemTitle = "Saved data cannot be opened";
    std::string quitText = "Quit";

    // ---- Fields (set by the scene wiring) ----
    Text* titleTxt = nullptr;
    Text* messageTxt = nullptr;
    Button* resetButton = nullptr;
    Text* resetButtonTxt = nullptr;
    Button* continueButton = nullptr;
    Text* continueButtonTxt = nullptr;

    /// What the buttons do; SplashScreen sets them.
    std::function<void()> onReset;     ///< the second tap on reset
    std::function<void()> onContinue;  ///< play without saving
    std::function<void()> onQuit;

    // ---- Operations ----
    /// The integrity check failed: reset (with a second tap to confirm) or play without saving.
    void OpenLocked();
    /// The store could not be opened: the message (naming the file) and a quit button.
    void OpenProblem(const std::string& message);
    void Close();
    bool IsOpen() const;
    /// Reset button: the first tap asks for a second one.
    void ResetPressed();
    void ContinuePressed();
    bool isConfirmingReset() const { return confirming_; }

    void awake() override;
    void describe(FieldWriter& out) const override;

  private:
    enum class Mode { locked, problem };
    void show(Mode mode);
    Mode mode_ = Mode::locked;
    bool confirming_ = false;
    Vec2 pairedMin_, pairedMax_;  // the continue button's place beside the reset button
};

}  // namespace gw
