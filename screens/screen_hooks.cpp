/*
 * Finds the hooks component through the scene's controller, checks on awake that the wiring filled
 * its seam, and supplies the reward owner's fallback, which goes straight to the main scene.
 */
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
    // Name, xp and coins are ignored here, so this default shows and credits nothing.
    caller.engine().loadScene(std::string(screen_names::kMainScene));
}

// ---- ScreenHooks -------------------------------------------------------------------------

ScreenHooks& ScreenHooks::of(Scene& scene) {
    return ControllerHooks<ScreenHooks>(
        scene, "no ScreenHooks on the scene's GameController: wire it with wireMainScene");
}

// Only checks and fills nothing in, so the wiring must set the seam before this runs.
void ScreenHooks::awake() {
    GW_EXPECT(complete(),
              "ScreenHooks without saved data, sound, translator or vibration: wire them with "
              "wireMainScene");
}

// Dereferences translator without a null check, so call it only after wiring.
std::string ScreenHooks::tr(std::string_view key) const { return translator->Translate(key); }

}  // namespace gw
