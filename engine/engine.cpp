/*
 * Advances the game one frame at a time: clocks and input first, then the scene, then whatever had
 * to wait. Scene loads and pause notices requested during a frame are held until it ends, so
 * components never lose their scene while running; outside a frame they happen at once.
 */
#include "engine/engine.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace gw {

Engine::Engine() : scene_(std::make_unique<Scene>(*this, "")) {}

// Cleared while the engine's members still exist, since components can reach the engine through
// their scene.
Engine::~Engine() { scene_->clear(); }

void Engine::registerScene(std::string name, Wiring wiring) {
    wirings_[std::move(name)] = std::move(wiring);
}

void Engine::loadScene(const std::string& name) {
    if (!hasScene(name)) {
        spdlog::error("scene '{}' is not registered", name);
        return;
    }
    if (inFrame_) {
        // A later request in the same frame replaces this one.
        pendingScene_ = name;
    } else {
        doLoad(name);
    }
}

void Engine::doLoad(const std::string& name) {
    scene_->clear();
    ui_.reset();
    scene_ = std::make_unique<Scene>(*this, name);
    scene_->beginWiring();
    wirings_.at(name)(*scene_);
    scene_->endWiring();
}

void Engine::setApplicationPaused(bool paused) {
    if (paused == appPaused_) return;
    appPaused_ = paused;
    spdlog::info("application {}", paused ? "paused" : "resumed");
    if (inFrame_) {
        appPauseToDeliver_ = !appPauseToDeliver_;  // there and back in one frame: nothing
        return;
    }
    scene_->applicationPauseAll(paused);
    scene_->flushDestroyed();
}

void Engine::endApplication() {
    if (appEnded_) return;
    appEnded_ = true;
    quitRequested_ = true;
    spdlog::info("application quits");
    scene_->applicationQuitAll();
    scene_->flushDestroyed();
}

Vec2 Engine::screenSize() const { return backend_ ? backend_->screenSize() : Vec2{1280, 720}; }

void Engine::step(float realDt) {
    inFrame_ = true;
    ++frameCount_;
    unscaledDeltaTime_ = realDt;
    deltaTime_ = realDt * timeScale_;
    unscaledTime_ += realDt;
    time_ += deltaTime_;
    // Input that arrives during this frame goes into the fresh pending_ and waits for the next.
    current_ = std::move(pending_);
    pending_ = InputFrame{};

    scene_->startPending();
    ui_.dispatch(*this, current_);
    scene_->updateAll(deltaTime_);
    scene_->runDelayedCalls(time_);
    scene_->flushDestroyed();
    inFrame_ = false;
    if (!pendingScene_.empty()) {
        std::string next = std::move(pendingScene_);
        // A moved-from string has no guaranteed content, so it is emptied explicitly.
        pendingScene_.clear();
        doLoad(next);
    }
    if (appPauseToDeliver_) {
        appPauseToDeliver_ = false;
        scene_->applicationPauseAll(appPaused_);
        scene_->flushDestroyed();
    }
    if (afterFrame) afterFrame();
}

// Converts game time to real seconds: due at 12, now 10, scale 0.5 gives 4.
std::optional<double> Engine::secondsToNextCall() const {
    const std::optional<double> due = scene_->scheduler().nextDue();
    if (!due || timeScale_ <= 0) return std::nullopt;
    return std::max(0.0, (*due - time_) / timeScale_);
}

}  // namespace gw
