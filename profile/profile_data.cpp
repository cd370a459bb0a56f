/*
 * Serves typed reads and writes of saved values from two backings: a store overlaid by an
 * in-memory map, and a map alone. In the store-backed class each getter looks in the overlay
 * first, so a plain write that the store refused still reads back. Set keeps that overlay in step,
 * while SaveData bypasses it and goes through the integrity hash. Both of these pass their result
 * through reported, which shares the first failure and a told flag with SetWriteFailureListener.
 */
#include "profile/profile_data.h"

#include <spdlog/spdlog.h>

namespace gw {

namespace {

// A null pointer and a value of another type both end in the default, because get_if yields null
// on a type mismatch; nothing is converted, so an int read as a float gives the default.
template <class T>
T valueOr(const KeyValueStore::Value* v, T defaultValue) {
    const T* t = v ? std::get_if<T>(v) : nullptr;
    if (t) return *t;
    return defaultValue;
}

}  // namespace

// ---- ProfileData ------------------------------------------------------------------------------

void ProfileData::SetWriteFailureListener(WriteFailureListener listener) {
    listener_ = std::move(listener);
    // Delivers a failure that came before this listener, or that an earlier one could not show;
    // told_ stays false if this one cannot show it either.
    if (listener_ && !told_ && !pending_.ok()) told_ = listener_(pending_);
}

StoreResult ProfileData::reported(StoreResult r) {
    // Held writes are the player's choice ("play without saving"): nothing to tell.
    if (r.ok() || r.status == StoreStatus::writesHeld || told_) return r;
    // Only the first failure is kept. If write A fails and the listener returns false, a later
    // failure B makes it hear A again, not B.
    if (pending_.ok()) pending_ = r;
    if (listener_) told_ = listener_(pending_);
    return r;
}

// ---- StoreProfileData -----------------------------------------------------------------------

StoreProfileData::StoreProfileData(KeyValueStore& store, AntiCheatSystem& antiCheat)
    : store_(store), antiCheat_(antiCheat) {}

const KeyValueStore::Value* StoreProfileData::unsaved(std::string_view key) const {
    auto it = unsaved_.find(key);
    return it == unsaved_.end() ? nullptr : &it->second;
}

void StoreProfileData::keepUnsaved(std::string_view key, const Value& value) {
    unsaved_.insert_or_assign(std::string(key), value);
}

int StoreProfileData::GetInt(std::string_view key, int defaultValue) const {
    const Value* v = unsaved(key);
    // An overlay entry hides the store even when its type differs: the result is then the default,
    // not the stored value.
    return v ? valueOr(v, defaultValue) : store_.getInt(key, defaultValue);
}

float StoreProfileData::GetFloat(std::string_view key, float defaultValue) const {
    const Value* v = unsaved(key);
    return v ? valueOr(v, defaultValue) : store_.getFloat(key, defaultValue);
}

std::string StoreProfileData::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* v = unsaved(key);
    return v ? valueOr(v, std::string(defaultValue)) : store_.getString(key, defaultValue);
}

bool StoreProfileData::HasKey(std::string_view key) const {
    return unsaved(key) || store_.hasKey(key);
}

StoreResult StoreProfileData::Set(std::string_view key, const Value& value) {
    StoreResult r = store_.set(key, value);
    if (r.ok()) {
        // Without this erase, the older refused value would keep hiding the one just stored.
        if (auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
    } else {
        if (r.status != StoreStatus::writesHeld)
            spdlog::warn("'{}' kept for this session only: {}", key, r.message);
        keepUnsaved(key, value);
    }
    return reported(std::move(r));
}

StoreResult StoreProfileData::SaveData(std::initializer_list<Entry> entries) {
    // Protected values are never kept beside the hash: the caller hears that nothing changed.
    StoreResult r = antiCheat_.Write(entries);
    if (!r.ok()) spdlog::warn("protected values not saved: {}", r.message);
    return reported(std::move(r));
}

void StoreProfileData::SetProductTables(const ProductTableSizes& tables) {
    // The lengths decide which ownership keys are hashed, so a change can make an existing hash
    // stop matching.
    antiCheat_.productTables = tables;
}

// ---- MemoryProfileData ------------------------------------------------------------------------

int MemoryProfileData::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    return valueOr(it == values_.end() ? nullptr : &it->second, defaultValue);
}

float MemoryProfileData::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    return valueOr(it == values_.end() ? nullptr : &it->second, defaultValue);
}

std::string MemoryProfileData::GetString(std::string_view key,
                                         std::string_view defaultValue) const {
    auto it = values_.find(key);
    return valueOr(it == values_.end() ? nullptr : &it->second, std::string(defaultValue));
}

bool MemoryProfileData::HasKey(std::string_view key) const { return values_.contains(key); }

StoreResult MemoryProfileData::Set(std::string_view key, const Value& value) {
    values_.insert_or_assign(std::string(key), value);
    return {};
}

StoreResult MemoryProfileData::SaveData(std::initializer_list<Entry> entries) {
    // Entries are applied in order, so the last one wins when a key is repeated.
    for (const Entry& e : entries) values_.insert_or_assign(e.key, e.value);
    return {};
}

}  // namespace gw
