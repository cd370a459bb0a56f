// The page's module: a reactor whose exports the page calls (app/web/page_abi.md). gw_init
// starts the game as the native one starts it (the same context, scenes and first scene) on a
// manual clock; gw_frame runs the frames that fit into the time since the last animation frame
// and paints what changed through the canvas painter. Nothing here blocks or starts a thread.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/game_context.h"
#include "app/options.h"
#include "app/scenes.h"
#include "app/web/canvas_painter.h"
#include "app/web/launch_options.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/scene_picture.h"
#include "engine/ui.h"
#include "match/settings.h"
#include "platform/page_imports.h"
#include "platform/page_storage.h"
#include "relay/client/page_socket.h"
#include "screens/message_panel.h"
#include "screens/online_menu.h"
#include "screens/screen_hooks.h"

#define GW_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// What the player is told when the browser does not hand over the clipboard.
constexpr std::string_view kPasteRefused = "Paste was not allowed!";
// ... and when it does not take what the game copies.
constexpr std::string_view kCopyRefused = "Copy was not allowed!";

struct Module {
    gw::AppOptions options;
    std::unique_ptr<gw::GameContext> ctx;  // outlives the engine: scenes hold its parts
    std::unique_ptr<gw::Engine> engine;
    std::unique_ptr<gw::HeadlessBackend> backend;
    std::unique_ptr<gw::Driver> driver;
    gw::CanvasPainter painter;
    gw::ScenePicture picture;
    gw::ScenePicture::Shape lastShape;
    bool painted = false;  // a whole frame was painted since the last resize
    bool resized = false;  // the screen changed its size since the last frame ran
    gw::KeyRepeat keyRepeat;
    // The first finger: where it is while it is down.
    std::optional<gw::Vec2> finger;
    // The text field over the canvas: the field it stands for and what the page was told.
    gw::InputField* field = nullptr;
    gw::Rect fieldRect;
    std::string fieldValue;
    // The clipboard as the page last answered, and whether the player waits for an answer.
    std::string clipboard;
    bool pasteAsked = false;
    bool clipboardFresh = false;
    int framesAsked = 0;
};

std::unique_ptr<Module> module;

// Input from the page: gw_buffer's bytes, and the old fixed text buffer.
std::vector<char> input;
constexpr std::size_t kTextBytes = 4096;
char textIn[kTextBytes];
std::string answer;

std::string_view takeInput(int len) {
    if (len <= 0 || static_cast<std::size_t>(len) > input.size()) return {};
    return {input.data(), static_cast<std::size_t>(len)};
}

gw::Scene* scene() { return module && module->engine ? &module->engine->scene() : nullptr; }

// ---- Painting ----

void present(Module& m) {
    const gw::Vec2 size = m.backend->screenSize();
    gw::ScenePicture::Shape now = m.picture.shape(*m.engine, size);
    std::optional<gw::Rect> region;  // nothing: the whole frame
    if (m.painted) {
        region = gw::ScenePicture::changedRegion(m.lastShape, now);
        if (region && region->empty()) return;  // looks the same: nothing is sent
        if (region && region->w * region->h > 0.5f * size.x * size.y) region.reset();
    }
    m.picture.draw(*m.engine, m.painter, size, region ? &*region : nullptr);
    m.lastShape = std::move(now);
    m.painted = !m.picture.spilled();
}

// ---- The text field over the canvas ----

void syncTextField(Module& m) {
    gw::InputField* focused = m.engine->ui().focused();
    if (!focused) {
        if (m.field) gw_page_text_field_hide();
        m.field = nullptr;
        return;
    }
    const gw::RectTransform* rt = focused->gameObject().getComponent<gw::RectTransform>();
    const gw::Rect r = rt ? rt->screenRect() : gw::Rect{};
    if (focused == m.field && r.x == m.fieldRect.x && r.y == m.fieldRect.y &&
        r.w == m.fieldRect.w && r.h == m.fieldRect.h && focused->text() == m.fieldValue)
        return;
    m.field = focused;
    m.fieldRect = r;
    m.fieldValue = focused->text();
    const bool roomCode = focused->gameObject().name().find("oom") != std::string::npos;
    gw_page_text_field_show(r.x, r.y, r.w, r.h, m.fieldValue.data(),
                            static_cast<int>(m.fieldValue.size()), focused->characterLimit,
                            roomCode ? 1 : 0);
}

