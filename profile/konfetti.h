// Konfetti: the confetti burst of the reward panel, a small particle effect of coloured UI
// pieces that fly up from the object's centre and fall. Play starts a burst, Stop hides it.
#pragma once

#include <random>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class Konfetti : public ComponentOf<Konfetti> {
  public:
    Konfetti() = default;
    /// A copy builds pieces of its own when it first plays.
    Konfetti(const Konfetti& other)
        : ComponentOf<Konfetti>(other),
          pieces(other.pieces),
          duration(other.duration),
          gravity(other.gravity),
          colors(other.colors) {}
    std::string_view typeName() const override { return "Konfetti"; }

    // ---- Fields ----
    int pieces = 48;
    float duration = 2.5f;  ///< seconds a burst lasts
    float gravity = 900;    ///< canvas units per second squared
    std::vector<Color> colors;

    // ---- Operations ----
    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }

    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    struct Piece {
        GameObject* object;
        Vec2 velocity;
        float spin;
    };
    void build();

    std::vector<Piece> pieces_;
    std::mt19937 random_{7};  // the same burst every time: tests compare frames
    float age_ = 0;
    bool playing_ = false;
};

}  // namespace gw
