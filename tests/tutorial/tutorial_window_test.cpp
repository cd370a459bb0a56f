// The tutorial in a real window under Xvfb, played as a new user would: mouse clicks from
// xdotool on a fresh profile, from the first launch to the title screen, with a screenshot of
// every stage. The screenshots stay in $GW_TUTORIAL_SHOTS when it is set.
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_value_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string which(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string p = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= p.size();) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        const fs::path candidate = fs::path(p.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

std::vector<std::string> environmentWith(const std::vector<std::string>& extra,
                                         const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        bool skip = false;
        for (const auto& d : drop) skip = skip || key == d;
        for (const auto& x : extra) skip = skip || key == x.substr(0, x.find('='));
        if (!skip) env.push_back(kv);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

/// A child process, with pipes to its stdin and from its stdout when asked.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               bool pipes) {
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

    /// Sends one driver command and returns its answer ("" after 30 s without one).
    std::string command(const std::string& line) {
        const std::string l = line + "\n";
        if (::write(toChild_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return {};
        return readLine(30s);
    }

    /// Everything the child writes until it closes its output (bounded).
    std::string readAll(std::chrono::milliseconds limit) {
        ::close(toChild_);
        toChild_ = -1;
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fromChild_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[4096];
            const ssize_t n = ::read(fromChild_, buf, sizeof buf);
            if (n <= 0) break;
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
        return buffer_;
    }

    /// Waits for the child to end (bounded); its exit code, or -1.
    int wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    void stop() {
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
        toChild_ = fromChild_ = -1;
        if (pid_ <= 0) return;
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

  private:
    std::string readLine(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string answer = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return answer;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{fromChild_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char buf[4096];
            const ssize_t n = ::read(fromChild_, buf, sizeof buf);
            if (n <= 0) return {};
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string buffer_;
};

/// Starts Xvfb on a free display, which it reports through a pipe; "" when it cannot.
std::string startXvfb(Child& xvfb) {
    const std::string program = which("Xvfb");
    if (program.empty()) return {};
    int fds[2];
    if (::pipe(fds) != 0) return {};
    if (!xvfb.start({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x720x24",
                     "-nolisten", "tcp"},
                    environmentWith({}, {}), false)) {
        return {};
    }
    ::close(fds[1]);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    return number.empty() ? std::string() : ":" + number;
}

bool ok(const std::string& answer) { return answer.find("\"ok\":true") != std::string::npos; }
bool active(const std::string& answer) {
    return answer.find("\"active\":true") != std::string::npos;
}

std::string field(const std::string& answer, const std::string& name) {
    std::smatch m;
    if (std::regex_search(answer, m, std::regex("\"" + name + "\":\"([^\"]*)\""))) return m[1];
    return {};
}

long long number(const std::string& answer, const std::string& name) {
    std::smatch m;
    if (std::regex_search(answer, m, std::regex("\"" + name + "\":(-?[0-9]+)")))
        return std::stoll(m[1]);
    return -1;
}

bool flag(const std::string& answer, const std::string& name) {
    return answer.find("\"" + name + "\":true") != std::string::npos;
}

/// Centre of an answer's "rect" (UI) or its "screen" point (world objects).
bool centre(const std::string& answer, int& x, int& y) {
    std::smatch m;
    if (std::regex_search(
            answer, m,
            std::regex(R"("rect":\[([-0-9.e]+),([-0-9.e]+),([-0-9.e]+),([-0-9.e]+)\])"))) {
        x = static_cast<int>(std::stof(m[1]) + std::stof(m[3]) / 2);
        y = static_cast<int>(std::stof(m[2]) + std::stof(m[4]) / 2);
        return true;
    }
    if (std::regex_search(answer, m, std::regex(R"("screen":\[([-0-9.e]+),([-0-9.e]+)\])"))) {
        x = static_cast<int>(std::stof(m[1]));
        y = static_cast<int>(std::stof(m[2]));
        return true;
    }
    return false;
}

/// How many pixels of a box of the screenshot are near a colour.
int pixelsNear(const std::string& png, int x0, int y0, int w, int h, int r, int g, int b,
               int tolerance) {
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return -1;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(c->h, y0 + h); ++y) {
        for (int x = std::max(0, x0); x < std::min(c->w, x0 + w); ++x) {
            const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const char*>(c->pixels) +
                                                             y * c->pitch)[x];
            const int pr = static_cast<int>((p >> 16) & 0xff),
                      pg = static_cast<int>((p >> 8) & 0xff), pb = static_cast<int>(p & 0xff);
            if (std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance &&
                std::abs(pb - b) <= tolerance)
                ++n;
        }
    }
    SDL_FreeSurface(c);
    return n;
}

// The GL and D-Bus libraries keep allocations until exit; the in-process tests find our leaks.
const std::string childAsan = "ASAN_OPTIONS=detect_leaks=0";

class TutorialWindowTest : public ::testing::Test {
  protected:
    Child xvfb, game;
    std::string display;
    fs::path dir, shots;
    bool keepShots = false;
    std::string xdotool;
    int originX = 0, originY = 0;

    void SetUp() override {
        xdotool = which("xdotool");
        if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        display = startXvfb(xvfb);
        if (display.empty())
            GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
        dir = fs::temp_directory_path() / ("gw-tutorial-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (const char* keep = std::getenv("GW_TUTORIAL_SHOTS"); keep && *keep) {
            shots = keep;
            keepShots = true;
        } else {
            shots = dir / "shots";
        }
        fs::create_directories(shots);
    }
    void TearDown() override {
        game.stop();
        xvfb.stop();
        if (!dir.empty()) fs::remove_all(dir);
    }

    std::string cmd(const std::string& line) { return game.command(line); }
    std::string tutorial() { return cmd("inspect GameController"); }
    long long step() { return number(tutorial(), "tutorialCounter"); }

    /// Runs xdotool on the test's display; its output.
    std::string xdo(const std::vector<std::string>& args) {
        Child x;
        std::vector<std::string> argv{xdotool};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!x.start(argv, environmentWith({"DISPLAY=" + display}, {}), true)) return {};
        std::string out = x.readAll(5000ms);
        x.wait(5000ms);
        return out;
    }
    /// Where the game's window sits on the screen.
    void findWindow() {
        const std::string out = xdo({"search", "--sync", "--onlyvisible", "--name", "Gallowind",
                                     "getwindowgeometry", "--shell"});
        std::smatch m;
        if (std::regex_search(out, m, std::regex(R"(X=(-?\d+))"))) originX = std::stoi(m[1]);
        if (std::regex_search(out, m, std::regex(R"(Y=(-?\d+))"))) originY = std::stoi(m[1]);
    }
    /// A mouse click on an object, as a player makes it; then a few frames run.
    void click(const std::string& name) {
        const std::string where = cmd("find " + name);
        ASSERT_TRUE(active(where)) << name << ": " << where;
        int x = 0, y = 0;
        ASSERT_TRUE(centre(where, x, y)) << where;
        xdo({"mousemove", "--sync", std::to_string(originX + x), std::to_string(originY + y)});
        // Press and release in different frames, as a hand does; the window takes the events
        // between commands.
        xdo({"mousedown", "1"});
        std::this_thread::sleep_for(60ms);
        cmd("advance 0.05");
        xdo({"mouseup", "1"});
        std::this_thread::sleep_for(60ms);
        cmd("advance 0.1");
    }
    /// Runs game time until the tutorial has run `n` (bounded).
    void waitForStep(long long n, double limit = 40) {
        for (double t = 0; t < limit && step() <= n; t += 0.25) cmd("advance 0.25");
        ASSERT_GT(step(), n) << "step " << n << " never ran";
    }
    std::string shot(const std::string& name) {
        const std::string file = (shots / name).string();
        EXPECT_TRUE(ok(cmd("screenshot " + file))) << name;
        EXPECT_GT(fs::exists(file) ? fs::file_size(file) : 0, 1000u) << name;
        return file;
    }
    /// The cards of the practice board by triple.
    std::map<long long, std::vector<std::string>> triples(int cards) {
        std::map<long long, std::vector<std::string>> sets;
        for (int id = 0; id < cards; ++id) {
            const std::string name = std::to_string(id) + "(Clone)";
            const std::string card = cmd("inspect " + name);
            if (flag(card, "isRight")) continue;
            sets[number(card, "memoryIndex")].push_back(name);
        }
        return sets;
    }
};

TEST_F(TutorialWindowTest, ANewPlayerClicksThroughTheTutorialToTheTitleScreen) {
    ASSERT_TRUE(game.start(
        {GW_TUTORIAL_WINDOW_GAME, dir.string()},
        environmentWith({"DISPLAY=" + display, childAsan}, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}),
        true));
    ASSERT_TRUE(ok(cmd("advance 0.1"))) << "the game did not answer";
    findWindow();

    // The first launch starts the tutorial by itself; the tutor greets.
    waitForStep(1);
    EXPECT_TRUE(active(cmd("find speechBubble")));
    EXPECT_EQ(field(cmd("find speechText"), "text"), "Hi! Welcome to Gallowind!");
    EXPECT_FALSE(active(cmd("find skipButton")));
    shot("01-welcome.png");
    click("speechBubble");  // an impatient player hurries the talk
    EXPECT_EQ(field(cmd("find speechText"), "text"), "I'll show you how to play.");
    click("speechBubble");
    click("speechBubble");
    EXPECT_EQ(field(cmd("find speechText"), "text"), "Let's lay out some memo cards!");

    // The scripted board: three triples turned over by themselves.
    waitForStep(16);
    cmd("advance 0.8");
    for (int id = 0; id < 9; ++id)
        EXPECT_TRUE(flag(cmd("inspect " + std::to_string(id) + "(Clone)"), "faceUp")) << id;
    shot("02-demonstration.png");

    // The practice match: the hand taps a card after 6 s.
    waitForStep(18);
    cmd("advance 6.3");
    bool hand = false;
    for (int id = 0; id < 9 && !hand; ++id)
        hand = active(cmd("find " + std::to_string(id) + "(Clone)/handClick"));
    EXPECT_TRUE(hand) << "no tapping hand on the practice board";
    shot("03-practice-hint.png");
    for (int found = 0; found < 3; ++found) {
        auto sets = triples(9);
        ASSERT_FALSE(sets.empty());
        for (const std::string& card : sets.begin()->second) {
            click(card);
            cmd("advance 0.4");
        }
        cmd("advance 0.8");
        if (found == 0) shot("04-compliment.png");
    }
    EXPECT_EQ(step(), 20) << "three found triples end the practice match";
    click("speechBubble");

    // The privacy consent: continuing without the tick turns the accept text red.
    waitForStep(21);
    ASSERT_TRUE(active(cmd("find privacyPolicyPanel")));
    click("privacyPolicyContinueButton");
    const std::string accept = cmd("find acceptTxt");
    EXPECT_EQ(field(accept, "color"), "#ff0000ff") << accept;
    EXPECT_TRUE(active(cmd("find privacyPolicyPanel")));
    int ax = 0, ay = 0;
    ASSERT_TRUE(centre(accept, ax, ay));
    const std::string privacy = shot("05-privacy-refused.png");
    EXPECT_GT(pixelsNear(privacy, ax - 200, ay - 20, 400, 40, 255, 0, 0, 60), 50)
        << "the accept text is not red on screen";
    click("privacyPolicyTickBox");
    EXPECT_TRUE(active(cmd("find privacyPolicyHaken")));
    click("privacyPolicyContinueButton");
    EXPECT_FALSE(active(cmd("find privacyPolicyPanel")));

    // The name dialog: typed with the keyboard, confirmed with the button.
    ASSERT_TRUE(active(cmd("find nameInputPanel")));
    EXPECT_EQ(field(cmd("find nameInputField"), "text"), "player 1");
    click("nameInputField");
    for (int i = 0; i < 10; ++i) xdo({"key", "BackSpace"});
    xdo({"type", "--delay", "20", "Mirela"});
    std::this_thread::sleep_for(100ms);
    cmd("advance 0.1");
    shot("06-name.png");
    click("nameInputContinueButton");
    EXPECT_EQ(field(cmd("find nameInputField"), "text"), "mirela");
    EXPECT_FALSE(active(cmd("find nameInputPanel")));

    // The last words, then the title screen with the replay button.
    click("speechBubble");
    EXPECT_EQ(field(cmd("find speechText"), "text"), "Have fun playing Gallowind!");
    cmd("advance 3.2");
    EXPECT_FALSE(active(cmd("find tutorialPanel")));
    EXPECT_TRUE(active(cmd("find tutorialButton")));
    EXPECT_TRUE(active(cmd("find title_Screen_Panel_Content")));
    shot("07-title.png");
    cmd("quit");
    EXPECT_EQ(game.wait(10000ms), 0);

    // What the tutorial left in the saved data.
    auto opened = gw::KeyValueStore::open(dir / "profile.db");
    ASSERT_TRUE(opened.result.ok()) << opened.result.message;
    EXPECT_EQ(opened.store->getInt("Tutorial", 0), 1);
    EXPECT_EQ(opened.store->getString("PrivacyPolicy", ""), GW_VERSION);
    EXPECT_EQ(opened.store->getString("OnlineName", ""), "mirela");
    EXPECT_EQ(opened.store->getString("PlayersNamen0", ""), "mirela");
}

}  // namespace
