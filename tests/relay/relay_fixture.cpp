/*
 * Starts gallowind-relay as a child process and talks to it from the test, either through real
 * relay clients or through hand-made WebSocket frames and plain HTTP. The child's output goes to a
 * log file, which supplies the port to connect to and the text for failure messages. Client events
 * are gathered only when pumped, so pumpUntil drives the clients on the calling thread until a
 * condition holds. A raw socket needs its handshake before frames are exchanged, and its frame
 * readers share one absolute deadline per call rather than a fresh one per frame.
 */
#include "tests/relay/relay_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "relay/protocol/codec.h"

namespace gw::relay::test {

using SteadyClock = std::chrono::steady_clock;

// ---- RelayProcess ----

RelayProcess::RelayProcess(std::vector<std::string> extraArgs, RelayLaunch launch) {
    std::vector<std::string> args = {
        GW_RELAY_EXE,  "--port", std::to_string(launch.port), "--app-id", kAppId,
        "--log-level", "warn",   "--lobby-interval-ms",       "20"};
    // One event loop unless a test asks for more: raw sockets there expect no moves.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--threads") == extraArgs.end())
        extraArgs.insert(extraArgs.begin(), {"--threads", "1"});
    // The erase below counts positions: 0 is the executable, 1-2 the port pair, 3-4 the app id
    // pair, 5-6 "--log-level" and "warn". Adding or reordering defaults above means changing those
    // numbers.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--log-level") != extraArgs.end())
        args.erase(args.begin() + 5, args.begin() + 7);  // the test names its own
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // argv points into the strings of args, so args must not change from here until execv. The
    // closing null is how execv finds the end.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // What the relay prints goes to a file: a pipe nobody reads would stall or kill it.
    char path[] = "/tmp/gallowind-relay-test-XXXXXX";
    const int log = mkstemp(path);
    if (log < 0) throw std::runtime_error("cannot create the relay's log file");
    // mkstemp has by now replaced the X's in path with the real name, so the copy is taken after
    // it.
    logPath_ = path;
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot start gallowind-relay");
    if (pid_ == 0) {
        // The relay goes with the test, even when the test dies.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Limits survive exec, so setting them in the child caps the relay's descriptors and
        // leaves the test's own alone.
        if (launch.maxOpenFiles > 0) {
            const rlimit files{rlim_t(launch.maxOpenFiles), rlim_t(launch.maxOpenFiles)};
            setrlimit(RLIMIT_NOFILE, &files);
        }
        // Both streams share one open file and thus one write position, so errors and normal
        // output land in the order written.
        dup2(log, 1);
        dup2(log, 2);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which would otherwise run or print twice.
        _exit(127);
    }
    close(log);

    // A line names the port: "gallowind-relay listening on 127.0.0.1:PORT".
    const std::string marker = "gallowind-relay listening on ";
    const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
    std::string line;
    while (SteadyClock::now() < deadline) {
        const std::string text = output();
        const auto at = text.find(marker);
        // The line counts only once its newline is there: the file may be read in the middle of a
        // write, and a cut-off port would still parse as a number.
        const auto end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos) {
            line = text.substr(at, end - at);
            break;
        }
        // A relay that exits early ends the wait at once; line stays empty, no colon is found, and
        // the throw below carries what it printed.
        if (!alive()) break;
        usleep(5000);
    }
    const auto colon = line.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("gallowind-relay printed no port: " + output());
    port_ = uint16_t(std::stoi(line.substr(colon + 1)));
}

