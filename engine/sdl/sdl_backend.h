// The window backend: an SDL window and renderer, fonts and pictures, mouse, touch and
// keys turned into the engine's input, frames drawn by SceneRenderer and presented with
// vsync, only when the picture changed. Without a GPU it draws with SDL's software
// renderer. Screenshots render off-screen into a texture, so they work without a display.
#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/sdl/glyph_cache.h"
#include "engine/sdl/scene_renderer.h"

namespace gw {

struct WindowOptions {
    std::string title = "Gallowind";
    int width = 1280, height = 720;
    bool hidden = false;  ///< no visible window (screenshots, benchmarks)
    bool vsync = true;
    bool prepaint = true;  ///< paint the "@" pictures on worker threads at start
};

class SdlBackend : public Backend {
  public:
    /// The window's least size in pixels (unless it was opened smaller on purpose).
    static constexpr int kMinimumWidth = 960, kMinimumHeight = 540;

    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// Starts SDL (falling back to an off-screen video driver when there is no display and
    /// allowOffscreen is set), opens the window, the renderer and the fonts.
    [[nodiscard]] bool open(const WindowOptions& options, bool allowOffscreen, std::string& error);

    // ---- Backend ----
    Vec2 screenSize() const override;
    [[nodiscard]] bool screenshot(Engine& engine, const std::string& file,
                                  std::string& error) override;

    // ---- Frames ----
    /// Turns pending SDL events into engine input; false when the window was closed.
    [[nodiscard]] bool pollEvents(Engine& engine);
    /// Adds stationary touches for held fingers; call right before Engine::step.
    void prepareInput(Engine& engine);
    /// Draws the current scene and presents it when it looks different from the frame last
    /// presented, or the window asked to be drawn again; true when it presented.
    bool present(Engine& engine);
    /// Events (and the repeats of a held arrow) and a step of dt seconds, without drawing;
    /// false when the window was closed.
    [[nodiscard]] bool step(Engine& engine, float dt);
    /// One whole frame: events, a step of dt seconds, drawing when something changed.
    [[nodiscard]] bool frame(Engine& engine, float dt);
    /// The next present() draws even when nothing changed.
    void invalidate() { dirty_ = true; }
    /// True when the window asked to be drawn again (or nothing was presented yet).
    [[nodiscard]] bool needsRedraw() const { return dirty_; }
    /// True when the window may sleep until the next event once its picture stands still:
    /// no finger or button held, no arrow repeating, no field being typed into (its caret
    /// blinks on its own).
    [[nodiscard]] bool mayWait() const {
        return down_.empty() && !repeat_.holding() && !textInput_ && !dirty_;
    }
    /// Frames per second that the display shows (60 when it does not say).
    [[nodiscard]] int refreshRate() const;

    /// The game's meaning of an SDL game-controller button, or nothing for buttons it leaves.
    [[nodiscard]] static std::optional<PadButton> padButton(int sdlButton);

    /// F11: the whole display, or back to the window it was.
    void toggleFullscreen();
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    [[nodiscard]] std::string rendererName() const;
    [[nodiscard]] std::uint64_t framesPresented() const { return presented_; }
    /// True when the last frame presented drew stand-ins for shapes not painted yet; the
    /// next frame draws that part again.
    [[nodiscard]] bool frameUnfinished() const { return !unfinished_.empty(); }

  private:
    /// False on an X server where no window manager runs (a bare Xvfb, a kiosk).
    bool hasWindowManager() const;
    /// Sizes the window back up to its minimum when nobody else does.
    void keepMinimumSize();
    bool createRenderer(const WindowOptions& options, std::string& error);
    Vec2 toPixels(float wx, float wy) const;
    void touch(Engine& engine, int finger, Vec2 pos, TouchPhase phase);
    /// Controllers coming and going, their buttons and left stick as keys.
    void padEvent(InputFrame& in, const SDL_Event& e);

    struct Pad {
        SDL_GameController* controller;
        int stickX, stickY;  // where each axis of the left stick was pushed: -1, 0, 1
    };
    std::map<SDL_JoystickID, Pad> pads_;
    KeyRepeat repeat_;  // the arrow held on the keys, the pad or the stick
    bool padsStarted_ = false;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    GlyphCache glyphs_;
    SceneRenderer sceneRenderer_{glyphs_};
    std::map<SDL_FingerID, int> fingers_;  // SDL finger → engine finger id (1, 2, ...)
    std::map<int, Vec2> down_;             // engine finger id → last position
    Vec2 mouse_;
    bool textInput_ = false;
    bool sdlStarted_ = false;
    std::uint64_t presented_ = 0;
    SceneRenderer::Shape lastShape_;  // of the frame last presented
    Rect unfinished_;                 // of that frame: to be drawn again
    bool keepsFrame_ = false;         // the window holds the last frame: parts may be drawn
    bool dirty_ = true;
    bool fullscreenByHand_ = false;  // covering the display without a window manager
    SDL_Rect windowedRect_{};        // where the window was before
};

}  // namespace gw
