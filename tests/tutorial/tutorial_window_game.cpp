// The main scene with the tutorial in a real window, driven on stdin: what the window test
// plays. The profile lives in the folder given as the only argument; on a fresh folder the
// start-up writes the first-start defaults and the tutorial starts by itself. The privacy
// page is only recorded, never opened.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "engine/engine.h"
#include "engine/sdl/sdl_app.h"
#include "platform/key_value_store.h"
#include "platform/web_page.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_data.h"
#include "profile/profile_start_up.h"
#include "screens/main_scene.h"

int main(int argc, char** argv) {
    using namespace gw;
    // Standard output carries the driver's answers only.
    spdlog::set_default_logger(spdlog::stderr_color_mt("game"));
    if (argc != 2) {
        std::cerr << "usage: tutorial_window_game DATA_DIR\n";
        return 2;
    }
    auto opened = KeyValueStore::open(std::filesystem::path(argv[1]) / "profile.db");
    if (!opened.result.ok()) {
        std::cerr << opened.result.message << "\n";
        return 1;
    }
    KeyValueStore& store = *opened.store;
    AntiCheatSystem antiCheat;
    antiCheat.attach(store, "tutorial-window-device");
    (void)RunProfileStartUp(antiCheat, "en", 4242);
    auto saved = std::make_shared<StoreProfileData>(store, antiCheat);
    auto browser = std::make_shared<RecordingWebPage>();

    Engine engine;
    engine.registerScene("Main Scene", [&](Scene& scene) {
        MainSceneDeps deps;
        deps.saved = saved;
        deps.seed = 3;
        deps.withTutorial = true;
        deps.webPage = browser;
        deps.privacyUrl = "https://gallowind.example.org/privacy";
        wireMainScene(scene, deps);
    });
    SdlAppConfig config;
    config.firstScene = "Main Scene";
    config.drive = true;
    return runSdlApp(engine, config);
}
