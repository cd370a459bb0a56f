// gallowind: the game. Windowed by default; --headless runs without a window on a manual
// clock, and --drive takes automation commands on standard input.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/installed_data.h"
#include "app/options.h"
#include "app/scenes.h"
#include "audio/sound_export.h"
#include "engine/driver.h"
#include "engine/headless/headless_backend.h"
#include "engine/resources.h"
#include "match/match_scene.h"
#include "online/room_link.h"

#ifdef GW_HAVE_SDL
#include <SDL.h>

#include "app/atlas_export.h"
#include "app/icon_export.h"
#include "engine/sdl/sdl_app.h"
#endif

namespace {

// Turns the command line into options, then takes one way out: an export that writes files and
// ends, a headless run on a manual clock, or the window. The check functions refuse bad values
// during parsing, so later code can convert what they passed without testing it again. For a game
// run, the context is built from the finished options and the scenes are registered against it
// before the first one loads. A failed export or an escaped exception exits with 1, a refused
// option or a missing ability of the build with 2.
int runHeadless(gw::Engine& engine, gw::GameContext& ctx) {
    const gw::AppOptions& opt = ctx.options;
    gw::HeadlessBackend backend(
        engine, {static_cast<float>(opt.windowWidth), static_cast<float>(opt.windowHeight)});
    engine.loadScene(gw::firstScene(opt));
    if (opt.drive) {
        // The scene is already loaded when the first command is read. The driver moves the manual
        // clock through the stepFrame callback, and frameStep tells it how much time one such step
        // covers.
        gw::Driver driver(
            engine, [&] { backend.stepFrame(); }, backend.frameStep());
        gw::addGameCommands(driver, engine, ctx);
        driver.run(std::cin, std::cout);
        return 0;
    }
    // Zero counts as not set, so --run-seconds 0 still runs for 5 seconds, while 0.5 runs for half
    // a second.
    backend.advance(opt.runSeconds > 0 ? opt.runSeconds : 5.0);
    return 0;
}

// Checks for option values: each returns "" or why the value is refused.
std::string notEmpty(const std::string& value) {
    // Later code reads an empty option as not given. An empty --server, for example, would
    // otherwise quietly select the background relay.
    return value.empty() ? "needs a value, not the empty text" : std::string();
}

// Uses the same WebBase that GameContext::create applies to this option, so a value accepted here
// also yields a base for room links there.
std::string webUrl(const std::string& value) {
    return gw::room_link::WebBase(value).empty()
               ? "needs an http or https address with a host, not '" + value + "'"
               : std::string();
}

// Only the success of the parse matters here; the option keeps its text. Empty text is caught
// first to answer with an example instead of the parser's own reason.
std::string matchSetup(const std::string& value) {
    std::string why;
    if (value.empty()) return "needs SIZE SEATS, e.g. \"hard human,ki3,ki1\"";
    return gw::ParseMatchSetup(value, &why) ? std::string() : why;
}

// The number must fill the whole text: "47810x" stops at the x and is refused, as are a leading
// space or plus sign. "70000" fits an int but fails the range test. Code that narrows a port to
// uint16_t relies on this range.
std::string port(const std::string& value) {
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 65535)
        return "needs a port from 1 to 65535, not '" + value + "'";
    return {};
}

// Longer runs would overflow the frame count; nobody runs a bot for more than a day.
constexpr double kMaxRunSeconds = 86400;

// strtod also reads "inf" and "nan", hence the isfinite test. Empty text needs its own test,
// because there the end pointer already stands on the terminating zero and would look like a full
// parse. "1e3" passes as 1000.
std::string runSeconds(const std::string& value) {
    char* end = nullptr;
    const double s = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(s) || s < 0 || s > kMaxRunSeconds)
        return "needs SECONDS from 0 to 86400, not '" + value + "'";
    return {};
}

// A phone's screen is at least 320 wide; past 8K a frame would not fit in memory comfortably.
constexpr int kLeastWindowSide = 200, kMostWindowSide = 8192;

/// "WIDTHxHEIGHT" in pixels, e.g. "390x844" for a phone held upright.
bool parseWindowSize(const std::string& value, int& w, int& h) {
    // Splits at the first x: "390x844" gives "390" and "844". With "x844" or "390x" one side would
    // be empty, and stoi throws on empty text.
    const auto x = value.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= value.size()) return false;
    const std::string a = value.substr(0, x), b = value.substr(x + 1);
    // Digits only, and at most five of them, keep stoi from throwing or overflowing. A second x,
    // as in "390x844x2", ends up in the right half and is refused here too.
    if (a.find_first_not_of("0123456789") != std::string::npos ||
        b.find_first_not_of("0123456789") != std::string::npos || a.size() > 5 || b.size() > 5)
        return false;
    // Both outputs are written before the range test, so after a false return they may hold
    // refused sizes.
    w = std::stoi(a);
    h = std::stoi(b);
    return w >= kLeastWindowSide && h >= kLeastWindowSide && w <= kMostWindowSide &&
           h <= kMostWindowSide;
}

