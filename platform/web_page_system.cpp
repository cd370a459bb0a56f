// The desktop's browser: the opener program as a child process, never through a shell.
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/web_page.h"

namespace gw {

SystemWebPage::SystemWebPage(std::string opener) : opener_(std::move(opener)) {}

namespace {

/// Whether `program` can be started: a path that is executable, or a name found on PATH.
bool canStart(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

bool SystemWebPage::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) {
        spdlog::warn("not opened: '{}' is not a web address", url);
        return false;
    }
    // Without an opener the page would silently not open; the caller tells the player instead.
    if (!canStart(opener_)) {
        spdlog::warn("no browser opener '{}' is installed", opener_);
        return false;
    }
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    const std::string address(url);
    char* argv[] = {const_cast<char*>(opener_.c_str()), const_cast<char*>(address.c_str()),
                    nullptr};
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child < 0) {
        spdlog::warn("could not start the browser: fork failed ({})", errno);
        if (devNull >= 0) ::close(devNull);
        return false;
    }
    if (child == 0) {
        // The opener's chatter must not reach our standard streams (the driver speaks on them).
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        // A grandchild runs the opener, so the browser is never our child and leaves no zombie.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execvp(argv[0], argv);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    if (devNull >= 0) ::close(devNull);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!started) spdlog::warn("could not start the browser with {}", opener_);
    return started;
}

}  // namespace gw
