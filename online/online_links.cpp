/*
 * Keeps saved data in a map of int or string values. A read gives the caller's default when the
 * key is absent and also when its value has the other type; a write replaces value and type
 * together, so SetInt over a stored string makes GetString fall back.
 */
#include "online/online_links.h"

namespace gw {

int OnlineSaveData::GetInt(std::string_view key, int defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

std::string OnlineSaveData::GetString(std::string_view key, std::string_view defaultValue) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

void OnlineSaveData::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
}

void OnlineSaveData::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
}

bool OnlineSaveData::HasKey(std::string_view key) { return values_.find(key) != values_.end(); }

}  // namespace gw
