#include "engine/sdl/sdl_backend.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_syswm.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#ifdef GW_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace gw {

namespace {

// A software renderer presents its pixels straight to the window, not through GL.
void useSoftwareRenderer() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
}

// Whether the machine has a graphics device that OpenGL could use. Without one, Mesa draws
// OpenGL on the CPU with a thread per core, which costs far more than SDL's own software
// renderer for the same picture.
bool hasGpuDevice() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/dev/dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return fs::exists("/dev/nvidia0", ec);
}

// The OpenGL renderer's name when the current renderer draws through OpenGL.
std::string glRendererName() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString || !SDL_GL_GetCurrentContext()) return {};
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool isSoftwareRasteriser(const std::string& glName) {
    for (const char* s : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (glName.find(s) != std::string::npos) return true;
    }
    return false;
}

// SDL_image writes through an RWops; this one keeps the bytes in memory, so the file itself is
// written (and every write checked) in one place.
SDL_RWops* memoryWriter(std::vector<unsigned char>& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(
            static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        const auto end = static_cast<Sint64>(
            static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1)->size());
        if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return end;
        return SDL_SetError("the PNG writer only appends");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* out = static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1);
        const auto* p = static_cast<const unsigned char*>(data);
        out->insert(out->end(), p, p + size * count);
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

// Writes bytes to file, checking every step (a full disk fails at write or at close). On a
// failure a regular file is removed again, so no empty or cut picture is left behind.
bool writeWholeFile(const std::string& file, const std::vector<unsigned char>& bytes,
                    std::string& error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::size_t done = 0;
    int failure = 0;
    while (done < bytes.size() && failure == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            failure = errno;
        } else if (n == 0) {
            failure = EIO;
        }
    }
    if (failure == 0 && regular && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        if (regular) ::unlink(file.c_str());
        error = "cannot write " + file + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

std::optional<Key> arrowKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_LEFT:
            return Key::left;
        case SDLK_RIGHT:
            return Key::right;
        case SDLK_UP:
            return Key::up;
        case SDLK_DOWN:
            return Key::down;
        default:
            return std::nullopt;
    }
}

std::optional<Key> arrowOf(PadButton b) {
    switch (b) {
        case PadButton::left:
            return Key::left;
        case PadButton::right:
            return Key::right;
        case PadButton::up:
            return Key::up;
        case PadButton::down:
            return Key::down;
        default:
            return std::nullopt;
    }
}

}  // namespace

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() {
    if (textInput_) SDL_StopTextInput();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlBackend::open(const WindowOptions& options, bool allowOffscreen, std::string& error) {
    // Touches stay touches and the mouse stays the mouse; each is turned into one touch here.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (const char* driver = std::getenv("SDL_RENDER_DRIVER");
        driver && std::string(driver) == "software")
        useSoftwareRenderer();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string first = SDL_GetError();
        bool ok = false;
        if (allowOffscreen && !std::getenv("SDL_VIDEODRIVER")) {
            for (const char* driver : {"offscreen", "dummy"}) {
                if (SDL_VideoInit(driver) == 0) {
                    SDL_VideoQuit();
                    setenv("SDL_VIDEODRIVER", driver, 1);
                    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                        spdlog::info("no display ({}), drawing off-screen with the {} video driver",
                                     first, driver);
                        ok = true;
                        break;
                    }
                }
            }
        }
        if (!ok) {
            error = "cannot open a window: " + first;
            return false;
        }
    }
    sdlStarted_ = true;
    // SDL falls back to an invisible driver when there is no display; a player would see
    // nothing, so only scripts (screenshots, the driver) or an explicit choice may use it.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver && !allowOffscreen && !std::getenv("SDL_VIDEODRIVER") &&
        (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
        error =
            "there is no display to open the window on (is DISPLAY set?); run with --headless to "
            "play without one";
        return false;
    }

    FontFiles fonts;
    if (!findFonts(fonts, error)) return false;
    if (!glyphs_.open(fonts, error)) return false;

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window_) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    // Smaller, or narrower in portrait, the canvas scale would take texts below a readable
    // size: three quarters of the 1280x720 layout is the least.
    SDL_SetWindowMinimumSize(window_, std::min(options.width, kMinimumWidth),
                             std::min(options.height, kMinimumHeight));
    if (!createRenderer(options, error)) return false;
    // Controllers play like the keys; a window for pictures only needs none.
    if (!options.hidden) {
        padsStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!padsStarted_) spdlog::debug("no game controllers: {}", SDL_GetError());
    }
    keepsFrame_ = rendererName() == "software";
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    glyphs_.setRenderer(renderer_);
    if (options.prepaint) glyphs_.prepaint();
    const char* video = SDL_GetCurrentVideoDriver();
    spdlog::info("window {}x{} on the {} video driver with the {} renderer", options.width,
                 options.height, video ? video : "unknown", rendererName());
    return true;
}

