// The menus' main scene: loading it (every return from a match reloads it), one idle frame
// of the title screen, and one language switch that re-translates every registered text.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/ui.h"
#include "match/settings.h"
#include "profile/profile_data.h"
#include "screens/main_scene.h"
#include "screens/screen_hooks.h"
#include "screens/settings_menu.h"
#include "text/translator.h"

namespace gw {
namespace {

struct Fixture {
    Engine engine;
    HeadlessBackend backend{engine};
    Fixture() {
        spdlog::set_level(spdlog::level::err);  // no clips are wired: keep the figures readable
        Settings::ResetProcessState();
        MainSceneDeps deps;
        deps.saved = std::make_shared<MemoryProfileData>();
        engine.registerScene("Main Scene", [deps](Scene& s) { wireMainScene(s, deps); });
        engine.loadScene("Main Scene");
        backend.advance(1.0);
    }
};

void BM_LoadMainScene(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.engine.loadScene("Main Scene");
        f.backend.stepFrame();  // awake, enable and start run here
    }
    state.counters["objects"] = static_cast<double>(f.engine.scene().objects().size());
}
BENCHMARK(BM_LoadMainScene)->Unit(benchmark::kMillisecond);

void BM_TitleScreenFrame(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.backend.stepFrame();
}
BENCHMARK(BM_TitleScreenFrame)->Unit(benchmark::kMicrosecond);

// Every shown UI rectangle of the title screen laid out, as drawing and the hit test take
// them each frame: on a desktop window and on a phone held upright, where rectangles laid out
// for a wider screen are kept inside it.
void BM_TitleScreenLayout(benchmark::State& state) {
    Fixture f;
    const bool upright = state.range(0) != 0;
    f.backend.setScreenSize(upright ? Vec2{1170, 2532} : Vec2{1280, 720});
    f.backend.stepFrame();
    std::size_t items = 0;
    for (auto _ : state) {
        const auto shown = f.engine.ui().visibleItems(f.engine.scene());
        items = shown.size();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["items"] = static_cast<double>(items);
    state.SetLabel(upright ? "upright 1170x2532" : "lying 1280x720");
}
BENCHMARK(BM_TitleScreenLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LanguageSwitch(benchmark::State& state) {
    Fixture f;
    auto* settings = f.engine.scene().findWithTag("GameController")->getComponent<SettingsMenu>();
    for (auto _ : state) settings->ChangeLanguage(true);
    state.counters["registered"] =
        static_cast<double>(ScreenHooks::of(f.engine.scene()).translator->registeredCount());
}
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gw
