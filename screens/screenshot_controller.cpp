#include "screens/screenshot_controller.h"

#include "screens/screen_hooks.h"
#include "screens/settings_menu.h"
#include "screens/ui_kit.h"
#include "text/translator.h"

namespace gw {

void ScreenshotController::describe(FieldWriter& out) const {
    out.field("screenshotNumber", screenshotNumber);
    out.field("caption", ui_kit::getText(screenshotText));
}

void ScreenshotController::ShowCaption() {
    ScreenHooks& h = ScreenHooks::of(scene());
    if (h.translator)
        ui_kit::setText(screenshotText, h.translator->GetScreenshotTranslation(screenshotNumber));
}

void ScreenshotController::start() { ShowCaption(); }

void ScreenshotController::update(float /*dt*/) {
    const int key = pendingNumberKey;
    const bool right = pendingRightArrow;
    pendingNumberKey = 0;
    pendingRightArrow = false;
    if (right) {
        if (GameObject* c = scene().findWithTag("GameController")) {
            if (auto* s = c->getComponent<SettingsMenu>()) s->ChangeLanguage(true);
        }
        ShowCaption();
    } else if (key >= 1 && key <= 6) {
        screenshotNumber = key;
        ShowCaption();
    }
}

}  // namespace gw
