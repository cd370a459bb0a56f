// Makes a panel arrive instead of appearing: each time its object is shown it grows from a
// little smaller to its size with a soft overshoot, over the look's panel time. Runs on
// real time, so pause panels open while the game's time stands still.
#pragma once

#include "engine/component.h"
#include "engine/look.h"

namespace gw {

class PopIn : public ComponentOf<PopIn> {
  public:
    std::string_view typeName() const override { return "PopIn"; }
    float fromScale = 0.85f;  ///< the size it starts at
    float seconds = look::panelOpenSeconds;
    float slide = 0;  ///< canvas units it rises by on the way in

    void onEnable() override;
    void update(float dt) override;
    bool isPlaying() const { return t_ < 1; }

    /// Ease-out with a small overshoot: 0 at 0, 1 at 1, a touch above 1 just before the end.
    static float easeOutBack(float t);

  private:
    float t_ = 1;
    double startedAt_ = 0;
    float baseY_ = 0;
};

}  // namespace gw
