// What the game costs while nothing happens: the still title screen and a match waiting
// for the player's touch, in a real window on a virtual X screen (Xvfb), with the renderer
// that the game picks itself. Reports a core's share of CPU (the scheduler's nanoseconds;
// median of five runs), resident memory and threads; and how long the windowed driver
// takes for ten seconds of game time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/window_harness.h"

namespace gw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ProcessUse {
    double cpuSeconds = -1;  // user + system
    double rssMb = -1;
    int threads = -1;
};

ProcessUse readUse(pid_t pid) {
    ProcessUse u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, start after its ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return u;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    if (fields.size() < 13) return u;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    u.cpuSeconds = (std::stod(fields[11]) + std::stod(fields[12])) / tick;  // utime, stime
    // Ticks are a hundredth of a second, a sixth of the share to tell apart over the time
    // measured: the scheduler's nanoseconds per thread, when the kernel keeps them.
    double ns = 0;
    bool all = true;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream sched(task.path() / "schedstat");
        double onCpu = -1;
        if (!(sched >> onCpu)) all = false;
        ns += onCpu;
    }
    if (!ec && all && ns > 0) u.cpuSeconds = ns / 1e9;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) u.rssMb = std::stod(line.substr(6)) / 1024.0;
        if (line.rfind("Threads:", 0) == 0) u.threads = std::stoi(line.substr(8));
    }
    return u;
}

// A profile past the tutorial, so the window opens on the title screen.
bool preparedProfile(const fs::path& dir) {
    test::Child game;
    if (!game.start({GW_GAME_BINARY, "--headless", "--drive", "--data-dir", dir.string()},
                    test::environmentWith({test::childAsan}), true))
        return false;
    // The splash runs first; the tutorial starts after it.
    const bool done = test::ok(game.command("advance 3")) &&
                      test::ok(game.command("tutorial finish")) &&
                      test::ok(game.command("advance 1"));
    game.send("quit");
    game.wait(5000ms);
    return done;
}

void BM_Idle(benchmark::State& state, std::vector<std::string> args) {
    test::VirtualScreen screen("1920x1080x24");
    if (screen.display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("gw-idle-" + std::to_string(getpid()));
    fs::create_directories(dir);
    if (!preparedProfile(dir)) {
        state.SkipWithError("the profile could not be prepared");
        return;
    }
    std::vector<std::string> argv{GW_GAME_BINARY, "--data-dir", dir.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const double settle = 4, measure = 6;
    for (auto _ : state) {
        test::Child game;
        if (!game.start(argv, screen.gameEnvironment(), false)) {
            state.SkipWithError("the game did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        const ProcessUse a = readUse(game.pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(measure));
        const ProcessUse b = readUse(game.pid());
        if (a.cpuSeconds < 0 || b.cpuSeconds < 0) {
            state.SkipWithError("the game ended early");
            break;
        }
        state.SetIterationTime(measure);
        state.counters["cpu_%"] = 100.0 * (b.cpuSeconds - a.cpuSeconds) / measure;
        state.counters["rss_MB"] = b.rssMb;
        state.counters["threads"] = b.threads;
    }
    fs::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_Idle, still_title_screen, std::vector<std::string>{})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Idle, single_player_match_waiting_for_a_touch,
                  std::vector<std::string>{"--match", "easy human"})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Idle, two_player_match_between_turns,
                  std::vector<std::string>{"--match", "easy human,human"})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond);

// Wall time of `advance 10` in the windowed driver: ten seconds of game time stepped
// without drawing each step, one frame presented at the end.
void BM_WindowedAdvance10(benchmark::State& state) {
    test::VirtualScreen screen("1920x1080x24");
    if (screen.display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("gw-advance-" + std::to_string(getpid()));
    fs::create_directories(dir);
    test::Child game;
    if (!game.start(
            {GW_GAME_BINARY, "--drive", "--data-dir", dir.string(), "--match", "easy human"},
            screen.gameEnvironment(), true) ||
        !test::ok(game.command("advance 1"))) {
        state.SkipWithError("the game did not answer");
        fs::remove_all(dir);
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!test::ok(game.command("advance 10"))) {
            state.SkipWithError("advance failed");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    game.send("quit");
    game.wait(5000ms);
    fs::remove_all(dir);
}
BENCHMARK(BM_WindowedAdvance10)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gw