// The parsed numbers are dropped; parseCommandLine parses the accepted text again to fill the
// options.
std::string windowSize(const std::string& value) {
    int w = 0, h = 0;
    if (!parseWindowSize(value, w, h))
        return "needs WIDTHxHEIGHT from 200 to 8192 pixels, e.g. 390x844, not '" + value + "'";
    return {};
}

// The match is exact and in lower case. spdlog turns an unknown level name into "off", so without
// this check a typing error would silence the log.
std::string logLevel(const std::string& value) {
    for (const char* known : {"trace", "debug", "info", "warn", "error", "off"}) {
        if (value == known) return {};
    }
    return "needs trace, debug, info, warn, error or off, not '" + value + "'";
}

/// Parses the command line into opt. Returns -1 to go on, else the exit code: 0 after --help
/// or --version, 2 for a refused option (named on stderr).
int parseCommandLine(int argc, char** argv, gw::AppOptions& opt) {
    CLI::App app{"Gallowind: find the three cards that belong together."};
    app.set_version_flag("--version", std::string("gallowind ") + GW_VERSION);
    app.add_flag("--headless", opt.headless, "Run without a window, on a manual clock");
    app.add_flag("--drive", opt.drive,
                 "Read automation commands on stdin, answer JSON lines on stdout");
    app.add_option("--data-dir", opt.dataDir,
                   "Folder of the saved profile (default $XDG_DATA_HOME/gallowind)")
        ->check(notEmpty);
    app.add_option("--resources", opt.resourceDir, "Folder of the text resources")->check(notEmpty);
    app.add_option("--screenshot", opt.screenshot,
                   "Render the first screen to this PNG file and exit")
        ->check(notEmpty);
    app.add_option("--match", opt.match,
                   "Start a match directly: SIZE SEATS, e.g. \"hard human,ki3,ki1\"")
        ->check(matchSetup);
    app.add_option("--server", opt.server,
                   "Relay server ws://HOST:PORT (default: a background relay on 127.0.0.1)")
        ->check(notEmpty);
    app.add_option("--relay-port", opt.relayPort,
                   "Port of the background relay on 127.0.0.1 (when no --server)")
        ->check(port);
    app.add_option("--app-id", opt.appId, "Application id presented to the relay")->check(notEmpty);
    app.add_option("--lan-host", opt.lanHost,
                   "Address the relay listens on while hosting on this network (default 0.0.0.0)")
        ->check(notEmpty);
    app.add_option("--lan-port", opt.lanPort,
                   "UDP port on which rooms on this network are heard (default 47811)")
        ->check(port);
    app.add_option("--lan-announce", opt.lanAnnounce,
                   "Where a hosted room is announced, ADDRESS:PORT (default: broadcast)");
    app.add_option("--privacy-url", opt.privacyUrl, "Web address of the privacy policy");
    app.add_option("--web-url", opt.webOrigin,
                   "Where other phones open the game's page (https://HOST), for room links")
        ->check(webUrl);
    app.add_option("--join", opt.join, "Join the friends' room with this code once the title shows")
        ->check(notEmpty);
    app.add_option("--export-sounds", opt.exportSounds,
                   "Write every sound clip as a WAV file into DIR and exit")
        ->check(notEmpty);
    app.add_option("--export-icon", opt.exportIcon,
                   "Write the desktop icon at every size into DIR (hicolor/NxN/apps) and exit")
        ->check(notEmpty);
    app.add_option("--export-atlases", opt.exportAtlases,
                   "Write every picture of the game into PNG atlases with a JSON index in DIR "
                   "(for the browser build) and exit")
        ->check(notEmpty);
    app.add_flag("--gallery", opt.gallery, "Show every picture and sound of the game");
    app.add_flag("--screenshots", opt.screenshots,
                 "Store screenshot mode with captions (keys 1-6, right arrow)");
    app.add_option("--run-seconds", opt.runSeconds,
                   "Headless without --drive: run this many seconds, then exit")
        ->check(runSeconds);
    // Kept as text because one option fills two fields; it is split after parsing.
    std::string window;
    app.add_option("--window", window,
                   "Window size WIDTHxHEIGHT in pixels (default 1280x720); taller than wide "
                   "lays the screens out upright, as on a phone")
        ->check(windowSize);
    app.add_option("--log-level", opt.logLevel, "trace, debug, info, warn, error or off")
        ->check(logLevel);
    // CLI11 also throws for --help and --version, with the exit code Success. app.exit then prints
    // the text and returns 0. Real errors go to stderr and become 2, whatever code CLI11 gave
    // them.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        std::cerr << "gallowind: " << e.what() << "\nRun gallowind --help for the options.\n";
        return 2;
    }
    // The result can be ignored, since windowSize has already accepted this text. Without --window
    // the width and height in the options stay as they were.
    if (!window.empty()) parseWindowSize(window, opt.windowWidth, opt.windowHeight);
    return -1;
}

