#include "match/match_hooks.h"

#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "engine/expect.h"
#include "match/match_names.h"
#include "match/settings.h"

namespace gw {

int MatchRandom::Range(int a, int b) {
    if (b <= a) return a;
    // Plain modulo keeps the draws identical on every standard library.
    return a + static_cast<int>(engine_() % static_cast<std::uint32_t>(b - a));
}

void MatchResultScreen::OpenPauseMenu(Component& caller) {
    // Until the pause menu exists the button stops and restarts game time.
    Settings::isPause = !Settings::isPause;
    caller.engine().setTimeScale(Settings::isPause ? 0.0f : 1.0f);
    spdlog::info("match {}", Settings::isPause ? "paused" : "resumed");
}

void MatchHooks::awake() {
    GW_EXPECT(saved && sound && translator,
              "MatchHooks on '" + gameObject().name() +
                  "' without saved data, sound or translator: wire the controller with "
                  "WireMatchController");
}

MatchHooks& MatchHooks::of(Scene& scene) {
    if (GameObject* gc = scene.findWithTag(match_names::kTagGameController)) {
        if (auto* h = gc->getComponent<MatchHooks>()) return *h;
    }
    GW_EXPECT(false,
              "no MatchHooks on the scene's GameController: wire it with WireMatchController");
    // Release builds: an inert set, so the caller returns safely; nothing it writes is kept.
    static MatchHooks inert = [] {
        MatchHooks h;
        h.saved = std::make_shared<MemoryProfileData>();
        h.sound = std::make_shared<GameSound>();
        h.translator = std::make_shared<Translator>(ResourceLoader{});
        return h;
    }();
    return inert;
}

}  // namespace gw
