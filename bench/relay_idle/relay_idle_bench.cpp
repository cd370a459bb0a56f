// A relay held at its descriptor limit by clients that stay, with one more waiting to be
// let in: it should wait, not spin. Reports the share of a core the relay process used over
// two seconds of that, for one, two and four event loops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {
namespace {

/// CPU seconds the process has used, user and system.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

void BM_RelayAtTheDescriptorLimit(benchmark::State& state) {
    RelayProcess relay({"--threads", std::to_string(state.range(0))}, {.maxOpenFiles = 64});
    std::vector<std::unique_ptr<RawSocket>> held;
    for (int i = 0; i < 100; ++i) {
        auto s = std::make_unique<RawSocket>(relay.port());
        if (s->handshake())
            s->sendFrame(
                frameOf({Hello{kProtocolVersion, kAppId, "bench", "u-" + std::to_string(i), "n"}}));
        held.push_back(std::move(s));
    }
    RawSocket waiting(relay.port());
    double share = 0;
    for (auto _ : state) {
        const double before = cpuSeconds(relay.pid());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = (cpuSeconds(relay.pid()) - before) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["relay_core_share"] = share;
}
BENCHMARK(BM_RelayAtTheDescriptorLimit)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace gw::relay::test
