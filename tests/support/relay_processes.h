// The gallowind-relay processes of this machine that listen on a given port, found by their
// command line: a test stops the background relay a game started, which is nobody's child.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gw::test {

inline std::vector<pid_t> relaysOnPort(int port) {
    std::vector<pid_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        if (args.empty() || std::filesystem::path(args[0]).filename() != "gallowind-relay")
            continue;
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--port" && args[i + 1] == std::to_string(port))
                out.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return out;
}

/// Asks each of them to stop (SIGTERM); it would stop by itself after its idle minutes.
inline void stopRelaysOnPort(int port) {
    for (pid_t pid : relaysOnPort(port)) ::kill(pid, SIGTERM);
}

}  // namespace gw::test
