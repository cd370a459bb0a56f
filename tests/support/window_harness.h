// What the window tests share: a virtual X screen (Xvfb on a free display), xdotool on it,
// the game as a child process with the driver on its stdin and stdout, a few readers of the
// driver's JSON answers, and screenshots loaded for pixel checks.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/answer_fields.h"
#include "support/free_port.h"

namespace gw::test {

// ---- processes -------------------------------------------------------------------------

/// The full path of `program` on PATH, or "" when it is not installed.
std::string which(const std::string& program);

/// This process's environment with `extra` ("KEY=value") set and the keys in `drop` removed.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra,
                                         const std::vector<std::string>& drop = {});

/// The game's own leaks are found by the in-process tests; the GL and D-Bus libraries keep
/// allocations until exit, which would turn every child's exit code into a failure.
inline const std::string childAsan = "ASAN_OPTIONS=detect_leaks=0";

/// A child process, with pipes to its stdin and from its stdout when asked. Every wait is
/// bounded; the destructor stops the process (SIGTERM, then SIGKILL after 2 s).
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               bool pipes);

    bool send(const std::string& line);
    /// The next line of output, or "" after `limit` or at the end of the output.
    std::string readLine(std::chrono::milliseconds limit);
    /// One driver command and its JSON answer; other lines (stray log output) are skipped.
    /// "" after 30 s without an answer.
    std::string command(const std::string& line);
    /// Closes the child's stdin and returns everything it writes until it closes its output.
    std::string readAll(std::chrono::milliseconds limit);

    /// Waits up to `limit` for the process to end by itself; its exit code, or -1.
    int wait(std::chrono::milliseconds limit);
    void stop();
    /// The process id, -1 before start().
    pid_t pid() const { return pid_; }
    /// How the process stands, for failure messages: "running", "exited with code 3",
    /// "killed by signal 11 (Segmentation fault)", "never started".
    std::string status();

  private:
    /// Takes the next whole line from the output; false at `until` or at its end.
    bool nextLine(std::string& line, std::chrono::steady_clock::time_point until);

    /// Reaps the process if it has ended; true when it has.
    bool reap(bool block);

    pid_t pid_ = -1;
    bool started_ = false;
    int exitStatus_ = -1;  ///< waitpid's status once reaped
    int toChild_ = -1, fromChild_ = -1;
    std::string buffer_;
};

// ---- the virtual screen ----------------------------------------------------------------

/// Xvfb with one screen of `size` ("1920x1080x24") on a display it picks itself.
class VirtualScreen {
  public:
    /// Starts Xvfb; display() is "" when it is not installed or did not start within 10 s.
    explicit VirtualScreen(const std::string& size);

    /// ":N", or "" without a server.
    const std::string& display() const { return display_; }
    /// The environment of a game on this screen: DISPLAY set, leak checks of the child off,
    /// and no other video driver chosen.
    std::vector<std::string> gameEnvironment(const std::vector<std::string>& extra = {}) const;
    /// Runs xdotool with `args` on this screen to its end (at most 5 s reading its output,
    /// 5 s more for its exit, then it is stopped); what it printed.
    std::string xdotool(const std::vector<std::string>& args) const;
    /// The first window id xdotool finds by `name` (a pattern), or "".
    std::string findWindow(const std::string& name) const;

    void stop() { xvfb_.stop(); }

  private:
    Child xvfb_;
    std::string display_;
};

// ---- driver answers --------------------------------------------------------------------

/// Whether a game's first answer came: a game that crashes or hangs at start-up is a failure
/// of the test, never a skip. The message says how the game ended.
::testing::AssertionResult answered(const std::string& firstAnswer, Child& game);

bool ok(const std::string& answer);
/// Whether the answer has `"name":true`.
bool flag(const std::string& answer, const std::string& name);
/// The string field `name` of an answer, or "".
std::string field(const std::string& answer, const std::string& name);
/// The integer field `name` of an answer, or -1.
long long number(const std::string& answer, const std::string& name);
/// The centre of an answer's "rect" (UI objects) or its "screen" point (world objects).
bool centre(const std::string& answer, int& x, int& y);

// ---- screenshots -----------------------------------------------------------------------

/// A PNG read into ARGB pixels; empty when the file could not be read.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    static Screenshot load(const std::string& png);
    bool empty() const { return pixels.empty(); }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

/// Colours in a screenshot, counted on a grid; a blank or failed frame has one or two.
std::size_t distinctColours(const std::string& png);

}  // namespace gw::test
