// ProfileData: the one way the subsystems read and write the player's saved data. Plain values
// (settings, names) go straight to the store; protected values (level, coins, highscores,
// owned products) go through the integrity hash. Every write returns the store's result.
// Not the store itself (platform/key_value_store.h) nor the hash (anti_cheat_system.h).
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"

namespace gw {

class ProfileData {
  public:
    using Value = KeyValueStore::Value;
    using Entry = KeyValueStore::Entry;
    /// Told about a write that the store could not make (not about held writes: the player
    /// chose to play without saving then). Returns whether the player was told; when not (no
    /// screen to show it on), the next listener is told.
    using WriteFailureListener = std::function<bool(const StoreResult&)>;

    virtual ~ProfileData() = default;

    // ---- Reads (a missing key, or one of another type, gives the default) ----
    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key,
                                  std::string_view defaultValue = {}) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;

    // ---- Plain writes ----
    [[nodiscard]] virtual StoreResult Set(std::string_view key, const Value& value) = 0;
    [[nodiscard]] StoreResult SetInt(std::string_view key, int value) { return Set(key, value); }
    [[nodiscard]] StoreResult SetFloat(std::string_view key, float value) {
        return Set(key, value);
    }
    [[nodiscard]] StoreResult SetString(std::string_view key, std::string_view value) {
        return Set(key, std::string(value));
    }

    // ---- Hashed writes: the values and the renewed hash, all or nothing ----
    [[nodiscard]] virtual StoreResult SaveData(std::initializer_list<Entry> entries) = 0;
    [[nodiscard]] StoreResult SaveData(std::string_view key, int value) {
        return SaveData({{std::string(key), value}});
    }
    [[nodiscard]] StoreResult SaveData(std::string_view key, float value) {
        return SaveData({{std::string(key), value}});
    }

    // ---- Hash input ----
    /// The product lists whose ownership enters the hash (the shop sets them from its lists).
    virtual void SetProductTables(const ProductTableSizes& /*tables*/) {}

    // ---- Failures ----
    /// The listener hears of the first failed write once; a failure before any listener is
    /// kept and told when one is set. Pass an empty function to stop listening.
    void SetWriteFailureListener(WriteFailureListener listener);

  protected:
    /// Returns r, after telling the listener when it is the first failure of the process.
    StoreResult reported(StoreResult r);

  private:
    WriteFailureListener listener_;
    StoreResult pending_;
    bool told_ = false;
};

/// The profile: a KeyValueStore with its AntiCheatSystem. A plain write the store refuses
/// (a setting, a name) is kept in memory, so the game plays on with what the player chose, also
/// while writes are held after a failed integrity check ("play without saving"). A protected
/// value the store refuses is not kept: the caller hears that nothing changed.
class StoreProfileData final : public ProfileData {
  public:
    /// Both must outlive this object.
    StoreProfileData(KeyValueStore& store, AntiCheatSystem& antiCheat);

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    bool HasKey(std::string_view key) const override;
    [[nodiscard]] StoreResult Set(std::string_view key, const Value& value) override;
    [[nodiscard]] StoreResult SaveData(std::initializer_list<Entry> entries) override;
    using ProfileData::SaveData;
    void SetProductTables(const ProductTableSizes& tables) override;

  private:
    const Value* unsaved(std::string_view key) const;
    void keepUnsaved(std::string_view key, const Value& value);

    KeyValueStore& store_;
    AntiCheatSystem& antiCheat_;
    std::map<std::string, Value, std::less<>> unsaved_;  // writes the store did not take
};

/// Saved data that lives as long as the object: tests, and a game without a profile file.
class MemoryProfileData final : public ProfileData {
  public:
    // Writes always succeed; hashed ones are plain here.
    [[nodiscard]] StoreResult Set(std::string_view key, const Value& value) override;
    [[nodiscard]] StoreResult SaveData(std::initializer_list<Entry> entries) override;
    using ProfileData::SaveData;
    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    bool HasKey(std::string_view key) const override;

  private:
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace gw
