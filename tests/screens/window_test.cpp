// The game in a real window under Xvfb, played with mouse clicks from xdotool: a new
// profile past the first-run tutorial, the setup screen, a single-player easy match to the end (the
// cards' sets read from the driver), and the result screen with its new highscore. Screenshots of
// the title, setup, match and result screens are left in the data folder for a look.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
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

std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        bool skip = key == "SDL_VIDEODRIVER" || key == "WAYLAND_DISPLAY";
        for (const auto& x : extra) skip = skip || key == x.substr(0, x.find('='));
        if (!skip) env.push_back(kv);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

/// A child process; with pipes, driver commands go in and JSON answers come out.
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

    /// One driver command and its answer ("" after 30 s without one).
    std::string command(const std::string& line) {
        const std::string l = line + "\n";
        if (::write(toChild_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return {};
        const auto until = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string answer = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (answer.rfind('{', 0) == 0) return answer;
                continue;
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

    /// Waits up to `limit` for the process to end by itself; its exit code, or -1.
    int wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(20000);
        }
        return -1;
    }

    void stop() {
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
        toChild_ = fromChild_ = -1;
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (wait(2000ms) == -1 && pid_ > 0) {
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

/// Runs a short command to its end and returns what it printed (bounded to 10 s).
std::string run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string text;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (rc == 0 && std::chrono::steady_clock::now() < until) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    return text;
}

/// Starts Xvfb on a free display, which it reports through a pipe; "" when it cannot.
std::string startXvfb(Child& xvfb) {
    const std::string program = which("Xvfb");
    if (program.empty()) return {};
    int fds[2];
    if (::pipe(fds) != 0) return {};
    if (!xvfb.start({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x900x24",
                     "-nolisten", "tcp"},
                    environmentWith({}), false)) {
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

bool point(const std::string& answer, int& x, int& y) {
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

const std::string childAsan = "ASAN_OPTIONS=detect_leaks=0";

class WindowTest : public ::testing::Test {
  protected:
    Child xvfb, game;
    std::string display, xdotool, window;
    fs::path dir;

    void SetUp() override {
        xdotool = which("xdotool");
        if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        display = startXvfb(xvfb);
        if (display.empty())
            GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
        dir = fs::temp_directory_path() / ("gw-menus-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            // A new profile whose player has been through the first-run tutorial (it has a
            // window test of its own): the game starts on the title screen.
            auto opened = gw::KeyValueStore::open(dir / "profile.db");
            ASSERT_TRUE(opened.result.ok()) << opened.result.message;
            ASSERT_TRUE(opened.store->setInt("Tutorial", 1).ok());
        }
        ASSERT_TRUE(game.start(
            {GALLOWIND_BIN, "--drive", "--data-dir", dir.string()},
            environmentWith({"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", childAsan}), true));
        const std::string first = game.command("advance 0.1");
        if (first.find("no window") != std::string::npos || first.empty()) {
            GTEST_SKIP() << "this build of the game has no window";
        }
        for (int i = 0; i < 50 && window.empty(); ++i) {
            const std::string ids = run({xdotool, "search", "--name", "Gallowind"},
                                        environmentWith({"DISPLAY=" + display}));
            if (auto nl = ids.find('\n'); nl != std::string::npos) window = ids.substr(0, nl);
            if (window.empty()) ::usleep(100000);
        }
        ASSERT_FALSE(window.empty()) << "no game window on " << display;
    }

    void TearDown() override {
        if (!game.command("quit").empty()) game.wait(3000ms);
        game.stop();
        xvfb.stop();
    }

    /// A real mouse click at the centre of a named object, in the window's pixels.
    void click(const std::string& name) {
        const std::string found = game.command("find \"" + name + "\"");
        int x = 0, y = 0;
        ASSERT_TRUE(point(found, x, y)) << name << ": " << found;
        const auto env = environmentWith({"DISPLAY=" + display});
        run({xdotool, "mousemove", "--window", window, std::to_string(x), std::to_string(y)}, env);
        run({xdotool, "mousedown", "1"}, env);
        game.command("advance 0.05");
        run({xdotool, "mouseup", "1"}, env);
        game.command("advance 0.05");
    }

    bool active(const std::string& name) {
        return game.command("find \"" + name + "\"").find("\"active\":true") != std::string::npos;
    }

    void screenshot(const std::string& file) {
        const fs::path shot = dir / file;
        ASSERT_TRUE(ok(game.command("screenshot " + shot.string()))) << file;
        EXPECT_GT(fs::file_size(shot), 10000u) << file;
    }
};

TEST_F(WindowTest, ASinglePlayerEasyMatchPlayedWithClicksEndsWithANewHighscore) {
    // The splash hands over to the menus.
    for (int i = 0; i < 40 && !active("title_Screen_Panel_Content"); ++i)
        game.command("advance 0.25");
    ASSERT_TRUE(active("title_Screen_Panel_Content"));
    game.command("advance 1");
    screenshot("title.png");

    click("playOfflineButton");
    game.command("advance 1.2");
    ASSERT_TRUE(active("game_Prepare_Panel_Content"));
    screenshot("setup.png");
    click("playButtonPanel");
    game.command("advance 3");
    ASSERT_EQ(number(game.command("inspect GameController"), "players"), 1);

    // The board of an easy match: nine cards, three sets.
    std::map<long long, std::vector<std::string>> sets;
    for (int id = 0; id < 9; ++id) {
        const std::string name = std::to_string(id) + "(Clone)";
        const long long set = number(game.command("inspect \"" + name + "\""), "memoryIndex");
        ASSERT_GE(set, 0) << name;
        sets[set].push_back(name);
    }
    ASSERT_EQ(sets.size(), 3u);
    bool shotMatch = false;
    for (const auto& [set, cards] : sets) {
        ASSERT_EQ(cards.size(), 3u);
        for (const std::string& card : cards) {
            click(card);
            game.command("advance 0.5");
        }
        if (!shotMatch) {
            screenshot("match.png");
            shotMatch = true;
        }
        game.command("advance 0.6");
    }
    for (int i = 0; i < 20 && !active("menuGameFinish_Content"); ++i) game.command("advance 0.5");
    game.command("advance 0.5");
    ASSERT_TRUE(active("menuGameFinish_Content"));
    EXPECT_EQ(field(game.command("find winnerTxt"), "text"), "New Highscore!!!");
    EXPECT_EQ(field(game.command("find rankTexts_0"), "text"), "1#");
    EXPECT_EQ(field(game.command("find playerNamesSinglePlayer_0"), "text"), "player 1");
    screenshot("result.png");
    EXPECT_NE(game.command("store HighscoreAnzahl").find("1"), std::string::npos);

    // Back to the menus with a click.
    click("menuButton");
    game.command("advance 1.5");
    EXPECT_TRUE(active("title_Screen_Panel_Content"));
}

}  // namespace
