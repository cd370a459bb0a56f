// ScreenshotController: captions over a screen for the store's screenshots. Keys 1-6 pick a
// caption; the right arrow steps to the next language and shows the caption again.
#pragma once

#include "engine/component.h"

namespace gw {

class ScreenHooks;
class SettingsMenu;

class ScreenshotController : public ComponentOf<ScreenshotController> {
  public:
    std::string_view typeName() const override { return "ScreenshotController"; }

    GameObject* screenshotText = nullptr;
    int screenshotNumber = 6;

    /// Keys of this frame, set by the backend or the driver: 1-6, or 0 for none.
    static inline int pendingNumberKey = 0;
    static inline bool pendingRightArrow = false;

    void ShowCaption();
    void awake() override;
    void start() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    ScreenHooks* hooks_ = nullptr;
    SettingsMenu* settings_ = nullptr;  ///< steps the language on the right arrow
};

}  // namespace gw
