/*
 * Walks a scene either to paint it through a Painter or to sum it up as a Shape. draw() sends the
 * world sprites first, then the visible UI items in order, then the focus ring. shape() takes the
 * same walk without painting and notes a key, a signature of the look and the bounds for each
 * part; changedRegion() compares two shapes and gives the rectangle to repaint, which fits
 * draw()'s region argument. The two walks belong together: a property that drawing reads must also
 * enter the signature, or a change in it alone causes no repaint.
 */
#include "engine/scene_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/ui.h"
#include "engine/world.h"

namespace gw {

// p_ is borrowed for this call only, so the methods that paint or measure through it may run only
// between these two assignments. spilled_ starts false and is raised by noteDrawn(), so it speaks
// of the latest draw.
void ScenePicture::draw(Engine& engine, Painter& painter, Vec2 screen, const Rect* region) {
    p_ = &painter;
    spilled_ = false;
    painter.beginFrame(screen, region);
    Camera* cam = Camera::main(engine.scene());
    std::vector<std::size_t> sigs;
    const std::vector<WorldSprite> sprites = worldSprites(engine, sigs);
    painter.world(cam ? cam->background : look::backgroundBottom, sprites, sigs);
    drawUi(engine, screen);
    painter.endFrame();
    p_ = nullptr;
}

// Flags a text that reaches past its item's rectangle by more than the margin, which grows with
// the screen: on one 1440 pixels high it is twice partMargin. shape() grows UI bounds by the same
// margin, so a text beyond it lies partly outside the area its own change would repaint. Keep both
// formulas equal.
void ScenePicture::noteDrawn(const Rect& r, const Rect& box, Vec2 screen) {
    const float m = partMargin * screen.y / 720.0f;
    if (r.x < box.x - m || r.y < box.y - m || r.x + r.w > box.x + box.w + m ||
        r.y + r.h > box.y + box.h + m)
        spilled_ = true;
}

namespace {
// The order of the values counts, so a rectangle whose x and y trade places gets a different
// signature in practice.
std::size_t mix(std::size_t h, std::size_t v) { return (h ^ v) * 1099511628211ull; }
std::size_t mixf(std::size_t h, float f) { return mix(h, std::hash<float>{}(f)); }
std::size_t mixRect(std::size_t h, const Rect& r) {
    return mixf(mixf(mixf(mixf(h, r.x), r.y), r.w), r.h);
}
std::size_t mixColor(std::size_t h, Color c) {
    return mixf(mixf(mixf(mixf(h, c.r), c.g), c.b), c.a);
}
}  // namespace

// The sprites to show, back to front, with sigs[i] describing element i of the result. Both lists
// are filled together and stay the same length; without a camera both are empty.
std::vector<WorldSprite> ScenePicture::worldSprites(Engine& engine,
                                                    std::vector<std::size_t>& sigs) {
    std::vector<WorldSprite> items;
    sigs.clear();
    Scene& scene = engine.scene();
    Camera* cam = Camera::main(scene);
    if (!cam) return items;
    std::vector<SpriteRenderer*> sprites;
    // findComponents() also returns disabled components, unlike findComponent(), so they are
    // filtered here.
    for (SpriteRenderer* s : scene.findComponents<SpriteRenderer>())
        if (s->isActiveAndEnabled()) sprites.push_back(s);
    // Stable, so sprites of equal sortingOrder keep their creation order. Otherwise overlapping
    // sprites could swap between frames, and changedRegion() would take each swap for a new
    // drawing order.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const SpriteRenderer* a, const SpriteRenderer* b) {
                         return a->sortingOrder < b->sortingOrder;
                     });
    const float u = cam->unitsPerPixel();
    for (SpriteRenderer* s : sprites) {
        const GameObject& obj = s->gameObject();
        const Vec2 p = cam->worldToScreen(obj.worldPosition());
        const Vec2 sc = obj.lossyScale();
        // u is world units per pixel: a size of 2 at scale 1.5 with u = 0.01 gives 300 pixels. The
        // sign of the scale is dropped here and comes back as flipX and flipY.
        const float w = s->size.x * std::abs(sc.x) / u, h = s->size.y * std::abs(sc.y) / u;
        // A sprite that crosses one of these limits enters or leaves the list, which
        // changedRegion() answers with a full repaint.
        if (w < 0.5f || h < 0.5f || s->color.a <= 0) continue;
        // The item points at the renderer's own sprite name instead of copying it, so the list
        // must not outlive the renderers. The rotation is negated because WorldSprite counts
        // degrees clockwise.
        WorldSprite it{s->id(),  &s->sprite,           {p.x - w * 0.5f, p.y - h * 0.5f, w, h},
                       s->color, -obj.worldRotation(), sc.x < 0,
                       sc.y < 0};
        const int flip = (it.flipX ? 1 : 0) | (it.flipY ? 2 : 0);
        std::size_t sig = std::hash<std::string>{}(s->sprite);
        // Each round multiplies first and then xors, as * binds tighter than ^. The fields hashed
        // are those the painter receives, apart from the key.
        for (float f : {it.dst.x, it.dst.y, it.dst.w, it.dst.h, it.color.r, it.color.g, it.color.b,
                        it.color.a, it.angle, static_cast<float>(flip)})
            sig = sig * 1000003u ^ std::hash<float>{}(f);
        items.push_back(it);
        sigs.push_back(sig);
    }
    return items;
}

