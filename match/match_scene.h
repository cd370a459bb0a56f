// A match scene on its own, without the menus: "SIZE SEATS" (for example "hard human,ki3,ki1")
// names the board size and who plays each slot, and WireMatchScene builds the controller
// object, the board and the match screen and starts the match on the first frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "match/scene_seam.h"

namespace gw {

class GameObject;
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
    /// Empty pointers are filled when the controller is wired: saved data in memory, silent
    /// sound, a translator over the scene's resources, a vibration that only counts.
    SceneSeam seam;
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

/// The controller object of every scene that plays matches: tagged "GameController", with
/// Settings, MatchHooks (given the seam), MemoCards (the packs), GameController and
/// MemoController. The menus and the shop add their components to it. The seam's empty
/// pointers are filled in `options.seam` too, so the caller hands the same ones on.
GameObject& WireMatchController(Scene& scene, MatchSceneOptions& options);

/// Builds the whole match scene: the object tagged "GameController" with Settings,
/// MatchHooks, MemoCards, GameController, MemoController and the starter, then the
/// camera, board templates and the match screen.
void WireMatchScene(Scene& scene, const MatchSetup& setup, const MatchSceneOptions& options = {});

/// A built-in pack of twelve sets, used when the pack resources cannot be read.
std::vector<std::string> FallbackPack();

}  // namespace gw
