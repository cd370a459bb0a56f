/*
 * Shows one numbered caption in the current language and changes it from the keyboard. awake()
 * finds the hooks and the settings menu, start() shows the first caption, and update() turns keys
 * into a new number or a language step. Both paths end in ShowCaption, which looks the text up
 * afresh by number.
 */
#include "screens/screenshot_controller.h"

#include "engine/engine.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/settings_menu.h"
#include "screens/ui_kit.h"
#include "text/translator.h"

namespace gw {

void ScreenshotController::describe(FieldWriter& out) const {
    out.field("screenshotNumber", screenshotNumber);
    out.field("caption", ui_kit::getText(screenshotText));
}

void ScreenshotController::ShowCaption() {
    if (hooks_ && hooks_->translator)
        ui_kit::setText(screenshotText,
                        hooks_->translator->GetScreenshotTranslation(screenshotNumber));
}

void ScreenshotController::awake() {
    hooks_ = &ScreenHooks::of(scene());
    // The captions own the keys, and a focus frame has no place in a store picture.
    engine().ui().keyFocus().setEnabled(false);
    if (GameObject* c = scene().findWithTag(screen_names::kTagGameController))
        settings_ = c->getComponent<SettingsMenu>();
}

void ScreenshotController::start() { ShowCaption(); }

void ScreenshotController::update(float /*dt*/) {
    // The pending keys are static, so all instances share them. They count even while a text field
    // has the focus.
    int key = pendingNumberKey;
    bool right = pendingRightArrow;
    // Keys reach the captions unless someone is typing into a field.
    if (!engine().ui().focused()) {
        // With several digits held, the last in the list wins. The subtraction needs digit1 to
        // digit6 to be consecutive: digit3 gives 2 + 1 = 3.
        for (Key k : engine().input().keys) {
            if (k == Key::right)
                right = true;
            else if (k >= Key::digit1 && k <= Key::digit6)
                key = static_cast<int>(k) - static_cast<int>(Key::digit1) + 1;
        }
    }
    // Cleared on every update, used or not, so that one request acts only once.
    pendingNumberKey = 0;
    pendingRightArrow = false;
    if (right) {
        // The language must change before the caption is looked up, or the old language would be
        // shown again. A digit from the same frame is dropped.
        if (settings_) settings_->ChangeLanguage(true);
        ShowCaption();
    } else if (key >= 1 && key <= 6) {
        screenshotNumber = key;
        ShowCaption();
    }
}

}  // namespace gw