ScenePicture::Shape ScenePicture::shape(Engine& engine, Vec2 screen) {
    Shape out;
    std::size_t g = mixf(mixf(1469598103934665603ull, screen.x), screen.y);
    Camera* cam = Camera::main(engine.scene());
    // Whatever touches the whole screen goes here, since a difference in globals repaints
    // everything. The camera's presence is mixed in separately: one whose background equals the
    // default would otherwise look like no camera, though only one of them shows sprites.
    out.globals = mix(mixColor(g, cam ? cam->background : look::backgroundBottom), cam != nullptr);

    auto grow = [](Rect r, float m) { return Rect{r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m}; };
    // A turned picture reaches as far as its diagonal.
    auto turned = [](Rect r) {
        // A square with the diagonal as its side, around the same centre, covers the rectangle at
        // any angle: 30 x 40 becomes 50 x 50.
        const float d = std::sqrt(r.w * r.w + r.h * r.h);
        return Rect{r.x + (r.w - d) * 0.5f, r.y + (r.h - d) * 0.5f, d, d};
    };
    std::vector<std::size_t> sigs;
    const std::vector<WorldSprite> world = worldSprites(engine, sigs);
    for (std::size_t i = 0; i < world.size(); ++i) {
        const WorldSprite& it = world[i];
        Rect b = it.dst;
        // Grown before turning, so that the diagonal includes the shadow too. A 200 x 300 sprite
        // gets 30 pixels on each side and becomes 260 x 360.
        b = grow(b, std::max(b.w, b.h) * 0.1f);  // the card's shadow
        if (std::abs(it.angle) > 0.01f) b = turned(b);
        out.parts.push_back({it.key, sigs[i], b});
    }

    const double time = engine.unscaledTime();
    const float margin = partMargin * screen.y / 720.0f;
    for (const UiItem& item : engine.ui().visibleItems(engine.scene())) {
        std::size_t h = mixRect(1469598103934665603ull, item.rect);
        if (item.clipped) h = mixRect(h, item.clip);
        // Shadows and a pressed button's offset reach past the rectangle.
        Rect b = grow(item.rect, margin);
        for (const auto& comp : item.object->components()) {
            if (!comp->enabled()) continue;
            // The type name makes enabling or disabling a component change the signature, even for
            // a type without a branch below.
            h = mix(h, std::hash<std::string_view>{}(comp->typeName()));
            if (auto* img = dynamic_cast<Image*>(comp.get())) {
                h = mix(h, std::hash<std::string>{}(img->sprite));
                h = mixColor(mixColor(h, img->color), img->outline);
                h = mixf(mixf(h, img->cornerRadius), img->fillAmount);
                h = mix(mix(h, img->shadow), img->preserveAspect);
                const float angle = item.object->worldRotation();
                h = mixf(h, angle);
                // Starts again from item.rect, because turning the rectangle already grown would
                // stretch the margin as well.
                if (std::abs(angle) > 0.01f) b = grow(turned(item.rect), margin);
            } else if (auto* text = dynamic_cast<Text*>(comp.get())) {
                h = mix(h, std::hash<std::string>{}(text->text));
                h = mixColor(mixf(mixf(h, text->fontSize), text->portraitFontSize), text->color);
                h = mix(mix(mix(h, static_cast<std::size_t>(text->align)), text->bold), text->wrap);
            } else if (auto* field = dynamic_cast<InputField*>(comp.get())) {
                h = mix(h, std::hash<std::string>{}(field->text()));
                h = mix(h, std::hash<std::string>{}(field->placeholder));
                // The caret's blink counts only while the field has focus, so other fields keep
                // their signature as time passes.
                h = mix(mix(h, field->isFocused()), field->isFocused() && caretShown(time));
            } else if (auto* slider = dynamic_cast<Slider*>(comp.get())) {
                h = mixf(h, slider->normalizedValue());
            } else if (auto* toggle = dynamic_cast<Toggle*>(comp.get())) {
                h = mix(h, toggle->isOn());
            } else if (auto* button = dynamic_cast<Button*>(comp.get())) {
                h = mix(mix(h, button->pressed()), button->interactable);
            }
        }
        // Objects and components are told apart from sprites by the top bit.
        out.parts.push_back({item.object->id() | (1ull << 63), h, b});
    }
    if (const auto ring = focusRing(engine, screen)) {
        const Rect& r = ring->rect;
        // With both top bits set, this key differs from the object keys above as long as ids stay
        // below 2^62. A ring that appears or goes changes the number of parts and so repaints
        // everything.
        out.parts.push_back({3ull << 62, mixColor(mixRect(7, r), ring->color), grow(r, 2)});
    }
    return out;
}

