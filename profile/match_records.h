// The profile's store of recorded matches: the last kKeptMatchRecords encoded records, kept
// as plain texts in a ring of keys, and the count of the local player's missed chances.
// The records are opaque texts here; match/match_record.h reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_value_store.h"
#include "profile/profile_data.h"

namespace gw::match_records {

inline constexpr int kKeptMatchRecords = 20;
/// Total of the local player's missed chances over every recorded match (statistics).
inline constexpr std::string_view kMissedChancesKey = "MissedChances";

/// Keeps `encoded` as the newest record, over the oldest once 20 are kept.
[[nodiscard]] StoreResult Add(ProfileData& saved, std::string_view encoded);
/// The kept records, oldest first.
std::vector<std::string> All(const ProfileData& saved);
/// The newest record, or the empty text.
std::string Newest(const ProfileData& saved);
/// The same, read straight from a profile file's store (tools, with the game not involved).
std::vector<std::string> All(const KeyValueStore& store);

}  // namespace gw::match_records
