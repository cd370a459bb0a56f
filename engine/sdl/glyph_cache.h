// Text and picture textures for the window: UI text in Comfortaa (emoji inside a text are
// drawn from the emoji font), emoji sequences as single pictures, and the painted "@"
// pictures. Everything is cached; entries unused for a while are dropped.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/paint/paint_canvas.h"
#include "engine/sdl/fonts.h"
#include "engine/text_atoms.h"

namespace gw {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

class GlyphCache {
  public:
    /// Opens the fonts; false with a reason when one cannot be opened.
    bool open(const FontFiles& files, std::string& error);
    void setRenderer(SDL_Renderer* renderer);
    ~GlyphCache();

    /// The emoji sequence rendered at the font's native size (one line of the emoji font,
    /// as wide as what it shaped to); nullptr when it renders nothing.
    SurfacePtr renderEmoji(const std::string& sequence) const;
    /// True when the sequence shapes to one picture (not two side by side).
    bool isSinglePicture(const std::string& sequence) const;

    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool opaque = false;  ///< every pixel opaque: may be copied without blending
        /// No texture yet: a shape asked for the first time, painted when asked next frame.
        bool waiting = false;
    };
    /// A texture for a sprite name: an emoji sequence or a painted "@" picture.
    TextTexture picture(const std::string& name);
    /// The picture scaled (with proper filtering) to exactly w x h pixels, so it is drawn
    /// without further scaling; cached per size while it is in use.
    TextTexture scaledPicture(const std::string& name, int w, int h);
    /// A text laid out at pixelSize, wrapped at wrapWidth pixels (0: no wrapping).
    /// `align` 0 left, 1 centre, 2 right; colour is baked in except its alpha.
    TextTexture text(const std::string& utf8, int pixelSize, bool bold, int wrapWidth, int align,
                     Color color);
    /// Width and height in pixels of a text laid out as text() lays it out.
    Vec2 measureText(const std::string& utf8, int pixelSize, bool bold, int wrapWidth);
    /// Pixels from one line of text to the next.
    int lineHeight(int pixelSize, bool bold);

    /// A shape painted at its exact size (rounded panels, shadows), cached under key. A
    /// shape is only painted once it was asked for in two frames in a row, so shapes that
    /// change every frame (panels scaling in) draw by other means and cost nothing here.
    TextTexture shape(const std::string& key, int w, int h,
                      const std::function<void(PaintCanvas&)>& paint);

    /// Starts painting every "@" picture on worker threads, so the first screens that
    /// show them need not wait; picture() takes the results as they are needed.
    void prepaint();

    /// Drops entries unused for a number of frames; call once per frame.
    void endFrame();
    std::size_t size() const { return textures_.size(); }

  private:
    struct Entry {
        TexturePtr texture;
        int w = 0, h = 0;
        std::uint64_t lastUse = 0;
        bool keep = false;  // pictures stay; texts and scaled copies come and go
        bool opaque = false;
    };
    /// The full-size surface of a picture, painted or rendered once.
    SDL_Surface* source(const std::string& name);
    TTF_Font* font(int pixelSize, bool bold);
    SurfacePtr layoutText(const std::string& utf8, int pixelSize, bool bold, int wrapWidth,
                          int align, Color color);
    TextTexture upload(const std::string& key, SDL_Surface* surface, bool keep);

    FontFiles files_;
    TTF_Font* emoji_ = nullptr;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    SDL_Renderer* renderer_ = nullptr;
    std::unordered_map<std::string, Entry> textures_;
    std::unordered_map<std::string, SurfacePtr> emojiSurfaces_;
    std::unordered_map<std::string, SurfacePtr> sources_;
    std::unordered_map<std::string, std::shared_future<std::optional<PaintCanvas>>> painting_;
    std::vector<std::thread> workers_;
    std::unordered_map<std::string, std::uint64_t> shapeAsked_;  // shape key -> frame last asked
    std::uint64_t frame_ = 0;
};

}  // namespace gw
