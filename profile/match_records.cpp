/*
 * Stores match records in a ring of keys driven by a count that keeps growing. Add writes the text
 * into the slot for the count and then raises it, while allOf and Newest work back from the count
 * to the slots. Both All overloads pass their own getters to allOf.
 */
#include "profile/match_records.h"

#include <algorithm>

namespace gw::match_records {

namespace {

constexpr std::string_view kCountKey = "MatchRecordCount";  // records ever added

std::string slotKey(int n) { return "MatchRecord" + std::to_string(n % kKeptMatchRecords); }

template <class GetInt, class GetString>
std::vector<std::string> allOf(GetInt getInt, GetString getString) {
    const int count = std::max(0, getInt(kCountKey));
    std::vector<std::string> out;
    // With a count of 23, n runs from 3 to 22 and visits slots 3 to 19, then 0 to 2.
    for (int n = std::max(0, count - kKeptMatchRecords); n < count; ++n) {
        std::string text = getString(slotKey(n));
        if (!text.empty()) out.push_back(std::move(text));
    }
    return out;
}

}  // namespace

StoreResult Add(ProfileData& saved, std::string_view encoded) {
    const int count = std::max(0, saved.GetInt(kCountKey, 0));
    // The text goes first: a count raised before a refused text could point at an older record's
    // slot.
    if (StoreResult r = saved.SetString(slotKey(count), encoded); !r) return r;
    return saved.SetInt(kCountKey, count + 1);
}

std::vector<std::string> All(const ProfileData& saved) {
    return allOf([&](std::string_view k) { return saved.GetInt(k, 0); },
                 [&](const std::string& k) { return saved.GetString(k, ""); });
}

std::vector<std::string> All(const KeyValueStore& store) {
    return allOf([&](std::string_view k) { return store.getInt(k, 0); },
                 [&](const std::string& k) { return store.getString(k, ""); });
}

std::string Newest(const ProfileData& saved) {
    const int count = saved.GetInt(kCountKey, 0);
    return count > 0 ? saved.GetString(slotKey(count - 1), "") : std::string();
}

}  // namespace gw::match_records
