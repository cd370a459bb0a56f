// MemoryMarks: the coach's view of the computer opponents' memory. When shown, every face-down
// card that an opponent remembers (short or long memory) carries a small dot in that
// opponent's colour on its back, one per opponent; a dot fades in when the card is memorised
// and out when it is forgotten. It only reads the opponents; it never changes what they know.
#pragma once

#include <array>
#include <vector>

#include "engine/component.h"
#include "engine/world.h"

namespace gw {

class GameController;
class MemoryCard;

class MemoryMarks : public ComponentOf<MemoryMarks> {
  public:
    std::string_view typeName() const override { return "MemoryMarks"; }

    /// The saved setting (plain int, 0 or 1, off by default).
    static constexpr std::string_view kSettingKey = "ShowKIMemory";
    static constexpr float kFadeSeconds = 0.35f;
    /// Dot and its white rim, in the card's own units (the card is 1.7 x 1.9).
    static constexpr float kDotSize = 0.28f;
    static constexpr float kRimSize = 0.4f;

    // ---- Operations ----
    /// Shows or hides the marks at once (the settings and the pause menu call it after saving).
    void SetShown(bool on);
    bool IsShown() const { return shown_; }
    /// Whether the card with this id carries (or is fading in) the mark of `slot` this frame.
    bool IsMarked(int cardId, int slot) const;
    /// How visible that mark is now, 0 to 1.
    float MarkAlpha(int cardId, int slot) const;
    /// The marks of the controller object of `scene`, or nullptr.
    static MemoryMarks* of(Scene& scene);

    // ---- Component ----
    void awake() override;
    void start() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    struct Mark {
        Ref<SpriteRenderer> rim, dot;
        float alpha = 0;
        bool on = false;
    };
    Mark& markOf(int cardId, int slot);
    void place(MemoryCard& card, int slot, Mark& m);
    GameController* gc_ = nullptr;
    bool shown_ = false;
    bool anyVisible_ = false;                 ///< some mark still fading out
    std::vector<std::array<Mark, 4>> marks_;  // by card id; a stale Ref means a new board
};

}  // namespace gw