// The page's field holds `text`: the game's field takes it as typing, so its own checks run.
void typeInto(gw::InputField& f, const std::string& text) {
    const std::string& old = f.text();
    if (text.starts_with(old)) {
        f.typeText(text.substr(old.size()));
    } else {
        f.backspace(static_cast<int>(old.size()));  // at most this many characters
        f.typeText(text);
    }
}

// ---- The clipboard ----

// The game reads the clipboard at once; the browser answers later. A read the player asked
// for (a press this frame) asks the page, and the paste runs again when the answer is in.
std::string readClipboard() {
    Module& m = *module;
    if (m.clipboardFresh) {
        m.clipboardFresh = false;
        return m.clipboard;
    }
    bool pressed = false;
    for (const gw::Touch& t : m.engine->input().touches)
        pressed = pressed || t.phase == gw::TouchPhase::ended;
    pressed = pressed || m.engine->input().pressed(gw::Key::enter) ||
              m.engine->input().pressed(gw::Key::space);
    if (pressed && !m.pasteAsked) {
        m.pasteAsked = true;
        gw_page_clipboard_read();
    }
    return m.clipboard;
}

// ---- Start ----

void setUpModule(Module& m, gw::Vec2 screen) {
    m.ctx = gw::GameContext::create(m.options);
    m.ctx->getClipboard = readClipboard;
    m.ctx->clipboardPending = [&m] { return m.pasteAsked; };
    m.ctx->shareSheet = [](const std::string& title, const std::string& url) {
        gw_page_share(title.data(), static_cast<int>(title.size()), url.data(),
                      static_cast<int>(url.size()));
    };
    m.ctx->setClipboard = [](const std::string& s) {
        gw_page_clipboard_write(s.data(), static_cast<int>(s.size()));
    };
    m.engine = std::make_unique<gw::Engine>();
    m.backend = std::make_unique<gw::HeadlessBackend>(*m.engine, screen);
    gw::registerScenes(*m.engine, *m.ctx);
    m.engine->afterFrame = [&m] {
        // A finger held still is in every frame, as the window reports it.
        gw::InputFrame& in = m.engine->pendingInput();
        if (m.finger && in.touches.empty())
            in.touches.push_back({0, *m.finger, gw::TouchPhase::stationary});
        m.keyRepeat.advance(m.backend->frameStep(), in.keys);
    };
    if (m.options.drive) {
        m.driver = std::make_unique<gw::Driver>(
            *m.engine, [&m] { m.backend->stepFrame(); }, m.backend->frameStep());
        gw::addGameCommands(*m.driver, *m.engine, *m.ctx);
    }
    m.engine->loadScene(gw::firstScene(m.options));
}

}  // namespace

/// Room for len bytes of input from the page, valid until the next call.
GW_EXPORT(gw_buffer) char* gw_buffer(int len) {
    if (len < 0) return nullptr;
    input.resize(static_cast<std::size_t>(len) + 1);
    return input.data();
}

/// The old fixed buffer: a NUL-terminated text of at most 4095 bytes.
GW_EXPORT(gw_text_buffer) char* gw_text_buffer() { return textIn; }

/// The saved data the page kept, before gw_init.
GW_EXPORT(gw_store_load) void gw_store_load(int state, int len) {
    if (state < 0 || state > 3) state = 2;
    gw::page_storage::setLoaded(static_cast<gw::page_storage::State>(state),
                                std::string(takeInput(len)));
}

