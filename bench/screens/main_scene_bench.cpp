// The menus' main scene: loading it (every return from a match reloads it), one idle frame
// of the title screen, and one language switch that re-translates every registered text.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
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
