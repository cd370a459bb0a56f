#include "engine/key_focus.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace gw {

namespace {

bool overlaps(float a0, float a1, float b0, float b1) { return a0 < b1 && b0 < a1; }

// The control a key can act on: the first of the object's controls that takes input now.
Component* controlOf(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* b = dynamic_cast<Button*>(c.get())) return b->interactable ? b : nullptr;
        if (auto* t = dynamic_cast<Toggle*>(c.get())) return t->interactable ? t : nullptr;
        if (auto* f = dynamic_cast<InputField*>(c.get())) return f->interactable ? f : nullptr;
        if (auto* s = dynamic_cast<Slider*>(c.get())) return s->interactable ? s : nullptr;
    }
    return nullptr;
}

struct Reachable {
    GameObject* object;
    Rect rect;          // what shows of it, screen pixels
    std::size_t order;  // its place in the drawing order
};

// Whether a key can reach the item's control; `shown` is what shows of it.
bool reaches(const UiItem& it, const std::vector<UiItem>& items, Vec2 screen, Rect& shown) {
    Component* control = controlOf(*it.object);
    if (!control) return false;
    shown = it.rect.intersected({0, 0, screen.x, screen.y});
    if (it.clipped) shown = shown.intersected(it.clip);
    if (shown.w < 1 || shown.h < 1) return false;
    // Covered by a panel: the panel would take a touch there, so the key cannot either.
    GameObject* top = UiSystem::raycast(items, shown.center());
    return top && findPointerHandler(top, false) == control;
}

bool reachable(Scene& scene, const UiSystem& ui, const GameObject& o) {
    const std::vector<UiItem> items = ui.visibleItems(scene);
    Rect shown;
    for (const UiItem& it : items) {
        if (it.object == &o) return reaches(it, items, scene.engine().screenSize(), shown);
    }
    return false;
}

std::vector<Reachable> reachable(Scene& scene, const UiSystem& ui, Vec2 screen) {
    const std::vector<UiItem> items = ui.visibleItems(scene);
    std::vector<Reachable> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Rect shown;
        if (reaches(items[i], items, screen, shown)) out.push_back({items[i].object, shown, i});
    }
    // Reading order over blocks: a focus group is one block, any other control its own.
    std::vector<Rect> blockRects;
    std::vector<std::vector<std::size_t>> members;
    std::vector<std::uint64_t> groupIds;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const FocusGroup* g = out[i].object->getComponentInParent<FocusGroup>();
        const auto* rt = g ? g->getComponent<RectTransform>() : nullptr;
        const std::uint64_t gid = rt ? g->gameObject().id() : 0;
        auto at = gid ? std::find(groupIds.begin(), groupIds.end(), gid) : groupIds.end();
        if (at != groupIds.end()) {
            members[static_cast<std::size_t>(at - groupIds.begin())].push_back(i);
            continue;
        }
        groupIds.push_back(gid);
        blockRects.push_back(rt ? rt->screenRect() : out[i].rect);
        members.push_back({i});
    }
    std::vector<Reachable> ordered;
    ordered.reserve(out.size());
    for (int b : readingOrder(blockRects)) {
        const std::vector<std::size_t>& m = members[static_cast<std::size_t>(b)];
        std::vector<Rect> rects;
        for (std::size_t i : m) rects.push_back(out[i].rect);
        for (int k : readingOrder(rects)) ordered.push_back(out[m[static_cast<std::size_t>(k)]]);
    }
    return ordered;
}

}  // namespace

// ---- Moves by place ------------------------------------------------------------------

int focusStep(const std::vector<Rect>& rects, int from, Key arrow) {
    if (!isArrow(arrow) || from < 0 || from >= static_cast<int>(rects.size())) return -1;
    const bool horizontal = arrow == Key::left || arrow == Key::right;
    const float sign = arrow == Key::right || arrow == Key::down ? 1.0f : -1.0f;
    const Rect& a = rects[static_cast<std::size_t>(from)];
    const Vec2 c = a.center();
    int best = -1;
    bool bestInLine = false;
    float bestScore = 0;
    for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
        if (i == from) continue;
        const Rect& b = rects[static_cast<std::size_t>(i)];
        const Vec2 d = b.center() - c;
        const float ahead = (horizontal ? d.x : d.y) * sign;
        const float aside = std::fabs(horizontal ? d.y : d.x);
        if (ahead < 0.5f) continue;
        const bool inLine = horizontal ? overlaps(a.y, a.y + a.h, b.y, b.y + b.h)
                                       : overlaps(a.x, a.x + a.w, b.x, b.x + b.w);
        // In the same row the nearest ahead wins; elsewhere going sideways counts double.
        const float score = inLine ? ahead + aside * 0.01f : ahead + 2 * aside;
        if (best < 0 || (inLine && !bestInLine) || (inLine == bestInLine && score < bestScore)) {
            best = i;
            bestInLine = inLine;
            bestScore = score;
        }
    }
    return best;
}

