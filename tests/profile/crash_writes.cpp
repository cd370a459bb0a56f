/*
 * Turns a write number into store entries by hashing it, so two processes that share nothing but n
 * agree on what write n holds. crashWrite derives the kind of write, the key and the value from
 * that hash. replayCrashWrites runs the same function over a range to rebuild the state in memory,
 * and crashKeys lists the keys that can turn up.
 */
#include "tests/profile/crash_writes.h"

#include <cstdint>

namespace gw::test {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

const std::vector<std::string>& intKeys() {
    static const std::vector<std::string> keys = {
        "Coins",           "TotalScore",       "Wins",
        "PlayedGames",     "MaximumWinsInRow", "HighscoreScore0",
        "HighscoreScore1", "HighscoreScore2",  "HighscoreScore3",
        "HighscoreFails0", "HighscoreFails3",
    };
    return keys;
}

}  // namespace

std::vector<KeyValueStore::Entry> crashWrite(long long n) {
    const std::uint64_t r = mix(static_cast<std::uint64_t>(n));
    // Runs from -5 to 99994, small enough that dividing by 8 below gives an exact float.
    const int value = static_cast<int>((r >> 8) % 100000) - 5;  // now and then 0 or negative
    switch (r % 5) {
        case 0:
        case 1:
            return {{intKeys()[(r >> 40) % intKeys().size()], value}};
        case 2:
            return {{"HighscoreTime" + std::to_string((r >> 40) % 4),
                     static_cast<float>(value) / 8.0f}};
        case 3:
            return {{"Gekauft: " + std::to_string(2000004 + (r >> 40) % 19),
                     static_cast<int>((r >> 50) % 2)}};
        default:
            return {{"Level", 1 + value % 200},
                    {"XP", value % 3000},
                    {"Coins", value},
                    {"CrashNote", std::to_string(n)}};
    }
}

std::vector<std::string> crashKeys() {
    std::vector<std::string> keys = intKeys();
    for (int i = 0; i < 4; ++i) keys.push_back("HighscoreTime" + std::to_string(i));
    // Must span the same numbers as case 3 of crashWrite: 2000004 plus 0 to 18 ends at 2000022.
    for (int j = 4; j < 23; ++j) keys.push_back("Gekauft: " + std::to_string(2000000 + j));
    for (const char* k : {"Level", "XP", "CrashNote"}) keys.push_back(k);
    return keys;
}

void replayCrashWrites(CrashState& state, long long from, long long to) {
    for (long long n = from; n < to; ++n) {
        // A later write to a key replaces the earlier value, so n has to run upwards.
        for (auto& e : crashWrite(n)) state[e.key] = e.value;
    }
}

}  // namespace gw::test
