// gallowind: the game. Windowed by default; --headless runs without a window on a manual
// clock, and --drive takes automation commands on standard input.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/options.h"
#include "app/scenes.h"
#include "audio/sound_export.h"
#include "engine/driver.h"
#include "engine/headless/headless_backend.h"

#ifdef GW_HAVE_SDL
#include <SDL.h>

#include "engine/sdl/sdl_app.h"
#endif

namespace {

int runHeadless(gw::Engine& engine, gw::GameContext& ctx) {
    const gw::AppOptions& opt = ctx.options;
    gw::HeadlessBackend backend(engine);
    engine.loadScene(gw::firstScene(opt));
    if (opt.drive) {
        gw::Driver driver(
            engine, [&] { backend.stepFrame(); }, backend.frameStep());
        gw::addGameCommands(driver, engine, ctx);
        driver.run(std::cin, std::cout);
        return 0;
    }
    backend.advance(opt.runSeconds > 0 ? opt.runSeconds : 5.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    gw::AppOptions opt;
    CLI::App app{"Gallowind: find the three cards that belong together."};
    app.set_version_flag("--version", std::string("gallowind ") + GW_VERSION);
    app.add_flag("--headless", opt.headless, "Run without a window, on a manual clock");
    app.add_flag("--drive", opt.drive,
                 "Read automation commands on stdin, answer JSON lines on stdout");
    app.add_option("--data-dir", opt.dataDir,
                   "Folder of the saved profile (default $XDG_DATA_HOME/gallowind)");
    app.add_option("--resources", opt.resourceDir, "Folder of the text resources");
    app.add_option("--screenshot", opt.screenshot,
                   "Render the first screen to this PNG file and exit");
    app.add_option("--match", opt.match,
                   "Start a match directly: SIZE SEATS, e.g. \"hard human,ki3,ki1\"");
    app.add_option("--server", opt.server,
                   "Relay server ws://HOST:PORT (default: an embedded relay on 127.0.0.1)");
    app.add_option("--relay-port", opt.relayPort,
                   "Port of the embedded relay on 127.0.0.1 (when no --server)");
    app.add_option("--app-id", opt.appId, "Application id presented to the relay");
    app.add_option("--privacy-url", opt.privacyUrl, "Web address of the privacy policy");
    app.add_option("--export-sounds", opt.exportSounds,
                   "Write every sound clip as a WAV file into DIR and exit");
    app.add_flag("--gallery", opt.gallery, "Show every picture and sound of the game");
    app.add_flag("--screenshots", opt.screenshots,
                 "Store screenshot mode with captions (keys 1-6, right arrow)");
    app.add_option("--run-seconds", opt.runSeconds,
                   "Headless without --drive: run this many seconds, then exit");
    app.add_option("--log-level", opt.logLevel, "trace, debug, info, warn, error or off");
    CLI11_PARSE(app, argc, argv);

    // Driver answers own stdout; the log goes to stderr.
    spdlog::set_default_logger(spdlog::stderr_color_mt("gallowind"));
    spdlog::set_level(spdlog::level::from_str(opt.logLevel));

    if (!opt.exportSounds.empty()) {
        const gw::ExportResult r = gw::exportSounds(opt.exportSounds);
        if (!r.ok) {
            std::cerr << "gallowind: could not export the sounds: " << r.error << "\n";
            return 1;
        }
        std::cout << "wrote " << r.written.size() << " files into " << opt.exportSounds << "\n";
        return 0;
    }

    // The context outlives the engine: scenes hold its store and audio device to the end.
    auto ctx = gw::GameContext::create(opt);
    gw::Engine engine;
    if (!opt.resourceDir.empty()) engine.resources().setRoot(opt.resourceDir);
    gw::registerScenes(engine, *ctx);

    if (opt.headless) return runHeadless(engine, *ctx);
#ifdef GW_HAVE_SDL
    ctx->getClipboard = [] {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    };
    ctx->setClipboard = [](const std::string& s) { SDL_SetClipboardText(s.c_str()); };
    gw::SdlAppConfig window;
    window.firstScene = gw::firstScene(opt);
    window.drive = opt.drive;
    window.screenshot = opt.screenshot;
    window.runSeconds = opt.runSeconds;
    window.addDriverCommands = [&ctx, &engine](gw::Driver& driver) {
        gw::addGameCommands(driver, engine, *ctx);
    };
    return gw::runSdlApp(engine, window);
#else
    std::cerr << "gallowind: this build has no window; run with --headless\n";
    return 2;
#endif
}