// Works out the frame round the control with the key focus, or nothing when no control has one.
// shape() and drawUi() both use it, so the bounds and the painted ring agree.
std::optional<ScenePicture::FocusRing> ScenePicture::focusRing(Engine& engine, Vec2 screen) {
    const KeyFocus& focus = engine.ui().keyFocus();
    const std::optional<Rect> at = focus.controlFrame(engine.scene());
    if (!at) return std::nullopt;
    GameObject* o = focus.control(engine.scene());
    const auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
    const Canvas* canvas = rt ? rt->canvas() : nullptr;
    const float scale = canvas ? canvas->scaleFactor(screen) : 1.0f;
    // Clear of the control, so nothing of it is covered: a gap, then the frame.
    const float gap = 3 * scale, width = std::max(2.0f, 4 * scale);
    float radius = 0;
    if (const auto* img = o->getComponent<Image>())
        radius = std::min(img->cornerRadius * scale, std::min(at->w, at->h) * 0.5f);
    const float m = gap + width;
    return FocusRing{{at->x - m, at->y - m, at->w + 2 * m, at->h + 2 * m},
                     radius + m,
                     width,
                     gap,
                     focus.color()};
}

// Three answers: nothing means repaint all, an empty Rect means no part changed, and anything else
// is one rectangle round all the changes. Two small changes in opposite corners therefore repaint
// nearly the whole screen.
std::optional<Rect> ScenePicture::changedRegion(const Shape& before, const Shape& now) {
    if (before.globals != now.globals || before.parts.size() != now.parts.size())
        return std::nullopt;
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](const Rect& r) {
        if (!any) {
            x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
            any = true;
            return;
        }
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
    };
    for (std::size_t i = 0; i < now.parts.size(); ++i) {
        const Part& a = before.parts[i];
        const Part& b = now.parts[i];
        // Something came, went or changed places in the drawing order: all of it anew.
        if (a.key != b.key) return std::nullopt;
        if (a.sig == b.sig && a.bounds == b.bounds) continue;
        // The old place must be cleared and the new one painted, so both count even when the part
        // only moved.
        add(a.bounds);
        add(b.bounds);
    }
    if (!any) return Rect{};
    // Rounded outwards to whole pixels, so no partly covered edge is left out: from 10.4 to 20.2
    // becomes x = 10 with width 11.
    return Rect{std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                std::ceil(y1) - std::floor(y0)};
}

