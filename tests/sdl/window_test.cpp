// The real game in a real window: Xvfb is started on a free display, the game runs its
// gallery under the windowed driver, xdotool clicks the "Next" button like a person, and
// the screenshots must show a drawn screen. Also: screenshots without any display.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        const fs::path candidate = fs::path(p.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// A child process with optional pipes to its stdin and from its stdout.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool pipes,
               int extraFdWrite = -1) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (pipes && (::pipe(in) != 0 || ::pipe(out) != 0)) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (pipes) {
            posix_spawn_file_actions_adddup2(&fa, in[0], 0);
            posix_spawn_file_actions_adddup2(&fa, out[1], 1);
            posix_spawn_file_actions_addclose(&fa, in[1]);
            posix_spawn_file_actions_addclose(&fa, out[0]);
        }
        (void)extraFdWrite;  // inherited as it is
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0].c_str(), &fa, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (pipes) {
            ::close(in[0]);
            ::close(out[1]);
            toChild_ = in[1];
            fromChild_ = out[0];
        }
        return rc == 0;
    }

    bool send(const std::string& line) {
        const std::string l = line + "\n";
        return ::write(toChild_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
    }

    /// The next line of output, or "" after the timeout.
    std::string readLine(std::chrono::milliseconds timeout = 20s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{fromChild_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char buf[4096];
            const ssize_t n = ::read(fromChild_, buf, sizeof buf);
            if (n <= 0) return {};
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

    std::string command(const std::string& line) {
        if (!send(line)) return {};
        return readLine();
    }

    /// Waits for the exit; returns the exit code, or -1 when it had to be killed.
    int wait(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > until) break;
            ::usleep(20000);
        }
        stop();
        return -1;
    }

    void stop() {
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
        toChild_ = fromChild_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    return;
                }
                ::usleep(20000);
            }
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string buffer_;
};

// Colours in a screenshot, counted on a grid; a blank or failed frame has one or two.
std::size_t distinctColours(const std::string& png) {
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return 0;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    std::set<Uint32> colours;
    for (int y = 0; y < c->h; y += 4)
        for (int x = 0; x < c->w; x += 4)
            colours.insert(reinterpret_cast<const Uint32*>(static_cast<const char*>(c->pixels) + y * c->pitch)[x]);
    SDL_FreeSurface(c);
    return colours.size();
}

std::vector<std::string> environmentWith(const std::vector<std::string>& extra, const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        bool skip = false;
        for (const auto& d : drop) skip = skip || key == d;
        for (const auto& x : extra) skip = skip || key == x.substr(0, x.find('='));
        if (!skip) env.push_back(kv);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The game's own leaks are found by the in-process tests; the GL and D-Bus libraries keep
// allocations until exit, which would turn every child's exit code into a failure.
const std::string childAsan = "ASAN_OPTIONS=detect_leaks=0";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gw-window-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    /// Starts Xvfb on a free display (it picks one and tells us through a pipe).
    std::string startXvfb() {
        const std::string xvfb = which("Xvfb");
        if (xvfb.empty()) return {};
        int fds[2];
        if (::pipe(fds) != 0) return {};
        const std::vector<std::string> argv{xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                                            "-nolisten", "tcp"};
        if (!xvfb_.start(argv, environmentWith({}, {}), false, fds[1])) return {};
        ::close(fds[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        ::close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
        return number.empty() ? std::string() : ":" + number;
    }

    std::string xdotool(const std::string& display, const std::vector<std::string>& args) {
        std::vector<std::string> argv{which("xdotool")};
        argv.insert(argv.end(), args.begin(), args.end());
        Child c;
        if (!c.start(argv, environmentWith({"DISPLAY=" + display}, {}), true)) return {};
        std::string out = c.readLine(5s);
        c.wait(5s);
        return out;
    }

    fs::path dir_;
    Child xvfb_;
};

TEST_F(WindowTest, GameOpensAWindowTakesClicksAndScreenshots) {
    if (which("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    const std::string display = startXvfb();
    if (display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";

    Child game;
    ASSERT_TRUE(game.start({GW_GAME_BINARY, "--gallery", "--drive"},
                           environmentWith({"DISPLAY=" + display, childAsan}, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}), true));
    ASSERT_NE(game.command("advance 0.2").find("\"ok\":true"), std::string::npos);
    const std::string first = (dir_ / "first.png").string();
    ASSERT_NE(game.command("screenshot " + first).find("\"ok\":true"), std::string::npos);
    EXPECT_GT(distinctColours(first), 200u) << "the first screen is drawn";

    // A person's click on "Next" goes through X, SDL and the UI to the gallery.
    std::string window;
    for (int i = 0; i < 50 && window.empty(); ++i) {
        window = xdotool(display, {"search", "--name", "^Gallowind$"});
        if (window.empty()) game.command("advance 0.1");
    }
    ASSERT_FALSE(window.empty()) << "no window named Gallowind on " << display;
    xdotool(display, {"mousemove", "--window", window, "1170", "42"});
    game.command("advance 0.1");
    xdotool(display, {"click", "1"});
    ASSERT_NE(game.command("advance 0.3").find("\"ok\":true"), std::string::npos);
    EXPECT_NE(game.command("inspect gallery_Title").find("2 / 7"), std::string::npos) << "the click turned the page";

    // The driver's own tap turns the page too.
    EXPECT_NE(game.command("tap gallery_Next").find("\"ok\":true"), std::string::npos);
    game.command("advance 0.2");
    EXPECT_NE(game.command("inspect gallery_Title").find("3 / 7"), std::string::npos);
    const std::string third = (dir_ / "third.png").string();
    ASSERT_NE(game.command("screenshot " + third).find("\"ok\":true"), std::string::npos);
    EXPECT_GT(distinctColours(third), 200u);

    // F11 fills the screen.
    xdotool(display, {"key", "--window", window, "F11"});
    game.command("advance 0.5");
    const std::string full = (dir_ / "full.png").string();
    ASSERT_NE(game.command("screenshot " + full).find("\"ok\":true"), std::string::npos);
    SDL_Surface* s = IMG_Load(full.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 1920);
    EXPECT_EQ(s->h, 1080);
    SDL_FreeSurface(s);

    game.send("quit");
    EXPECT_EQ(game.wait(10s), 0);
}

TEST_F(WindowTest, ScreenshotWithoutAnyDisplay) {
    const std::string file = (dir_ / "offscreen.png").string();
    Child game;
    ASSERT_TRUE(game.start({GW_GAME_BINARY, "--gallery", "--screenshot", file},
                           environmentWith({childAsan}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}), false));
    ASSERT_EQ(game.wait(30s), 0);
    EXPECT_GT(distinctColours(file), 200u);
}

}  // namespace
