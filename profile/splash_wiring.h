// Builds the splash scene: the title with its animation, the start-up object that carries
// AntiCheatSystem and SplashScreen, and the saved-data notice. Registered as "Splash".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/device_info.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"

namespace gw {

class Scene;

struct SplashWiring {
    KeyValueStore* store = nullptr;  ///< null when the saved data could not be opened
    std::string storeProblem;        ///< then the message that says why, naming the file
    DeviceInfo device;
    ProductTableSizes productTables;
    std::function<void()> onStartUp;   ///< see SplashScreen::onStartUp
    std::function<void()> onFinished;  ///< see SplashScreen::onFinished
    float splashSeconds = 1.5f;        ///< length of the splash animation
    /// See SplashScreen::startFreshProfile.
    std::function<StoreResult()> startFreshProfile;
    /// The notice's texts in the player's language (an empty answer keeps the English).
    std::function<std::string(std::string_view)> translate;
};

void wireSplashScene(Scene& scene, const SplashWiring& wiring);

}  // namespace gw