std::vector<int> readingOrder(const std::vector<Rect>& rects) {
    std::vector<int> byY(rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) byY[i] = static_cast<int>(i);
    auto at = [&](int i) -> const Rect& { return rects[static_cast<std::size_t>(i)]; };
    std::stable_sort(byY.begin(), byY.end(),
                     [&](int a, int b) { return at(a).center().y < at(b).center().y; });
    std::vector<int> out;
    out.reserve(rects.size());
    std::size_t rowStart = 0;
    for (std::size_t i = 0; i <= byY.size(); ++i) {
        // A row holds what sits level with its first member: centres less than half the
        // smaller height apart.
        bool sameRow = false;
        if (i < byY.size() && i > rowStart) {
            const Rect& first = at(byY[rowStart]);
            const Rect& r = at(byY[i]);
            sameRow = std::fabs(r.center().y - first.center().y) < std::min(first.h, r.h) * 0.5f;
        }
        if (i == rowStart || sameRow) continue;
        std::stable_sort(byY.begin() + static_cast<std::ptrdiff_t>(rowStart),
                         byY.begin() + static_cast<std::ptrdiff_t>(i),
                         [&](int a, int b) { return at(a).center().x < at(b).center().x; });
        out.insert(out.end(), byY.begin() + static_cast<std::ptrdiff_t>(rowStart),
                   byY.begin() + static_cast<std::ptrdiff_t>(i));
        rowStart = i;
    }
    return out;
}

// ---- KeyFocus ------------------------------------------------------------------------

GameObject* KeyFocus::control(Scene& scene) const {
    return controlId_ ? scene.object(controlId_) : nullptr;
}

std::optional<Rect> KeyFocus::controlFrame(Scene& scene) const {
    if (!shown_) return std::nullopt;
    GameObject* o = control(scene);
    auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
    if (!rt || !o->activeInHierarchy()) return std::nullopt;
    return rt->screenRect();
}

std::vector<GameObject*> KeyFocus::focusable(Scene& scene, const UiSystem& ui) const {
    std::vector<GameObject*> out;
    for (const Reachable& r : reachable(scene, ui, scene.engine().screenSize()))
        out.push_back(r.object);
    return out;
}

void KeyFocus::setEnabled(bool on) {
    enabled_ = on;
    if (!on) {
        shown_ = false;
        controlId_ = 0;
    }
}

void KeyFocus::claim(const Component& owner, const GameObject* focused) {
    owner_ = owner.lifeToken();
    claimFrame_ = frame_;
    worldId_ = focused ? focused->id() : 0;
}

bool KeyFocus::claimed() const {
    // A claim holds for the frame it was made in and the next: the owner claims in its
    // update, after this frame's keys were routed.
    return !owner_.expired() && claimFrame_ + 1 >= frame_;
}

GameObject* KeyFocus::worldObject(Scene& scene) const {
    if (!claimed() || controlId_ || !worldId_) return nullptr;
    return scene.object(worldId_);
}

void KeyFocus::reset() {
    // A new scene: its controls are new. Whether keys are in use and allowed carries over,
    // so a player on the keys sees the focus at once on the next screen.
    const bool on = enabled_, shown = shown_;
    *this = KeyFocus{};
    enabled_ = on;
    shown_ = shown && on;
}

void KeyFocus::moveTab(Scene& scene, const UiSystem& ui, int direction) {
    const std::vector<GameObject*> list = focusable(scene, ui);
    if (list.empty()) {
        controlId_ = 0;
        return;
    }
    const auto n = static_cast<int>(list.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (list[static_cast<std::size_t>(i)]->id() == controlId_) at = i;
    }
    const int next = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + direction + n) % n;
    controlId_ = list[static_cast<std::size_t>(next)]->id();
}

void KeyFocus::moveArrow(Scene& scene, const UiSystem& ui, Key arrow) {
    GameObject* current = control(scene);
    if (auto* s = current ? current->getComponent<Slider>() : nullptr;
        s && (arrow == Key::left || arrow == Key::right)) {
        // A slider keeps left and right for its value: a tenth of its range a press.
        const float step = s->wholeNumbers ? 1.0f : (s->maxValue - s->minValue) / 10;
        s->setValue(s->value() + (arrow == Key::right ? step : -step));
        return;
    }
    const std::vector<Reachable> list = reachable(scene, ui, scene.engine().screenSize());
    if (list.empty()) return;
    int at = -1;
    std::vector<Rect> rects;
    for (std::size_t i = 0; i < list.size(); ++i) {
        rects.push_back(list[i].rect);
        if (list[i].object->id() == controlId_) at = static_cast<int>(i);
    }
    if (at < 0) {
        controlId_ = list.front().object->id();
        return;
    }
    if (const int next = focusStep(rects, at, arrow); next >= 0)
        controlId_ = list[static_cast<std::size_t>(next)].object->id();
}

