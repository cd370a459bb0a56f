// The page's painter: every call becomes a command of one frame's draw stream in the module's
// memory, handed to the page in one call at the end of the frame (app/web/page_abi.md says
// how the stream reads). Texts are measured by the page once per text and size, laid out here.
// Pictures the page's atlases lack are painted here once and handed over as pixels.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/painter.h"
#include "engine/text_atoms.h"

namespace gw {

class CanvasPainter final : public Painter {
  public:
    /// The page's device pixels per CSS pixel: painted pictures are made this much finer.
    void setPixelRatio(float dpr) { dpr_ = dpr > 0 ? dpr : 1; }
    /// Bytes of the last frame's stream (for tests and the page's bench).
    [[nodiscard]] std::size_t lastFrameBytes() const { return lastBytes_; }

    void beginFrame(Vec2 screen, const Rect* region) override;
    void endFrame() override;
    void world(Color background, const std::vector<WorldSprite>& sprites,
               const std::vector<std::size_t>& sigs) override;
    void setClip(const Rect* r) override;
    void fillRoundedRect(Rect r, float radius, Color c) override;
    void shadow(Rect r, float radius, const look::Shadow& s, float scale, float alpha) override;
    void strokeRoundedRect(Rect r, float radius, float width, Color c) override;
    void picture(const std::string& sprite, Rect r, Color c, bool preserveAspect,
                 float angle) override;
    Vec2 measureText(const std::string& utf8, int px, bool bold, int wrap) override;
    float lineHeight(int px, bool bold) override;
    Vec2 textSize(const TextRun& run) override;
    void text(const TextRun& run, Rect dst, float alpha) override;

    /// Where lines sit: the baseline this far below a line's top, lines this far apart
    /// (times the pixel size); the page draws with these figures.
    static constexpr float kBaseline = 0.9f, kLineSpacing = 1.25f;

  private:
    struct Line {
        std::vector<TextAtom> atoms;  // widths in pixels
        float width = 0;
    };
    std::vector<Line> layout(const std::string& utf8, int px, bool bold, int wrap);
    float width(const std::string& utf8, int px, bool bold);
    /// Makes sure the page can draw the picture; false when nobody can.
    bool ensurePicture(const std::string& name);
    /// Width / height of a painted picture (1 for emoji).
    float aspectOf(const std::string& name);
    void drawPicture(const std::string& name, Rect r, Color c, float angle, unsigned flip);

    void op(std::uint32_t code) { u32(code); }
    void u32(std::uint32_t v);
    void f32(float v);
    void rect(const Rect& r);
    void color(Color c);
    void str(const std::string& s);

    std::vector<std::uint8_t> out_;
    std::size_t lastBytes_ = 0;
    float dpr_ = 1;
    std::unordered_map<std::string, float> widths_;   // "px|bold|text"
    std::unordered_map<std::string, bool> pictures_;  // can the page draw it
};

}  // namespace gw
