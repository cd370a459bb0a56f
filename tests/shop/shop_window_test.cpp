// The shop in a real window under Xvfb: a profile prepared through the hashed write, coins
// earned by watching a sponsor screen to the end, a card back bought and chosen by taps, a
// match started from the setup screen, and the new back found on the board in a screenshot.
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/sdl/painted_pictures.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_start_up.h"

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

// A child process, with pipes to its stdin and from its stdout when asked.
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
        const auto until = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string answer = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (answer.rfind('{', 0) == 0) return answer;
                continue;  // not an answer (a stray log line)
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

    pid_t pid() const { return pid_; }

  private:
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
    if (!xvfb.start({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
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

std::string field(const std::string& answer, const std::string& name) {
    std::smatch m;
    if (std::regex_search(answer, m, std::regex("\"" + name + "\":\"([^\"]*)\""))) return m[1];
    return {};
}

bool screenPoint(const std::string& answer, float& x, float& y) {
    std::smatch m;
    if (!std::regex_search(answer, m, std::regex(R"("screen":\[([-0-9.e]+),([-0-9.e]+)\])")))
        return false;
    x = std::stof(m[1]);
    y = std::stof(m[2]);
    return true;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

double distance(Rgb a, Rgb b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

/// Mean colour of a box of the screenshot around (x, y).
Rgb screenshotMean(const std::string& png, int x, int y, int half) {
    Rgb sum;
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return sum;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    int n = 0;
    for (int yy = std::max(0, y - half); yy < std::min(c->h, y + half); ++yy) {
        for (int xx = std::max(0, x - half); xx < std::min(c->w, x + half); ++xx) {
            const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const char*>(c->pixels) +
                                                             yy * c->pitch)[xx];
            sum.r += (p >> 16) & 0xff;
            sum.g += (p >> 8) & 0xff;
            sum.b += p & 0xff;
            ++n;
        }
    }
    SDL_FreeSurface(c);
    if (n > 0) sum = {sum.r / n, sum.g / n, sum.b / n};
    return sum;
}

/// Mean colour of the middle of a painted card back.
Rgb paintedMean(int back) {
    Rgb sum;
    const auto canvas = gw::painted::paint("@back/" + std::to_string(back));
    if (!canvas) return sum;
    const int w = canvas->width(), h = canvas->height();
    int n = 0;
    for (int y = h / 4; y < 3 * h / 4; ++y) {
        for (int x = w / 4; x < 3 * w / 4; ++x) {
            const std::uint32_t p = canvas->pixels()[static_cast<std::size_t>(y * w + x)];
            sum.r += (p >> 16) & 0xff;
            sum.g += (p >> 8) & 0xff;
            sum.b += p & 0xff;
            ++n;
        }
    }
    return {sum.r / n, sum.g / n, sum.b / n};
}

// The GL and D-Bus libraries keep allocations until exit; the in-process tests find our leaks.
const std::string childAsan = "ASAN_OPTIONS=detect_leaks=0";

TEST(ShopWindowTest, BoughtAndChosenCardBackIsOnTheBoard) {
    Child xvfb;
    const std::string display = startXvfb(xvfb);
    if (display.empty())
        GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
    const fs::path dir =
        fs::temp_directory_path() / ("gw-shop-window-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    // 950 coins through the game's own hashed write: one advert short of a card back.
    {
        auto opened = gw::KeyValueStore::open(dir / "profile.db");
        ASSERT_TRUE(opened.result.ok()) << opened.result.message;
        gw::AntiCheatSystem antiCheat;
        antiCheat.attach(*opened.store, "shop-window-device");
        gw::RunProfileStartUp(antiCheat, "en");
        ASSERT_EQ(antiCheat.SaveData("Coins", 950), gw::SaveOutcome::written);
    }

    Child game;
    ASSERT_TRUE(game.start(
        {GW_SHOP_WINDOW_GAME, dir.string()},
        environmentWith({"DISPLAY=" + display, childAsan}, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}),
        true));
    ASSERT_TRUE(ok(game.command("advance 1.5"))) << "the game did not answer";
    ASSERT_TRUE(ok(game.command("tap shopButton")));
    game.command("advance 1.5");

    // The sponsor screen watched to the end pays 100.
    ASSERT_TRUE(ok(game.command("tap rewardedAdsButton")));
    game.command("advance 0.3");
    EXPECT_NE(game.command("find sponsorPanel").find("\"active\":true"), std::string::npos);
    game.command("advance 2.5");
    game.command("advance 1.5");
    EXPECT_EQ(field(game.command("find coinsTxt"), "text"), "1050");

    // Buy card back 2 (the second entry of the tab: the first is the owned back 1), then
    // choose it again by tapping the owned entry.
    ASSERT_TRUE(ok(game.command("tap shopTab_1")));
    game.command("advance 0.3");
    ASSERT_TRUE(ok(game.command("tap Product_Back_Cards_1")));
    game.command("advance 0.3");
    EXPECT_NE(game.command("find shopBuyProductPanel").find("\"active\":true"), std::string::npos);
    ASSERT_TRUE(ok(game.command("tap buyButton")));
    game.command("advance 2.5");
    EXPECT_EQ(field(game.command("find coinsTxt"), "text"), "50");
    ASSERT_TRUE(ok(game.command("tap Product_Back_Cards_1")));
    game.command("advance 0.3");
    EXPECT_EQ(field(game.command("find Product_Back_Cards_1/soldOutTxt"), "text"), "In use!");

    // Back to the title, into the setup and into a match.
    ASSERT_TRUE(ok(game.command("tap shopBackButton")));
    game.command("advance 1.5");
    ASSERT_TRUE(ok(game.command("tap playOfflineButton")));
    game.command("advance 1.5");
    ASSERT_TRUE(ok(game.command("tap playButtonPanel")));
    game.command("advance 5");

    const std::string cover = game.command("find 0(Clone)/memory_Cover");
    EXPECT_EQ(field(cover, "sprite"), "@back/1");
    float x = 0, y = 0;
    ASSERT_TRUE(screenPoint(cover, x, y)) << cover;
    const std::string shot = (dir / "board.png").string();
    ASSERT_TRUE(ok(game.command("screenshot " + shot)));

    // The middle of the card looks like the painted back 1, nearer than like any other back.
    const Rgb seen = screenshotMean(shot, static_cast<int>(x), static_cast<int>(y), 8);
    int nearest = -1;
    double best = 1e9;
    for (int back = 0; back < gw::painted::cardBackCount; ++back) {
        const double d = distance(seen, paintedMean(back));
        if (d < best) {
            best = d;
            nearest = back;
        }
    }
    EXPECT_EQ(nearest, 1) << "mean colour " << seen.r << "," << seen.g << "," << seen.b;

    game.stop();
    fs::remove_all(dir);
}

}  // namespace
