#include "app/match_commands.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/world.h"
#include "match/game_controller.h"
#include "match/memory_card.h"
#include "match/settings.h"
#include "online/resync.h"

namespace gw {

namespace {

constexpr float kCardPace = 0.7f;  // seconds of game time between two cards of a turn

/// Plays the local player's online turns through touches, after every frame.
struct AutoPlay {
    bool on = false;
    double hits = 0.5;
    std::mt19937 random{std::random_device{}()};
    double nextAt = 0;
    bool touching = false;  // a touch began on the last frame and ends on this one
    Vec2 at{};
    std::vector<int> plan;  // ids still to turn in this turn

    void step(Engine& engine) {
        GameController* gc = GameController::of(engine.scene());
        if (touching) {
            engine.pendingInput().touches.push_back({0, at, TouchPhase::ended});
            touching = false;
            return;
        }
        if (!on || !gc || !gc->isOnlineGame || gc->isGameFinished) return;
        if (Resync* r = Resync::of(engine.scene()); r && r->isReconnecting) return;
        if (gc->players_Turn_Zaehler != gc->myOnlineTurn || !gc->isMemoryTouchable ||
            gc->currentChosen > 2 || engine.time() < nextAt)
            return;
        std::vector<MemoryCard*> closed;
        for (MemoryCard* c : gc->BoardCards())
            if (!c->isRight && !c->isChosen && !c->isMoving) closed.push_back(c);
        if (closed.empty()) return;
        if (gc->currentChosen == 0 || plan.empty()) plan = choose(closed, gc->currentChosen);
        MemoryCard* card = nullptr;
        while (!plan.empty() && !card) {
            const int id = plan.back();
            plan.pop_back();
            for (MemoryCard* c : closed)
                if (c->id == id) card = c;
        }
        if (!card)
            card = closed[std::uniform_int_distribution<size_t>(0, closed.size() - 1)(random)];
        Camera* cam = Camera::main(engine.scene());
        if (!cam) return;
        at = cam->worldToScreen(card->gameObject().worldPosition());
        engine.pendingInput().touches.push_back({0, at, TouchPhase::began});
        touching = true;
        nextAt = engine.time() + kCardPace;
    }

    // A whole closed triple with the chance `hits`, else random cards.
    std::vector<int> choose(const std::vector<MemoryCard*>& closed, int chosen) {
        std::vector<int> out;
        if (chosen == 0 && std::bernoulli_distribution(hits)(random)) {
            for (MemoryCard* a : closed) {
                std::vector<int> set;
                for (MemoryCard* b : closed)
                    if (b->memoryIndex == a->memoryIndex) set.push_back(b->id);
                if (set.size() == 3) return set;
            }
        }
        return out;
    }
};

}  // namespace

void addMatchCommands(Driver& driver, Engine& engine) {
    auto play = std::make_shared<AutoPlay>();
    auto before = engine.afterFrame;
    engine.afterFrame = [before, play, &engine] {
        if (before) before();
        play->step(engine);
    };
    driver.addCommand("autoplay", [play](const std::vector<std::string>& args) {
        if (args.size() < 2 || (args[1] != "on" && args[1] != "off"))
            return Driver::error("autoplay takes on [HITS] or off");
        play->on = args[1] == "on";
        if (args.size() >= 3) {
            try {
                play->hits = std::clamp(std::stod(args[2]), 0.0, 1.0);
            } catch (...) {
                return Driver::error("autoplay on takes HITS from 0 to 1");
            }
        }
        if (args.size() >= 4) play->random.seed(static_cast<unsigned>(std::stoul(args[3])));
        return Driver::ok();
    });
    driver.addCommand("match", [&engine](const std::vector<std::string>&) {
        JsonWriter w;
        w.beginObject().kv("ok", true);
        GameController* gc = GameController::of(engine.scene());
        w.kv("present", gc != nullptr);
        if (gc) {
            w.kv("online", gc->isOnlineGame);
            w.kv("started", Settings::onlineGameHasAlreadyStarted);
            w.kv("finished", gc->isGameFinished);
            w.kv("slot", gc->myOnlineTurn);
            w.kv("inTurn", gc->players_Turn_Zaehler);
            w.kv("timeOutReason", Settings::timeOutReason);
            w.kv("clock", Settings::timerCountGame);
            w.kv("cardTurns", Settings::memosAufgedeckt);
            std::vector<int> found;
            for (MemoryCard* c : gc->BoardCards())
                if (c->isRight) found.push_back(c->id);
            std::sort(found.begin(), found.end());
            w.key("found").beginArray();
            for (int id : found) w.value(id);
            w.endArray().key("scores").beginArray();
            for (int s = 0; s < std::clamp(Settings::players, 0, 4); ++s)
                w.value(Settings::player_Score_Zaehler[static_cast<size_t>(s)]);
            w.endArray().key("removed").beginArray();
            for (int s = 0; s < std::clamp(Settings::players, 0, 4); ++s)
                w.value(gc->timeOutPlayer[static_cast<size_t>(s)]);
            w.endArray();
        }
        if (Resync* r = Resync::of(engine.scene())) {
            w.kv("reconnecting", r->isReconnecting);
            w.kv("resyncs", r->resyncCount);
            w.kv("lastResyncSeconds", r->lastResyncSeconds);
            w.kv("givenUp", r->givenUpCount);
            w.kv("reconnectingPanel", r->reconnectingPanel && r->reconnectingPanel->activeSelf());
        }
        w.endObject();
        return w.str();
    });
}

}  // namespace gw
