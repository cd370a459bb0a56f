/*
 * Fills and shows one panel for two situations, locked data and a store that did not open, and
 * reports the player's choice through onReset and onContinue. Both openings go through show(),
 * which sets the mode, the buttons and their captions; the mode then picks the wording of the
 * confirming tap.
 */
#include "profile/saved_data_notice.h"

#include "engine/game_object.h"
#include "engine/ui.h"

namespace gw {

// Must run before the first show(), which places the continue button from the offsets saved here.
void SavedDataNotice::awake() {
    if (resetButton) resetButton->onClick.addListener(*this, [this] { ResetPressed(); });
    if (continueButton) {
        continueButton->onClick.addListener(*this, [this] { ContinuePressed(); });
        if (auto* rect = continueButton->gameObject().getComponent<RectTransform>()) {
            pairedMin_ = rect->offsetMin;
            pairedMax_ = rect->offsetMax;
        }
    }
}

// An unset translate or an empty answer falls back to the English text.
std::string SavedDataNotice::tr(const std::string& english) const {
    std::string t = translate ? translate(english) : std::string();
    return t.empty() ? english : t;
}

void SavedDataNotice::show(Mode mode, bool withReset) {
    mode_ = mode;
    confirming_ = false;
    gameObject().setActive(true);
    if (resetButton) resetButton->gameObject().setActive(withReset);
    if (resetButtonTxt) resetButtonTxt->text = tr(mode == Mode::locked ? resetText : freshText);
    if (continueButtonTxt) continueButtonTxt->text = tr(continueText);
    // Alone, the button moves to the middle.
    if (auto* rect =
            continueButton ? continueButton->gameObject().getComponent<RectTransform>() : nullptr) {
        // With saved edges at 20 and 320 the shift is -170, giving -150 and 150: the same width,
        // centred on the anchor.
        const float shift = withReset ? 0.0f : -(pairedMin_.x + pairedMax_.x) * 0.5f;
        rect->offsetMin = {pairedMin_.x + shift, pairedMin_.y};
        rect->offsetMax = {pairedMax_.x + shift, pairedMax_.y};
    }
}

void SavedDataNotice::OpenLocked() {
    show(Mode::locked, true);
    if (titleTxt) titleTxt->text = tr(lockedTitle);
    if (messageTxt) messageTxt->text = tr(lockedMessage);
}

void SavedDataNotice::OpenProblem(const std::string& message, bool canStartFresh) {
    show(Mode::problem, canStartFresh);
    if (titleTxt) titleTxt->text = tr(problemTitle);
    // The store's message names the file and the cause; what the player can do follows.
    if (messageTxt) messageTxt->text = message + "\n\n" + tr(problemHint);
}

void SavedDataNotice::Close() {
    confirming_ = false;
    gameObject().setActive(false);
}

bool SavedDataNotice::IsOpen() const { return gameObject().activeSelf(); }

void SavedDataNotice::ResetPressed() {
    // A hidden reset button does nothing, even when this is called directly.
    if (!IsOpen() || !resetButton || !resetButton->gameObject().activeSelf()) return;
    if (!confirming_) {
        confirming_ = true;  // leaving a profile behind takes two taps
        if (resetButtonTxt)
            resetButtonTxt->text = tr(mode_ == Mode::locked ? confirmResetText : confirmFreshText);
        return;
    }
    // Cleared before the callback, which may open the notice again with a new message.
    confirming_ = false;
    if (onReset) onReset();
}

void SavedDataNotice::ContinuePressed() {
    if (!IsOpen()) return;
    // Closed before the callback, so SplashScreenFinished no longer finds the notice open and can
    // leave.
    Close();
    if (onContinue) onContinue();
}

void SavedDataNotice::describe(FieldWriter& out) const {
    out.field("mode", mode_ == Mode::locked ? "locked" : "problem");
    out.field("confirmingReset", confirming_);
}

}  // namespace gw
