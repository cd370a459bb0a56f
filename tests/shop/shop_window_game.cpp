// The menus' main scene with the shop in a real window, driven on stdin: what the window test
// plays. The profile lives in the folder given as the only argument; adverts load in 0.5 s
// and last 2 s so the test stays short.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <iostream>

#include "engine/engine.h"
#include "engine/sdl/sdl_app.h"
#include "platform/advertising_service.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_data.h"
#include "profile/profile_start_up.h"
#include "screens/main_scene.h"
#include "text/chat.h"
#include "text/resource_text.h"

int main(int argc, char** argv) {
    using namespace gw;
    // Standard output carries the driver's answers only.
    spdlog::set_default_logger(spdlog::stderr_color_mt("shop_window_game"));
    if (argc != 2) {
        std::cerr << "usage: shop_window_game DATA_DIR\n";
        return 2;
    }
    auto opened = KeyValueStore::open(std::filesystem::path(argv[1]) / "profile.db");
    if (!opened.result.ok()) {
        std::cerr << opened.result.message << "\n";
        return 1;
    }
    KeyValueStore& store = *opened.store;
    AntiCheatSystem antiCheat;
    antiCheat.attach(store, "shop-window-device");
    (void)RunProfileStartUp(antiCheat, "en");
    auto saved = std::make_shared<StoreProfileData>(store, antiCheat);
    Chat chat(resourceLoaderFor(defaultResourceRoot()));
    // The main scene loads the chat in the saved language.
    LocalAdvertisingService ads;
    ads.loadSeconds = 0.5;
    ads.advertSeconds = 2.0f;

    Engine engine;
    engine.registerScene("Main Scene", [&](Scene& scene) {
        MainSceneDeps deps;
        deps.saved = saved;
        deps.seed = 5;
        deps.withShop = true;
        deps.chat = &chat;
        deps.ads = &ads;
        wireMainScene(scene, deps);
    });
    SdlAppConfig config;
    config.firstScene = "Main Scene";
    config.drive = true;
    return runSdlApp(engine, config);
}
