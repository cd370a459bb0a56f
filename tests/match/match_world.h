// A headless match for the tests: the whole match scene wired with a fixed seed and a small
// pack, a manual clock, touches on cards by id, and recording stand-ins for the owners the
// match calls.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/world.h"
#include "match/game_controller.h"
#include "match/ki.h"
#include "match/match_hooks.h"
#include "match/match_scene.h"
#include "match/memo_controller.h"
#include "match/memory_card.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"

namespace gw::testing {

/// Twelve sets of made-up pictures "s<k>a", "s<k>b", "s<k>ab".
inline std::vector<std::string> TestPack(int sets = 12) {
    std::vector<std::string> p;
    for (int k = 0; k < sets; ++k) {
        for (const char* end : {"a", "b", "ab"}) {
            std::string name("s");
            name.append(std::to_string(k)).append(end);
            p.push_back(std::move(name));
        }
    }
    return p;
}

/// Draws the scripted values first, then falls back to the seeded source.
struct ScriptedRandom : MatchRandom {
    explicit ScriptedRandom(std::uint32_t seed) : MatchRandom(seed) {}
    std::deque<int> next;
    int Range(int a, int b) override {
        if (!next.empty()) {
            const int v = next.front();
            next.pop_front();
            return v;
        }
        return MatchRandom::Range(a, b);
    }
};

/// Records what the match sends; turn messages wait in `relayed` (server order) until a test
/// delivers them back, as the relay would to every device, the sender included.
struct RecordingOnline : MatchOnline {
    int listPosition = 0;
    std::vector<std::pair<std::string, std::string>> sent;
    int reconnects = 0;
    bool inRoom = true;
    /// Turn messages in send order: name and arguments ("DeckeAufMemory", {id, slot, n, t}).
    std::vector<std::pair<std::string, std::vector<int>>> relayed;
    std::vector<std::string> messages;
    int leftRoom = 0;
    int LocalPlayerListPosition() override { return listPosition; }
    bool HasMultiplayerManager() override { return true; }
    void SendDraws(std::string_view rpc, const std::string& text, int) override {
        sent.emplace_back(rpc, text);
    }
    void SendDeckeAufMemory(int id, int p, int n, int t) override {
        relayed.push_back({"DeckeAufMemory", {id, p, n, t}});
    }
    void SendPleaseSynchronise(int p, int n) override {
        relayed.push_back({"PleaseSynchronise", {p, n}});
    }
    void SendReduceTimer(int t, int p) override { relayed.push_back({"ReduceTimer", {t, p}}); }
    void SendSkipPlayer(int p, int c, int t, int n) override {
        relayed.push_back({"SkipPlayer", {p, c, t, n}});
    }
    void SendRemovePlayerAfterTime(int slot) override {
        relayed.push_back({"RemovePlayerAfterTime", {slot}});
    }
    bool master = false;  ///< this device is the room's master client
    bool IsMasterClient() override { return master; }
    bool IsInRoom() override { return inRoom; }
    void LeaveRoomAfterRemoval() override { ++leftRoom; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void StartReconnecting() override { ++reconnects; }
    /// How many messages of this name are waiting.
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& m : relayed) n += m.first == name ? 1 : 0;
        return n;
    }
};

struct RecordingResult : MatchResultScreen {
    int calls = 0;
    double at = -1;
    Engine* engine = nullptr;
    void CallMenu() override {
        ++calls;
        if (engine) at = engine->time();
    }
};

struct MatchWorld {
    Engine engine;
    HeadlessBackend backend{engine};
    MatchSetup setup;
    std::shared_ptr<ScriptedRandom> random;
    std::shared_ptr<RecordingResult> result = std::make_shared<RecordingResult>();
    std::shared_ptr<RecordingOnline> online;  // set to play online
    std::shared_ptr<ProfileData> save = std::make_shared<MemoryProfileData>();
    bool onlineGame = false;

    /// Wires the match; `before` runs on the hooks before the first frame (scripted draws ...).
    explicit MatchWorld(const std::string& text, std::uint32_t seed = 1,
                        std::vector<int> script = {},
                        std::function<void(MatchHooks&)> before = {}) {
        Settings::ResetProcessState();
        setup = *ParseMatchSetup(text);
        random = std::make_shared<ScriptedRandom>(seed);
        random->next.assign(script.begin(), script.end());
        result->engine = &engine;
        engine.registerScene("Match", [this, before = std::move(before)](Scene& s) {
            MatchSceneOptions opt;
            opt.pack = TestPack();
            opt.seam.saved = save;
            WireMatchScene(s, setup, opt);
            MatchHooks& h = MatchHooks::of(s);
            h.random = random;
            result->pauseButton = h.resultScreen->pauseButton;  // set by the screen wiring
            h.resultScreen = result;
            if (before) before(h);
        });
        engine.loadScene("Match");
        backend.stepFrame();  // the starter deals on the first frame
    }

    Scene& scene() { return engine.scene(); }
    GameController& gc() { return *GameController::of(scene()); }
    MemoController& mc() { return *gc().memoController(); }
    MemoryCard* card(int id) { return gc().CardById(id); }
    KI* ki(int slot) { return gc().spieler[static_cast<std::size_t>(slot)].get(); }
    void advance(double s) { backend.advance(s); }
    /// Lets every card reach its place.
    void settle() { advance(2.0); }

    /// Cards of a set, by id order.
    std::vector<MemoryCard*> cardsOfSet(int set) {
        std::vector<MemoryCard*> out;
        for (int id = 0; id < 3 * gc().chooseCount; ++id) {
            if (MemoryCard* c = card(id); c && c->memoryIndex == set) out.push_back(c);
        }
        return out;
    }
    /// Ids of `n` cards that do not make a triple: two of set 0 and one of set 1.
    std::vector<int> missIds() {
        auto a = cardsOfSet(0), b = cardsOfSet(1);
        return {a[0]->id, a[1]->id, b[0]->id};
    }

    Vec2 screenOf(int id) {
        Camera* cam = Camera::main(scene());
        return cam->worldToScreen(card(id)->gameObject().worldPosition());
    }
    /// A touch that begins and ends on the card in two frames.
    void tap(int id) {
        const Vec2 p = screenOf(id);
        engine.pendingInput().touches.push_back({0, p, TouchPhase::began});
        backend.stepFrame();
        engine.pendingInput().touches.push_back({0, p, TouchPhase::ended});
        backend.stepFrame();
    }
    void rest(int id) {
        engine.pendingInput().touches.push_back({0, screenOf(id), TouchPhase::stationary});
        backend.stepFrame();
    }
    bool faceUp(int id) { return card(id)->memory_Pic->activeSelf(); }
};

}  // namespace gw::testing
