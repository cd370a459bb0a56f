// One hashed write on a full profile (every product owned, four highscores): the time from
// SaveData's call to its return, committed to a database on disk. Reports the median and the
// 99th percentile as counters (microseconds), for both commit modes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_start_up.h"

namespace {

// Owns a throwaway database directory for one benchmark call. The constructor opens the store,
// attaches antiCheat to it and only then runs start-up and fills the profile, all outside the
// timed loops.
struct Profile {
    std::filesystem::path dir;
    std::unique_ptr<gw::KeyValueStore> store;
    gw::AntiCheatSystem antiCheat;

    explicit Profile(gw::Durability durability) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "gallowind-bench-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs the writable buffer of pattern. The
        // unique name keeps the runs of the two commit modes from sharing a database.
        dir = ::mkdtemp(pattern.data());
        store = gw::KeyValueStore::open(dir / "profile.db", durability).store;
        antiCheat.attach(*store, "bench-device-0123456789abcdef");
        gw::RunProfileStartUp(antiCheat, "en", 1987654321);
        const gw::ProductTableSizes& t = antiCheat.productTables;
        const std::pair<int, int> blocks[] = {{gw::kMemoPacksFirst, t.memoPacks},
                                              {gw::kBackCardsFirst, t.backCards},
                                              {gw::kAvatarsFirst, t.avatars},
                                              {gw::kBackgroundsFirst, t.backgrounds},
                                              {gw::kChatsFirst, t.chats}};
        // Each block covers the product numbers first to first + count - 1; a count of 0 writes
        // nothing.
        for (auto [first, count] : blocks) {
            for (int j = 0; j < count; ++j) (void)antiCheat.SaveData(gw::GekauftKey(first + j), 1);
        }
        // v grows before each use, so the first key that is not skipped gets 20, the next 37, and
        // no two share a value.
        int v = 3;
        for (const std::string& key : antiCheat.protectedIntKeys) {
            if (key != "DeviceID" && !key.starts_with("Product_"))
                (void)antiCheat.SaveData(key, v += 17);
        }
        // Scores fall while fails and times rise: entry 0 is 9000, 10 and 40.25, entry 3 is 6000,
        // 13 and 43.25. Names go straight to the store, not through SaveData.
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            (void)antiCheat.SaveData("HighscoreScore" + n, 9000 - 1000 * i);
            (void)antiCheat.SaveData("HighscoreFails" + n, 10 + i);
            (void)antiCheat.SaveData("HighscoreTime" + n, 40.25f + static_cast<float>(i));
            (void)store->setString("HighscoreName" + n, "player " + n);
        }
        (void)store->setInt("HighscoreAnzahl", 4);
    }
    ~Profile() {
        // The store is destroyed before its directory is deleted, so antiCheat must not be used
        // past this point.
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

void HashedWrite(benchmark::State& state) {
    Profile profile(state.range(0) ? gw::Durability::full : gw::Durability::normal);
    std::vector<double> micros;
    micros.reserve(100000);
    int coins = 1000;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Incrementing first makes every write a new value, starting at 1001.
        const gw::SaveOutcome outcome = profile.antiCheat.SaveData("Coins", ++coins);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(outcome);
        if (outcome != gw::SaveOutcome::written)
            state.SkipWithError("the hashed write was refused");
        const double us = std::chrono::duration<double, std::micro>(end - start).count();
        // SetIterationTime expects seconds. The push_back below runs after end is taken, so growth
        // of the vector is in no sample.
        state.SetIterationTime(us / 1e6);
        micros.push_back(us);
    }
    // Without samples, the indexing and back() below would be undefined.
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    // Integer division picks the rank in the sorted samples: 1000 samples give index 990, a single
    // one index 0.
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["max_us"] = micros.back();
    state.SetLabel(state.range(0) ? "synchronous=FULL" : "synchronous=NORMAL");
}
// Arg 0 selects normal durability and 1 full.
BENCHMARK(HashedWrite)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// The save string alone: the part of a hashed write that reads the profile (twice per write).
void BuildSaveString(benchmark::State& state) {
    Profile profile(gw::Durability::normal);
    for (auto _ : state) benchmark::DoNotOptimize(profile.antiCheat.BuildSaveString());
}
BENCHMARK(BuildSaveString)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