void KeyFocus::followOpenedPanel(Scene& scene, const UiSystem& ui, bool stay) {
    const std::vector<Reachable> list = reachable(scene, ui, scene.engine().screenSize());
    std::vector<std::uint64_t> ids;
    ids.reserve(list.size());
    for (const Reachable& r : list) ids.push_back(r.object->id());
    // Controls that came since the last look and draw over every control that was there
    // are a panel that opened (the pause menu, a question): its first control takes the
    // focus. A control that comes among the others (a slot's button when a player joins)
    // does not. Not in a frame whose keys moved the focus, nor while the board claims them.
    if (!stay && !reachable_.empty()) {
        auto came = [&](const Reachable& r) {
            return std::find(reachable_.begin(), reachable_.end(), r.object->id()) ==
                   reachable_.end();
        };
        std::size_t above = 0;
        for (const Reachable& r : list)
            if (!came(r)) above = std::max(above, r.order + 1);
        for (const Reachable& r : list) {
            if (came(r) && r.order >= above) {
                controlId_ = r.object->id();
                break;
            }
        }
    }
    reachable_ = std::move(ids);
}

void KeyFocus::press(GameObject& o) {
    Component* c = controlOf(o);
    if (!c) return;
    const PointerEvent ev{};
    if (auto* b = dynamic_cast<Button*>(c)) {
        b->onPointerClick(ev);
    } else if (auto* t = dynamic_cast<Toggle*>(c)) {
        t->onPointerClick(ev);
    } else if (auto* f = dynamic_cast<InputField*>(c)) {
        f->activateInputField();
    }
}

void KeyFocus::dispatch(Engine& engine, UiSystem& ui, const InputFrame& input) {
    frame_ = engine.frameCount();
    worldKeys_.clear();
    if (!enabled_) {
        worldKeys_ = input.keys;
        return;
    }
    Scene& scene = engine.scene();
    // The mouse and the keys point each in their own way: a touch (a click) hides the
    // frame and forgets the control; a mouse that only moves changes nothing.
    for (const Touch& t : input.touches) {
        if (t.phase == TouchPhase::began) {
            shown_ = false;
            controlId_ = 0;
            reachable_.clear();
        }
    }
    // A control that went away or lies under a panel now loses the focus. Panels are looked
    // for ten times a second, which the eye takes for at once, and always before a key acts.
    const bool look = !input.keys.empty() || frame_ % 6 == 0;
    if (controlId_) {
        GameObject* o = control(scene);
        if (!o || !o->activeInHierarchy() || !controlOf(*o) || (look && !reachable(scene, ui, *o)))
            controlId_ = 0;
    }
    const bool world = claimed();
    for (Key k : input.keys) {
        const bool navigation =
            isArrow(k) || k == Key::enter || k == Key::space || k == Key::tab || k == Key::backTab;
        if (ui.focused()) {
            // Someone is typing: the field keeps its keys (Enter came as submit); Tab
            // leaves it for the next control.
            if (k != Key::tab && k != Key::backTab) continue;
            ui.setFocus(nullptr);
        }
        if (!navigation) {
            worldKeys_.push_back(k);
            continue;
        }
        const bool wasShown = shown_;
        shown_ = true;
        if (k == Key::tab || k == Key::backTab) {
            moveTab(scene, ui, k == Key::tab ? 1 : -1);
        } else if (isArrow(k) && world) {
            // The arrows belong to the board; coming back from a control only shows its frame.
            if (wasShown && !controlId_) worldKeys_.push_back(k);
            controlId_ = 0;
        } else if (isArrow(k)) {
            if (wasShown || !controlId_) moveArrow(scene, ui, k);
        } else if (GameObject* o = control(scene)) {
            if (wasShown) press(*o);
        } else if (world && wasShown) {
            worldKeys_.push_back(k);
        }
    }
    if (shown_ && look) followOpenedPanel(scene, ui, world || !input.keys.empty());
    // A screen without a board keeps a control in focus while the frame shows.
    if (shown_ && !world && !controlId_ && look) {
        const std::vector<GameObject*> list = focusable(scene, ui);
        if (!list.empty()) controlId_ = list.front()->id();
    }
}

}  // namespace gw
