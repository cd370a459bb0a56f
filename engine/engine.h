// Engine: the frame loop of the scene layer. Owns the current scene, game time and the
// time scale, the frame's input, the UI event system and resources. A backend (SDL window
// or headless) feeds input, calls step() once per frame and draws the scene.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/input.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace gw {

class Engine;

/// What a backend offers the engine; the headless backend draws nothing.
class Backend {
  public:
    virtual ~Backend() = default;
    /// Drawable size in pixels.
    virtual Vec2 screenSize() const = 0;
    /// Writes the current frame as a PNG; false with a reason when the backend cannot.
    [[nodiscard]] virtual bool screenshot(Engine& engine, const std::string& file,
                                          std::string& error) {
        (void)engine;
        (void)file;
        error = "this backend has no screen";
        return false;
    }
};

class Engine {
  public:
    using Wiring = std::function<void(Scene&)>;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Scenes ----
    void registerScene(std::string name, Wiring wiring);
    bool hasScene(const std::string& name) const { return wirings_.count(name) != 0; }
    /// Loads a registered scene: at the end of the current frame when called during one,
    /// at once otherwise. Every object of the old scene is destroyed first.
    void loadScene(const std::string& name);
    /// The current scene; an empty one before the first load.
    Scene& scene() { return *scene_; }
    const Scene& scene() const { return *scene_; }

    // ---- Time (seconds) ----
    double time() const { return time_; }  ///< game time
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    /// 0 stops game time: delayed calls, animations and movement wait.
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    std::uint64_t frameCount() const { return frameCount_; }
    /// Real seconds until the scene's next delayed call falls due (0 when one is due now);
    /// nothing when none is pending or game time stands still.
    [[nodiscard]] std::optional<double> secondsToNextCall() const;

    // ---- Input ----
    /// Where the backend puts what it sees before the next step.
    InputFrame& pendingInput() { return pending_; }
    /// What the current frame sees.
    const InputFrame& input() const { return current_; }

    // ---- Screen, UI, resources ----
    void setBackend(Backend* backend) { backend_ = backend; }
    Backend* backend() const { return backend_; }
    Vec2 screenSize() const;
    UiSystem& ui() { return ui_; }
    Resources& resources() { return resources_; }

    // ---- Application lifecycle ----
    /// The app goes to the background (true) or returns to the foreground (false), as the
    /// window (minimised or hidden, restored or shown) or the driver says. Only a change
    /// counts; components hear it through onApplicationPause, between frames (a call made
    /// during a frame is delivered when the frame ends).
    void setApplicationPaused(bool paused);
    bool applicationPaused() const { return appPaused_; }
    /// The app quits: whatever ended the run (the window closed, `quit`, the end of the
    /// driver's input) calls this once before the process ends, outside a frame, and the
    /// components hear it through onApplicationQuit. Later calls do nothing.
    void endApplication();

    // ---- Frame ----
    /// Runs one frame of realDt seconds of real time.
    void step(float realDt);
    bool inFrame() const { return inFrame_; }
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    /// Called after every frame (the driver and backends hook in here).
    std::function<void()> afterFrame;

  private:
    void doLoad(const std::string& name);

    std::map<std::string, Wiring> wirings_;
    std::unique_ptr<Scene> scene_;
    std::string pendingScene_;
    double time_ = 0, unscaledTime_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
    std::uint64_t frameCount_ = 0;
    InputFrame pending_, current_;
    Backend* backend_ = nullptr;
    UiSystem ui_;
    Resources resources_;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool appPaused_ = false;
    bool appPauseToDeliver_ = false;
    bool appEnded_ = false;
};

}  // namespace gw
