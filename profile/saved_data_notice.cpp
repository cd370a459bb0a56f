#include "profile/saved_data_notice.h"

#include "engine/game_object.h"
#include "engine/ui.h"

namespace gw {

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

void SavedDataNotice::show(Mode mode) {
    mode_ = mode;
    confirming_ = false;
    gameObject().setActive(true);
    const bool locked = mode == Mode::locked;
    if (resetButton) resetButton->gameObject().setActive(locked);
    if (resetButtonTxt) resetButtonTxt->text = resetText;
    if (continueButtonTxt) continueButtonTxt->text = locked ? continueText : quitText;
    // Alone, the button moves to the middle.
    if (auto* rect =
            continueButton ? continueButton->gameObject().getComponent<RectTransform>() : nullptr) {
        const float shift = locked ? 0.0f : -(pairedMin_.x + pairedMax_.x) * 0.5f;
        rect->offsetMin = {pairedMin_.x + shift, pairedMin_.y};
        rect->offsetMax = {pairedMax_.x + shift, pairedMax_.y};
    }
}

void SavedDataNotice::OpenLocked() {
    show(Mode::locked);
    if (titleTxt) titleTxt->text = lockedTitle;
    if (messageTxt) messageTxt->text = lockedMessage;
}

void SavedDataNotice::OpenProblem(const std::string& message) {
    show(Mode::problem);
    if (titleTxt) titleTxt->text = problemTitle;
    if (messageTxt) messageTxt->text = message;
}

void SavedDataNotice::Close() {
    confirming_ = false;
    gameObject().setActive(false);
}

bool SavedDataNotice::IsOpen() const { return gameObject().activeSelf(); }

void SavedDataNotice::ResetPressed() {
    if (!IsOpen() || mode_ != Mode::locked) return;
    if (!confirming_) {
        confirming_ = true;  // deleting a profile takes two taps
        if (resetButtonTxt) resetButtonTxt->text = confirmResetText;
        return;
    }
    confirming_ = false;
    if (onReset) onReset();
}

void SavedDataNotice::ContinuePressed() {
    if (!IsOpen()) return;
    if (mode_ == Mode::problem) {
        if (onQuit) onQuit();
        return;
    }
    Close();
    if (onContinue) onContinue();
}

void SavedDataNotice::describe(FieldWriter& out) const {
    out.field("mode", mode_ == Mode::locked ? "locked" : "problem");
    out.field("confirmingReset", confirming_);
}

}  // namespace gw
