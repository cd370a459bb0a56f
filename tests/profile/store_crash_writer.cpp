// Makes hashed writes for the crash test until it is killed. Prints the number of every write
// that has returned, as a 64-bit integer on file descriptor 3; -1 once start-up is done.
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_start_up.h"
#include "tests/profile/crash_writes.h"

namespace {

constexpr int kAckFd = 3;  // standard output carries the log

// Eight bytes are well below PIPE_BUF, so the pipe takes a number whole or not at all: a kill
// cannot leave half of one for the reader.
bool acknowledge(long long n) { return ::write(kAckFd, &n, sizeof n) == sizeof n; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_crash_writer DB_FILE FIRST_WRITE COUNT\n");
        return 2;
    }
    spdlog::set_level(spdlog::level::warn);
    const long long first = std::atoll(argv[2]);
    const long long count = std::atoll(argv[3]);
    auto opened = gw::KeyValueStore::open(argv[1]);
    if (!opened.result) {
        std::fprintf(stderr, "%s\n", opened.result.message.c_str());
        return 3;
    }
    gw::AntiCheatSystem antiCheat;
    antiCheat.attach(*opened.store, gw::test::kCrashDevice);
    if (gw::RunProfileStartUp(antiCheat, "en", 424242).locked) {
        std::fprintf(stderr, "the saved data failed its check at start\n");
        return 4;
    }
    // The test waits for this number before it counts writes or picks the moment of the kill, so
    // the kill falls into the loop below and not into start-up.
    if (!acknowledge(-1)) return 5;
    // With first 40 and count 3 this makes writes 40, 41 and 42. A restarted writer is given the
    // next number that is not yet in the store.
    for (long long n = first; n < first + count; ++n) {
        const auto entries = gw::test::crashWrite(n);
        gw::SaveOutcome outcome = gw::SaveOutcome::failed;
        if (entries.size() == 1) {
            const auto& e = entries.front();
            if (const int* i = std::get_if<int>(&e.value))
                outcome = antiCheat.SaveData(e.key, *i);
            else if (const float* f = std::get_if<float>(&e.value))
                outcome = antiCheat.SaveData(e.key, *f);
            else
                outcome = antiCheat.SaveData(e.key, std::get<std::string>(e.value));
        } else {
            // Four entries go in as one save with one acknowledgement. A size other than one is
            // taken to mean at least four.
            outcome = antiCheat.SaveData({entries[0], entries[1], entries[2], entries[3]});
        }
        if (outcome != gw::SaveOutcome::written) {
            std::fprintf(stderr, "write %lld was not saved\n", n);
            return 6;
        }
        // Must follow the save, as the number promises that the write is kept. A kill between the
        // two leaves a write saved but not reported.
        if (!acknowledge(n)) return 5;
    }
    return 0;
}
