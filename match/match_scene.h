// A match scene on its own, without the menus: "SIZE SEATS" (for example "hard human,ki3,ki1")
// names the board size and who plays each slot, and WireMatchScene builds the controller
// object, the board and the match screen and starts the match on the first frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace gw {

class Scene;

struct MatchSetup {
    int difficulty = 1;  ///< board size 0-3 (easy, medium, hard, expert)
    struct Seat {
        bool human = true;
        int strength = 2;  ///< computer strength 1-4
    };
    std::vector<Seat> seats;  ///< 1-4 slots, slot 0 first
};

/// Parses "SIZE SEATS": SIZE is easy, medium, hard or expert; SEATS a comma list of 1-4
/// entries, each "human" or "ki1".."ki4" ("ki" alone is strength 2). Nothing and a reason
/// in `error` when the text does not fit.
std::optional<MatchSetup> ParseMatchSetup(std::string_view text, std::string* error = nullptr);

struct MatchSceneOptions {
    std::optional<std::uint32_t> seed;  ///< a fixed seed deals the same match every time
    bool loadPacks = true;              ///< read the packs from the resources
    std::vector<std::string> pack;      ///< used for all three packs when not empty
};

/// Puts the setup into Settings, then starts the match (on the scene's first frame).
class MatchStarter : public ComponentOf<MatchStarter> {
  public:
    std::string_view typeName() const override { return "MatchStarter"; }
    MatchSetup setup;
    /// Writes the slots, kinds, strengths and names of the setup into Settings.
    static void ApplySetup(const MatchSetup& setup);
    void start() override;
};

/// Builds the whole match scene: the object tagged "GameController" with Settings,
/// MatchHooks, MemoCards, GameController, MemoController and the starter, then the
/// camera, board templates and the match screen.
void WireMatchScene(Scene& scene, const MatchSetup& setup, const MatchSceneOptions& options = {});

/// A built-in pack of twelve sets, used when the pack resources cannot be read.
std::vector<std::string> FallbackPack();

}  // namespace gw
