/*
 * Builds a playable match from a parsed setup, with no menu in front of it. ParseMatchSetup checks
 * the text; WireMatchScene fills in the services, creates the controller object with its
 * components, installs the rematch menu, leaves the setup with a MatchStarter and wires the
 * screen. When the starter's start runs, it copies the setup into the static Settings and only
 * then has GameController deal. The wiring order matters, since later steps look up or receive
 * components added earlier.
 */
#include "match/match_scene.h"

#include <spdlog/spdlog.h>

#include "audio/game_sound.h"
#include "audio/vibration.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "match/board_focus.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/match_recorder.h"
#include "match/match_screen.h"
#include "match/memo_cards.h"
#include "match/memo_controller.h"
#include "match/memory_marks.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"
#include "profile/profile_data.h"
#include "text/translator.h"

namespace gw {

namespace {

bool fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Rematches in a directly started match begin the same way again.
class DirectPrepareMenu : public MatchPrepareMenu {
  public:
    explicit DirectPrepareMenu(Scene& scene) : scene_(&scene) {}
    void StartGame() override {
        GameController* gc = GameController::of(*scene_);
        if (!gc) return;
        // The previous board goes before the new deal (the deal replaces the opponents).
        for (GameObject* o : scene_->findAllWithTag(match_names::kTagMemo)) scene_->destroy(o);
        // These counters live in Settings, not on the board, so destroying the cards does not
        // reset them. Seats, names and strengths are not touched here, which lets the same players
        // sit down again.
        Settings::timer = 0;
        Settings::points = 0;
        Settings::versuche = 0;
        Settings::player_Score_Zaehler = {};
        gc->StartGame();
    }

