#include "match/match_hooks.h"

#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "match/match_names.h"
#include "match/settings.h"

namespace gw {

int MatchRandom::Range(int a, int b) {
    if (b <= a) return a;
    // Plain modulo keeps the draws identical on every standard library.
    return a + static_cast<int>(engine_() % static_cast<std::uint32_t>(b - a));
}

int MatchSaveData::GetInt(std::string_view key, int defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void MatchSaveData::SetInt(std::string_view key, int value) { values_[std::string(key)] = value; }

void MatchSaveData::SaveData(std::string_view key, int value) { SetInt(key, value); }

void MatchResultScreen::OpenPauseMenu(Component& caller) {
    // Until the pause menu exists the button stops and restarts game time.
    Settings::isPause = !Settings::isPause;
    caller.engine().setTimeScale(Settings::isPause ? 0.0f : 1.0f);
    spdlog::info("match {}", Settings::isPause ? "paused" : "resumed");
}

MatchHooks& MatchHooks::of(Scene& scene) {
    if (GameObject* gc = scene.findWithTag(match_names::kTagGameController)) {
        if (auto* h = gc->getComponent<MatchHooks>()) return *h;
    }
    static MatchHooks fallback;
    return fallback;
}

}  // namespace gw
