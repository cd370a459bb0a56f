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
            backend.pollEvents(engine);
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
    auto firstFrame = [&] {
        if (backend.framesPresented() != 1) return;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        spdlog::info("first frame presented {:.1f} ms after the window began", ms);
    };

    if (config.drive) {
        Driver driver(
            engine,
            [&] {
                open = backend.frame(engine, fixedFrame) && open;
                firstFrame();
            },
            fixedFrame);
        if (config.addDriverCommands) config.addDriverCommands(driver);
        LineQueue queue;
        queue.start();
        while (open && !engine.quitRequested()) {
            bool eof = false;
            if (auto line = queue.take(eof)) {
                if (line->find_first_not_of(" \t\r") == std::string::npos) continue;
                std::cout << driver.execute(*line) << '\n' << std::flush;
                continue;
            }
            if (eof) break;
            // Waiting for the next command: the game's time stands still, the window stays drawn.
            open = backend.pollEvents(engine) && open;
            backend.present(engine);
            firstFrame();
            SDL_Delay(10);
        }
        engine.setBackend(nullptr);
        return 0;
    }

    auto last = Clock::now();
    while (open && !engine.quitRequested()) {
        const auto now = Clock::now();
        const float dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
        last = now;
        open = backend.frame(engine, dt);
        firstFrame();
        if (config.runSeconds > 0 &&
            std::chrono::duration<double>(Clock::now() - started).count() >= config.runSeconds)
            break;
        // Without a real vsync (software renderer, virtual displays) keep to about 60 frames a
        // second.
        const auto spent = Clock::now() - now;
        const auto budget = std::chrono::microseconds(16600);
        if (spent < budget)
            SDL_Delay(static_cast<Uint32>(
                std::chrono::duration_cast<std::chrono::milliseconds>(budget - spent).count()));
    }
    engine.setBackend(nullptr);
    return 0;
}

}  // namespace gw
