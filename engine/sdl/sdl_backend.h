// The window backend: an SDL window and renderer, fonts and pictures, mouse, touch and
// keys turned into the engine's input, frames drawn by SceneRenderer and presented with
// vsync. Screenshots render off-screen into a texture, so they work without a display.
#pragma once

#include <SDL2/SDL.h>

#include <map>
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
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// Starts SDL (falling back to an off-screen video driver when there is no display and
    /// allowOffscreen is set), opens the window, the renderer and the fonts.
    bool open(const WindowOptions& options, bool allowOffscreen, std::string& error);

    // ---- Backend ----
    Vec2 screenSize() const override;
    bool screenshot(Engine& engine, const std::string& file, std::string& error) override;

    // ---- Frames ----
    /// Turns pending SDL events into engine input; false when the window was closed.
    bool pollEvents(Engine& engine);
    /// Adds stationary touches for held fingers; call right before Engine::step.
    void prepareInput(Engine& engine);
    /// Draws the current scene and presents it.
    void present(Engine& engine);
    /// One whole frame: events, a step of dt seconds, drawing.
    bool frame(Engine& engine, float dt);

    void toggleFullscreen();
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    GlyphCache& glyphs() { return glyphs_; }
    std::string rendererName() const;
    std::uint64_t framesPresented() const { return presented_; }

  private:
    Vec2 toPixels(float wx, float wy) const;
    void touch(Engine& engine, int finger, Vec2 pos, TouchPhase phase);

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
};

}  // namespace gw
