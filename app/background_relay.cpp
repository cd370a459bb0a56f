/*
 * Starts a relay process that outlives its caller, unless something already listens on the
 * loopback port. ensureBackgroundRelay probes the port, spawn forks twice by way of execDetached,
 * and a pipe brings back the relay's id, plus an errno if the program could not be run. The caller
 * then polls until the port answers, the relay ends or the time is up.
 */
#include "app/background_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace gw {

namespace {

// True only when all size bytes arrived; a short read goes on and an interrupted one is repeated.
// False also means a plain end of file, which spawn counts as good news on its second read.
bool readAll(int fd, void* into, size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

/// In the forked copy of this (threaded) process only calls that are safe there run: the
/// arguments are made before the fork.
[[noreturn]] void execDetached(char* const* argv, const char* logFile, int reportFd) {
    ::setsid();  // no terminal, no process group of the window's: a window's end is not ours
    // The second fork makes the relay no session leader, so opening a terminal cannot make it the
    // controlling one.
    const pid_t relay = ::fork();
    if (relay != 0) {
        // The middle process reports the relay's id and ends; the relay is nobody's child.
        if (relay > 0) (void)!::write(reportFd, &relay, sizeof relay);
        ::_exit(relay > 0 ? 0 : 1);
    }
    // A blocked signal mask and ignored signals survive exec, so both are reset for the relay.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &byDefault, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    // Each start empties the log, and only its owner can read it. If it cannot be opened, the
    // output is discarded instead.
    int out = ::open(logFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) out = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // The window's sockets and files stay with the window; the report pipe closes on exec.
    for (int fd = 3; fd < 4096; ++fd)
        if (fd != reportFd) ::close(fd);
    ::execv(argv[0], argv);
    // Saved first, because the write may change errno.
    const int error = errno;
    (void)!::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

/// Starts the relay detached; returns its id, or 0 with `error` set.
pid_t spawn(const BackgroundRelayOptions& o, std::string& error) {
    std::vector<std::string> args = {o.program.string(),
                                     "--host",
                                     "127.0.0.1",
                                     "--port",
                                     std::to_string(o.port),
                                     "--app-id",
                                     o.appId,
                                     "--threads",
                                     "1",
                                     "--idle-exit-ms",
                                     std::to_string(o.idleExitSeconds * 1000),
                                     "--log-level",
                                     "info"};
    // These pointers reach into the strings of args, which must stay unchanged until the fork has
    // copied them.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = o.logFile.empty() ? "/dev/null" : o.logFile.string();

    int report[2];
    // Close-on-exec turns a successful exec into an end of file for the reader. The parent must
    // also close its own write end, or its read would never end.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        return 0;
    }
    const pid_t middle = ::fork();
    if (middle == 0) execDetached(argv.data(), log.c_str(), report[1]);
    ::close(report[1]);
    if (middle < 0) {
        error = std::string("cannot fork: ") + std::strerror(errno);
        ::close(report[0]);
        return 0;
    }
    int status = 0;
    // Collects the middle process, which ends right after its fork, so no zombie remains and the
    // wait is short.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t relay = 0;
    int execError = 0;
    // No id means the second fork failed. A value after it is the errno of the exec; end of file
    // there means the program runs.
    if (!readAll(report[0], &relay, sizeof relay)) {
        error = "the relay could not be started";
        relay = 0;
    } else if (readAll(report[0], &execError, sizeof execError)) {
        error = "cannot run " + o.program.string() + ": " + std::strerror(execError);
        relay = 0;
    }
    ::close(report[0]);
    return relay;
}

}  // namespace

bool loopbackPortListens(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

BackgroundRelay ensureBackgroundRelay(const BackgroundRelayOptions& options,
                                      std::chrono::milliseconds wait) {
    BackgroundRelay r;
    if (loopbackPortListens(options.port)) {
        r.status = BackgroundRelay::Status::AlreadyListening;
        return r;
    }
    std::error_code ec;
    if (options.program.empty() || !std::filesystem::is_regular_file(options.program, ec)) {
        r.error = "no gallowind-relay beside the game" +
                  (options.program.empty() ? std::string() : " (" + options.program.string() + ")");
        return r;
    }
    r.pid = spawn(options, r.error);
    // On 0, spawn has already set the error.
    if (r.pid == 0) return r;
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // The port is tested before the relay's life, so a relay that lost the port to another and
        // ended counts as AlreadyListening, not as an error. Even a wait of 0 gets one probe.
        if (loopbackPortListens(options.port)) {
            // Two windows may start one each at once: the one that bound the port serves.
            const bool ours = ::kill(r.pid, 0) == 0;
            r.status =
                ours ? BackgroundRelay::Status::Started : BackgroundRelay::Status::AlreadyListening;
            if (!ours) r.pid = 0;
            return r;
        }
        // Signal 0 delivers nothing and only checks that the process exists.
        if (::kill(r.pid, 0) != 0) {
            r.error = "the relay ended at once (its log: " + options.logFile.string() + ")";
            r.pid = 0;
            return r;
        }
        if (std::chrono::steady_clock::now() >= until) {
            // The relay is not stopped here: its id stays in r beside the error, and it may still
            // begin to listen.
            r.error = "the relay does not listen yet";
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace gw
