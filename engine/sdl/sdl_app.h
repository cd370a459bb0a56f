// Runs the game in a window: the frame loop, the windowed driver (commands read on a
// thread, run on the main thread between frames) and one-shot screenshots.
#pragma once

#include <functional>
#include <string>

#include "engine/driver.h"
#include "engine/engine.h"

namespace gw {

struct SdlAppConfig {
    std::string firstScene;          ///< loaded at start
    bool drive = false;              ///< driver commands on stdin, JSON answers on stdout
    std::string screenshot;          ///< render to this PNG after screenshotSeconds and exit
    double screenshotSeconds = 0.5;  ///< game time run (at a fixed step) before the screenshot
    double runSeconds = 0;           ///< > 0: close the window after this much real time
    int width = 1280, height = 720;
    std::function<void(Driver&)> addDriverCommands;  ///< the game's own driver commands
};

/// Opens the window and runs until it is closed (or the driver quits). Returns the exit code.
int runSdlApp(Engine& engine, const SdlAppConfig& config);

}  // namespace gw