bool SdlBackend::createRenderer(const WindowOptions& options, std::string& error) {
    // A choice made in the environment stands; otherwise a machine without a GPU draws in
    // software from the start.
    const bool chosen = std::getenv("SDL_RENDER_DRIVER") != nullptr;
    if (!chosen && !hasGpuDevice()) {
        spdlog::debug("no GPU device: drawing with the software renderer");
        useSoftwareRenderer();
    }
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE | vsync);
    if (renderer_ && !chosen && rendererName().rfind("opengl", 0) == 0) {
        // A GPU device that OpenGL does not use (a virtual machine, a missing driver).
        if (const std::string gl = glRendererName(); isSoftwareRasteriser(gl)) {
            spdlog::debug("OpenGL draws on the CPU ({}): using the software renderer", gl);
            SDL_DestroyRenderer(renderer_);
            useSoftwareRenderer();
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
        }
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    return true;
}

int SdlBackend::refreshRate() const {
    SDL_DisplayMode mode{};
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.refresh_rate <= 0)
        return 60;
    return mode.refresh_rate;
}

std::string SdlBackend::rendererName() const {
    SDL_RendererInfo info{};
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0) return "no";
    return info.name ? info.name : "unknown";
}

Vec2 SdlBackend::screenSize() const {
    int w = 1280, h = 720;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 SdlBackend::toPixels(float wx, float wy) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Vec2 px = screenSize();
    return {wx * px.x / std::max(1, ww), wy * px.y / std::max(1, wh)};
}

void SdlBackend::touch(Engine& engine, int finger, Vec2 pos, TouchPhase phase) {
    auto& touches = engine.pendingInput().touches;
    if (phase == TouchPhase::moved) {
        // Several moves in one frame are one move; a touch that began this frame stays began.
        for (auto it = touches.rbegin(); it != touches.rend(); ++it) {
            if (it->fingerId != finger) continue;
            if (it->phase == TouchPhase::moved || it->phase == TouchPhase::began) {
                it->position = pos;
                down_[finger] = pos;
                return;
            }
            break;
        }
    }
    touches.push_back({finger, pos, phase});
    if (phase == TouchPhase::ended || phase == TouchPhase::canceled)
        down_.erase(finger);
    else
        down_[finger] = pos;
}