int run(int argc, char** argv) {
    gw::AppOptions opt;
    if (const int code = parseCommandLine(argc, argv, opt); code >= 0) return code;

    // Driver answers own stdout; the log goes to stderr.
    spdlog::set_default_logger(spdlog::stderr_color_mt("gallowind"));
    spdlog::set_level(spdlog::level::from_str(opt.logLevel));

    // The exports come before GameContext::create, so they neither open the saved data nor start
    // the audio. If several are given, the first one tested ends the run: sounds, then icon, then
    // atlases.
    if (!opt.exportSounds.empty()) {
        const gw::ExportResult r = gw::exportSounds(opt.exportSounds);
        if (!r.ok) {
            std::cerr << "gallowind: could not export the sounds: " << r.error << "\n";
            return 1;
        }
        std::cout << "wrote " << r.written.size() << " files into " << opt.exportSounds << "\n";
        return 0;
    }

    if (!opt.exportIcon.empty()) {
#ifdef GW_HAVE_SDL
        const gw::IconExportResult r = gw::exportIcon(opt.exportIcon);
        if (!r.ok) {
            std::cerr << "gallowind: could not export the icon: " << r.error << "\n";
            return 1;
        }
        std::cout << "wrote " << r.written.size() << " icons into " << opt.exportIcon << "\n";
        return 0;
#else
        std::cerr << "gallowind: this build has no window to draw the icon with\n";
        return 2;
#endif
    }

    // An installed game reads the resources installed beside it; one run from its build
    // tree keeps the source tree's.
    if (opt.resourceDir.empty()) {
        // Asked only without --resources, so an explicit folder wins. When nothing installed is
        // found, the option stays empty, which the code below takes as the default root.
        if (const auto installed = gw::installedResourceDir(argc > 0 ? argv[0] : nullptr))
            opt.resourceDir = installed->string();
    }
    spdlog::debug("resources from {}",
                  opt.resourceDir.empty() ? "the source tree" : opt.resourceDir);

    // Must follow the choice of resource folder above, because the atlases are drawn from those
    // resources.
    if (!opt.exportAtlases.empty()) {
#ifdef GW_HAVE_SDL
        // An empty folder must not be passed on as a root; the default constructor is used for
        // that case instead.
        const gw::Resources resources =
            opt.resourceDir.empty() ? gw::Resources() : gw::Resources(opt.resourceDir);
        const gw::AtlasExportResult r =
            gw::exportAtlases(opt.exportAtlases, resources, gw::builtInCodeSprites());
        if (!r.ok) {
            std::cerr << "gallowind: could not export the atlases: " << r.error << "\n";
            return 1;
        }
        // The written files include the JSON index, which is not an atlas: 4 files are reported as
        // 3 atlases.
        std::cout << "wrote " << r.sprites << " pictures in " << r.written.size() - 1
                  << " atlases into " << opt.exportAtlases << "\n";
        return 0;
#else
        std::cerr << "gallowind: this build has no picture renderer for the atlases\n";
        return 2;
#endif
    }

    // The context outlives the engine: scenes hold its store and audio device to the end.
    auto ctx = gw::GameContext::create(opt);
    gw::Engine engine;
    // The root has to be set before a scene loads, or that scene would look up its resources under
    // the default one.
    if (!opt.resourceDir.empty()) engine.resources().setRoot(opt.resourceDir);
    gw::registerScenes(engine, *ctx);

    // However the run ends (the window closed, `quit`, the quit panel, the end of the
    // driver's input), the scene hears that the app quits before anything is torn down: an
    // online match says goodbye to the relay first.
    if (opt.headless) {
        const int code = runHeadless(engine, *ctx);
        engine.endApplication();
        return code;
    }
#ifdef GW_HAVE_SDL
    // Replaces the in-memory clipboard from GameContext::create. SDL hands over a text that the
    // caller must release with SDL_free, so it is copied first; null becomes the empty text.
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
    window.width = opt.windowWidth;
    window.height = opt.windowHeight;
    // Capturing by reference works because runSdlApp returns before ctx and engine leave this
    // function.
    window.addDriverCommands = [&ctx, &engine](gw::Driver& driver) {
        gw::addGameCommands(driver, engine, *ctx);
    };
    const int code = gw::runSdlApp(engine, window);
    engine.endApplication();
    return code;
#else
    std::cerr << "gallowind: this build has no window; run with --headless\n";
    return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // An exception that escapes ends the game with its reason instead of an abort, and
    // unwinds, so the saved data is closed on the way out.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "gallowind: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "gallowind: an unknown error ended the game\n";
    }
    // Reached only after one of the handlers above; a normal end returns the code of run.
    return 1;
}
