/*
 * Turns a line of text into words, looks the first one up in a map of handlers and returns that
 * handler's JSON. Commands that act put their input into the engine's pending input and then run a
 * frame, because the input takes effect only when a frame consumes it; the answer is written
 * afterwards and shows the result. Commands that look, such as find and dump, read the scene
 * without running a frame. Frames run through stepFrame_, which does nothing while the application
 * is paused.
 */
#include "engine/driver.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/json.h"
#include "engine/world.h"

namespace gw {

namespace {

// Longer spans would overflow the frame count; a day of game time is more than any script needs.
constexpr double kMaxSeconds = 86400;
// Screen points far outside any window; beyond this a float cannot hold the value.
constexpr double kMaxCoordinate = 1e6;

// strtod, not stod: no exceptions, which the page's build leaves out. The game never changes
// the C locale, so the decimal point is '.'.
bool parseDouble(const std::string& s, double& out) {
    // strtod sets errno on a range error but never clears it, so an old ERANGE would reject a good
    // number. The end check refuses trailing text such as "1.5x", and isfinite refuses "inf" and
    // "nan", which strtod accepts.
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && errno != ERANGE && end == s.c_str() + s.size() && std::isfinite(out);
}

// out may be written even when the answer is false, so use it only after success.
bool parseSeconds(const std::string& s, double& out) {
    return parseDouble(s, out) && out >= 0 && out <= kMaxSeconds;
}

// The limit is on the magnitude, so negative points left of or above the window are accepted.
bool parseCoordinate(const std::string& s, double& out) {
    return parseDouble(s, out) && std::fabs(out) <= kMaxCoordinate;
}

// Whether the command has at least n words after its name.
bool has(const Driver::Args& args, std::size_t n) { return args.size() > n; }

// The text an object shows: a Text on itself, else an input field's text.
const Text* textOf(const GameObject& o) { return o.getComponent<Text>(); }

}  // namespace

Driver::Driver(Engine& engine, std::function<void()> stepFrame, float frameStep)
    : engine_(engine), frameStep_(frameStep) {
    // A paused app runs no frames, as a phone stops an app in the background; its network
    // keeps its own thread.
    stepFrame_ = [this, step = std::move(stepFrame)] {
        // A skipped frame is not an error: commands still answer while paused, and advance then
        // reports an unchanged time.
        if (!engine_.applicationPaused()) step();
    };
    addBuiltins();
}

void Driver::addCommand(const std::string& name, Handler handler) {
    commands_[name] = std::move(handler);
}

std::string Driver::error(const std::string& message) {
    JsonWriter w;
    w.beginObject().kv("ok", false).kv("error", message).endObject();
    return w.str();
}

std::string Driver::ok() { return R"({"ok":true})"; }

// A word may mix quoted and plain parts: a"b c"d gives the one word "ab cd". The flag have records
// that a word has begun even if it holds no characters, so "" yields an empty word while a run of
// blanks yields none.
std::vector<std::string> Driver::split(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuotes = false, have = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            // Inside quotes a backslash takes the next character as it is, so \n gives the letter
            // n. Outside quotes, or as the last character of the line, a backslash is ordinary
            // text.
            if (c == '\\' && i + 1 < line.size()) {
                cur += line[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            inQuotes = have = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    // The last word has no blank after it to push it. An unclosed quote also ends here and keeps
    // its text.
    if (have) out.push_back(cur);
    return out;
}

// The second search runs only when the first finds nothing. The result may be inactive, so
// tapCommand checks that itself.
GameObject* Driver::findObject(const std::string& nameOrPath) const {
    if (GameObject* o = engine_.scene().find(nameOrPath)) return o;
    return engine_.scene().find(nameOrPath, true);
}

// A RectTransform takes precedence over the camera. Without either there is no place to give: the
// result is false and out is left as it was.
bool Driver::screenPoint(GameObject& obj, Vec2& out) const {
    if (auto* rt = obj.getComponent<RectTransform>()) {
        out = rt->screenRect().center();
        return true;
    }
    if (Camera* cam = Camera::main(engine_.scene())) {
        out = cam->worldToScreen(obj.worldPosition());
        return true;
    }
    return false;
}

void Driver::frames(double seconds) {
    // The small addend makes up for rounding in the division: 1 second at a step of 0.1f gives
    // 9.9999998, which would floor to 9 frames instead of 10. A real remainder is dropped, so 0.25
    // seconds runs 2 frames.
    const auto n = static_cast<long long>(std::floor(seconds / frameStep_ + 1e-3));
    for (long long i = 0; i < n && !engine_.quitRequested(); ++i) stepFrame_();
}

// Each phase gets a frame of its own, all with touch id 0, so the game sees one finger go down,
// rest and lift. A hold of 0 takes two frames; 0.5 seconds at a step of 0.1 takes seven.
void Driver::touchAt(Vec2 p, double holdSeconds) {
    engine_.pendingInput().touches.push_back({0, p, TouchPhase::began});
    stepFrame_();
    const auto n = static_cast<long long>(std::floor(holdSeconds / frameStep_ + 1e-3));
    for (long long i = 0; i < n; ++i) {
        engine_.pendingInput().touches.push_back({0, p, TouchPhase::stationary});
        stepFrame_();
    }
    engine_.pendingInput().touches.push_back({0, p, TouchPhase::ended});
    stepFrame_();
}

std::string Driver::describeObject(GameObject& obj) const {
    JsonWriter w;
    w.beginObject().kv("ok", true).kv("name", obj.name()).kv("tag", obj.tag());
    w.kv("active", obj.activeInHierarchy()).kv("activeSelf", obj.activeSelf());
    Vec2 p;
    if (auto* rt = obj.getComponent<RectTransform>()) {
        const Rect r = rt->screenRect();
        w.key("rect")
            .beginArray()
            .value(static_cast<double>(r.x))
            .value(static_cast<double>(r.y))
            .value(static_cast<double>(r.w))
            .value(static_cast<double>(r.h))
            .endArray();
    } else if (screenPoint(obj, p)) {
        // Objects with a RectTransform were handled above, so this point comes from the main
        // camera. Without one, neither screen nor world is written.
        w.key("screen")
            .beginArray()
            .value(static_cast<double>(p.x))
            .value(static_cast<double>(p.y))
            .endArray();
        const Vec2 wp = obj.worldPosition();
        w.key("world")
            .beginArray()
            .value(static_cast<double>(wp.x))
            .value(static_cast<double>(wp.y))
            .endArray();
    }
    if (const Text* t = textOf(obj)) w.kv("text", t->text).kv("color", toHexString(t->color));
    if (auto* f = obj.getComponent<InputField>()) w.kv("text", f->text());
    if (auto* img = obj.getComponent<Image>())
        w.kv("imageColor", toHexString(img->color)).kv("sprite", img->sprite);
    if (auto* sr = obj.getComponent<SpriteRenderer>())
        w.kv("sprite", sr->sprite).kv("color", toHexString(sr->color));
    w.endObject();
    return w.str();
}

// Writes into the caller's writer and recurses, so the JSON nests as the hierarchy does. The
// default tag and empty sprite names are left out to keep the dump short.
void Driver::dumpObject(GameObject& obj, JsonWriter& w) const {
    w.beginObject().kv("name", obj.name());
    if (obj.tag() != "Untagged") w.kv("tag", obj.tag());
    if (const Text* t = textOf(obj)) w.kv("text", t->text).kv("color", toHexString(t->color));
    if (auto* f = obj.getComponent<InputField>()) w.kv("input", f->text());
    if (auto* img = obj.getComponent<Image>()) {
        if (!img->sprite.empty()) w.kv("sprite", img->sprite);
        w.kv("imageColor", toHexString(img->color));
    }
    if (auto* sr = obj.getComponent<SpriteRenderer>()) w.kv("sprite", sr->sprite);
    bool any = false;
    for (GameObject* ch : obj.children()) {
        // Skipping a child skips its whole subtree. Destroyed objects can still be listed until
        // the scene flushes them.
        if (!ch->activeSelf() || ch->isDestroyed()) continue;
        // The array is opened at the first child that is kept, so an object without any gets no
        // "children" key.
        if (!any) w.key("children").beginArray();
        any = true;
        dumpObject(*ch, w);
    }
    if (any) w.endArray();
    w.endObject();
}

std::string Driver::execute(const std::string& line) {
    const Args args = split(line);
    if (args.empty()) return error("empty command");
    const auto it = commands_.find(args[0]);
    if (it == commands_.end()) return error("unknown command '" + args[0] + "'");
    // The handler receives the command name as args[0], which lets one handler serve two names.
    return it->second(args);
}

void Driver::addBuiltins() {
    using Command = std::string (Driver::*)(const Args&);
    // The entries of a pair, tap and hold or backspace and enter, point to the same method, which
    // tells them apart by args[0].
    static constexpr std::pair<const char*, Command> kBuiltins[] = {
        {"advance", &Driver::advanceCommand}, {"tap", &Driver::tapCommand},
        {"hold", &Driver::tapCommand},        {"touch", &Driver::touchCommand},
        {"key", &Driver::keyCommand},         {"pad", &Driver::padCommand},
        {"focus", &Driver::focusCommand},     {"type", &Driver::typeCommand},
        {"backspace", &Driver::editCommand},  {"enter", &Driver::editCommand},
        {"find", &Driver::findCommand},       {"inspect", &Driver::inspectCommand},
        {"dump", &Driver::dumpCommand},       {"screenshot", &Driver::screenshotCommand},
        {"app", &Driver::appCommand},         {"time", &Driver::timeCommand},
        {"quit", &Driver::quitCommand},
    };
    for (const auto& [name, command] : kBuiltins)
        addCommand(name, [this, command](const Args& args) { return (this->*command)(args); });
}

std::string Driver::advanceCommand(const Args& args) {
    double s = 0;
    if (!has(args, 1) || !parseSeconds(args[1], s))
        return error("advance needs SECONDS from 0 to 86400");
    // A quit request ends the run early and 0 seconds runs no frame, so the time and frame in the
    // answer tell what really happened.
    frames(s);
    JsonWriter w;
    w.beginObject()
        .kv("ok", true)
        .kv("time", engine_.time())
        .kv("frame", static_cast<long long>(engine_.frameCount()))
        .endObject();
    return w.str();
}

std::string Driver::tapCommand(const Args& args) {
    const std::string& cmd = args[0];
    if (!has(args, 1)) return error(cmd + " needs NAME");
    double hold = 0;
    // Only hold reads a third word; for tap the hold stays 0.
    if (cmd == "hold" && (!has(args, 2) || !parseSeconds(args[2], hold)))
        return error("hold needs NAME SECONDS (0 to 86400)");
    GameObject* obj = findObject(args[1]);
    if (!obj) return error("no object '" + args[1] + "'");
    if (!obj->activeInHierarchy()) return error("object '" + args[1] + "' is not active");
    Vec2 p;
    if (!screenPoint(*obj, p)) return error("object '" + args[1] + "' has no place on the screen");
    // The hit is found and its name copied before the touch, because the frames that follow may
    // change the scene or destroy the object. UI is tried first, then colliders in the world. The
    // name can differ from the one asked for when something covers the object, and the answer is
    // still ok.
    GameObject* hit = engine_.ui().raycast(engine_.scene(), p);
    std::string hitName = hit ? hit->name() : "";
    if (!hit) {
        if (Camera* cam = Camera::main(engine_.scene())) {
            if (Collider2D* c = physics2d::overlapPoint(engine_.scene(), cam->screenToWorld(p)))
                hitName = c->gameObject().name();
        }
    }
    touchAt(p, hold);
    JsonWriter w;
    w.beginObject().kv("ok", true).kv("hit", hitName).endObject();
    return w.str();
}

std::string Driver::touchCommand(const Args& args) {
    double x = 0, y = 0;
    if (!has(args, 2) || !parseCoordinate(args[1], x) || !parseCoordinate(args[2], y))
        return error("touch needs X Y (pixels)");
    const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
    GameObject* hit = engine_.ui().raycast(engine_.scene(), p);
    touchAt(p, 0);
    JsonWriter w;
    w.beginObject().kv("ok", true).kv("hit", hit ? hit->name() : "").endObject();
    return w.str();
}

std::string Driver::keyCommand(const Args& args) {
    Key k{};
    // back and enter are matched before keyFromName because they go into fields of their own
    // rather than the list of keys.
    if (has(args, 1) && args[1] == "back") {
        engine_.pendingInput().backKey = true;
    } else if (has(args, 1) && args[1] == "enter") {
        engine_.pendingInput().pressEnter();  // as the keyboard's: also ends typing
    } else if (has(args, 1) && keyFromName(args[1], k)) {
        engine_.pendingInput().keys.push_back(k);
    } else {
        return error("key knows back, 0-9, left, right, up, down, enter, space, tab and shift+tab");
    }
    stepFrame_();
    // Answering with the focus after the frame shows a script where a navigation key has moved it.
    return focusAnswer();
}

std::string Driver::padCommand(const Args& args) {
    PadButton b{};
    if (!has(args, 1) || !padButtonFromName(args[1], b))
        return error("pad knows a, b, up, down, left, right, lb and rb");
    engine_.pendingInput().pressPad(b);
    stepFrame_();
    return focusAnswer();
}

// Runs no frame, so it reports the focus as the last one left it.
std::string Driver::focusCommand(const Args&) { return focusAnswer(); }

std::string Driver::typeCommand(const Args& args) {
    if (!engine_.ui().focused()) return error("no input field has the focus");
    std::string text;
    // split has dropped the blanks between words, so they are joined with one space each. Text
    // with wider gaps has to be quoted.
    for (std::size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    engine_.pendingInput().text = text;
    stepFrame_();
    JsonWriter w;
    // The focus is tested again because the frame may have taken it away; the text is then empty.
    w.beginObject()
        .kv("ok", true)
        .kv("text", engine_.ui().focused() ? engine_.ui().focused()->text() : "")
        .endObject();
    return w.str();
}

std::string Driver::editCommand(const Args& args) {
    if (!engine_.ui().focused()) return error("no input field has the focus");
    if (args[0] == "enter")
        engine_.pendingInput().submit = true;
    else
        engine_.pendingInput().backspaces = 1;
    stepFrame_();
    return ok();
}

std::string Driver::findCommand(const Args& args) {
    if (!has(args, 1)) return error("find needs NAME");
    GameObject* obj = findObject(args[1]);
    if (!obj) return error("no object '" + args[1] + "'");
    return describeObject(*obj);
}

std::string Driver::inspectCommand(const Args& args) {
    if (!has(args, 1)) return error("inspect needs NAME");
    GameObject* obj = findObject(args[1]);
    if (!obj) return error("no object '" + args[1] + "'");
    JsonWriter w;
    w.beginObject().kv("ok", true).kv("name", obj->name()).kv("active", obj->activeInHierarchy());
    w.key("components").beginArray();
    // The field writer shares w, so what describe writes lands in the component's open object,
    // beside type and enabled.
    JsonFieldWriter fields(w);
    for (const auto& c : obj->components()) {
        w.beginObject().kv("type", c->typeName()).kv("enabled", c->enabled());
        c->describe(fields);
        w.endObject();
    }
    w.endArray().endObject();
    return w.str();
}

std::string Driver::dumpCommand(const Args&) {
    JsonWriter w;
    w.beginObject().kv("ok", true).kv("scene", engine_.scene().name()).key("objects").beginArray();
    for (GameObject* root : engine_.scene().roots()) {
        // rfind from position 0 matches only at the start, so "__x" is left out and "a__" is kept.
        if (root->activeSelf() && root->name().rfind("__", 0) != 0) dumpObject(*root, w);
    }
    w.endArray().endObject();
    return w.str();
}

std::string Driver::screenshotCommand(const Args& args) {
    if (!has(args, 1)) return error("screenshot needs FILE");
    std::string why;
    // The backend is tested first because an engine can run without one; why then stays empty.
    if (!engine_.backend() || !engine_.backend()->screenshot(engine_, args[1], why))
        return error("screenshot failed: " + why);
    return ok();
}

std::string Driver::appCommand(const Args& args) {
    // Without an argument the state is only reported. A wrong word is refused before anything
    // changes.
    if (has(args, 1)) {
        if (args[1] != "pause" && args[1] != "resume")
            return error("app takes no argument, pause or resume");
        engine_.setApplicationPaused(args[1] == "pause");
    }
    JsonWriter w;
    w.beginObject().kv("ok", true).kv("paused", engine_.applicationPaused()).endObject();
    return w.str();
}

std::string Driver::timeCommand(const Args&) {
    JsonWriter w;
    w.beginObject()
        .kv("ok", true)
        .kv("time", engine_.time())
        .kv("timeScale", static_cast<double>(engine_.timeScale()))
        .endObject();
    return w.str();
}

// The answer is still written, since run looks at the quit request only before it reads the next
// line.
std::string Driver::quitCommand(const Args&) {
    engine_.quit();
    return ok();
}

std::string Driver::focusAnswer() const {
    const KeyFocus& f = engine_.ui().keyFocus();
    GameObject* o = f.control(engine_.scene());
    // Noted before o may be replaced by the world object, which counts only when no control has
    // the focus.
    const bool control = o != nullptr;
    if (!o) o = f.worldObject(engine_.scene());
    JsonWriter w;
    w.beginObject()
        .kv("ok", true)
        .kv("focus", o ? o->name() : "")
        .kv("control", control)
        .kv("shown", f.shown())
        .endObject();
    return w.str();
}

void Driver::run(std::istream& in, std::ostream& out) {
    std::string line;
    // The quit test comes first so that no read blocks after a quit. Blank lines get no answer,
    // and each answer is flushed because a script may wait for it before sending more.
    while (!engine_.quitRequested() && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << execute(line) << '\n' << std::flush;
    }
}

}  // namespace gw