bool SdlBackend::pollEvents(Engine& engine) {
    InputFrame& in = engine.pendingInput();
    // Text input follows the focused input field.
    const bool wantText = engine.ui().focused() != nullptr;
    if (wantText != textInput_) {
        textInput_ = wantText;
        if (wantText)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                // Shown again, uncovered or resized: what the window held may be gone.
                invalidate();
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) keepMinimumSize();
                // Keys let go elsewhere never come up here.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) repeat_.releaseAll();
                // Minimised or hidden is a desktop player leaving the game; focus alone is
                // not (a second window of the game, a glance at a chat).
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                    e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    engine.setApplicationPaused(true);
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                         e.window.event == SDL_WINDOWEVENT_SHOWN)
                    engine.setApplicationPaused(false);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    touch(engine, 0, toPixels(e.button.x, e.button.y), TouchPhase::began);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && down_.count(0))
                    touch(engine, 0, toPixels(e.button.x, e.button.y), TouchPhase::ended);
                break;
            case SDL_MOUSEMOTION:
                mouse_ = toPixels(e.motion.x, e.motion.y);
                if (down_.count(0)) touch(engine, 0, mouse_, TouchPhase::moved);
                break;
            case SDL_MOUSEWHEEL:
                in.wheel += e.wheel.preciseY;
                in.wheelAt = mouse_;
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const Vec2 s = screenSize();
                const Vec2 p{e.tfinger.x * s.x, e.tfinger.y * s.y};
                auto it = fingers_.find(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) {
                    int id = 1;
                    for (const auto& [sdlId, mine] : fingers_) id = std::max(id, mine + 1);
                    fingers_[e.tfinger.fingerId] = id;
                    touch(engine, id, p, TouchPhase::began);
                } else if (it != fingers_.end()) {
                    touch(engine, it->second, p,
                          e.type == SDL_FINGERUP ? TouchPhase::ended : TouchPhase::moved);
                    if (e.type == SDL_FINGERUP) fingers_.erase(it);
                }
                break;
            }
            case SDL_TEXTINPUT:
                in.text += e.text.text;
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                padEvent(in, e);
                break;
            case SDL_KEYUP:
                if (const auto arrow = arrowKey(e.key.keysym.sym)) repeat_.release(*arrow);
                break;
            case SDL_KEYDOWN: {
                const SDL_Keycode k = e.key.keysym.sym;
                if (const auto arrow = arrowKey(k)) {
                    // Held arrows repeat on the game's own beat, not the system's.
                    if (e.key.repeat) break;
                    in.keys.push_back(*arrow);
                    repeat_.hold(*arrow);
                    break;
                }
                const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
                if (k == SDLK_ESCAPE || k == SDLK_AC_BACK)
                    in.backKey = true;
                else if (k == SDLK_F11)
                    toggleFullscreen();
                else if (k == SDLK_BACKSPACE)
                    ++in.backspaces;
                else if (k == SDLK_RETURN || k == SDLK_KP_ENTER)
                    in.pressEnter();
                else if (k == SDLK_SPACE)
                    in.keys.push_back(Key::space);
                else if (k == SDLK_TAB)
                    in.keys.push_back((e.key.keysym.mod & KMOD_SHIFT) ? Key::backTab : Key::tab);
                else if (k >= SDLK_1 && k <= SDLK_9)
                    in.keys.push_back(
                        static_cast<Key>(static_cast<int>(Key::digit1) + (k - SDLK_1)));
                else if (k == SDLK_0)
                    in.keys.push_back(Key::digit0);
                else if ((ctrl && k == SDLK_v) ||
                         ((e.key.keysym.mod & KMOD_SHIFT) && k == SDLK_INSERT)) {
                    if (textInput_ && SDL_HasClipboardText()) {
                        char* clip = SDL_GetClipboardText();
                        std::string s = clip ? clip : "";
                        SDL_free(clip);
                        // A one-line field takes the first line of what was copied.
                        if (auto nl = s.find_first_of("\r\n"); nl != std::string::npos)
                            s.resize(nl);
                        in.text += s;
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    return open;
}

void SdlBackend::padEvent(InputFrame& in, const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is the device index here; the pad is known by its instance id after.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                if (pads_.count(id)) {
                    SDL_GameControllerClose(c);
                } else {
                    pads_[id] = Pad{c, 0, 0};
                    spdlog::info("game controller: {}", SDL_GameControllerName(c));
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second.controller);
                pads_.erase(it);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (auto b = padButton(e.cbutton.button)) {
                in.pressPad(*b);
                if (const auto arrow = arrowOf(*b)) repeat_.hold(*arrow);
            }
            break;
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = padButton(e.cbutton.button))
                if (const auto arrow = arrowOf(*b)) repeat_.release(*arrow);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(e.caxis.which);
            if (it == pads_.end()) break;
            const bool x = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
            if (!x && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
            int& held = x ? it->second.stickX : it->second.stickY;
            // The stick steps once per push: past half way it moves, back near the middle
            // it may move again.
            const int v = e.caxis.value;
            const int dir = v > 16000 ? 1 : v < -16000 ? -1 : 0;
            auto arrow = [x](int d) {
                return x ? (d > 0 ? Key::right : Key::left) : (d > 0 ? Key::down : Key::up);
            };
            if (dir != 0 && dir != held) {
                in.keys.push_back(arrow(dir));
                repeat_.hold(arrow(dir));
                held = dir;
            } else if (std::abs(v) < 8000 && held != 0) {
                repeat_.release(arrow(held));
                held = 0;
            }
            break;
        }
        default:
            break;
    }
}

std::optional<PadButton> SdlBackend::padButton(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::a;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::b;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::right;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::leftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::rightShoulder;
        default:
            return std::nullopt;
    }
}

void SdlBackend::prepareInput(Engine& engine) {
    auto& touches = engine.pendingInput().touches;
    for (const auto& [finger, pos] : down_) {
        bool seen = false;
        for (const Touch& t : touches) seen = seen || t.fingerId == finger;
        if (!seen) touches.push_back({finger, pos, TouchPhase::stationary});
    }
}