// The size at which the text fits its box, remembered because measuring anew each frame is costly.
// The key holds every input; the box is rounded to whole pixels, so boxes that round alike share
// an entry. The text comes last, where its own digits and colons cannot be mistaken for the other
// fields.
int ScenePicture::fittedTextSize(const Text& text, int px, int wrap, Vec2 box) {
    char head[80];
    std::snprintf(head, sizeof head, "%d:%d:%d:%.0fx%.0f:%.3f:", px, text.bold ? 1 : 0, wrap, box.x,
                  box.y, text.minFontScale);
    std::string key = head + text.text;
    if (auto it = fitted_.find(key); it != fitted_.end()) return it->second;
    // The lower limit handed to the search: 40 pixels with a minFontScale of 0.5 may shrink to 20.
    const int smallest = static_cast<int>(std::lround(px * text.minFontScale));
    const int size = fitTextSize(px, smallest, [&](int p) {
        // Wrapped texts wrap at the box; the line count follows the size.
        const Vec2 laid = p_->measureText(text.text, p, text.bold, wrap);
        return textFitsBox(laid, box, p_->lineHeight(p, text.bold));
    });
    // Dropping entries costs only a new measurement. It happens before the insertion, so the new
    // entry survives.
    if (fitted_.size() > 4096) fitted_.clear();  // texts that come and go (clocks, counters)
    fitted_.emplace(std::move(key), size);
    return size;
}

void ScenePicture::drawUi(Engine& engine, Vec2 screen) {
    const double time = engine.unscaledTime();
    for (const UiItem& item : engine.ui().visibleItems(engine.scene()))
        drawObject(item, screen, time);
    if (const auto ring = focusRing(engine, screen)) {
        // The last item may have left its own clip set, which would cut the ring.
        p_->setClip(nullptr);
        // The player's colour outside, a white band inside: it shows on a bar of the same
        // colour too.
        p_->strokeRoundedRect(ring->rect, ring->radius, ring->width, ring->color);
        const float w = ring->width;
        // Inset by the frame's width and as wide as the gap, the white band reaches exactly to the
        // control's edge.
        p_->strokeRoundedRect(
            {ring->rect.x + w, ring->rect.y + w, ring->rect.w - 2 * w, ring->rect.h - 2 * w},
            std::max(0.0f, ring->radius - w), ring->band, Color::white());
    }
}

// Paints one object's enabled components in their stored order, so an Image placed before a Text
// lies behind it. The shared state (rectangle, clip, scale, alpha, pressed) is settled first and
// handed to each component's method.
void ScenePicture::drawObject(const UiItem& item, Vec2 screen, double time) {
    GameObject& obj = *item.object;
    auto* rt = obj.getComponent<RectTransform>();
    if (!rt) return;
    const Canvas* canvas = rt->canvas();
    ObjectLook o{item.rect, std::nullopt, canvas ? canvas->scaleFactor(screen) : 1.0f,
                 1,         false,        obj.getComponent<Text>() != nullptr};

    // Scroll views clip what they hold; the nearest button lends its state.
    if (item.clipped) o.clip = item.clip;
    // Starts at the object itself and stops at the first enabled Button. A button's children thus
    // move and fade with it, while pressedSelf stays false for them and only the button's own
    // image darkens. The clip does not move.
    for (GameObject* g = &obj; g; g = g->parent()) {
        auto* b = g->getComponent<Button>();
        if (!b || !b->enabled()) continue;
        if (!b->interactable) o.alpha *= look::disabledAlpha;
        if (b->pressed()) {
            o.r.y += look::buttonPressOffset * o.scale;
            o.pressedSelf = g == &obj;
        }
        break;
    }
    if (o.clip && (o.clip->w <= 0 || o.clip->h <= 0)) return;
    p_->setClip(o.clip ? &*o.clip : nullptr);

    for (const auto& comp : obj.components()) {
        if (!comp->enabled()) continue;
        if (auto* img = dynamic_cast<Image*>(comp.get()))
            drawImage(*img, o);
        else if (auto* text = dynamic_cast<Text*>(comp.get()))
            drawText(*text, *rt, o, item.rect, screen);
        else if (auto* field = dynamic_cast<InputField*>(comp.get()))
            drawInputField(*field, o, item.rect, screen, time);
        else if (auto* slider = dynamic_cast<Slider*>(comp.get()))
            drawSlider(*slider, o);
        else if (auto* toggle = dynamic_cast<Toggle*>(comp.get()))
            drawToggle(*toggle, o);
    }
}

