// The window's speed with the software renderer: how long the game takes from process
// start to its first presented frame, and the CPU time of one frame of a board of 36
// cards that keep turning (drawn and presented, off-screen when there is no display).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/gallery.h"
#include "engine/engine.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/world.h"

extern char** environ;

namespace gw {
namespace {

// Seconds from spawning the game until it logs its first presented frame.
double firstFrameSeconds(const std::vector<std::string>& extraArgs) {
    int err[2];
    if (::pipe(err) != 0) return -1;
    std::vector<std::string> argv{GW_GAME_BINARY, "--run-seconds", "0.001"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("SDL_RENDER_DRIVER=", 0) != 0) env.emplace_back(*e);
    env.emplace_back("SDL_RENDER_DRIVER=software");
    env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    // Without a display the game refuses an invisible window unless the driver is asked for.
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        env.emplace_back("SDL_VIDEODRIVER=offscreen");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(err[1]);
    if (rc != 0) return -1;
    std::string log;
    double seconds = -1;
    while (seconds < 0) {
        pollfd p{err[0], POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) break;
        char buf[1024];
        const ssize_t n = ::read(err[0], buf, sizeof buf);
        if (n <= 0) break;
        log.append(buf, static_cast<std::size_t>(n));
        if (log.find("first frame presented") != std::string::npos)
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(err[0]);
    int status = 0;
    for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(10000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return seconds;
}

void BM_StartToFirstFrame(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        const double s = firstFrameSeconds(args);
        if (s < 0) {
            state.SkipWithError("the game did not present a frame");
            return;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK_CAPTURE(BM_StartToFirstFrame, splash, std::vector<std::string>{})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, gallery, std::vector<std::string>{"--gallery"})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A card that turns all the time: squeezed to its edge, then opened on the other side.
struct Turning : ComponentOf<Turning> {
    std::string_view typeName() const override { return "Turning"; }
    float phase = 0;
    GameObject* picture = nullptr;
    void update(float dt) override {
        phase += dt * 3.0f;
        const float c = std::cos(phase);
        gameObject().transform.localScale = {std::abs(c) * 1.6f, 1.6f};
        const bool face = c < 0;
        getComponent<SpriteRenderer>()->sprite = face ? "@card/face" : "@back/2";
        picture->setActive(face);
    }
};

// A hidden window on the software renderer without vsync, so frames measure drawing alone.
bool openBenchWindow(SdlBackend& backend, Engine& engine, benchmark::State& state) {
    setenv("SDL_RENDER_DRIVER", "software", 1);
    WindowOptions wo;
    wo.vsync = false;
    wo.hidden = true;
    std::string error;
    if (!backend.open(wo, true, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    engine.setBackend(&backend);
    return true;
}

void BM_FrameWith36TurningCards(benchmark::State& state) {
    Engine engine;
    SdlBackend backend;
    if (!openBenchWindow(backend, engine, state)) return;
    const char* pictures[] = {
        "\u2600\uFE0F", "\u2601\uFE0F",     "\u26C5",
        "\U0001F43B",   "\u2744\uFE0F",     "\U0001F43B\u200D\u2744\uFE0F",
        "\U0001F9D1",   "\U0001F680",       "\U0001F9D1\u200D\U0001F680",
        "\U0001F308",   "\U0001F3F3\uFE0F", "\U0001F3F3\uFE0F\u200D\U0001F308"};
    engine.registerScene("Board", [&](Scene& s) {
        GameObject& cam = s.create("Main Camera");
        cam.addComponent<Camera>();
        GameObject& bg = s.create("Background");
        auto& bgs = bg.addComponent<SpriteRenderer>();
        bgs.sprite = "@background/0";
        bgs.size = {17.8f, 10};
        bgs.sortingOrder = -2;
        GameObject& table = s.create("Table");
        auto& ts = table.addComponent<SpriteRenderer>();
        ts.sprite = "@table/0";
        ts.size = {17, 9.5f};
        ts.sortingOrder = -1;
        for (int i = 0; i < 36; ++i) {
            GameObject& card = s.create(std::to_string(i) + "(Clone)");
            card.transform.position = {-7.2f + (i % 9) * 1.8f, 2.7f - (i / 9) * 1.8f};
            auto& sr = card.addComponent<SpriteRenderer>();
            sr.sprite = "@back/2";
            GameObject& pic = s.create("Picture", &card);
            auto& ps = pic.addComponent<SpriteRenderer>();
            ps.sprite = pictures[i % 12];
            ps.size = {0.7f, 0.7f};
            ps.sortingOrder = 1;
            auto& t = card.addComponent<Turning>();
            t.phase = i * 0.37f;
            t.picture = &pic;
        }
    });
    engine.loadScene("Board");
    for (int i = 0; i < 120; ++i) (void)backend.frame(engine, 1.0f / 60);  // pictures cached
    for (auto _ : state) (void)backend.frame(engine, 1.0f / 60);
    state.SetLabel(backend.rendererName() + " renderer, " +
                   std::to_string(static_cast<int>(backend.screenSize().x)) + "x" +
                   std::to_string(static_cast<int>(backend.screenSize().y)));
    engine.setBackend(nullptr);
}
BENCHMARK(BM_FrameWith36TurningCards)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A busy UI screen: the gallery's first page, 57 small cards on 19 rounded rows with
// shadows, a header and two buttons.
void BM_FrameGalleryPage(benchmark::State& state) {
    Engine engine;
    SdlBackend backend;
    if (!openBenchWindow(backend, engine, state)) return;
    engine.registerScene("Gallery", wireGallery);
    engine.loadScene("Gallery");
    for (int i = 0; i < 60; ++i) (void)backend.frame(engine, 1.0f / 60);
    // The page stands still; drawn every frame all the same, to measure the drawing.
    for (auto _ : state) {
        backend.invalidate();
        (void)backend.frame(engine, 1.0f / 60);
    }
    engine.setBackend(nullptr);
}
BENCHMARK(BM_FrameGalleryPage)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gw