bool SdlBackend::present(Engine& engine) {
    const Vec2 size = screenSize();
    SceneRenderer::Shape now = sceneRenderer_.shape(engine, size);
    std::optional<Rect> region;  // nothing: the whole frame
    if (!dirty_ && presented_ > 0) {
        region = SceneRenderer::changedRegion(lastShape_, now);
        // What the last frame drew with stand-ins is drawn again, now with its shapes.
        if (region) region = region->united(unfinished_);
        if (region && region->empty()) return false;  // looks the same
        // Only the software renderer keeps the last frame in the window to draw over; a
        // large change is drawn whole.
        if (region && (!keepsFrame_ || region->w * region->h > 0.5f * size.x * size.y))
            region.reset();
    }
    sceneRenderer_.draw(engine, renderer_, size, region ? &*region : nullptr);
    SDL_RenderPresent(renderer_);
    lastShape_ = std::move(now);
    dirty_ = sceneRenderer_.spilled();
    unfinished_ = sceneRenderer_.unfinished();
    ++presented_;
    return true;
}

bool SdlBackend::step(Engine& engine, float dt) {
    const bool open = pollEvents(engine);
    repeat_.advance(dt, engine.pendingInput().keys);
    prepareInput(engine);
    engine.step(dt);
    return open;
}

bool SdlBackend::frame(Engine& engine, float dt) {
    const bool open = step(engine, dt);
    present(engine);
    return open;
}

bool SdlBackend::hasWindowManager() const {
#ifdef GW_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    // A window manager that follows the desktop conventions names its window here.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                      &format, &count, &after, &data);
    const bool found = rc == Success && data && count == 1;
    if (data) XFree(data);
    return found;
#else
    return true;
#endif
}

void SdlBackend::keepMinimumSize() {
    // A window manager holds the window to its minimum; without one (a bare X server, a
    // kiosk) a smaller size would shrink the landscape screen to unreadable text.
    if (fullscreenByHand_ || hasWindowManager()) return;
    int mw = 0, mh = 0, w = 0, h = 0;
    SDL_GetWindowMinimumSize(window_, &mw, &mh);
    SDL_GetWindowSize(window_, &w, &h);
    if (w >= mw && h >= mh) return;
    SDL_SetWindowSize(window_, std::max(w, mw), std::max(h, mh));
}

void SdlBackend::toggleFullscreen() {
    if (!hasWindowManager()) {
        // Nobody would carry out SDL's fullscreen request (it asks the window manager), yet
        // SDL would draw for the whole screen into the small window: cover the display by
        // moving and sizing the window, which the X server does at once.
        if (!fullscreenByHand_) {
            SDL_GetWindowPosition(window_, &windowedRect_.x, &windowedRect_.y);
            SDL_GetWindowSize(window_, &windowedRect_.w, &windowedRect_.h);
            SDL_Rect display{};
            if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) !=
                0)
                return;
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        } else {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowedRect_.w, windowedRect_.h);
            SDL_SetWindowPosition(window_, windowedRect_.x, windowedRect_.y);
        }
        fullscreenByHand_ = !fullscreenByHand_;
        invalidate();
        return;
    }
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    invalidate();
}

bool SdlBackend::screenshot(Engine& engine, const std::string& file, std::string& error) {
    if (!renderer_) {
        error = "no renderer";
        return false;
    }
    const Vec2 size = screenSize();
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    TexturePtr target(
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
    if (!target || SDL_SetRenderTarget(renderer_, target.get()) != 0) {
        error = std::string("cannot draw off-screen: ") + SDL_GetError();
        return false;
    }
    sceneRenderer_.draw(engine, renderer_, size);
    SurfacePtr shot(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    const bool read = shot && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                                   shot->pixels, shot->pitch) == 0;
    SDL_SetRenderTarget(renderer_, nullptr);
    if (!read) {
        error = std::string("cannot read the frame: ") + SDL_GetError();
        return false;
    }
    // The picture is opaque even where the scene left the target transparent.
    SDL_LockSurface(shot.get());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<char*>(shot->pixels) + y * shot->pitch);
        for (int x = 0; x < w; ++x) row[x] |= 0xff000000u;
    }
    SDL_UnlockSurface(shot.get());
    std::vector<unsigned char> png;
    SDL_RWops* out = memoryWriter(png);
    if (!out || IMG_SavePNG_RW(shot.get(), out, 1) != 0 || png.empty()) {
        error = "cannot encode the picture for " + file + ": " + IMG_GetError();
        return false;
    }
    return writeWholeFile(file, png, error);
}

}  // namespace gw
