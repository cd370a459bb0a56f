// SceneSeam: what every subsystem of a scene shares: the saved data, the sound, the
// translator and the device's vibration. The hooks of the match, the menus and the shop each
// carry it; the controller's wiring (WireMatchController) fills it once and hands the same
// pointers to all of them.
#pragma once

#include <memory>
#include <string_view>

#include "engine/expect.h"
#include "engine/scene.h"

namespace gw {

class GameSound;
class ProfileData;
class Translator;
class Vibration;

struct SceneSeam {
    std::shared_ptr<ProfileData> saved;
    std::shared_ptr<GameSound> sound;
    std::shared_ptr<Translator> translator;
    /// The process's one vibration; callers check the "Vibration" setting first.
    std::shared_ptr<Vibration> vibration;

    /// All four are there (what the hooks assert when they wake).
    bool complete() const { return saved && sound && translator && vibration; }
    /// Saves nothing, plays nothing, shows the keys, only counts vibrations: what a wiring
    /// mistake gets in a release build, so the caller returns safely.
    static SceneSeam Inert();
};

/// The hooks component H (one that carries the seam) on the scene's controller object (tag
/// "GameController"). A scene without it is a wiring mistake: asserts with `missing`, which
/// says what to wire; in a release build gives an inert H that saves nothing.
template <class H>
H& ControllerHooks(Scene& scene, std::string_view missing) {
    if (GameObject* controller = scene.findWithTag("GameController")) {
        if (H* h = controller->getComponent<H>()) return *h;
    }
    GW_EXPECT(false, missing);
    static H inert = [] {
        H h;
        static_cast<SceneSeam&>(h) = SceneSeam::Inert();
        return h;
    }();
    return inert;
}

}  // namespace gw