/// Starts the game with the launch options in the buffer; 1 started, 0 refused.
GW_EXPORT(gw_init) int gw_init(int len, float cssWidth, float cssHeight, float dpr) {
    std::string why;
    std::optional<gw::AppOptions> options = gw::parseLaunchOptions(takeInput(len), &why);
    if (!options || cssWidth <= 0 || cssHeight <= 0) {
        spdlog::error("gw_init: {}", options ? "the screen has no size" : why);
        return 0;
    }
    if (module) {
        if (module->engine) module->engine->endApplication();
        module.reset();
    }
    const std::string& level = options->logLevel;
    using spdlog::level::level_enum;
    static constexpr std::pair<std::string_view, level_enum> kLevels[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},
        {"warn", spdlog::level::warn},   {"warning", spdlog::level::warn},
        {"error", spdlog::level::err},   {"off", spdlog::level::off}};
    level_enum chosen = spdlog::level::info;
    for (const auto& [name, l] : kLevels) {
        if (level == name) chosen = l;
    }
    spdlog::set_level(chosen);
    gw::Settings::ResetProcessState();
    gw::page_storage::setWriter([](std::string_view text) {
        const int state = gw_page_store_write(text.data(), static_cast<int>(text.size()));
        return state >= 0 && state <= 3 ? static_cast<gw::page_storage::State>(state)
                                        : gw::page_storage::State::blocked;
    });
    module = std::make_unique<Module>();
    module->options = *options;
    module->painter.setPixelRatio(dpr);
    setUpModule(*module, {cssWidth, cssHeight});
    return 1;
}

/// One animation frame: the frames that fit into `seconds` (not with the driver, whose
/// commands move the clock), then what changed is painted.
GW_EXPORT(gw_frame) void gw_frame(double seconds) {
    if (!module) return;
    Module& m = *module;
    const auto framesBefore = m.engine->frameCount();
    if (!m.options.drive && seconds > 0 && seconds < 1) m.backend->advance(seconds);
    // As a window's frame after a resize: the scene lays itself out for the new size before
    // it is painted. Without a frame to run (the driver's clock, a repaint) one runs that
    // takes no time.
    if (m.resized && m.engine->frameCount() == framesBefore) m.engine->step(0);
    m.resized = false;
    syncTextField(m);
    present(m);
    // The sounds are made at once (no threads here) in the frame after the first screen was
    // handed over, so that it shows meanwhile, rather than in the frame opening the main scene.
    if (m.framesAsked++ == 1) (void)m.ctx->sounds();
}

GW_EXPORT(gw_resize) void gw_resize(float cssWidth, float cssHeight, float dpr) {
    if (!module || cssWidth <= 0 || cssHeight <= 0) return;
    module->backend->setScreenSize({cssWidth, cssHeight});
    module->painter.setPixelRatio(dpr);
    module->painted = false;
    module->resized = true;
}

/// The first finger at CSS (x, y): 0 began, 1 moved, 2 stationary, 3 ended, 4 canceled.
GW_EXPORT(gw_touch) void gw_touch(int phase, float x, float y) {
    if (!module || phase < 0 || phase > 4) return;
    Module& m = *module;
    const auto p = static_cast<gw::TouchPhase>(phase);
    auto& touches = m.engine->pendingInput().touches;
    // Several moves in one frame are one move; a touch that began this frame stays began.
    if (p == gw::TouchPhase::moved && !touches.empty() &&
        (touches.back().phase == gw::TouchPhase::moved ||
         touches.back().phase == gw::TouchPhase::began)) {
        touches.back().position = {x, y};
    } else {
        if (!touches.empty() && touches.back().phase == gw::TouchPhase::stationary)
            touches.pop_back();
        touches.push_back({0, {x, y}, p});
    }
    if (p == gw::TouchPhase::ended || p == gw::TouchPhase::canceled)
        m.finger.reset();
    else
        m.finger = gw::Vec2{x, y};
}

/// A key down (1) or up (0); see page_abi.md for the codes.
GW_EXPORT(gw_key) void gw_key(int code, int down) {
    if (!module) return;
    Module& m = *module;
    static constexpr gw::Key kKeys[] = {
        gw::Key::digit0, gw::Key::digit1, gw::Key::digit2, gw::Key::digit3, gw::Key::digit4,
        gw::Key::digit5, gw::Key::digit6, gw::Key::digit7, gw::Key::digit8, gw::Key::digit9,
        gw::Key::left,   gw::Key::right,  gw::Key::up,     gw::Key::down,   gw::Key::enter,
        gw::Key::space,  gw::Key::tab,    gw::Key::backTab};
    gw::InputFrame& in = m.engine->pendingInput();
    if (code == 18) {
        if (down) in.backKey = true;
        return;
    }
    if (code < 0 || code >= static_cast<int>(std::size(kKeys))) return;
    const gw::Key k = kKeys[code];
    if (!down) {
        m.keyRepeat.release(k);
        return;
    }
    if (k == gw::Key::enter)
        in.pressEnter();
    else
        in.keys.push_back(k);
    m.keyRepeat.hold(k);
}

