// The UI: rectangles anchored in their parent, images, texts, buttons, toggles, input
// fields, sliders and scroll views, and the event system that sends touches to the topmost
// active raycast target. Canvas units: origin top-left, y down, 720 units high at 1280x720;
// a screen taller than wide (a phone held upright) lays out on a canvas 720 units wide.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/key_focus.h"
#include "engine/math.h"

namespace gw {

class Engine;
class Scene;

// ---------------------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------------------

/// A list of listeners; a listener added with an owner is skipped once the owner is gone.
template <class... Args>
class Event {
  public:
    void addListener(std::function<void(Args...)> fn) {
        items_.push_back({{}, false, std::move(fn)});
    }
    void addListener(const Component& owner, std::function<void(Args...)> fn) {
        items_.push_back({owner.lifeToken(), true, std::move(fn)});
    }
    /// Drops every listener (a wiring that replaces what a control does).
    void removeAllListeners() { items_.clear(); }
    void invoke(Args... args) const {
        auto copy = items_;  // a listener may change the list
        for (const auto& it : copy) {
            if (it.owned && it.owner.expired()) continue;
            it.fn(args...);
        }
    }

  private:
    struct Item {
        std::weak_ptr<void> owner;
        bool owned;
        std::function<void(Args...)> fn;
    };
    std::vector<Item> items_;
};

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

/// The root of a UI tree: maps canvas units to screen pixels.
class Canvas : public ComponentOf<Canvas> {
  public:
    std::string_view typeName() const override { return "Canvas"; }
    Vec2 referenceSize{1280, 720};
    /// The reference of an upright screen: a phone's width holds 720 units, so a body text
    /// stays readable there.
    Vec2 portraitReferenceSize{720, 1280};
    int sortingOrder = 0;  ///< higher canvases draw over lower ones
    /// On a lying screen wider than the reference (a phone at 2.16:1), what is placed at a
    /// point of a parent as wide as the canvas keeps its place in the reference width at the
    /// centre, while what stretches still fills the width. For screens laid out in reference
    /// units from their sides (the menus); a canvas that fits itself to any width (the match's
    /// board and bar) leaves it off.
    bool keepsDesignWidth = false;
    /// Whether a screen lays out upright. Decided from its proportions alone, so the same
    /// phone gets the same layout at any pixel ratio and a turn of the phone switches it.
    static bool isPortrait(Vec2 screen) { return screen.y > screen.x; }
    /// Canvas units to pixels for the current screen.
    float scaleFactor(Vec2 screen) const;
    /// The canvas rectangle in canvas units.
    Rect canvasRect(Vec2 screen) const;
};

/// A rectangle anchored in its parent's rectangle. Anchors are fractions of the parent
/// (0,0 top-left; 1,1 bottom-right); offsets move the anchored corners in canvas units.
/// The object's transform position moves it further, its scale grows it about its centre.
class RectTransform : public ComponentOf<RectTransform> {
  public:
    std::string_view typeName() const override { return "RectTransform"; }
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{-50, -50};
    Vec2 offsetMax{50, 50};

    // ---- Setup helpers ----
    /// Fills the parent, inset by margin.
    RectTransform& stretch(float margin = 0);
    /// A fixed size placed at an anchor point of the parent (0.5,0.5 = centre), moved by offset.
    RectTransform& place(Vec2 anchor, Vec2 size, Vec2 offset = {});
    Vec2 size() const { return offsetMax - offsetMin; }  ///< for point anchors
    /// Another placement used while the screen is upright (Canvas::isPortrait); the object
    /// keeps its landscape anchors and offsets for the other screens.
    RectTransform& placeInPortrait(Vec2 anchor, Vec2 size, Vec2 offset = {});
    /// The same with stretching anchors: the corners anchored at min and max, moved by the
    /// offsets.
    RectTransform& anchorInPortrait(Vec2 min, Vec2 max, Vec2 offMin, Vec2 offMax);
    bool hasPortraitPlacement() const { return portrait_.has_value(); }
    /// Whether this object's canvas lays out upright now.
    bool inPortrait() const;

    // ---- Results ----
    /// Rectangle in canvas units after layout and the scales of this object and its parents.
    Rect canvasRect() const;
    /// Rectangle in screen pixels.
    Rect screenRect() const;
    Canvas* canvas() const;

    struct Layout {
        Rect local;  // unscaled layout rectangle
        Vec2 scale{1, 1};
        Vec2 translate;  // screen-space map: p * scale + translate
        Rect canvas;     // the canvas's own rectangle, carried down from the root
        // The width the screens were laid out for, on a canvas wider than it (a lying
        // phone); 0 elsewhere.
        float designWidth = 0;
    };
    Layout layout() const;

