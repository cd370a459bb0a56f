// The fixed sequence of hashed writes that the crash writer makes, shared with the test that
// kills it: write n is the same in both processes, so the test can replay what must be saved.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/key_value_store.h"

namespace gw::test {

inline constexpr const char* kCrashDevice = "crash-writer-device";

/// Hashed write number n: one value, or several written together.
std::vector<KeyValueStore::Entry> crashWrite(long long n);

/// Every key that crashWrite ever writes.
std::vector<std::string> crashKeys();

using CrashState = std::map<std::string, KeyValueStore::Value>;
/// Applies writes [from, to) to state.
void replayCrashWrites(CrashState& state, long long from, long long to);

}  // namespace gw::test
