#include "engine/sdl/sdl_app.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/sdl/sdl_backend.h"

namespace gw {

namespace {

constexpr float fixedFrame = 1.0f / 60.0f;
// Frames in a row that present nothing before the loop waits for events.
constexpr int kStillFrames = 30;
// The longest wait: what changes by time alone, with no delayed call behind it (a clock that
// counts seconds, a message the relay delivers), shows at most this late.
constexpr double kLongestWait = 0.1;

using Clock = std::chrono::steady_clock;

// Lines read from stdin on a thread of their own; the main thread takes them between frames.
// The thread may outlive the run (it blocks in getline until stdin closes), so the lines it
// fills are shared with it rather than owned by the caller's stack.
class LineQueue {
  public:
    void start() {
        std::thread([state = state_] {
            std::string line;
            while (std::getline(std::cin, line)) {
                std::lock_guard lock(state->m);
                state->lines.push_back(line);
            }
            std::lock_guard lock(state->m);
            state->closed = true;
        }).detach();
    }
    /// The next line, nothing when none is waiting; sets eof once input ended and all is taken.
    std::optional<std::string> take(bool& eof) {
        std::lock_guard lock(state_->m);
        if (state_->lines.empty()) {
            eof = state_->closed;
            return std::nullopt;
        }
        std::string l = std::move(state_->lines.front());
        state_->lines.pop_front();
        return l;
    }

  private:
    struct State {
        std::mutex m;
        std::deque<std::string> lines;
        bool closed = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

int runSdlApp(Engine& engine, const SdlAppConfig& config) {
    const auto started = Clock::now();
    SdlBackend backend;
    WindowOptions wo;
    wo.width = config.width;
    wo.height = config.height;
    wo.hidden = !config.screenshot.empty();
    std::string error;
    if (!backend.open(wo, !config.screenshot.empty() || config.drive, error)) {
        std::cerr << "gallowind: " << error << '\n';
        return 1;
    }
    engine.setBackend(&backend);
    spdlog::debug("window open {:.1f} ms after the window began",
                  std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    engine.loadScene(config.firstScene);

    if (!config.screenshot.empty()) {
        for (double t = 0; t < config.screenshotSeconds; t += fixedFrame) {
            (void)backend.pollEvents(engine);
            engine.step(fixedFrame);
        }
        if (!backend.screenshot(engine, config.screenshot, error)) {
            std::cerr << "gallowind: --screenshot: " << error << '\n';
            engine.setBackend(nullptr);
            return 2;
        }
        engine.setBackend(nullptr);
        return 0;
    }

    bool open = true;
    bool firstLogged = false;
    auto firstFrame = [&] {
        if (firstLogged || backend.framesPresented() == 0) return;
        firstLogged = true;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        spdlog::info("first frame presented {:.1f} ms after the window began", ms);
    };

    if (config.drive) {
        // Game time moves only with commands. A frame is presented when something looks at
        // the window: after each command (the end of an advance, a tap) and when the window
        // or a click from outside asks; the steps of an advance are not drawn.
        Driver driver(
            engine, [&] { open = backend.step(engine, fixedFrame) && open; }, fixedFrame);
        if (config.addDriverCommands) config.addDriverCommands(driver);
        LineQueue queue;
        queue.start();
        while (open && !engine.quitRequested()) {
            bool eof = false;
            if (auto line = queue.take(eof)) {
                if (line->find_first_not_of(" \t\r") == std::string::npos) continue;
                std::cout << driver.execute(*line) << '\n' << std::flush;
                backend.present(engine);
                firstFrame();
                continue;
            }
            if (eof) break;
            // Between commands the game stands still: only the window itself (uncovered,
            // resized) asks for a frame.
            open = backend.pollEvents(engine) && open;
            if (backend.needsRedraw()) backend.present(engine);
            firstFrame();
            SDL_WaitEventTimeout(nullptr, 10);
        }
        engine.setBackend(nullptr);
        return 0;
    }

    // Steps at the display's rate; a frame that looks like the last one is not drawn. Once
    // the picture has stood still for a while, the loop sleeps until an event comes or the
    // next delayed call falls due, waking now and then for what changes by time alone.
    const auto budget = std::chrono::duration<double>(1.0 / backend.refreshRate());
    auto last = Clock::now();
    int stillFrames = 0;
    double slept = 0;  // seconds the loop chose to wait before this frame
    while (open && !engine.quitRequested()) {
        const auto now = Clock::now();
        const float dt = std::min(static_cast<float>(0.1 + slept),
                                  std::chrono::duration<float>(now - last).count());
        last = now;
        const std::uint64_t presented = backend.framesPresented();
        open = backend.frame(engine, dt);
        stillFrames = backend.framesPresented() == presented ? stillFrames + 1 : 0;
        firstFrame();
        if (config.runSeconds > 0 &&
            std::chrono::duration<double>(Clock::now() - started).count() >= config.runSeconds)
            break;
        slept = 0;
        if (stillFrames >= kStillFrames && backend.mayWait()) {
            double wait = kLongestWait;
            if (const auto next = engine.secondsToNextCall()) wait = std::min(wait, *next);
            // A call due within the frame's own budget keeps the display's rate.
            if (wait > budget.count()) {
                SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000));
                slept = wait;
                continue;
            }
        }
        const auto spent = Clock::now() - now;
        if (spent < budget) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(budget - spent);
            if (wait.count() > 0) SDL_Delay(static_cast<Uint32>(wait.count()));
        }
    }
    engine.setBackend(nullptr);
    return 0;
}

}  // namespace gw