  private:
    struct Anchoring {
        Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
    };
    std::optional<Anchoring> portrait_;
};

// ---------------------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------------------

/// Something drawn in a UI rectangle; raycast targets catch touches.
class Graphic : public Component {
  public:
    Color color = Color::white();
    bool raycastTarget = true;

  protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;
};

/// A rounded panel or picture. `sprite` names a picture the backend knows (an emoji text,
/// or a painted picture like "back/2"); empty draws a plain panel of `color`.
class Image : public Graphic {
  public:
    std::string_view typeName() const override { return "Image"; }
    std::unique_ptr<Component> clone() const override { return std::make_unique<Image>(*this); }
    std::string sprite;
    float cornerRadius = 0;
    float fillAmount = 1;  ///< horizontal fill from the left, 0..1 (progress bars)
    bool shadow = false;
    bool preserveAspect = true;
    Color outline = Color::clear();
    void describe(FieldWriter& out) const override;

    /// Adds a plain panel of `color` to `o`: rounded by `radius` (canvas units), shadowed.
    static Image& addPanel(GameObject& o, Color color, float radius, bool shadow = false);
};

enum class TextAlign { left, center, right };

class Text : public Graphic {
  public:
    Text() { raycastTarget = false; }
    std::string_view typeName() const override { return "Text"; }
    std::unique_ptr<Component> clone() const override { return std::make_unique<Text>(*this); }
    std::string text;
    float fontSize = 28;  ///< canvas units
    /// The size on an upright screen, where a canvas unit is smaller; 0: fontSize.
    float portraitFontSize = 0;
    /// The size the text asks for on its canvas now (canvas units).
    float shownFontSize(bool portrait) const {
        return portrait && portraitFontSize > 0 ? portraitFontSize : fontSize;
    }
    TextAlign align = TextAlign::center;
    bool bold = false;
    bool wrap = true;
    /// A text that does not fit its box is shown smaller, down to this share of fontSize.
    float minFontScale = 0.5f;
    void describe(FieldWriter& out) const override;
};

/// The rule for every text box: the pixel size at which a text is shown. `wanted` when the
/// text fits its box there, else the largest smaller size at which it fits, never below
/// `smallest` (a text that does not fit even then is shown at `smallest`). `fits(px)` lays
/// the text out at px and says whether it stays inside the box; it must only turn false
/// as px grows.
[[nodiscard]] int fitTextSize(int wanted, int smallest, const std::function<bool(int px)>& fits);

/// Whether a laid-out text of `size` (width, height) fits `box`: no wider, and when it takes
/// more than one line of `lineHeight`, no taller (one line may use the font's line gap).
[[nodiscard]] bool textFitsBox(Vec2 size, Vec2 box, float lineHeight);

// ---------------------------------------------------------------------------------------
// Pointer events
// ---------------------------------------------------------------------------------------

struct PointerEvent {
    int fingerId = 0;
    Vec2 position;       ///< screen pixels
    Vec2 pressPosition;  ///< where the touch began
    Vec2 delta;          ///< movement since the last event, screen pixels
};

/// Implemented by components that react to touches on their object or its children.
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    /// Return true to take the drag (scroll views, sliders).
    virtual bool wantsDrag() const { return false; }
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
    virtual void onScroll(float /*wheel*/) {}
};

// ---------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------

class Button : public ComponentOf<Button>, public PointerHandler {
  public:
    std::string_view typeName() const override { return "Button"; }
    bool interactable = true;
    Event<> onClick;
    bool pressed() const { return pressed_; }
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;
    void onDisable() override { pressed_ = false; }
    void describe(FieldWriter& out) const override;

  private:
    bool pressed_ = false;
};

class Toggle : public ComponentOf<Toggle>, public PointerHandler {
  public:
    std::string_view typeName() const override { return "Toggle"; }
    bool interactable = true;
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    void setIsOn(bool on);  ///< notifies listeners when it changes
    void onPointerClick(const PointerEvent&) override;
    void describe(FieldWriter& out) const override;

  private:
    bool isOn_ = false;
};

/// A one-line text entry. `displayText` is what the field shows: the text followed by a
/// zero-width space, as the text layer of the field renders it.
class InputField : public ComponentOf<InputField>, public PointerHandler {
  public:
    std::string_view typeName() const override { return "InputField"; }
    bool interactable = true;
    int characterLimit = 0;  ///< 0: no limit (counted in characters, not bytes)
    std::string placeholder;
    /// Called for each typed character with the text so far and the insert position
    /// (in characters); returns the character to insert, or 0 to refuse it.
    std::function<char32_t(const std::string& text, int pos, char32_t ch)> onValidateInput;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSelect;

