/*
 * Starts helper programs with posix_spawn and talks to them in text lines over pipes, with a
 * deadline on each read; the virtual screen and xdotool are built on this. A Child must be started
 * before it is sent anything, and readAll() ends the conversation because it closes the child's
 * stdin. Output not yet handed out waits in buffer_, shared by the line readers and readAll().
 * reap() collects the exit status and clears pid_, and wait(), status() and stop() go by those
 * two. The rest searches answers as text and loads PNGs as pixels.
 */
#include "window_harness.h"

#include <SDL2/SDL_image.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

extern char** environ;

namespace gw::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Rounds towards zero, so with under 1 ms left it gives 0. Callers must give up at 0 or less,
// because poll() takes a negative timeout as no limit at all.
std::chrono::milliseconds leftUntil(std::chrono::steady_clock::time_point until) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(until -
                                                                 std::chrono::steady_clock::now());
}

}  // namespace

// ---- processes -------------------------------------------------------------------------

std::string which(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string p = path ? path : "/usr/bin:/bin";
    // The <= lets a trailing colon count as a last, empty entry: for "/a:" start reaches 3, the
    // size, and the candidate is the bare program name, looked up in the current directory.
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
        // Inherited entries named in extra are left out, not just followed by the new ones: a
        // child given two entries for a key would usually read the first.
        for (const auto& x : extra) skip = skip || key == x.substr(0, x.find('='));
        if (!skip) env.push_back(kv);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

bool Child::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  bool pipes) {
    // A child that dies must fail the test through its answers, not end it through SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipes && (::pipe(in) != 0 || ::pipe(out) != 0)) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (pipes) {
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        // The child must not hold the test's ends: with its own copy of in[1] open it would never
        // see the end of its stdin.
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
    started_ = rc == 0;
    // After a failure the value in pid_ is unspecified; -1 keeps stop() from signalling some other
    // process.
    if (rc != 0) pid_ = -1;
    if (pipes) {
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    return rc == 0;
}

bool Child::send(const std::string& line) {
    const std::string l = line + "\n";
    return ::write(toChild_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
}

bool Child::nextLine(std::string& line, std::chrono::steady_clock::time_point until) {
    for (;;) {
        // Looking in the buffer first hands out lines already read even when the deadline has
        // passed. From "a\nb" it takes "a" and keeps "b"; a last piece without a newline is not
        // returned here but stays for readAll().
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        const auto left = leftUntil(until);
        if (left.count() <= 0) return false;
        pollfd p{fromChild_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(fromChild_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

std::string Child::readLine(std::chrono::milliseconds limit) {
    std::string line;
    return nextLine(line, std::chrono::steady_clock::now() + limit) ? line : std::string();
}

std::string Child::command(const std::string& line) {
    if (!send(line)) return {};
    // One deadline covers all the lines, so a steady stream of log output cannot stretch the wait.
    const auto until = std::chrono::steady_clock::now() + 30s;
    std::string answer;
    while (nextLine(answer, until)) {
        if (answer.rfind('{', 0) == 0) return answer;
    }
    return {};
}

std::string Child::readAll(std::chrono::milliseconds limit) {
    // A child that reads its stdin to the end finishes only once this is closed. The -1 keeps
    // stop() from closing the descriptor again, when its number may belong to something else.
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = leftUntil(until);
        if (left.count() <= 0) break;
        pollfd p{fromChild_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(fromChild_, buf, sizeof buf);
        if (n <= 0) break;
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
    return std::exchange(buffer_, {});
}

bool Child::reap(bool block) {
    // Without a process, a status other than -1 means it was reaped earlier; -1 means it never
    // started.
    if (pid_ <= 0) return exitStatus_ != -1;
    int status = 0;
    if (::waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return false;
    // A reaped id may be given to a new process, so it is forgotten at once; pid() gives -1 from
    // here on too.
    pid_ = -1;
    exitStatus_ = status;
    return true;
}

// Tries reap() every 20 ms, and at least once even with a limit of 0. A death by signal gives -1
// just as a timeout does; pid_ tells the two apart.
int Child::wait(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!reap(false)) {
        if (pid_ <= 0 || std::chrono::steady_clock::now() >= until) return -1;
        ::usleep(20000);
    }
    return WIFEXITED(exitStatus_) ? WEXITSTATUS(exitStatus_) : -1;
}

std::string Child::status() {
    // This must come first: reap(false) is false for a child that never started, which would then
    // read as "running".
    if (!started_) return "never started";
    if (!reap(false)) return "running";
    if (WIFEXITED(exitStatus_))
        return "exited with code " + std::to_string(WEXITSTATUS(exitStatus_));
    if (WIFSIGNALED(exitStatus_)) {
        const int sig = WTERMSIG(exitStatus_);
        return "killed by signal " + std::to_string(sig) + " (" + ::strsignal(sig) + ")";
    }
    return "ended";
}

void Child::stop() {
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
    toChild_ = fromChild_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // -1 also comes back when SIGTERM itself ended the child; only a pid_ still set means it is
    // running and needs SIGKILL. That cannot be caught, so the blocking reap() can follow.
    if (wait(2000ms) == -1 && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
}

// ---- the virtual screen ----------------------------------------------------------------

VirtualScreen::VirtualScreen(const std::string& size) {
    const std::string program = which("Xvfb");
    if (program.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Xvfb inherits the write end and writes the display number it chose into it.
    if (!xvfb_.start({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", size,
                      "-nolisten", "tcp"},
                     environmentWith({}), false)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    ::close(fds[1]);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + 10s;
    // The number may come in pieces, so reading goes on to the newline: "99\n" becomes ":99".
    while (std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // The test's own write end is closed above, so an Xvfb that dies ends the pipe here and
        // the 10 s are not waited out.
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (!number.empty()) display_ = ":" + number;
}

std::vector<std::string> VirtualScreen::gameEnvironment(
    const std::vector<std::string>& extra) const {
    // No session bus here, and none to start: without an address libdbus, which SDL asks for
    // one as it starts, forks dbus-launch from a game whose other threads may hold the
    // sanitizer's allocator lock just then, and the child hangs the game for good.
    std::vector<std::string> set{"DISPLAY=" + display_, childAsan,
                                 "DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus"};
    set.insert(set.end(), extra.begin(), extra.end());
    // Either variable, if inherited, could send the game to the tester's own desktop instead of
    // Xvfb. Only inherited entries are dropped, so extra may still set them.
    return environmentWith(set, {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"});
}

std::string VirtualScreen::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{which("xdotool")};
    if (argv[0].empty()) return {};
    argv.insert(argv.end(), args.begin(), args.end());
    Child tool;
    if (!tool.start(argv, environmentWith({"DISPLAY=" + display_}), true)) return {};
    // "mousemove --sync" to where the pointer already is never returns: the bounds decide.
    std::string out = tool.readAll(5s);
    tool.wait(5s);
    return out;
}

std::string VirtualScreen::findWindow(const std::string& name) const {
    const std::string ids = xdotool({"search", "--name", name});
    const auto nl = ids.find('\n');
    return nl == std::string::npos ? std::string() : ids.substr(0, nl);
}

// ---- driver answers --------------------------------------------------------------------

::testing::AssertionResult answered(const std::string& firstAnswer, Child& game) {
    if (!firstAnswer.empty()) return ::testing::AssertionSuccess();
    // A game that stopped answering may still be on its way out.
    game.wait(2000ms);
    return ::testing::AssertionFailure() << "the game gave no first answer; it is " << game.status()
                                         << " (see its standard error above)";
}

bool ok(const std::string& answer) { return flag(answer, "ok"); }

// A search of the text, not a parse: there must be no space after the colon. The opening quote
// keeps "ok" from matching the end of "book".
bool flag(const std::string& answer, const std::string& name) {
    return answer.find("\"" + name + "\":true") != std::string::npos;
}

std::string field(const std::string& answer, const std::string& name) {
    return stringField(answer, name);
}

long long number(const std::string& answer, const std::string& name) {
    return intField(answer, name).value_or(-1);
}

bool centre(const std::string& answer, int& x, int& y) {
    float r[4];
    if (numberList(answer, "rect", 4, r)) {
        // The rect is read as x, y, width, height: [100,50,40,20] gives 120, 60. Fractions are cut
        // off.
        x = static_cast<int>(r[0] + r[2] / 2);
        y = static_cast<int>(r[1] + r[3] / 2);
        return true;
    }
    if (numberList(answer, "screen", 2, r)) {
        x = static_cast<int>(r[0]);
        y = static_cast<int>(r[1]);
        return true;
    }
    return false;
}

// ---- screenshots -----------------------------------------------------------------------

Screenshot Screenshot::load(const std::string& png) {
    Screenshot shot;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return shot;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!c) return shot;
    shot.width = c->w;
    shot.height = c->h;
    shot.pixels.resize(static_cast<std::size_t>(c->w) * static_cast<std::size_t>(c->h));
    // Rows are copied one at a time because pitch, the bytes from one row to the next, may be
    // larger than width times 4.
    for (int y = 0; y < c->h; ++y) {
        std::memcpy(&shot.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(c->w)],
                    static_cast<const char*>(c->pixels) + y * c->pitch,
                    static_cast<std::size_t>(c->w) * sizeof(std::uint32_t));
    }
    SDL_FreeSurface(c);
    return shot;
}

std::size_t distinctColours(const std::string& png) {
    const Screenshot shot = Screenshot::load(png);
    std::set<std::uint32_t> colours;
    // Samples one pixel in four both ways: 1920x1080 takes 480 x 270 = 129600 samples. An
    // unreadable file has size 0 and gives 0.
    for (int y = 0; y < shot.height; y += 4)
        for (int x = 0; x < shot.width; x += 4) colours.insert(shot.at(x, y));
    return colours.size();
}

}  // namespace gw::test
