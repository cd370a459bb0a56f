// The page's module: a reactor whose exports the page calls. gw_init builds the engine on the
// headless backend with a match scene ("SIZE SEATS" as for --match), gw_frame advances it by
// the time since the last animation frame, gw_touch hands over a touch, gw_drive runs one
// automation command. Nothing here blocks or starts a thread.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "match/match_scene.h"
#include "match/settings.h"

#define GW_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

struct Module {
    gw::Engine engine;
    gw::HeadlessBackend backend;
    gw::Driver driver;
    gw::MatchSetup setup;
    Module(gw::Vec2 screen, gw::MatchSetup s)
        : backend(engine, screen),
          driver(
              engine, [this] { backend.stepFrame(); }, backend.frameStep()),
          setup(std::move(s)) {
        engine.registerScene("Match", [this](gw::Scene& scene) { WireMatchScene(scene, setup); });
        engine.loadScene("Match");
    }
};

std::unique_ptr<Module> module;

// The page writes a text (match setup, command) here before the call that reads it.
constexpr std::size_t kTextBytes = 4096;
char textIn[kTextBytes];
std::string answer;

std::string takeText() { return std::string(textIn, strnlen(textIn, kTextBytes)); }

}  // namespace

/// Where the page writes a NUL-terminated text of at most 4095 bytes for gw_init or gw_drive.
GW_EXPORT(gw_text_buffer) char* gw_text_buffer() { return textIn; }

/// Starts the match named in the text buffer on a screen of width x height pixels; 0 when
/// the text names no match (the reason is logged).
GW_EXPORT(gw_init) int gw_init(int width, int height) {
    std::string why;
    std::optional<gw::MatchSetup> setup = gw::ParseMatchSetup(takeText(), &why);
    if (!setup || width <= 0 || height <= 0) {
        spdlog::error("gw_init: {}", setup ? "the screen has no size" : why);
        return 0;
    }
    module.reset();
    gw::Settings::ResetProcessState();
    module = std::make_unique<Module>(
        gw::Vec2{static_cast<float>(width), static_cast<float>(height)}, *setup);
    return 1;
}

/// Runs the frames that fit into seconds of real time (the rest carries to the next call).
GW_EXPORT(gw_frame) void gw_frame(double seconds) {
    if (module && seconds > 0 && seconds < 1) module->backend.advance(seconds);
}

/// A touch of finger 0 at (x, y) screen pixels: phase 0 began, 1 moved, 2 stationary, 3 ended.
GW_EXPORT(gw_touch) void gw_touch(int phase, float x, float y) {
    if (!module || phase < 0 || phase > 3) return;
    module->engine.pendingInput().touches.push_back(
        {0, {x, y}, static_cast<gw::TouchPhase>(phase)});
}

/// Runs the automation command in the text buffer; returns its NUL-terminated JSON answer,
/// valid until the next call.
GW_EXPORT(gw_drive) const char* gw_drive() {
    answer = module ? module->driver.execute(takeText()) : gw::Driver::error("gw_init first");
    return answer.c_str();
}
