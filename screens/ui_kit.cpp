/*
 * Builds the menus' objects as small trees. The builders create a GameObject under a parent, give
 * it a RectTransform, add the components that draw or react, and return a reference so that the
 * caller can configure it further; screenRoot and modal are put together from the simpler
 * builders. The setters and getters start from a GameObject that may be null and look for
 * whichever text, picture or input component it carries. Screen roots and screenAnimator share one
 * convention: the first child of the animated object is its content, so it has to be created
 * before any other child.
 */
#include "screens/ui_kit.h"

#include "screens/menu.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "text/translator.h"

namespace gw::ui_kit {

namespace {

RectTransform& placeRect(GameObject& obj, const Place& p) {
    return obj.addComponent<RectTransform>().place(p.anchor, p.size, p.offset);
}

}  // namespace

// Does nothing to an object that has no RectTransform yet, so call it after the builder has placed
// the object.
GameObject& upright(GameObject& obj, const Place& p) {
    if (auto* rt = obj.getComponent<RectTransform>())
        rt->placeInPortrait(p.anchor, p.size, p.offset);
    return obj;
}

GameObject& group(Scene& scene, GameObject& parent, const std::string& name) {
    GameObject& obj = scene.create(name, &parent);
    obj.addComponent<RectTransform>().stretch();
    return obj;
}

GameObject& panel(Scene& scene, GameObject& parent, const std::string& name, const Place& p,
                  Color c, float radius) {
    GameObject& obj = scene.create(name, &parent);
    placeRect(obj, p);
    auto& img = obj.addComponent<Image>();
    img.color = c;
    img.cornerRadius = radius;
    // Only a practically opaque panel casts a shadow: an alpha of 253 out of 255 (0.992) still
    // does, 252 (0.988) does not.
    img.shadow = c.a > 0.99f;
    return obj;
}

GameObject& blocker(Scene& scene, GameObject& parent, const std::string& name, Color c) {
    GameObject& obj = scene.create(name, &parent);
    obj.addComponent<RectTransform>().stretch();
    obj.addComponent<Image>().color = c;
    return obj;
}

Text& label(Scene& scene, GameObject& parent, const std::string& name, const std::string& text,
            const Place& p, float fontSize, Color c, bool translated) {
    GameObject& obj = scene.create(name, &parent);
    placeRect(obj, p);
    auto& t = obj.addComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = c;
    // Register last: registerTranslated translates the text that is already set, at once.
    if (translated) registerTranslated(ScreenHooks::of(scene), t);
    return t;
}

Button& button(Scene& scene, GameObject& parent, const std::string& name, const std::string& text,
               const Place& p, const look::ButtonColors& colors, bool translated,
               const std::string& labelName) {
    GameObject& obj = scene.create(name, &parent);
    placeRect(obj, p);
    auto& img = obj.addComponent<Image>();
    img.color = colors.normal;
    img.cornerRadius = look::radiusPill;
    img.shadow = true;
    auto& b = obj.addComponent<Button>();
    // With neither a text nor a label name the button stays a bare pill without a child. A label
    // name alone still creates an empty label that can be filled later.
    if (!text.empty() || !labelName.empty()) {
        GameObject& lbl = scene.create(labelName.empty() ? name + "Txt" : labelName, &obj);
        lbl.addComponent<RectTransform>().stretch(4);
        auto& t = lbl.addComponent<Text>();
        t.text = text;
        // The label shrinks with low buttons: a height of 40 allows at most 18, while tall buttons
        // stop at look::textButton.
        t.fontSize = std::min(look::textButton, p.size.y * 0.45f);
        t.bold = true;
        t.color = colors.text;
        if (translated) registerTranslated(ScreenHooks::of(scene), t);
    }
    return b;
}

Image& picture(Scene& scene, GameObject& parent, const std::string& name, const std::string& sprite,
               const Place& p) {
    GameObject& obj = scene.create(name, &parent);
    placeRect(obj, p);
    auto& img = obj.addComponent<Image>();
    img.sprite = sprite;
    img.color = Color::white();
    return img;
}

InputField& inputField(Scene& scene, GameObject& parent, const std::string& name, const Place& p) {
    GameObject& obj = scene.create(name, &parent);
    placeRect(obj, p);
    auto& img = obj.addComponent<Image>();
    img.color = Color::white();
    img.cornerRadius = look::radiusSmall;
    img.outline = look::panelOutline;
    auto& f = obj.addComponent<InputField>();
    f.characterLimit = 12;
    return f;
}

// Tries the object's own Text, then its InputField, then the first direct child with a Text. The
// last step is what lets a button be passed in, as its label is a child. Deeper descendants are
// not searched.
void setText(GameObject* obj, const std::string& text) {
    if (!obj) return;
    if (auto* t = obj->getComponent<Text>()) {
        t->text = text;
        return;
    }
    if (auto* f = obj->getComponent<InputField>()) {
        f->setTextWithoutNotify(text);
        return;
    }
    for (GameObject* ch : obj->children()) {
        if (auto* t = ch->getComponent<Text>()) {
            t->text = text;
            return;
        }
    }
}

// Searches in the same order as setText, so both reach the same component. Null or an object
// without any text gives an empty string.
std::string getText(GameObject* obj) {
    if (!obj) return {};
    if (auto* t = obj->getComponent<Text>()) return t->text;
    if (auto* f = obj->getComponent<InputField>()) return f->text();
    for (GameObject* ch : obj->children()) {
        if (auto* t = ch->getComponent<Text>()) return t->text;
    }
    return {};
}

// An Image wins over a Text, so on a button this colours the background and leaves the label
// alone.
void setColor(GameObject* obj, Color c) {
    if (!obj) return;
    if (auto* img = obj->getComponent<Image>())
        img->color = c;
    else if (auto* t = obj->getComponent<Text>())
        t->color = c;
}

void setActive(GameObject* obj, bool on) {
    // The engine is called only when the state really changes, so repeated calls with the same
    // value cost nothing more.
    if (obj && obj->activeSelf() != on) obj->setActive(on);
}

// Reads the object's own flag; whether a parent is hidden is not considered.
bool isShown(GameObject* obj) { return obj && obj->activeSelf(); }

void setInteractable(GameObject* obj, bool on) {
    if (!obj) return;
    if (auto* b = obj->getComponent<Button>()) b->interactable = on;
    if (auto* f = obj->getComponent<InputField>()) f->interactable = on;
}

void registerTranslated(ScreenHooks& hooks, Text& text, bool newsTable) {
    if (!hooks.translator) return;
    // The two functions below are stored by the translator and may run long after this call, so
    // they hold a Ref and test it each time. Once the text is gone, reading gives an empty string
    // and writing does nothing.
    Ref<Text> ref(&text);
    TextField field{[ref] { return ref ? ref->text : std::string(); },
                    [ref](const std::string& s) {
                        // An empty translation is dropped, so the label keeps its former words
                        // instead of going blank.
                        if (ref && !s.empty()) ref->text = s;
                    }};
    if (newsTable) {
        field.setText(hooks.translator->GetNewsTranslation(text.text));
        hooks.translator->RegisterTextField(Translator::TextFieldList::sonstiges_Normal_Txts,
                                            field);
    } else {
        hooks.translator->TranslateTextField(field, "");
        hooks.translator->RegisterTextField(Translator::TextFieldList::sonstiges, field);
    }
}

// The clips drive the content child directly: each one sets its visibility and scale on every
// step. The value of seconds must be above zero, because the running time is divided by it.
std::shared_ptr<AnimatorController> screenAnimator(bool startOpen, float seconds,
                                                   const std::string& closedClip) {
    using namespace screen_names;
    auto showContent = [](GameObject& obj, bool on, float scale) {
        // Without a child there is nothing to animate, but the states still run.
        if (obj.children().empty()) return;
        GameObject* content = obj.children().front();
        if (content->activeSelf() != on) content->setActive(on);
        content->transform.localScale = {scale, scale};
    };
    auto ctl = std::make_shared<AnimatorController>();
    AnimationClip closed{closedClip, 0.1f, false, {}, [showContent](GameObject& o, float) {
                             showContent(o, false, 1);
                         }};
    AnimationClip opened{
        "Opened", 1.0f, true, {}, [showContent](GameObject& o, float) { showContent(o, true, 1); }};
    AnimationClip opening{"Opening",
                          seconds,
                          false,
                          {{seconds, std::string(kObjectOpened)}},
                          [showContent, seconds](GameObject& o, float t) {
                              // Grows from 0.9 to full size: halfway through, the scale is 0.95.
                              // The min keeps a late frame from overshooting 1.
                              showContent(o, true, 0.9f + 0.1f * std::min(1.0f, t / seconds));
                          }};
    AnimationClip closing{"Closing",
                          seconds,
                          false,
                          {{seconds, std::string(kObjectClosed)}},
                          [showContent, seconds](GameObject& o, float t) {
                              const float k = std::min(1.0f, t / seconds);
                              // Shrinks from 1 to 0.9 and hides the content once k reaches 1. The
                              // closed clip then sets the scale back to 1.
                              showContent(o, k < 1.0f, 1.0f - 0.1f * k);
                          }};
    ctl->clip(closed).clip(opened).clip(opening).clip(closing);
    // States find their clips by name, so the closed state must be given the same closedClip
    // string as the clip above.
    ctl->state(std::string(kStateClosed), closedClip)
        .state(std::string(kStateOpening), "Opening")
        .state(std::string(kStateOpened), "Opened")
        .state(std::string(kStateClosing), "Closing");
    // The two immediate triggers lead straight to the end states. They skip the opening and
    // closing clips, and with them the ObjectOpened and ObjectClosed events, so code waiting for
    // those events hears nothing.
    ctl->onTrigger("", std::string(kIsOpen), std::string(kStateOpening))
        .onTrigger("", std::string(kIsClose), std::string(kStateClosing))
        .onTrigger("", std::string(kIsSofortOpen), std::string(kStateOpened))
        .onTrigger("", std::string(kIsSofortClose), std::string(kStateClosed))
        .onEnd(std::string(kStateOpening), std::string(kStateOpened))
        .onEnd(std::string(kStateClosing), std::string(kStateClosed));
    ctl->defaultState = std::string(startOpen ? kStateOpened : kStateClosed);
    return ctl;
}

std::string slotSuffix(int n) {
    // One underscore followed by the number: 3 gives "_3".
    std::string s(1, '_');
    s += std::to_string(n);
    return s;
}

GameObject& screenRoot(Scene& scene, GameObject& parent, const std::string& name, bool open) {
    GameObject& screen = group(scene, parent, name);
    screen.addComponent<Animator>().controller = screenAnimator(open);
    screen.addComponent<MenuUIs>();
    // The content catches every touch while the screen shows, so nothing behind reacts.
    GameObject& content = blocker(scene, screen, name + "_Content", Color::clear());
    // Matches the animator's default state, so the content is already right before the first clip
    // has run.
    content.setActive(open);
    return screen;
}

// Needs a screen with at least one child; there is no check for an empty list.
GameObject& contentOf(GameObject& screen) { return *screen.children().front(); }

GameObject& modal(Scene& scene, GameObject& parent, const std::string& name, Vec2 size,
                  GameObject** card) {
    GameObject& m = blocker(scene, parent, name, look::dim);
    // The card is a child of the backdrop, so switching the returned object on or off shows or
    // hides both together.
    GameObject& c = panel(scene, m, name + "_Card", at(0.5f, 0.5f, size.x, size.y));
    if (card) *card = &c;
    m.setActive(false);
    return m;
}

}  // namespace gw::ui_kit
