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
    GW_EXPECT(complete(),
              "MatchHooks on '" + gameObject().name() +
                  "' without saved data, sound, translator or vibration: wire the controller with "
                  "WireMatchController");
}

MatchHooks& MatchHooks::of(Scene& scene) {
    return ControllerHooks<MatchHooks>(
        scene, "no MatchHooks on the scene's GameController: wire it with WireMatchController");
}

}  // namespace gw