void ScenePicture::drawImage(const Image& img, const ObjectLook& o) {
    Color c = img.color;
    c.a *= o.alpha;
    if (o.pressedSelf) c = look::darker(c, look::pressedDarken);
    if (c.a <= 0) return;
    const Rect& r = o.r;
    const float radius = img.cornerRadius * o.scale;
    if (img.shadow) {
        const look::Shadow& s = o.pressedSelf                           ? look::shadowPressed
                                : img.cornerRadius >= look::radiusLarge ? look::shadowRaised
                                                                        : look::shadowSoft;
        // Painted before the fill's clip is set, so a bar filled by half still has its whole
        // shadow.
        p_->shadow(r, radius, s, o.scale, c.a);
    }
    const bool partial = img.fillAmount < 0.999f;
    if (partial) {
        // The fill is cut from the left by clipping, not by narrowing the shape, so corners and
        // pictures keep their form. At 0.25 a 200 pixel wide image shows its first 50 pixels.
        const Rect f{r.x, r.y, r.w * std::clamp(img.fillAmount, 0.0f, 1.0f), r.h};
        // The fill's clip takes the place of the item's, hence the intersection. The item's clip
        // is put back at the end for the components that follow.
        const Rect fc = o.clip ? o.clip->intersected(f) : f;
        if (fc.w <= 0) return;
        p_->setClip(&fc);
    }
    if (!img.sprite.empty()) {
        p_->picture(img.sprite, r, c, img.preserveAspect, -img.gameObject().worldRotation());
    } else if (img.outline.a > 0) {
        const float ow = look::outlineWidth * o.scale;
        // The outline is a full shape with a smaller one painted over it. Taking the same width
        // off the radius keeps the visible border even round the corners.
        p_->fillRoundedRect(r, radius, img.outline.withAlpha(img.outline.a * o.alpha));
        p_->fillRoundedRect({r.x + ow, r.y + ow, r.w - 2 * ow, r.h - 2 * ow},
                            std::max(0.0f, radius - ow), c);
    } else {
        p_->fillRoundedRect(r, radius, c);
    }
    if (partial) p_->setClip(o.clip ? &*o.clip : nullptr);
}

void ScenePicture::drawText(const Text& text, const RectTransform& rt, const ObjectLook& o,
                            const Rect& box, Vec2 screen) {
    if (text.text.empty()) return;
    // Laid out at the unscaled size; a panel scaling in scales its text as a picture
    // instead of laying it out anew every frame.
    const Vec2 ls = rt.layout().scale;
    // Scaled to nothing (a pop-up closing): gone, like an image of no size.
    if (std::abs(ls.x) <= 1e-4f || std::abs(ls.y) <= 1e-4f) return;
    const Rect& r = o.r;
    const float k = std::abs(ls.y);
    const int align = text.align == TextAlign::left ? 0 : text.align == TextAlign::center ? 1 : 2;
    // Undoes the layout scale: a 300 x 60 rectangle at scale 1.5 is laid out as 200 x 40, and the
    // finished run is then enlarged by 1.5. The font size follows the canvas scale only, so the
    // cached fit can be reused throughout the animation.
    const Vec2 laid{r.w / std::max(1e-4f, std::abs(ls.x)), r.h / k};
    const int wrap = text.wrap ? static_cast<int>(std::lround(laid.x)) : 0;
    const int px = fittedTextSize(
        text,
        static_cast<int>(std::lround(text.shownFontSize(Canvas::isPortrait(screen)) * o.scale)),
        wrap, laid);
    const TextRun run{text.text, px, text.bold, wrap, align, text.color};
    const Vec2 size = p_->textSize(run);
    if (size.x <= 0) return;
    // Unscaled texts are drawn on whole pixels, as they were laid out.
    const float tw = std::abs(k - 1) < 1e-3f ? size.x : size.x * k;
    const float th = std::abs(k - 1) < 1e-3f ? size.y : size.y * k;
    float x = r.x + (r.w - tw) * 0.5f;
    if (align == 0) x = r.x;
    if (align == 2) x = r.x + r.w - tw;
    // Centred vertically whatever its height, so a run taller than the box sticks out equally
    // above and below; noteDrawn() checks for that.
    const Rect dst{x, r.y + (r.h - th) * 0.5f, tw, th};
    noteDrawn(dst, box, screen);
    p_->text(run, dst, text.color.a * o.alpha);
}

