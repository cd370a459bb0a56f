// SpeechBubble: keeps the tutor's bubble beside the tutor at every window size. The bubble
// goes above the tutor, or to its left when there is no room above, always a margin inside
// the screen, and its tail (a painted picture) reaches from the bubble's edge to the tutor.
// In windows narrower than 16:9 the canvas units get small, so the bubble and its text grow.
// Only places objects; what the bubble says and when it shows belong to Tutorial.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class SpeechBubble : public ComponentOf<SpeechBubble> {
  public:
    std::string_view typeName() const override { return "SpeechBubble"; }

    // ---- Fields (set by the wiring) ----
    GameObject* tutor = nullptr;  ///< the owl the tail points at
    GameObject* tail = nullptr;   ///< a child of the bubble: the "@bubble/tail" picture
    GameObject* text = nullptr;   ///< a child of the bubble: what the tutor says
    Vec2 size{264, 250};          ///< the bubble's size in canvas units in a 16:9 window
    Vec2 textInset{28, 24};       ///< the text's box is this much smaller than the bubble
    float fontSize = 22;          ///< the text's size in a 16:9 window
    float maxGrowth = 1.3f;       ///< the most the bubble grows in a narrow window
    float margin = 24;            ///< the least distance to the screen's edge
    float gap = 2;                ///< between the tail's tip and the tutor
    float tailWidth = 36;
    float tailLength = 34;  ///< the longest tail; a closer tutor gets a shorter one

    // ---- Results (canvas units) ----
    /// Places the bubble and its tail for the current screen; runs when the bubble shows and
    /// every frame after, so a resized window moves it at once.
    void Layout();
    Vec2 tailBase() const { return base_; }  ///< where the tail leaves the bubble's edge
    Vec2 tailTip() const { return tip_; }
    bool isAboveTutor() const { return above_; }
    Rect bubbleRect() const { return rect_; }

    // ---- Component ----
    void onEnable() override { Layout(); }
    void update(float) override { Layout(); }
    void describe(FieldWriter& out) const override;

  private:
    Vec2 base_, tip_;
    Rect rect_;
    bool above_ = true;
};

}  // namespace gw
