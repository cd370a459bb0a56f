/*
 * Runs redis-server as a forked child and talks to it through hiredis, with a new connection for
 * each command. The constructor settles the password, directory and port before start() forks,
 * since the child's arguments are built from them. start() then polls with PING until the server
 * replies, so a caller that gets control back can use it at once. pid_ tells whether a child
 * exists: start() does nothing while it is positive, and stop() sets it back to -1 so that start()
 * can fork again.
 */
#include "tests/relay/redis_process.h"

#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

namespace gw::relay::test {
namespace {

// A free port below the kernel's range for outgoing connections: Redis is started again on
// the same port, and while it is away a port from that range may be taken as the local end
// of some connection (a node's own reconnect can even connect to itself), so the restart
// could not bind it.
uint16_t freePort() {
    std::mt19937 pick(std::random_device{}());
    // Linux hands out local ports from 32768 up by default, so 32767 is the last one below that
    // range.
    std::uniform_int_distribution<int> below(20000, 32767);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(below(pick)));
        // Binding is the probe: a port in use makes it fail, and the next attempt draws another.
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) return ntohs(a.sin_port);
    }
    throw std::runtime_error("no free port for redis-server");
}

// Returns a reply the caller must free, or null when connecting or the exchange fails. The
// one-second limit applies to connecting.
redisReply* run(uint16_t port, const std::string& password,
                const std::vector<std::string>& command) {
    timeval tv{1, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port, tv);
    // hiredis can return a context that carries an error, and that one still has to be freed.
    if (!c || c->err) {
        if (c) redisFree(c);
        return nullptr;
    }
    // The reply is dropped: if the password is refused, the command that follows gets an error
    // reply of its own.
    if (!password.empty())
        freeReplyObject(redisCommand(c, "AUTH %b", password.data(), password.size()));
    // Pointers and lengths are passed separately, so an argument with a space, such as
    // "gw:room:Random BBBBB", stays one argument. They point into `command` and copy nothing.
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : command) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(
        redisCommandArgv(c, int(command.size()), argv.data(), lens.data()));
    redisFree(c);
    return r;
}

}  // namespace

RedisProcess::RedisProcess(std::string password) : password_(std::move(password)) {
    char pattern[] = "/tmp/gw-redis-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a directory for redis");
    dir_ = pattern;
    port_ = freePort();
    start();
}

RedisProcess::~RedisProcess() {
    // The server must be gone before its directory is removed, or it could still be writing there.
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void RedisProcess::start() {
    if (pid_ > 0) return;
    const std::string port = std::to_string(port_);
    const std::string log = dir_ + "/redis.log";
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot start redis-server");
    if (pid_ == 0) {
        // The setting survives execvp, so the server does not outlive the thread that forked it,
        // even if the destructor never runs.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::vector<std::string> args = {
            "redis-server", "--port", port,           "--bind", "127.0.0.1", "--dir", dir_,
            "--save",       "",       "--appendonly", "no",     "--logfile", log};
        if (!password_.empty()) args.insert(args.end(), {"--requirepass", password_});
        // The pointers refer to the strings in args, which must not change from here on; execvp
        // needs the closing null.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("redis-server", argv.data());
        // Reached only if execvp failed. _exit leaves without running the exit handlers copied
        // from the test process.
        _exit(127);
    }
    for (int i = 0; i < 2000; ++i) {  // up to 20 s
        if (answers()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("redis-server did not answer on port " + port);
}

void RedisProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Reaps the child, so that no zombie is left and the old process has ended before start()
    // binds the port again.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void RedisProcess::pause() { kill(pid_, SIGSTOP); }
void RedisProcess::resume() { kill(pid_, SIGCONT); }

bool RedisProcess::answers() {
    redisReply* r = run(port_, password_, {"PING"});
    // PONG arrives as a status reply; an error reply, as for a missing password, counts as not
    // answering.
    const bool ok = r && r->type == REDIS_REPLY_STATUS;
    if (r) freeReplyObject(r);
    return ok;
}

long long RedisProcess::integer(const std::vector<std::string>& command) {
    redisReply* r = run(port_, password_, command);
    // -1 stands for no reply as well as for a reply of another type.
    const long long v = r && r->type == REDIS_REPLY_INTEGER ? r->integer : -1;
    if (r) freeReplyObject(r);
    return v;
}

std::vector<std::string> RedisProcess::strings(const std::vector<std::string>& command) {
    std::vector<std::string> out;
    redisReply* r = run(port_, password_, command);
    // No reply and an empty array both give an empty list; elements without text are skipped.
    if (r && r->type == REDIS_REPLY_ARRAY)
        for (size_t i = 0; i < r->elements; ++i)
            if (r->element[i]->str) out.emplace_back(r->element[i]->str, r->element[i]->len);
    if (r) freeReplyObject(r);
    return out;
}

}  // namespace gw::relay::test
