/*
 * Lays out and drives a tree of UI objects. Rectangles are worked out on request from anchors,
 * going up the parents to the canvas, and then scaled to screen pixels. The visible items come
 * from walking the canvases in sorting order, and a touch is matched against that list from its
 * end. The dispatch step turns one frame's touches, wheel and typing into calls on the widgets,
 * and remembers presses and focus from frame to frame. Widgets change their values through setters
 * that notify listeners when the value really differs.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/engine.h"
#include "engine/utf8.h"

namespace gw {

// The name must match exactly, case included. For an unknown name out is left untouched, so the
// result has to be checked before out is used.
bool keyFromName(const std::string& name, Key& out) {
    static const std::pair<const char*, Key> names[] = {
        {"1", Key::digit1},    {"2", Key::digit2},  {"3", Key::digit3},
        {"4", Key::digit4},    {"5", Key::digit5},  {"6", Key::digit6},
        {"7", Key::digit7},    {"8", Key::digit8},  {"9", Key::digit9},
        {"0", Key::digit0},    {"left", Key::left}, {"right", Key::right},
        {"up", Key::up},       {"down", Key::down}, {"enter", Key::enter},
        {"space", Key::space}, {"tab", Key::tab},   {"shift+tab", Key::backTab}};
    for (const auto& [n, k] : names) {
        if (name == n) {
            out = k;
            return true;
        }
    }
    return false;
}

// Keeps the same contract as keyFromName(): out is written on a match and otherwise left alone.
bool padButtonFromName(const std::string& name, PadButton& out) {
    static const std::pair<const char*, PadButton> names[] = {{"a", PadButton::a},
                                                              {"b", PadButton::b},
                                                              {"up", PadButton::up},
                                                              {"down", PadButton::down},
                                                              {"left", PadButton::left},
                                                              {"right", PadButton::right},
                                                              {"lb", PadButton::leftShoulder},
                                                              {"rb", PadButton::rightShoulder}};
    for (const auto& [n, b] : names) {
        if (name == n) {
            out = b;
            return true;
        }
    }
    return false;
}

// Pad buttons are translated into key input of the same frame, so the shoulders act as Tab and
// Shift+Tab and need no handling of their own later.
void InputFrame::pressPad(PadButton b) {
    switch (b) {
        case PadButton::a:
            pressEnter();
            break;
        case PadButton::b:
            backKey = true;
            break;
        case PadButton::up:
            keys.push_back(Key::up);
            break;
        case PadButton::down:
            keys.push_back(Key::down);
            break;
        case PadButton::left:
            keys.push_back(Key::left);
            break;
        case PadButton::right:
            keys.push_back(Key::right);
            break;
        case PadButton::leftShoulder:
            keys.push_back(Key::backTab);
            break;
        case PadButton::rightShoulder:
            keys.push_back(Key::tab);
            break;
    }
}

// ---- Canvas --------------------------------------------------------------------------

float Canvas::scaleFactor(Vec2 screen) const {
    const Vec2 ref = isPortrait(screen) ? portraitReferenceSize : referenceSize;
    // The smaller ratio wins, so the whole reference area fits on the screen: a 1280 by 720
    // reference on 2400 by 1080 pixels gives min(1.875, 1.5) = 1.5.
    return std::min(screen.x / ref.x, screen.y / ref.y);
}

Rect Canvas::canvasRect(Vec2 screen) const {
    const float s = scaleFactor(screen);
    // The canvas covers the full screen, so it outgrows the reference on one axis when the
    // proportions differ: 2400 by 1080 at scale 1.5 is 1600 by 720 units.
    return {0, 0, screen.x / s, screen.y / s};
}

// ---- RectTransform -------------------------------------------------------------------

RectTransform& RectTransform::stretch(float margin) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    offsetMin = {margin, margin};
    // offsetMax is added to the far edge, so the margin has to be negative to pull that edge
    // inward.
    offsetMax = {-margin, -margin};
    return *this;
}

RectTransform& RectTransform::place(Vec2 anchor, Vec2 size, Vec2 offset) {
    // With both anchors on one point the size no longer follows the parent, and offset moves the
    // centre: size 200 by 40 with offset (0, 10) gives offsets (-100, -10) and (100, 30).
    anchorMin = anchorMax = anchor;
    offsetMin = offset - size * 0.5f;
    offsetMax = offset + size * 0.5f;
    return *this;
}

RectTransform& RectTransform::placeInPortrait(Vec2 anchor, Vec2 size, Vec2 offset) {
    // Stored beside the normal anchors, and picked by layout() while the screen is upright. Having
    // it also switches off the automatic narrowing there, so the numbers given are used as they
    // are.
    portrait_ = Anchoring{anchor, anchor, offset - size * 0.5f, offset + size * 0.5f};
    return *this;
}

RectTransform& RectTransform::anchorInPortrait(Vec2 min, Vec2 max, Vec2 offMin, Vec2 offMax) {
    portrait_ = Anchoring{min, max, offMin, offMax};
    return *this;
}

bool RectTransform::inPortrait() const { return Canvas::isPortrait(engine().screenSize()); }

Canvas* RectTransform::canvas() const { return gameObject().getComponentInParent<Canvas>(); }

namespace {

// Tells layout() to leave the sideways place of scrolled content as anchored, since content may
// rightly be wider than its view.
bool isScrollContent(const GameObject& obj) {
    const GameObject* p = obj.parent();
    const ScrollView* view = p ? p->getComponent<ScrollView>() : nullptr;
    return view && view->content == &obj;
}

/// A screen laid out for 1280 units across shows on 720 upright: a fixed-size rectangle
/// wider than its parent is narrowed to it, and one that runs past the canvas's sides moves
/// back inside. What sticks out of its parent by design (a badge on a corner) stays.
void keepInsideAcross(float& left, float& right, const Rect& parent, const Rect& canvas) {
    // A parent 720 wide gives min(12, 14.4) = 12, one 300 wide gives 6. A 900 wide panel in a
    // parent of 720 thus becomes 696 wide around its own middle.
    const float margin = std::min(12.0f, parent.w * 0.02f);
    if (right - left > parent.w) {
        const float mid = (left + right) / 2, half = parent.w / 2 - margin;
        left = mid - half;
        right = mid + half;
    }
    const float edge = 12;
    // Both edges move by the same amount, so the width is kept: with the canvas at 0, a left edge
    // at -20 goes to 12 and the right edge moves by 32. The left side is tested first and wins
    // when both stick out.
    if (left < canvas.x + edge) {
        right += canvas.x + edge - left;
        left = canvas.x + edge;
    } else if (right > canvas.x + canvas.w - edge) {
        left -= right - (canvas.x + canvas.w - edge);
        right = canvas.x + canvas.w - edge;
    }
}

/// A screen laid out for 1280 units across shows on a lying phone wider than 16:9 (a canvas
/// of up to about 1600 units): what is placed at a point of a parent as wide as the canvas
/// keeps today's place in the 1280 units at its centre, so the pieces of a screen stay
/// together; what stretches (backdrops, blockers, bars) still fills the whole width.
bool inDesignWidth(const Rect& parent, const Rect& canvas, float designWidth) {
    // The half unit of tolerance absorbs float error, and a designWidth of 0 turns the rule off.
    return designWidth > 0 && std::fabs(parent.x - canvas.x) < 0.5f &&
           std::fabs(parent.w - canvas.w) < 0.5f;
}

}  // namespace

// Recurses through the parents on each call and caches nothing, so a moved or rescaled ancestor
// counts at once, at a cost that grows with depth. The result keeps local free of scaling; scale
// and translate are the map from there to the canvas, which callers must apply themselves.
RectTransform::Layout RectTransform::layout() const {
    const GameObject& obj = gameObject();
    Layout parent;
    if (auto* c = obj.getComponent<Canvas>()) {
        parent.local = c->canvasRect(engine().screenSize());
        parent.scale = {1, 1};
        parent.translate = {0, 0};
        parent.canvas = parent.local;
        const Vec2 screen = engine().screenSize();
        // The design width is handed down when the canvas is truly wider: 1600 against 1280 sets
        // it, 1280.3 does not.
        if (c->keepsDesignWidth && !Canvas::isPortrait(screen) &&
            parent.local.w > c->referenceSize.x + 0.5f)
            parent.designWidth = c->referenceSize.x;
    } else if (GameObject* p = obj.parent(); p && p->getComponent<RectTransform>()) {
        parent = p->getComponent<RectTransform>()->layout();
    } else if (obj.parent() && obj.parent()->getComponentInParent<RectTransform>()) {
        // The direct parent has no RectTransform, so the nearest one further up serves as the
        // parent and the plain objects between add nothing to the place.
        parent = obj.parent()->getComponentInParent<RectTransform>()->layout();
    } else {
        parent.local = {0, 0, 1280, 720};
        parent.canvas = parent.local;
    }
    // A canvas fills the screen; its own anchors, position and scale are not looked at.
    if (obj.getComponent<Canvas>()) return parent;
    const Rect& p = parent.local;
    Layout me;
    me.canvas = parent.canvas;
    me.designWidth = parent.designWidth;
    const Anchoring a = portrait_ && inPortrait()
                            ? *portrait_
                            : Anchoring{anchorMin, anchorMax, offsetMin, offsetMax};
    float left = p.x + a.anchorMin.x * p.w + a.offsetMin.x;
    float right = p.x + a.anchorMax.x * p.w + a.offsetMax.x;
    if (a.anchorMin.x == a.anchorMax.x && inDesignWidth(p, parent.canvas, parent.designWidth) &&
        !isScrollContent(obj)) {
        // With a canvas 1600 wide and a design width of 1280, x0 is 160, so anchor 0 lands at 160
        // and anchor 1 at 1440 instead of 0 and 1600.
        const float x0 = p.x + (p.w - parent.designWidth) * 0.5f;
        left = x0 + a.anchorMin.x * parent.designWidth + a.offsetMin.x;
        right = x0 + a.anchorMax.x * parent.designWidth + a.offsetMax.x;
    }
    // Equal x anchors mean a fixed width, the case that can be too wide upright; stretched
    // rectangles follow their parent already. This comes before the transform's position is added,
    // so an object moved on purpose, say by an animation, is not pulled back.
    if (!portrait_ && a.anchorMin.x == a.anchorMax.x && inPortrait() && !isScrollContent(obj))
        keepInsideAcross(left, right, p, parent.canvas);
    const float x0 = left + obj.transform.position.x;
    const float y0 = p.y + a.anchorMin.y * p.h + a.offsetMin.y + obj.transform.position.y;
    const float x1 = right + obj.transform.position.x;
    const float y1 = p.y + a.anchorMax.y * p.h + a.offsetMax.y + obj.transform.position.y;
    me.local = {x0, y0, x1 - x0, y1 - y0};
    // Own scale about the centre, then the parents' map.
    const Vec2 c = me.local.center();
    const Vec2 s = obj.transform.localScale;
    me.scale = parent.scale.mul(s);
    // The term c - c * s keeps the centre in place under the object's own scale: centre 100 at
    // scale 0.5 under an unscaled parent gives translate 50, and 100 * 0.5 + 50 is 100 again.
    me.translate = (c - c.mul(s)).mul(parent.scale) + parent.translate;
    return me;
}

Rect RectTransform::canvasRect() const {
    const Layout l = layout();
    Vec2 a = Vec2{l.local.x, l.local.y}.mul(l.scale) + l.translate;
    Vec2 b = Vec2{l.local.x + l.local.w, l.local.y + l.local.h}.mul(l.scale) + l.translate;
    // A negative scale swaps the corners, so min and fabs keep the result a proper rectangle.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Rect RectTransform::screenRect() const {
    const Rect r = canvasRect();
    const Canvas* c = canvas();
    // Without a canvas above, canvas units count as pixels.
    const float s = c ? c->scaleFactor(engine().screenSize()) : 1.0f;
    return {r.x * s, r.y * s, r.w * s, r.h * s};
}

// ---- Text fitting -------------------------------------------------------------------

int fitTextSize(int wanted, int smallest, const std::function<bool(int px)>& fits) {
    // A binary search that relies on fits being monotonic: when one size fits, smaller ones must
    // fit too. If even smallest does not fit it is returned anyway, so the caller must cope with
    // text that runs over.
    smallest = std::max(1, std::min(smallest, wanted));
    if (wanted <= smallest || fits(wanted)) return wanted;
    // The largest size in [smallest, wanted) that fits.
    int lo = smallest, hi = wanted - 1;
    if (!fits(lo)) return smallest;
    while (lo < hi) {
        // Rounding mid up is what ends the loop: with lo 10 and hi 11, a mid of 10 that fits would
        // leave lo unchanged for ever, while 11 settles it.
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

bool textFitsBox(Vec2 size, Vec2 box, float lineHeight) {
    constexpr float slack = 0.5f;  // pixels lost to rounding
    if (size.x > box.x + slack) return false;
    // A single line passes even when it is taller than the box, so the height limits wrapped text
    // alone. With a line height of 20, up to 30 counts as one line, and a text 20 tall is accepted
    // in a box 16 tall.
    const bool oneLine = size.y <= lineHeight * 1.5f;
    return oneLine || size.y <= box.y + slack;
}

// ---- Describe ------------------------------------------------------------------------

Image& Image::addPanel(GameObject& o, Color color, float radius, bool shadow) {
    auto& img = o.addComponent<Image>();
    img.color = color;
    img.cornerRadius = radius;
    img.shadow = shadow;
    return img;
}

void Image::describe(FieldWriter& out) const {
    out.field("sprite", sprite);
    out.field("color", toHexString(color));
    out.field("fillAmount", fillAmount);
    out.field("raycastTarget", raycastTarget);
}

void Text::describe(FieldWriter& out) const {
    out.field("text", text);
    out.field("color", toHexString(color));
    out.field("fontSize", fontSize);
}

void Button::describe(FieldWriter& out) const { out.field("interactable", interactable); }
void Toggle::describe(FieldWriter& out) const {
    out.field("isOn", isOn_);
    out.field("interactable", interactable);
}
void Slider::describe(FieldWriter& out) const {
    out.field("value", value_);
    out.field("minValue", minValue);
    out.field("maxValue", maxValue);
}
void InputField::describe(FieldWriter& out) const {
    out.field("text", text_);
    out.field("isFocused", focused_);
    out.field("interactable", interactable);
}

// ---- Button, Toggle ------------------------------------------------------------------

void Button::onPointerDown(const PointerEvent&) { pressed_ = interactable; }
void Button::onPointerUp(const PointerEvent&) { pressed_ = false; }
void Button::onPointerClick(const PointerEvent&) {
    // Tested again at the click, since the button can be switched off while the finger is still
    // down.
    if (interactable && isActiveAndEnabled()) onClick.invoke();
}

void Toggle::setIsOn(bool on) {
    if (isOn_ == on) return;
    // Stored before the call, so a listener that reads the toggle sees the new state; the early
    // return above stops two toggles that set each other from looping.
    isOn_ = on;
    onValueChanged.invoke(on);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (interactable && isActiveAndEnabled()) setIsOn(!isOn_);
}

// ---- InputField ----------------------------------------------------------------------

void InputField::setText(const std::string& text) {
    // Equal text returns early, so a listener that writes the same text back does not recurse.
    if (text == text_) return;
    text_ = text;
    onValueChanged.invoke(text_);
}

void InputField::setTextWithoutNotify(const std::string& text) { text_ = text; }

// The zero-width space at the end keeps the result from being empty when the field is.
std::string InputField::displayText() const { return text_ + "\u200B"; }

void InputField::activateInputField() {
    if (!interactable || !isActiveAndEnabled()) return;
    // The focused flag is left to setFocus(), which first ends the editing of the field that had
    // the focus.
    engine().ui().setFocus(this);
}

void InputField::deactivateInputField() {
    // Without this test, disabling one field would take the focus away from another.
    if (!focused_) return;
    engine().ui().setFocus(nullptr);
}

void InputField::typeText(const std::string& utf8) {
    if (!interactable) return;
    std::u32string add = utf8::decode(utf8);
    std::string next = text_;
    for (char32_t ch : add) {
        const int len = static_cast<int>(utf8::length(next));
        // The length is measured again for each character, so a long paste stops at the limit:
        // with a limit of 5 and no validator, abc plus defg becomes abcde. A limit of 0 means
        // none.
        if (characterLimit > 0 && len >= characterLimit) break;
        // The validator may swap the character or return 0 to drop it; a dropped one uses up
        // nothing of the limit.
        if (onValidateInput) ch = onValidateInput(next, len, ch);
        if (ch == 0) continue;
        next += utf8::encode(ch);
    }
    // One call for the whole batch, so listeners hear once about a paste.
    setText(next);
}

void InputField::backspace(int count) {
    if (!interactable) return;
    std::u32string s = utf8::decode(text_);
    // Removes codepoints, not bytes, so the text stays valid UTF-8; an emoji built from several
    // codepoints takes several steps.
    for (int i = 0; i < count && !s.empty(); ++i) s.pop_back();
    setText(utf8::encode(s));
}

void InputField::onPointerClick(const PointerEvent&) { activateInputField(); }

void InputField::onDisable() { deactivateInputField(); }

// ---- Slider --------------------------------------------------------------------------

float Slider::normalizedValue() const {
    // An empty or reversed range gives 0 rather than a division by zero.
    return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::setValue(float v) {
    // The bounds are sorted first because std::clamp requires the low one not to exceed the high
    // one.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) v = std::round(v);
    if (v == value_) return;
    value_ = v;
    onValueChanged.invoke(v);
}

void Slider::setFromPointer(const PointerEvent& e) {
    if (!interactable) return;
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    const Rect r = rt->screenRect();
    if (r.w <= 0) return;
    // A drag may leave the slider sideways; the clamp then holds the value at the end it left by.
    const float t = std::clamp((e.position.x - r.x) / r.w, 0.0f, 1.0f);
    setValue(minValue + t * (maxValue - minValue));
}

// ---- ScrollView ----------------------------------------------------------------------

void ScrollView::onDrag(const PointerEvent& e) {
    if (!content) return;
    auto* rt = getComponent<RectTransform>();
    const Canvas* c = rt ? rt->canvas() : nullptr;
    const float s = c ? c->scaleFactor(engine().screenSize()) : 1.0f;
    // The delta is in pixels and the position in canvas units: 30 pixels at scale 1.5 move the
    // content by 20, which keeps it under the finger.
    if (horizontal) content->transform.position.x += e.delta.x / s;
    if (vertical) content->transform.position.y += e.delta.y / s;
    clampContent();
}

void ScrollView::onScroll(float wheel) {
    if (!content) return;
    // The wheel moves one axis, and vertical wins when the view scrolls both ways.
    if (vertical) {
        content->transform.position.y += wheel * wheelStep;
    } else if (horizontal) {
        content->transform.position.x += wheel * wheelStep;
    }
    clampContent();
}

void ScrollView::clampContent() {
    auto* view = getComponent<RectTransform>();
    auto* inner = content ? content->getComponent<RectTransform>() : nullptr;
    if (!view || !inner) return;
    const Vec2 pos = content->transform.position;
    // layout() adds the position to the rectangle, so it is set to zero while measuring. The
    // limits below are then relative to the content's resting place, and the old position is put
    // back before it is clamped.
    content->transform.position = {0, 0};
    const Rect v = view->canvasRect();
    const Rect r = inner->canvasRect();
    content->transform.position = pos;
    // Content may move between showing its start and showing its end.
    auto clampAxis = [](float p, float viewStart, float viewLen, float start, float len) {
        // A view from 0 to 400 with content 1000 long from 0 allows -600 to 0. Content of 300 from
        // 0 gives 0 for both limits and stays put. Taking min and max with 0 also keeps minP from
        // exceeding maxP, as std::clamp requires.
        const float minP = std::min(0.0f, (viewStart + viewLen) - (start + len));
        const float maxP = std::max(0.0f, viewStart - start);
        return std::clamp(p, minP, maxP);
    };
    content->transform.position.x = clampAxis(pos.x, v.x, v.w, r.x, r.w);
    content->transform.position.y = clampAxis(pos.y, v.y, v.h, r.y, r.h);
}

// ---- Event system --------------------------------------------------------------------

namespace {
std::vector<GameObject*> canvasRoots(Scene& scene) {
    std::vector<std::pair<int, GameObject*>> canvases;
    for (GameObject* root : scene.roots()) {
        if (!root->activeSelf()) continue;
        if (auto* c = root->getComponent<Canvas>()) canvases.push_back({c->sortingOrder, root});
    }
    // A stable sort leaves canvases with equal sortingOrder in scene order, so overlapping ones do
    // not trade places from frame to frame.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GameObject*> out;
    for (auto& [order, root] : canvases) out.push_back(root);
    return out;
}

}  // namespace

std::vector<UiItem> UiSystem::visibleItems(Scene& scene) const {
    std::vector<UiItem> out;
    std::function<void(GameObject*, bool, Rect)> walk = [&](GameObject* o, bool clipped,
                                                            Rect clip) {
        if (!o->activeSelf() || o->isDestroyed()) return;
        UiItem item{o, {}, clipped, clip};
        if (auto* rt = o->getComponent<RectTransform>()) item.rect = rt->screenRect();
        // Parents are added before their children, so a later item lies above an earlier one;
        // raycast() depends on this order. The scroll view itself goes in with the outer clip,
        // before its own takes effect.
        out.push_back(item);
        if (auto* sv = o->getComponent<ScrollView>(); sv && sv->enabled()) {
            clip = clipped ? clip.intersected(item.rect) : item.rect;
            clipped = true;
            // Nothing of what lies inside shows: leave it out of drawing and touching.
            if (clip.w <= 0 || clip.h <= 0) return;
        }
        // The clip is passed by value, so a scroll view narrows it for its descendants and not for
        // its siblings.
        for (GameObject* ch : o->children()) walk(ch, clipped, clip);
    };
    for (GameObject* root : canvasRoots(scene)) walk(root, false, {});
    // Items that the clip hides entirely are neither drawn nor hit.
    std::erase_if(out, [](const UiItem& it) {
        // Unclipped items stay even with an empty rectangle, so the list can hold objects without
        // a RectTransform; raycast() skips those.
        if (!it.clipped) return false;
        const Rect shown = it.rect.intersected(it.clip);
        return shown.w <= 0 || shown.h <= 0;
    });
    return out;
}

GameObject* UiSystem::raycast(Scene& scene, Vec2 screenPoint) const {
    return raycast(visibleItems(scene), screenPoint);
}

GameObject* UiSystem::raycast(const std::vector<UiItem>& items, Vec2 screenPoint) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        GameObject* o = it->object;
        if (!o->getComponent<RectTransform>()) continue;
        bool target = false;
        // What makes an object a target is an enabled Graphic with raycastTarget set. A bare
        // container has none, so the touch goes through to what lies behind it.
        for (const auto& c : o->components()) {
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget && g->enabled()) {
                target = true;
                break;
            }
        }
        if (target && it->shows(screenPoint)) return o;
    }
    return nullptr;
}

// Climbs from the object hit to the nearest active handler, so a touch on a label inside a button
// reaches the button. With forDrag, handlers that want no drags are passed over, which lets a drag
// begun on such a child reach the scroll view around it.
Component* findPointerHandler(GameObject* obj, bool forDrag) {
    for (GameObject* o = obj; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (!h || !c->isActiveAndEnabled()) continue;
            if (forDrag && !h->wantsDrag()) continue;
            return c.get();
        }
    }
    return nullptr;
}

InputField* UiSystem::focused() const { return focused_.get(); }

void UiSystem::setFocus(InputField* field) {
    InputField* old = focused_.get();
    if (old == field) return;
    // Switched before the callbacks run, so a listener that asks for the focused field gets the
    // new one. The old field's onEndEdit comes before the new field's onSelect.
    focused_ = Ref<InputField>(field);
    if (old) {
        old->focused_ = false;
        old->onEndEdit.invoke(old->text());
    }
    if (field) {
        field->focused_ = true;
        field->onSelect.invoke(field->text());
    }
}

void UiSystem::reset() {
    // A finger still down after this has no press on record, so dispatch() judges it by what lies
    // under it at the time.
    presses_.clear();
    worldTouches_.clear();
    focused_ = Ref<InputField>();
    keyFocus_.reset();
}

// Works in a fixed order: touches, wheel, key focus, then typing. Presses are kept by finger id
// until the finger lifts, while the list of world touches is built anew in each call.
void UiSystem::dispatch(Engine& engine, const InputFrame& input) {
    Scene& scene = engine.scene();
    constexpr float kDragThreshold = 8.0f;  // pixels before a press becomes a drag
    worldTouches_.clear();
    for (const Touch& t : input.touches) {
        PointerEvent ev{t.fingerId, t.position, t.position, {}};
        if (t.phase == TouchPhase::began) {
            GameObject* hit = raycast(scene, t.position);
            Press p;
            p.pressPosition = p.last = t.position;
            // Decided once, at the press: a finger that began on a panel stays out of the world
            // touches even after sliding off, and one that began in the world goes on counting
            // there when it crosses a panel.
            p.overUi = hit != nullptr;
            if (hit) {
                if (Component* h = findPointerHandler(hit, false)) {
                    p.handler = h;
                    // The token tells later frames whether the handler still exists before its
                    // stored pointer is used.
                    p.token = h->lifeToken();
                    p.objectId = h->gameObject().id();
                    dynamic_cast<PointerHandler*>(h)->onPointerDown(ev);
                }
            }
            // A touch elsewhere ends editing, as on a phone.
            if (InputField* f = focused(); f && (!p.handler || p.handler != f)) setFocus(nullptr);
            presses_[t.fingerId] = p;
            if (!p.overUi) worldTouches_.push_back(t);
            continue;
        }
        auto it = presses_.find(t.fingerId);
        if (it == presses_.end()) {
            // Its beginning was not seen (it began before this scene): what lies under it
            // now decides.
            if (!raycast(scene, t.position)) worldTouches_.push_back(t);
            continue;
        }
        Press& p = it->second;
        if (!p.overUi) worldTouches_.push_back(t);
        ev.pressPosition = p.pressPosition;
        ev.delta = t.position - p.last;
        p.last = t.position;
        // A handler destroyed since the press becomes null here; the press itself stays on record
        // until the finger lifts, so overUi still holds.
        auto* handler = p.token.expired() ? nullptr : dynamic_cast<PointerHandler*>(p.handler);
        if (t.phase == TouchPhase::moved || t.phase == TouchPhase::stationary) {
            // Measured from where the press began, not from the last frame, so slow movement adds
            // up: at 3, 6 and 9 pixels away the drag starts at 9.
            if (!p.dragging && (t.position - p.pressPosition).length() > kDragThreshold) {
                // The search for a drag handler starts again from the handler's object, found by
                // id because it may have gone since the press.
                GameObject* hit = scene.object(p.objectId);
                if (Component* d = hit ? findPointerHandler(hit, true) : nullptr) {
                    // The pressed handler is released before the drag's owner takes over, so a
                    // button does not stay pressed. From here on the touch ends in onEndDrag and
                    // brings no click.
                    if (handler) handler->onPointerUp(ev);
                    p.handler = d;
                    p.token = d->lifeToken();
                    handler = dynamic_cast<PointerHandler*>(d);
                    p.dragging = true;
                }
            }
            if (p.dragging && handler) handler->onDrag(ev);
            continue;
        }
        // ended or canceled
        if (handler) {
            if (p.dragging) {
                handler->onEndDrag(ev);
            } else {
                handler->onPointerUp(ev);
                // A click needs the finger to lift over the handler that took the press. A
                // canceled touch finds no hit, so it gets the release without the click.
                GameObject* hit =
                    t.phase == TouchPhase::ended ? raycast(scene, t.position) : nullptr;
                Component* again = hit ? findPointerHandler(hit, false) : nullptr;
                if (again == p.handler) handler->onPointerClick(ev);
            }
        }
        presses_.erase(it);
    }
    if (input.wheel != 0.0f) {
        if (GameObject* hit = raycast(scene, input.wheelAt)) {
            // Uses the drag search, so the wheel over a child that wants no drags can still scroll
            // the view around it.
            if (Component* d = findPointerHandler(hit, true)) {
                dynamic_cast<PointerHandler*>(d)->onScroll(input.wheel);
            }
        }
    }
    // Before typing: the Enter that ends typing in a field presses nothing else.
    keyFocus_.dispatch(engine, *this, input);
    // The focus is read afresh because the key step may have changed it. Submit comes last, so
    // text typed in the same frame is already in the field when onEndEdit fires.
    if (InputField* f = focused()) {
        if (input.backspaces > 0) f->backspace(input.backspaces);
        if (!input.text.empty()) f->typeText(input.text);
        if (input.submit) setFocus(nullptr);
    }
}

}  // namespace gw