// Reads the whole log anew on each call, so it also shows what a running relay has printed so far.
// A log that cannot be opened gives an empty string.
std::string RelayProcess::output() const {
    std::ifstream in(logPath_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

RelayProcess::~RelayProcess() {
    // A relay that ended before it was asked to shows what it printed (a sanitizer report).
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the relay runs and its pid once it has ended. crash()
    // sets pid_ to -1, so a deliberate kill is not reported here.
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        ADD_FAILURE() << "gallowind-relay ended on its own:\n" << output();
        pid_ = -1;
    }
    if (!logPath_.empty()) unlink(logPath_.c_str());
    if (pid_ <= 0) return;
    // A relay still stopped by pause() would not act on SIGTERM, so it is continued first.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {  // up to 3 s, then force
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        usleep(10000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

// SIGSTOP cannot be caught and leaves the sockets open: peers see silence, not a closed
// connection.
void RelayProcess::pause() { kill(pid_, SIGSTOP); }
void RelayProcess::resume() { kill(pid_, SIGCONT); }
// A paused relay counts as alive, because waitpid reports stopped children only when asked to with
// WUNTRACED.
bool RelayProcess::alive() { return waitpid(pid_, nullptr, WNOHANG) == 0; }
// SIGKILL gives the relay no chance to say goodbye or clean up. Waiting for it means it is really
// gone when this returns.
void RelayProcess::crash() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// ---- TestClient ----

ClientSettings clientSettings(uint16_t port, const std::string& user, const std::string& nickname,
                              const std::string& appId) {
    ClientSettings s;
    s.port = port;
    s.appId = appId;
    s.appVersion = "test";
    s.userId = user;
    s.nickname = nickname;
    s.heartbeatMs = 200;
    s.timeoutMs = 8000;
    s.connectTimeoutMs = 10000;
    return s;
}

void TestClient::connect(uint16_t port, const std::string& user, const std::string& nickname,
                         const std::string& appId) {
    userId = user;
    client.connect(clientSettings(port, user, nickname, appId));
}

// Events are appended and not cleared here, so tests can compare counts or sizes from before and
// after a step.
void TestClient::pump() {
    for (auto& e : client.pump()) events.push_back(std::move(e));
}

std::vector<RemoteCall> TestClient::calls() const {
    std::vector<RemoteCall> out;
    for (const auto& e : events)
        if (const auto* c = std::get_if<event::CallReceived>(&e)) out.push_back(c->call);
    return out;
}

// The list must hold at least one client, as the idle wait is done on the first. Clients left out
// are not pumped and see nothing new meanwhile.
bool pumpUntil(std::initializer_list<TestClient*> clients, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (true) {
        for (auto* c : clients) c->pump();
        // Checked after pumping and before the deadline, so the condition is tried at least once
        // and events from the last round still count.
        if (done()) return true;
        if (SteadyClock::now() >= deadline) return false;
        (*clients.begin())->client.waitForEvents(std::chrono::milliseconds(2));
    }
}

bool connectReady(TestClient& c, uint16_t port, const std::string& user,
                  const std::string& nickname) {
    c.connect(port, user, nickname);
    return pumpUntil({&c}, [&] { return c.client.isReady(); });
}

// Packs the messages back to back into one payload, so they reach the relay together in a single
// frame. sendFrame adds the header and mask.
std::string frameOf(std::initializer_list<ClientMessage> messages) {
    std::string bytes;
    for (const auto& m : messages) encode(m, bytes);
    return bytes;
}

// ---- RawSocket ----

RawSocket::RawSocket(uint16_t port, int receiveBuffer) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // Set before connecting, because TCP settles its window scaling during the connection
    // handshake.
    if (receiveBuffer > 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("raw connect failed");
    int one = 1;
    // Small frames leave at once instead of being held back to be merged, which would distort
    // measured round trips.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

RawSocket::~RawSocket() {
    if (fd_ >= 0) close(fd_);
}

bool RawSocket::sendRaw(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into a false return instead of a SIGPIPE that would end the test.
        const ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += size_t(n);
    }
    return true;
}

bool RawSocket::handshake(const std::string& path) {
    const std::string request =
        "GET " + path +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!sendRaw(request)) return false;
    std::string response;
    const auto deadline = SteadyClock::now() + kWait;
    while (response.find("\r\n\r\n") == std::string::npos) {
        char c;
        // One byte at a time, so that nothing after the blank line is consumed: a frame sent right
        // behind the response stays for readFrame.
        if (!readExact(&c, 1, deadline)) return false;
        response.push_back(c);
    }
    return response.find(" 101 ") != std::string::npos;
}

// Writes one final, masked frame, as WebSocket requires of clients. Lengths up to 125 sit in the
// second byte; 126 and 127 there announce a 2-byte or 8-byte big-endian length. A payload of 300
// bytes gives 0xFE 0x01 0x2C, one of 70000 gives 0xFF and eight length bytes ending in 0x01 0x11
// 0x70.
bool RawSocket::sendFrame(const std::string& payload, int opcode) {
    std::string f;
    f.push_back(char(0x80 | opcode));
    const size_t n = payload.size();
    if (n < 126) {
        f.push_back(char(0x80 | n));
    } else if (n < 65536) {
        f.push_back(char(0x80 | 126));
        f.push_back(char(n >> 8));
        f.push_back(char(n & 0xff));
    } else {
        f.push_back(char(0x80 | 127));
        for (int i = 7; i >= 0; --i) f.push_back(char((uint64_t(n) >> (8 * i)) & 0xff));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    f.append(mask, 4);
    for (size_t i = 0; i < n; ++i) f.push_back(char(payload[i] ^ mask[i % 4]));
    return sendRaw(f);
}

// The deadline covers all n bytes, however many pieces they come in. False means time ran out, the
// peer closed or the read failed; bytes already taken are not put back, so the stream may then
// stand in the middle of a frame.
bool RawSocket::readExact(char* out, size_t n, SteadyClock::time_point deadline) {
    size_t got = 0;
    while (got < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return false;
        const ssize_t r = ::recv(fd_, out + got, n - got, 0);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// Expects server frames, which carry no mask, so no key is read. The final-fragment bit is dropped
// and each frame is handed over as it came. Extended lengths are big-endian: 0x01 0x2C gives 1 *
// 256 + 44 = 300.
bool RawSocket::readFrame(int& opcode, std::string& payload, SteadyClock::time_point deadline) {
    unsigned char head[2];
    if (!readExact(reinterpret_cast<char*>(head), 2, deadline)) return false;
    opcode = head[0] & 0x0f;
    uint64_t len = head[1] & 0x7f;
    if (len == 126) {
        unsigned char ext[2];
        if (!readExact(reinterpret_cast<char*>(ext), 2, deadline)) return false;
        len = (uint64_t(ext[0]) << 8) | ext[1];
    } else if (len == 127) {
        unsigned char ext[8];
        if (!readExact(reinterpret_cast<char*>(ext), 8, deadline)) return false;
        len = 0;
        for (unsigned char b : ext) len = (len << 8) | b;
    }
    largestFrame_ = std::max(largestFrame_, size_t(len));
    payload.assign(size_t(len), '\0');
    return len == 0 || readExact(payload.data(), size_t(len), deadline);
}

std::optional<std::string> RawSocket::readGoodbye(std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    int opcode = 0;
    std::string payload;
    while (readFrame(opcode, payload, deadline)) {
        // A close payload starts with a 2-byte status code, and the reason text follows. With no
        // text after it, a fixed string still tells a close from the nullopt of a timeout or lost
        // connection.
        if (opcode == 8) return payload.size() > 2 ? payload.substr(2) : std::string("close frame");
        if (opcode != 2) continue;
        auto decoded = decodeServerFrame(payload);
        for (const auto& m : decoded.messages)
            if (const auto* bye = std::get_if<Bye>(&m)) return bye->reason;
    }
    return std::nullopt;
}

// Collects until the limit passes or the connection ends, so on an open connection it takes the
// full limit.
std::vector<ServerMessage> RawSocket::readMessages(std::chrono::milliseconds limit) {
    std::vector<ServerMessage> out;
    const auto deadline = SteadyClock::now() + limit;
    int opcode = 0;
    std::string payload;
    while (readFrame(opcode, payload, deadline)) {
        if (opcode != 2) continue;
        for (auto& m : decodeServerFrame(payload).messages) out.push_back(std::move(m));
    }
    return out;
}

std::optional<ServerMessage> RawSocket::readFirst(std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    int opcode = 0;
    std::string payload;
    while (readFrame(opcode, payload, deadline)) {
        if (opcode != 2) continue;
        auto decoded = decodeServerFrame(payload);
        // Other messages in the same frame are dropped, so this suits exchanges where one answer
        // is expected at a time.
        if (!decoded.messages.empty()) return std::move(decoded.messages.front());
    }
    return std::nullopt;
}

bool RawSocket::awaitCloseFrame(std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    int opcode = 0;
    std::string payload;
    while (readFrame(opcode, payload, deadline))
        if (opcode == 8) return true;
    return false;
}

// Reads and discards whatever still arrives, since the end of the stream shows only after the
// pending data. A reset counts as closed too.
bool RawSocket::closedByPeer(std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    char buf[4096];
    while (SteadyClock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
        if (r <= 0) return true;
    }
    return false;
}

// ---- Plain HTTP and the relay's command line ----

int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The reply ends when the peer closes, so a connection kept open costs the full kWait. A failed
// connection gives an empty string, a timeout whatever had arrived.
std::string httpExchange(uint16_t port, const std::string& request) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    std::string reply;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        const auto deadline = SteadyClock::now() + kWait;
        char chunk[16384];
        while (SteadyClock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            reply.append(chunk, size_t(n));
        }
    }
    ::close(fd);
    return reply;
}

// Blocks until the relay exits, so it is for command lines that end by themselves. The arguments
// pass through a shell: the quotes keep spaces together, and an argument must not contain a single
// quote.
RelayRun runRelay(const std::vector<std::string>& args) {
    std::string command = std::string(GW_RELAY_EXE);
    if (std::find(args.begin(), args.end(), "--port") == args.end()) command += " --port 0";
    for (const auto& a : args) command += " '" + a + "'";
    // popen captures standard output only; this adds the error messages to it.
    command += " 2>&1";
    RelayRun run;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) run.output += buf;
    const int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace gw::relay::test
