// UI building blocks of the menus: panels, buttons, labels and name fields in the game's
// look, the screen animations (open, close, immediate), and texts registered with the
// translator so that a language switch re-translates them at once. Used by the wiring only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/animator.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace gw {

class ScreenHooks;

namespace ui_kit {

// ---- Placement ----
struct Place {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 size{100, 100};
    Vec2 offset{};
};
inline Place at(float ax, float ay, float w, float h, float ox = 0, float oy = 0) {
    return {{ax, ay}, {w, h}, {ox, oy}};
}
/// Gives obj another placement for an upright screen (a phone held upright, 720 units
/// across); without one, a rectangle too wide is narrowed to its parent there.
GameObject& upright(GameObject& obj, const Place& p);
template <class C>
C& upright(C& c, const Place& p) {
    upright(c.gameObject(), p);
    return c;
}

// ---- Objects ----
/// A full-rect object under parent (no picture): groups and screen roots.
GameObject& group(Scene& scene, GameObject& parent, const std::string& name);
/// A rounded panel of colour c placed in parent.
GameObject& panel(Scene& scene, GameObject& parent, const std::string& name, const Place& p,
                  Color c = look::panel, float radius = look::radiusLarge);
/// A full-rect panel that swallows touches (dim backdrop or invisible blocker).
GameObject& blocker(Scene& scene, GameObject& parent, const std::string& name, Color c);
/// A text label; `translated` registers it so that it re-translates with the language.
Text& label(Scene& scene, GameObject& parent, const std::string& name, const std::string& text,
            const Place& p, float fontSize = look::textBody, Color c = look::ink,
            bool translated = false);
/// A button with a label child called labelName (empty: "<name>Txt"); the label is
/// registered for translation when translated is set.
Button& button(Scene& scene, GameObject& parent, const std::string& name, const std::string& text,
               const Place& p, const look::ButtonColors& colors = look::primaryButton,
               bool translated = true, const std::string& labelName = {});
/// A picture (emoji or painted "@..." name) that may also be a button.
Image& picture(Scene& scene, GameObject& parent, const std::string& name, const std::string& sprite,
               const Place& p);
/// A one-line name field.
InputField& inputField(Scene& scene, GameObject& parent, const std::string& name, const Place& p);

// ---- Texts of a component ----
void setText(GameObject* obj, const std::string& text);
std::string getText(GameObject* obj);
void setColor(GameObject* obj, Color c);
void setActive(GameObject* obj, bool on);
bool isShown(GameObject* obj);
void setInteractable(GameObject* obj, bool on);
/// 0-255 components, as the screens' colours are given.
constexpr Color rgba(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
            static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
}

// ---- Translation ----
/// Registers a text so that TranslateEverything re-translates it (from whatever language it
/// shows); the text is translated once now.
/// News-table texts (credits, news) use the news table's list.
void registerTranslated(ScreenHooks& hooks, Text& text, bool newsTable = false);

// ---- Screen animations ----
/// A screen's state machine: "Closed", "Opening", "Opened", "Closing" with the triggers
/// "isOpen", "isClose", "isSofortOpen" and "isSofortClose". The first child of the animated
/// object is its content, shown from the start of opening until the end of closing.
/// Opening ends with the event "ObjectOpened", closing with "ObjectClosed".
std::shared_ptr<AnimatorController> screenAnimator(bool startOpen,
                                                   float seconds = look::panelOpenSeconds,
                                                   const std::string& closedClip = "Closed");

// ---- Screens and dialogs ----
/// "_" and the slot's digits, the suffix of per-slot object names.
std::string slotSuffix(int n);
/// A menu screen: animated root with its content as first child, open or closed.
GameObject& screenRoot(Scene& scene, GameObject& parent, const std::string& name, bool open);
/// The content of a screen built by screenRoot.
GameObject& contentOf(GameObject& screen);
/// A modal panel: dim backdrop over everything, with a cream card in the middle (given back in
/// card); it starts hidden.
GameObject& modal(Scene& scene, GameObject& parent, const std::string& name, Vec2 size,
                  GameObject** card = nullptr);
/// A click listener that ends with owner.
template <class Fn>
void onClick(Button& b, Component& owner, Fn fn) {
    b.onClick.addListener(owner, std::move(fn));
}

}  // namespace ui_kit
}  // namespace gw
