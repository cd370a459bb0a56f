// A frame-by-frame picture animation at 20 frames a second, played once (then the object
// hides itself) or looped. The frames are sprite names, e.g. the painted "@fire/0".."@fire/7".
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace gw {

class FireAnimation : public ComponentOf<FireAnimation> {
  public:
    std::string_view typeName() const override { return "FireAnimation"; }
    std::vector<std::string> fireAnimation;  ///< the frames in order
    bool isDestroyAfterFinishAnim = true;
    int currentAnimCounter = 0;  ///< the next frame

    void onEnable() override;
    /// Shows the next frame; after the last one hides the object or starts again.
    void StartAnimation();
    void describe(FieldWriter& out) const override;

    static constexpr float frameSeconds = 0.05f;
};

}  // namespace gw