void ScenePicture::drawInputField(const InputField& field, const ObjectLook& o, const Rect& box,
                                  Vec2 screen, double time) {
    const Rect& r = o.r;
    const float scale = o.scale, alpha = o.alpha;
    const float pad = look::spacing * scale * 0.75f;
    // Half the field's height caps the size, so a low field gets smaller text.
    const int px = static_cast<int>(std::lround(std::min(look::textBody * scale, r.h * 0.5f)));
    if (field.isFocused()) {
        p_->fillRoundedRect(
            {r.x + pad, r.y + r.h - 3 * scale - pad * 0.25f, r.w - 2 * pad, 3 * scale},
            1.5f * scale, look::focusRing.withAlpha(alpha));
    }
    // A field whose object has a Text shows that text; otherwise its own, or the placeholder.
    float caretX = r.x + pad;
    const bool empty = field.text().empty();
    const std::string& shown = empty ? field.placeholder : field.text();
    // The placeholder disappears as soon as the field has focus, leaving just the caret at the
    // left edge.
    if (!o.hasText && !shown.empty() && !(empty && field.isFocused())) {
        const TextRun run{shown, px, false, 0, 0, empty ? look::inkMuted : look::ink};
        const Vec2 size = p_->textSize(run);
        if (size.x > 0) {
            const Rect dst{r.x + pad, r.y + (r.h - size.y) * 0.5f, size.x, size.y};
            noteDrawn(dst, box, screen);
            p_->text(run, dst, alpha);
            // Only typed text pushes the caret along; a placeholder does not.
            if (!empty) caretX += size.x;
        }
    }
    if (field.isFocused() && caretShown(time)) {
        p_->fillRoundedRect({caretX + 1, r.y + r.h * 0.22f, std::max(2.0f, 2 * scale), r.h * 0.56f},
                            0, look::ink.withAlpha(alpha));
    }
}

void ScenePicture::drawSlider(const Slider& slider, const ObjectLook& o) {
    const Rect& r = o.r;
    const float alpha = o.alpha;
    const float th = std::max(4.0f, r.h * 0.28f);
    const Rect track{r.x, r.y + (r.h - th) * 0.5f, r.w, th};
    const float v = std::clamp(slider.normalizedValue(), 0.0f, 1.0f);
    p_->fillRoundedRect(track, th * 0.5f, Color::hex(0xeadccb).withAlpha(alpha));
    p_->fillRoundedRect({track.x, track.y, track.w * v, th}, th * 0.5f,
                        look::accent.withAlpha(alpha));
    const float knob = std::max(10.0f, r.h * 0.8f);
    // The knob is centred on the value: in a 200 x 40 slider at 0.25 it is 32 wide and starts at
    // 34, with its centre at 50. At either end half of it hangs over the track.
    const Rect k{r.x + r.w * v - knob * 0.5f, r.y + (r.h - knob) * 0.5f, knob, knob};
    p_->shadow(k, knob * 0.5f, look::shadowSoft, o.scale, alpha);
    p_->fillRoundedRect(k, knob * 0.5f, Color::white().withAlpha(alpha));
    p_->fillRoundedRect({k.x + knob * 0.3f, k.y + knob * 0.3f, knob * 0.4f, knob * 0.4f},
                        knob * 0.2f, look::accent.withAlpha(alpha));
}

void ScenePicture::drawToggle(const Toggle& toggle, const ObjectLook& o) {
    // An Image on the same object stands for the toggle, so no box is painted over it.
    if (toggle.getComponent<Image>()) return;
    const Rect& r = o.r;
    const float box = std::min(r.w, r.h) * 0.8f;
    // The same inset on the left as above and below: 100 x 40 gives a box of 32, set in by 4.
    const Rect b{r.x + (r.h - box) * 0.5f, r.y + (r.h - box) * 0.5f, box, box};
    p_->fillRoundedRect(b, look::radiusSmall * o.scale,
                        (toggle.isOn() ? look::success : Color::hex(0xeadccb)).withAlpha(o.alpha));
    if (!toggle.isOn()) return;
    static const std::string tick = "\u2714";
    const TextRun run{tick, static_cast<int>(box * 0.7f), true, 0, 1, Color::white()};
    const Vec2 size = p_->textSize(run);
    // The tick is laid out at 0.7 of the box, then scaled to fill as much of it as its proportions
    // allow.
    if (size.x > 0) p_->text(run, fitInside(b, size.x, size.y), o.alpha);
}

}  // namespace gw
