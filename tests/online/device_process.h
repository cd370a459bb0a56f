// The process behind every device of a multi-process online test: a headless game with its
// own saved data, driven through the driver, against the relay (or a proxy) at a port, and
// taken past the splash and the first-start tutorial to the title screen.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/window_harness.h"

namespace gw::test {

class DeviceProcess {
  public:
    /// `kind` names the test's devices in their data folder; `extraEnv` is added to the
    /// child's environment (a device language, say). `port` 0: no relay is named.
    DeviceProcess(const std::string& kind, const std::string& name, uint16_t port,
                  const std::string& appId, const std::vector<std::string>& extraArgs = {},
                  const std::vector<std::string>& extraEnv = {}) {
        dir_ = std::filesystem::temp_directory_path() /
               ("gw-" + kind + "-" + name + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(port));
        std::filesystem::remove_all(dir_);
        std::vector<std::string> argv = {GALLOWIND_BIN, "--headless",  "--drive",
                                         "--data-dir",  dir_.string(), "--app-id",
                                         appId,         "--log-level", logLevel()};
        // Port 0: no --server, so the game uses its background relay (see --relay-port).
        if (port != 0)
            argv.insert(argv.end(), {"--server", "ws://127.0.0.1:" + std::to_string(port)});
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        std::vector<std::string> env = {childAsan};
        // GW_DEVICE_LOG_DIR: each device's log goes to its own file there, named after it.
        if (const char* logs = std::getenv("GW_DEVICE_LOG_DIR"); logs && *logs) {
            std::vector<std::string> wrapped = {"/bin/sh", "-c",
                                                "exec \"$0\" \"$@\" 2>>\"$GW_DEVICE_LOG\""};
            wrapped.insert(wrapped.end(), argv.begin(), argv.end());
            argv = std::move(wrapped);
            env.push_back("GW_DEVICE_LOG=" +
                          (std::filesystem::path(logs) / (name + ".log")).string());
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        started_ = child_.start(argv, environmentWith(env), true);
        child_.command("advance 5");
        child_.command("tutorial finish");
        child_.command("advance 1");
    }
    ~DeviceProcess() {
        child_.stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    DeviceProcess(const DeviceProcess&) = delete;
    DeviceProcess& operator=(const DeviceProcess&) = delete;

    bool started() const { return started_; }
    /// The device's data folder (its profile).
    const std::filesystem::path& dir() const { return dir_; }
    Child& child() { return child_; }

  private:
    /// GW_DEVICE_LOG_LEVEL (info, debug) makes the devices tell more, to follow one seed.
    static std::string logLevel() {
        const char* level = std::getenv("GW_DEVICE_LOG_LEVEL");
        return level && *level ? level : "warn";
    }
    Child child_;
    std::filesystem::path dir_;
    bool started_ = false;
};

}  // namespace gw::test
