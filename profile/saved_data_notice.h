// SavedDataNotice: the panel the splash scene shows when the saved data cannot be used: it
// failed its integrity check, or the file could not be opened at all. Either way the player
// may start a new profile (the old file is kept) or play on without saving.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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
    std::string problemHint =
        "Start a new profile (the old file stays in the data folder) or play without saving.";
    std::string freshText = "Start a new profile";
    std::string confirmFreshText = "Tap again to start anew";

    /// Looks a text up in the player's language; unset, the texts stay English.
    std::function<std::string(std::string_view)> translate;

    // ---- Fields (set by the scene wiring) ----
    Text* titleTxt = nullptr;
    Text* messageTxt = nullptr;
    Button* resetButton = nullptr;
    Text* resetButtonTxt = nullptr;
    Button* continueButton = nullptr;
    Text* continueButtonTxt = nullptr;

    /// What the buttons do; SplashScreen sets them.
    std::function<void()> onReset;     ///< the second tap on reset or on a new profile
    std::function<void()> onContinue;  ///< play without saving

    // ---- Operations ----
    /// The integrity check failed: reset (with a second tap to confirm) or play without saving.
    void OpenLocked();
    /// The store could not be opened: the message (naming the file), a new profile (when
    /// `canStartFresh`, with a second tap to confirm) or playing without saving.
    void OpenProblem(const std::string& message, bool canStartFresh);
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
    void show(Mode mode, bool withReset);
    std::string tr(const std::string& english) const;
    Mode mode_ = Mode::locked;
    bool confirming_ = false;
    Vec2 pairedMin_, pairedMax_;  // the continue button's place beside the reset button
};

}  // namespace gw
