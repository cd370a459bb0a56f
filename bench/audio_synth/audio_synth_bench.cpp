// Start-up cost of the sound bank: every effect and piece of music synthesised in full,
// as the game does once when it starts. Run it pinned to one core (taskset -c 0) to see
// the cost on a machine without spare cores.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "audio/sound_bank.h"

namespace {

void BM_SynthesizeSoundBank(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    double audioSeconds = 0;
    std::size_t clips = 0;
    for (auto _ : state) {
        gw::SoundBank bank = gw::SoundBank::synthesize();
        audioSeconds = 0;
        for (const auto& c : bank.clips()) audioSeconds += c->length();
        clips = bank.clips().size();
        benchmark::DoNotOptimize(bank.clips().data());
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["audio_s"] = audioSeconds;
    // Seconds of audio made per second of work.
    state.counters["audio_rate"] = benchmark::Counter(
        audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SynthesizeSoundBank)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