GW_EXPORT(gw_wheel) void gw_wheel(float dy, float x, float y) {
    if (!module) return;
    gw::InputFrame& in = module->engine->pendingInput();
    in.wheel += dy;
    in.wheelAt = {x, y};
}

/// The page was hidden (1) or shown again (0): the app's pause and resume.
GW_EXPORT(gw_visibility) void gw_visibility(int hidden) {
    if (!module) return;
    module->keyRepeat.releaseAll();
    module->engine->setApplicationPaused(hidden != 0);
}

/// The page's text field: 0 changed, 1 confirmed, 2 left; its value in the buffer.
GW_EXPORT(gw_text_field) void gw_text_field(int event, int len) {
    if (!module || !module->field) return;
    Module& m = *module;
    if (m.engine->ui().focused() != m.field) return;  // the game moved on meanwhile
    typeInto(*m.field, std::string(takeInput(len)));
    m.fieldValue.clear();  // shown again with what the game made of it
    if (event == 1) m.engine->pendingInput().submit = true;
    if (event == 2) m.field->deactivateInputField();
}

/// The page's answer to clipboard_read: ok with the text, or refused.
GW_EXPORT(gw_clipboard) void gw_clipboard(int ok, int len) {
    if (!module) return;
    Module& m = *module;
    const bool asked = m.pasteAsked;
    m.pasteAsked = false;
    gw::Scene* s = scene();
    if (!ok) {
        if (asked && s) {
            if (gw::MessagePanel* p = gw::MessagePanel::of(*s))
                p->ShowWarningMeldePanel(
                    gw::ScreenHooks::of(*s).translator->TranslateMelde(kPasteRefused));
        }
        return;
    }
    m.clipboard = std::string(takeInput(len));
    if (!asked || !s) return;
    if (gw::OnlineMenu* om = s->findComponent<gw::OnlineMenu>()) {
        m.clipboardFresh = true;
        om->PasteRoomName();
        m.clipboardFresh = false;
    }
}

/// The browser did not take what the game put on the clipboard (clipboard_write, or share's
/// copy where there is no share sheet). The game said "Copied!" when it asked; the refusal
/// takes that notice's place rather than follow it.
GW_EXPORT(gw_clipboard_refused) void gw_clipboard_refused() {
    gw::Scene* s = scene();
    gw::MessagePanel* p = s ? gw::MessagePanel::of(*s) : nullptr;
    if (!p) return;
    if (p->IsShown()) p->HideMeldePanel();
    p->ShowWarningMeldePanel(gw::ScreenHooks::of(*s).translator->TranslateMelde(kCopyRefused));
}

GW_EXPORT(gw_ws_opened) void gw_ws_opened(int id) { gw::relay::page_socket::opened(id); }

GW_EXPORT(gw_ws_message) void gw_ws_message(int id, int len) {
    gw::relay::page_socket::message(id, takeInput(len));
}

GW_EXPORT(gw_ws_closed) void gw_ws_closed(int id, int code, int len) {
    gw::relay::page_socket::closed(id, code, std::string(takeInput(len)));
}

GW_EXPORT(gw_ws_error) void gw_ws_error(int id) { gw::relay::page_socket::error(id); }

/// With the drive option: runs the driver command in the buffer (or, with len < 0, the old
/// text buffer) and returns its NUL-terminated JSON answer, valid until the next call.
GW_EXPORT(gw_drive) const char* gw_drive(int len) {
    const std::string command =
        len >= 0 ? std::string(takeInput(len)) : std::string(textIn, strnlen(textIn, kTextBytes));
    if (!module)
        answer = gw::Driver::error("gw_init first");
    else if (!module->driver)
        answer = gw::Driver::error("no driver");
    else
        answer = module->driver->execute(command);
    return answer.c_str();
}