    const std::string& text() const { return text_; }
    /// Sets the text and notifies onValueChanged when it differs.
    void setText(const std::string& text);
    void setTextWithoutNotify(const std::string& text);
    std::string displayText() const;
    bool isFocused() const { return focused_; }
    void activateInputField();    ///< takes the keyboard focus
    void deactivateInputField();  ///< ends editing: onEndEdit
    /// Typed text and backspaces from the backend (or the driver's `type`).
    void typeText(const std::string& utf8);
    void backspace(int count = 1);

    void onPointerClick(const PointerEvent&) override;
    void onDisable() override;
    void describe(FieldWriter& out) const override;

  private:
    friend class UiSystem;
    std::string text_;
    bool focused_ = false;
};

class Slider : public ComponentOf<Slider>, public PointerHandler {
  public:
    std::string_view typeName() const override { return "Slider"; }
    bool interactable = true;
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    float value() const { return value_; }
    void setValue(float v);  ///< clamps, rounds when wholeNumbers, notifies on change
    float normalizedValue() const;
    void onPointerDown(const PointerEvent& e) override { setFromPointer(e); }
    bool wantsDrag() const override { return interactable; }
    void onDrag(const PointerEvent& e) override { setFromPointer(e); }
    void describe(FieldWriter& out) const override;

  private:
    void setFromPointer(const PointerEvent& e);
    float value_ = 0;
};

/// Scrolls its content child by drag and wheel; the backend clips children to its rect.
class ScrollView : public ComponentOf<ScrollView>, public PointerHandler {
  public:
    std::string_view typeName() const override { return "ScrollView"; }
    bool horizontal = false, vertical = true;
    float wheelStep = 60;           ///< canvas units per wheel notch
    GameObject* content = nullptr;  ///< set by wiring; moved via its transform position
    bool wantsDrag() const override { return true; }
    void onDrag(const PointerEvent& e) override;
    void onScroll(float wheel) override;
    /// Keeps the content inside the view.
    void clampContent();
};

// ---------------------------------------------------------------------------------------
// Event system
// ---------------------------------------------------------------------------------------

/// One UI object as the screen shows it. Drawing and the hit test share this, so what a
/// scroll view hides is neither drawn nor touched.
struct UiItem {
    GameObject* object = nullptr;
    Rect rect;             ///< screen pixels
    bool clipped = false;  ///< inside a scroll view: only `clip` of it shows
    Rect clip;             ///< the enclosing scroll views' common rectangle, screen pixels
    /// True when the point lies on the shown part of the rectangle.
    bool shows(Vec2 p) const { return rect.contains(p) && (!clipped || clip.contains(p)); }
};

class UiSystem {
  public:
    // ---- What the screen shows ----
    /// Topmost active raycast target under a screen point, or nullptr.
    [[nodiscard]] GameObject* raycast(Scene& scene, Vec2 screenPoint) const;
    /// The same over items of visibleItems() already gathered.
    [[nodiscard]] static GameObject* raycast(const std::vector<UiItem>& items, Vec2 screenPoint);
    /// Every shown UI object in draw order (back to front); objects that their scroll views
    /// hide entirely are left out.
    [[nodiscard]] std::vector<UiItem> visibleItems(Scene& scene) const;

    // ---- Touches ----
    /// This frame's touches that the UI did not take: those that began over no raycast
    /// target, in frame order. The world (the board) reads only these.
    const std::vector<Touch>& worldTouches() const { return worldTouches_; }
    InputField* focused() const;
    void setFocus(InputField* field);
    /// What the arrows, Tab, Enter and Space act on (not the typing focus above).
    KeyFocus& keyFocus() { return keyFocus_; }
    const KeyFocus& keyFocus() const { return keyFocus_; }

    /// Sends this frame's touches, wheel and typed text to the UI; called by Engine.
    void dispatch(Engine& engine, const InputFrame& input);
    void reset();

  private:
    struct Press {
        std::uint64_t objectId = 0;  // object with the handler
        Component* handler = nullptr;
        std::weak_ptr<void> token;
        Vec2 pressPosition, last;
        bool overUi = false;
        bool dragging = false;
    };
    std::unordered_map<int, Press> presses_;
    std::vector<Touch> worldTouches_;
    Ref<InputField> focused_;
    KeyFocus keyFocus_;
};

/// The nearest component on obj or its parents that handles pointer events.
Component* findPointerHandler(GameObject* obj, bool forDrag);

}  // namespace gw
