#include "screens/screen_hooks.h"

#include <spdlog/spdlog.h>

#include "audio/game_sound.h"
#include "engine/engine.h"
#include "engine/expect.h"
#include "profile/profile_data.h"
#include "screens/screen_names.h"
#include "text/translator.h"

namespace gw {

// ---- RewardHooks -------------------------------------------------------------------------

void RewardHooks::CallPlayerRewardPanel(Component& caller, const std::string& /*name*/, int /*xp*/,
                                        int /*coins*/) {
    caller.engine().loadScene(std::string(screen_names::kMainScene));
}

// ---- ScreenHooks -------------------------------------------------------------------------

ScreenHooks& ScreenHooks::of(Scene& scene) {
    if (GameObject* gc = scene.findWithTag(screen_names::kTagGameController)) {
        if (auto* h = gc->getComponent<ScreenHooks>()) return *h;
    }
    GW_EXPECT(false, "no ScreenHooks on the scene's GameController: wire it with wireMainScene");
    // Release builds: an inert set, so the caller returns safely; nothing it writes is kept.
    static ScreenHooks inert = [] {
        ScreenHooks h;
        h.saved = std::make_shared<MemoryProfileData>();
        h.sound = std::make_shared<GameSound>();
        h.translator = std::make_shared<Translator>(ResourceLoader{});
        return h;
    }();
    return inert;
}

void ScreenHooks::awake() {
    GW_EXPECT(saved && sound && translator,
              "ScreenHooks without saved data, sound or translator: wire them with wireMainScene");
}

std::string ScreenHooks::tr(std::string_view key) const { return translator->Translate(key); }

}  // namespace gw
