// How long the match takes to deal, to run one frame, and to play a whole match between
// computer opponents on the headless backend.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "match/game_controller.h"
#include "match/match_scene.h"
#include "match/settings.h"

namespace {

std::vector<std::string> pack() {
    std::vector<std::string> p;
    for (int k = 0; k < 12; ++k) {
        // Appended piece by piece: GCC 12 warns falsely on operator+ here in release builds.
        for (const char* end : {"a", "b", "ab"}) {
            std::string name("s");
            name.append(std::to_string(k)).append(end);
            p.push_back(std::move(name));
        }
    }
    return p;
}

struct Match {
    gw::Engine engine;
    gw::HeadlessBackend backend;
    gw::MatchSetup setup;
    Match(const char* text, float step, std::uint32_t seed) : backend(engine, {1280, 720}, step) {
        gw::Settings::ResetProcessState();
        std::string error;
        const std::optional<gw::MatchSetup> parsed = gw::ParseMatchSetup(text, &error);
        if (!parsed) {
            std::fprintf(stderr, "match_bench: %s: %s\n", text, error.c_str());
            std::abort();
        }
        setup = *parsed;
        engine.registerScene("Match", [this, seed](gw::Scene& s) {
            gw::MatchSceneOptions opt;
            opt.pack = pack();
            opt.seed = seed;
            gw::WireMatchScene(s, setup, opt);
        });
        engine.loadScene("Match");
        backend.stepFrame();
    }
    gw::GameController& gc() { return *gw::GameController::of(engine.scene()); }
};

// Wiring the scene and dealing an expert board with four computer opponents.
void BM_DealExpertBoard(benchmark::State& state) {
    std::uint32_t seed = 1;
    for (auto _ : state) {
        Match m("expert ki1,ki2,ki3,ki4", 1.0f / 60, seed++);
        benchmark::DoNotOptimize(m.gc().chooseCount);
    }
}
BENCHMARK(BM_DealExpertBoard)->Unit(benchmark::kMicrosecond);

// One 60 Hz frame of an expert match while the cards fly in, turn and the clock runs.
void BM_MatchFrame(benchmark::State& state) {
    Match m("expert ki1,ki2,ki3,ki4", 1.0f / 60, 7);
    for (auto _ : state) {
        m.backend.stepFrame();
        if (m.gc().isGameFinished) {
            state.PauseTiming();
            m.engine.loadScene("Match");
            m.backend.stepFrame();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

// A whole expert match between four computer opponents, in 0.25 s frames.
void BM_ComputerMatch(benchmark::State& state) {
    std::uint32_t seed = 100;
    double gameSeconds = 0;
    for (auto _ : state) {
        Match m("expert ki1,ki2,ki3,ki4", 0.25f, seed++);
        while (!m.gc().isGameFinished && m.engine.time() < 4000) m.backend.stepFrame();
        gameSeconds += m.engine.time();
    }
    state.counters["game_s_per_match"] =
        benchmark::Counter(gameSeconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ComputerMatch)->Unit(benchmark::kMillisecond);

}  // namespace
