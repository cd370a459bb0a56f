// The processes a load run starts: gallowind-relay nodes (pinned when asked) and the
// redis-server a cluster of them shares, with their CPU time and memory read from /proc.
// Shared by bench_relay_load's modes; not a library.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace gw::relay::load {

using Clock = std::chrono::steady_clock;

inline constexpr const char* kAppId = "gallowind-load";
inline std::vector<std::string> extraRelayArgs;  // passed on to every relay it starts

/// Steady time in microseconds; one clock for every process of the machine.
inline int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

/// CPU seconds process `pid` spent in its own code and in the kernel so far.
struct CpuTimes {
    double user = 0, system = 0;
    double total() const { return user + system; }
};
inline CpuTimes cpuTimesOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    const auto close = s.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream in(s.substr(close + 2));
    std::string field;
    CpuTimes t;
    for (int i = 3; i <= 15; ++i) {
        in >> field;
        if (i == 14) t.user = std::stod(field) / double(sysconf(_SC_CLK_TCK));
        if (i == 15) t.system = std::stod(field) / double(sysconf(_SC_CLK_TCK));
    }
    return t;
}
/// CPU seconds (user + system) process `pid` used so far.
inline double cpuSecondsOf(pid_t pid) { return cpuTimesOf(pid).total(); }

/// Resident memory of process `pid` in bytes.
inline size_t rssBytesOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::stoul(line.substr(6))) * 1024;
    return 0;
}

// ---- The server process ----

struct ServerProcess {
    pid_t pid = -1;
    uint16_t port = 0;

    int output = -1;  ///< kept open: a closed pipe would end the relay at its next notice

    /// `limits` false runs the relay with its default limits (for the attacks).
    /// `cpus`: pin the relay to these cores (taskset list); `extra`: more relay options.
    bool start(const std::string& exe, bool loadLimits = true,
               const std::vector<std::string>& extra = {}, const std::string& cpus = "") {
        std::vector<std::string> args = {exe,    "--port",      "0",   "--app-id",
                                         kAppId, "--log-level", "warn"};
        if (!cpus.empty()) args.insert(args.begin(), {"taskset", "-c", cpus});
        args.insert(args.end(), extra.begin(), extra.end());
        if (loadLimits)
            args.insert(args.end(),
                        {"--max-connections", "20000", "--max-rooms", "20000",
                         "--max-messages-per-second", "1000", "--message-burst", "2000"});
        args.insert(args.end(), extraRelayArgs.begin(), extraRelayArgs.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) return false;
        // Notices may come first; the port is on "gallowind-relay listening on HOST:PORT".
        const std::string marker = "gallowind-relay listening on ";
        std::string text, line;
        while (line.empty()) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, size_t(n));
            const auto at = text.find(marker);
            const auto end = at == std::string::npos ? at : text.find('\n', at);
            if (end != std::string::npos) line = text.substr(at, end - at);
        }
        output = out[0];
        const auto colon = line.rfind(':');
        if (colon == std::string::npos) return false;
        port = uint16_t(std::stoi(line.substr(colon + 1)));
        return true;
    }

    void stop() {
        if (output >= 0) close(output);
        output = -1;
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    double cpuSeconds() const { return cpuSecondsOf(pid); }
    size_t rssBytes() const { return rssBytesOf(pid); }
};

// ---- Where the load goes: one relay or several nodes, each with its loops ----

struct Topology {
    int nodes = 1;                  ///< relay processes; more than one share a Redis
    int loops = 1;                  ///< --threads of each
    std::vector<std::string> cpus;  ///< taskset list per node; empty: unpinned
    std::string redisCpu;           ///< taskset list of redis-server
    bool pinned() const { return !cpus.empty(); }
};
inline Topology topology;  // set by --scale for each of its runs; the default is one relay

/// redis-server on a free port, without persistence, pinned when asked.
struct RedisServer {
    pid_t pid = -1;
    uint16_t port = 0;
    std::string dir;

    bool start(const std::string& cpus) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        const bool found = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                           getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        if (fd >= 0) close(fd);
        if (!found) return false;
        port = ntohs(a.sin_port);
        char pattern[] = "/tmp/gw-bench-redis-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        dir = pattern;
        std::vector<std::string> args = {"redis-server",
                                         "--port",
                                         std::to_string(port),
                                         "--bind",
                                         "127.0.0.1",
                                         "--dir",
                                         dir,
                                         "--save",
                                         "",
                                         "--appendonly",
                                         "no",
                                         "--logfile",
                                         dir + "/redis.log"};
        if (!cpus.empty()) args.insert(args.begin(), {"taskset", "-c", cpus});
        std::vector<char*> argv;
        for (auto& x : args) argv.push_back(x.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
        for (int i = 0; i < 500; ++i) {  // until it accepts connections
            const int probe = socket(AF_INET, SOCK_STREAM, 0);
            a.sin_port = htons(port);
            const bool up = connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(probe);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

/// Every node of the topology, sharing a Redis when there are several.
struct Relays {
    std::vector<ServerProcess> nodes;
    RedisServer redis;

    /// `extra`: options for every node on top of the topology's.
    bool start(const std::string& relayExe, bool loadLimits,
               const std::vector<std::string>& extra = {}) {
        nodes.resize(size_t(std::max(1, topology.nodes)));
        if (topology.nodes > 1 && !redis.start(topology.redisCpu)) {
            std::fprintf(stderr, "relay_load: cannot start redis-server\n");
            return false;
        }
        for (size_t n = 0; n < nodes.size(); ++n) {
            std::vector<std::string> args = {"--threads", std::to_string(topology.loops)};
            if (topology.nodes > 1)
                args.insert(args.end(), {"--redis", "127.0.0.1:" + std::to_string(redis.port),
                                         "--node-id", "bench-" + std::to_string(n)});
            args.insert(args.end(), extra.begin(), extra.end());
            const std::string cpus =
                topology.pinned() ? topology.cpus[std::min(n, topology.cpus.size() - 1)] : "";
            if (!nodes[n].start(relayExe, loadLimits, args, cpus)) {
                std::fprintf(stderr, "relay_load: cannot start %s\n", relayExe.c_str());
                stop();
                return false;
            }
        }
        return true;
    }
    void stop() {
        for (auto& s : nodes) s.stop();
        redis.stop();
    }
    double cpuSeconds() const { return cpuTimes().total(); }
    CpuTimes cpuTimes() const {
        CpuTimes total;
        for (const auto& s : nodes)
            if (s.pid > 0) {
                const CpuTimes t = cpuTimesOf(s.pid);
                total.user += t.user;
                total.system += t.system;
            }
        return total;
    }
    size_t rssBytes() const {
        size_t total = 0;
        for (const auto& s : nodes)
            if (s.pid > 0) total += s.rssBytes();
        return total;
    }
};

}  // namespace gw::relay::load
