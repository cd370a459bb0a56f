// Runs a shell command line for tests that start the game or a tool as a separate process
// and look at what it printed and how it ended.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace gw::test {

struct ShellOutcome {
    int exitCode = -1;   ///< -1 when the command could not start or ended on a signal
    std::string output;  ///< what it printed, as the command line redirects it
};

/// Runs `line` through /bin/sh and reads its standard output to the end.
inline ShellOutcome runShell(const std::string& line) {
    ShellOutcome r;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
        const int status = pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

}  // namespace gw::test