  private:
    Scene* scene_;
};

}  // namespace

// The text splits at its first space, so a leading space gives an empty size and fails. Spaces
// around the seat list are trimmed but not those inside it: "hard human, ki1" is refused because
// of the seat " ki1".
std::optional<MatchSetup> ParseMatchSetup(std::string_view text, std::string* error) {
    MatchSetup setup;
    const auto space = text.find(' ');
    if (space == std::string_view::npos) {
        fail(error, "expected SIZE SEATS, e.g. \"hard human,ki3,ki1\"");
        return std::nullopt;
    }
    const std::string_view size = text.substr(0, space);
    std::string_view seats = text.substr(space + 1);
    while (!seats.empty() && seats.front() == ' ') seats.remove_prefix(1);
    while (!seats.empty() && seats.back() == ' ') seats.remove_suffix(1);
    static constexpr std::string_view kSizes[] = {"easy", "medium", "hard", "expert"};
    // -1 marks that no size matched; the struct's default of 1 would let an unknown word pass as
    // medium.
    setup.difficulty = -1;
    for (int d = 0; d < 4; ++d) {
        if (size == kSizes[d]) setup.difficulty = d;
    }
    if (setup.difficulty < 0) {
        fail(error,
             "board size must be easy, medium, hard or expert, not '" + std::string(size) + "'");
        return std::nullopt;
    }
    while (true) {
        const auto comma = seats.find(',');
        // Without a comma, substr takes the whole rest as the last seat. An empty list or a
        // trailing comma yields an empty seat, which is refused below, so a successful parse has
        // at least one seat.
        const std::string_view seat = seats.substr(0, comma);
        MatchSetup::Seat s;
        if (seat == "human") {
            s.human = true;
        } else if (seat == "ki") {
            s.human = false;
        } else if (seat.size() == 3 && seat.substr(0, 2) == "ki" && seat[2] >= '1' &&
                   seat[2] <= '4') {
            s.human = false;
            s.strength = seat[2] - '0';
        } else {
            fail(error, "a seat is human or ki1..ki4, not '" + std::string(seat) + "'");
            return std::nullopt;
        }
        setup.seats.push_back(s);
        if (comma == std::string_view::npos) break;
        seats = seats.substr(comma + 1);
    }
    if (setup.seats.size() > 4) {
        fail(error, "at most four seats");
        return std::nullopt;
    }
    return setup;
}

// All four slots are written, so a smaller match leaves no seats of a larger one behind. Humans
// and computers are numbered separately: human,ki3,ki1 gives "player 1", "computer 1", "computer
// 2" and an empty fourth name. The setup must hold at most four seats, because the player count is
// taken from its full size.
void MatchStarter::ApplySetup(const MatchSetup& setup) {
    Settings::SetDifficulty(setup.difficulty);
    Settings::players = static_cast<int>(setup.seats.size());
    int humans = 0, kis = 0;
    for (std::size_t s = 0; s < 4; ++s) {
        const bool inMatch = s < setup.seats.size();
        const bool human = inMatch && setup.seats[s].human;
        Settings::isHuman[s] = human;
        Settings::isKI[s] = inMatch && !human;
        Settings::kiDifficulties[s] = inMatch && !human ? setup.seats[s].strength : 2;
        // Names are kept in lower case and shown in capitals.
        Settings::playerNamen[s] = !inMatch ? std::string()
                                   : human  ? "player " + std::to_string(++humans)
                                            : "computer " + std::to_string(++kis);
    }
}

void MatchStarter::start() {
    ApplySetup(setup);
    if (GameController* gc = getComponent<GameController>()) gc->StartGame();
}

// Three neighbouring entries form one set, so the 36 pictures must keep their order; 36 is also
// the least that LoadPacks accepts.
std::vector<std::string> FallbackPack() {
    return {"🔥", "💧",      "♨️", "☀️", "🌧️", "🌈",    "🐝",      "🌸",    "🍯",
            "🐄", "🌾",      "🥛",   "🍞",      "🧈",    "🥪", "❄️", "🥕", "⛄",
            "🌙", "⭐",      "🌌",      "🎵",      "🎤",       "🎶",    "🍎",      "🌳",    "🍏",
            "⚡", "☁️", "⛈️", "🥚",   "🍽️", "🍳",    "🐟",      "🎣",    "🍣"};
}

GameObject& WireMatchController(Scene& scene, MatchSceneOptions& options) {
    Engine& engine = scene.engine();
    SceneSeam& seam = options.seam;
    if (!seam.saved) seam.saved = std::make_shared<MemoryProfileData>();
    if (!seam.sound) seam.sound = std::make_shared<GameSound>();
    if (!seam.vibration) seam.vibration = std::make_shared<RecordingVibration>();
    // Saved data has to be filled in first, as the language is read from it. The loader keeps a
    // reference to the engine, which must outlive the translator.
    if (!seam.translator) {
        seam.translator = std::make_shared<Translator>(
            [&engine](std::string_view name) { return engine.resources().loadText(name); });
        seam.translator->SetLanguageName(seam.saved->GetString("Language", "english"));
    }

    GameObject& controller = scene.create("GameController");
    controller.setTag(std::string(match_names::kTagGameController));
    controller.addComponent<Settings>();
    auto& hooks = controller.addComponent<MatchHooks>();
    // Assigns only the SceneSeam part of the hooks. The pointers are shared, so the controller and
    // the caller work with the same services.
    static_cast<SceneSeam&>(hooks) = seam;
    if (options.seed) hooks.random->seed(*options.seed);
    auto& packs = controller.addComponent<MemoCards>();
    if (!options.pack.empty()) {
        packs.standard_Memos = packs.cartoon_01 = packs.cartoon_02 = options.pack;
    } else if (!options.loadPacks || !packs.LoadPacks(engine.resources())) {
        const auto fallback = FallbackPack();
        // LoadPacks leaves a pack that failed untouched, so filling only the empty ones keeps
        // those that were read.
        if (packs.standard_Memos.empty()) packs.standard_Memos = fallback;
        if (packs.cartoon_01.empty()) packs.cartoon_01 = fallback;
        if (packs.cartoon_02.empty()) packs.cartoon_02 = fallback;
        if (options.loadPacks) spdlog::warn("memo packs missing: the built-in pack is used");
    }
    controller.addComponent<GameController>().wire(hooks);
    controller.addComponent<MemoController>();
    controller.addComponent<PlayerTurnManager>();
    controller.addComponent<BoardFocus>();
    controller.addComponent<MemoryMarks>();
    controller.addComponent<MatchRecorder>();
    return controller;
}

void WireMatchScene(Scene& scene, const MatchSetup& setup, const MatchSceneOptions& options) {
    // A copy, because the wiring fills empty seam pointers and the caller's options are const.
    MatchSceneOptions wired = options;
    GameObject& controller = WireMatchController(scene, wired);
    controller.getComponent<MatchHooks>()->prepareMenu = std::make_shared<DirectPrepareMenu>(scene);
    controller.addComponent<MatchStarter>().setup = setup;
    WireMatchScreen(scene, controller);
}

}  // namespace gw
