// A writer process making hashed writes is killed with SIGKILL at random moments; after each
// kill the saved data must open, match its hash, and hold every write that had returned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "tests/platform/temp_dir.h"
#include "tests/profile/crash_writes.h"

namespace gw {
namespace {

using test::CrashState;

struct Writer {
    pid_t pid = -1;
    int acks = -1;  // read end of the pipe on the child's descriptor 3
};

Writer startWriter(const std::filesystem::path& db, long long first) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const std::string firstText = std::to_string(first);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (fds[0] != 3) ::close(fds[0]);
        if (fds[1] != 3) {
            ::dup2(fds[1], 3);
            ::close(fds[1]);
        }
        ::execl(GW_STORE_CRASH_WRITER, GW_STORE_CRASH_WRITER, db.c_str(), firstText.c_str(),
                "1000000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads one acknowledgement; false at the end of the stream.
bool readAck(int fd, long long& n) {
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&n);
    while (got < sizeof n) {
        const ssize_t r = ::read(fd, bytes + got, sizeof n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool matches(const KeyValueStore& store, const CrashState& state) {
    for (const std::string& key : test::crashKeys()) {
        auto it = state.find(key);
        if (it == state.end()) {
            if (key.starts_with("Gekauft") || key == "CrashNote") {
                if (store.hasKey(key)) return false;
            }
            continue;  // other keys may hold start-up values
        }
        const auto& v = it->second;
        if (const int* i = std::get_if<int>(&v)) {
            if (!store.hasKey(key) || store.getInt(key, *i + 1) != *i) return false;
        } else if (const float* f = std::get_if<float>(&v)) {
            if (store.getFloat(key, *f + 1.0f) != *f) return false;
        } else if (store.getString(key, "-") != std::get<std::string>(v)) {
            return false;
        }
    }
    return true;
}

TEST(StoreCrash, EveryAcknowledgedHashedWriteSurvivesSigkill) {
    test::TempDir dir;
    const auto db = dir / "profile.db";
    std::mt19937 random(20261222);
    CrashState committed;
    long long next = 0;  // writes [0, next) are known to be in the store
    long long total = 0;
    int inFlightSaved = 0;
    constexpr int kRounds = 30;

    for (int round = 0; round < kRounds; ++round) {
        Writer writer = startWriter(db, next);
        ASSERT_GT(writer.pid, 0);
        long long n = 0;
        ASSERT_TRUE(readAck(writer.acks, n)) << "writer did not start";
        ASSERT_EQ(n, -1);

        // Kill after a random number of writes, a random moment into the next ones.
        const int wanted = std::uniform_int_distribution<int>(0, 250)(random);
        long long last = next - 1;
        for (int i = 0; i < wanted && readAck(writer.acks, n); ++i) last = n;
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself, status " << status;
        while (readAck(writer.acks, n)) last = n;  // written before the kill, read after it
        ::close(writer.acks);

        auto opened = KeyValueStore::open(db);
        ASSERT_TRUE(opened.result.ok()) << "round " << round << ": " << opened.result.message;
        AntiCheatSystem antiCheat;
        antiCheat.attach(*opened.store, test::kCrashDevice);
        ASSERT_TRUE(antiCheat.CheckSavedData()) << "round " << round;

        // Every returned write is there; the one in flight at the kill may be there too.
        CrashState acknowledged = committed;
        test::replayCrashWrites(acknowledged, next, last + 1);
        CrashState withInFlight = acknowledged;
        test::replayCrashWrites(withInFlight, last + 1, last + 2);
        if (matches(*opened.store, withInFlight)) {
            ++inFlightSaved;
            committed = std::move(withInFlight);
            next = last + 2;
        } else {
            ASSERT_TRUE(matches(*opened.store, acknowledged))
                << "round " << round << ": writes up to " << last << " are not all there";
            committed = std::move(acknowledged);
            next = last + 1;
        }
        total = next;
    }
    EXPECT_GT(total, 1000) << "too few writes to mean much";
    std::printf("%lld hashed writes, %d kills, the write in flight was saved %d times\n", total,
                kRounds, inFlightSaved);
}

}  // namespace
}  // namespace gw
