// AntiCheatSystem: the integrity hash over the player's valuable saved data (level, coins,
// statistics, highscores, owned products) and the hashed writes that keep it current. It does
// not decide what the player sees when the hash fails; SplashScreen does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "platform/key_value_store.h"

namespace gw {

/// Lengths of the product tables whose ownership keys enter the save string. The defaults are
/// the catalogue's sizes; the scene wiring sets them from the wired lists.
struct ProductTableSizes {
    int memoPacks = 3;
    int backCards = 5;
    int avatars = 23;
    int backgrounds = 3;
    int chats = 5;
};

/// Product number blocks and the ownership key prefix.
inline constexpr int kMemoPacksFirst = 0;
inline constexpr int kBackCardsFirst = 1000000;
inline constexpr int kAvatarsFirst = 2000000;
inline constexpr int kBackgroundsFirst = 3000000;
inline constexpr int kChatsFirst = 4000000;
inline constexpr std::string_view kGekauftPrefix = "Gekauft: ";
/// The ownership key of a product: "Gekauft: " followed by its number.
std::string GekauftKey(int productNr);

enum class [[nodiscard]] SaveOutcome{
    written,
    refused,  ///< the stored hash does not match the data: nothing was written
    failed,   ///< the store failed or holds its writes: nothing was written
};

/// On the splash scene's start-up object and on the main scene's controller object; every
/// protected value is written through SaveData.
class AntiCheatSystem : public ComponentOf<AntiCheatSystem> {
  public:
    AntiCheatSystem();
    std::string_view typeName() const override { return "AntiCheatSystem"; }
    void describe(FieldWriter& out) const override;

    // ---- Fields ----
    /// The protected integer keys; their order is part of the hash input.
    std::vector<std::string> protectedIntKeys;
    ProductTableSizes productTables;

    // ---- Wiring ----
    /// Gives the store and the device's identifying text. Both must outlive this component.
    void attach(KeyValueStore& store, std::string deviceIdentifier);
    KeyValueStore* store() const { return store_; }
    const std::string& deviceIdentifier() const { return deviceIdentifier_; }

    // ---- Hashed writes ----
    /// Writes the value and the renewed "Hash" in one transaction, or nothing when the stored
    /// hash does not match the data.
    SaveOutcome SaveData(std::string_view key, int value);
    SaveOutcome SaveData(std::string_view key, float value);
    SaveOutcome SaveData(std::string_view key, double value) {
        return SaveData(key, static_cast<float>(value));
    }
    SaveOutcome SaveData(std::string_view key, std::string_view value);
    SaveOutcome SaveData(std::string_view key, const char* value) {
        return SaveData(key, std::string_view(value));
    }
    /// Several values under one check and one new hash: all are written or none.
    SaveOutcome SaveData(std::initializer_list<KeyValueStore::Entry> entries);
    /// The same write with the store's result: why it failed, for the log and the player.
    [[nodiscard]] StoreResult Write(std::initializer_list<KeyValueStore::Entry> entries);

    // ---- Checking ----
    /// True when the stored "Hash" equals the hash of the current save string.
    bool CheckSavedData() const;
    /// On a store without "Hash": "Hash" = hash of the standard string (a plain write).
    StoreResult FirstStart();

    // ---- Hash input ----
    /// The non-zero protected values and highscore values, in decimal, without separators.
    std::string BuildStandardString() const;
    /// The standard string followed by the numbers of every owned product.
    std::string BuildSaveString() const;
    /// Hash of the device's identifying text followed by s, remainder by "DeviceID", as text.
    std::string GetHashOfString(std::string_view s) const;
    /// The 32-bit string hash under GetHashOfString (FNV-1a over the bytes): the same on every
    /// platform, build and run.
    static std::int32_t HashText(std::string_view text);
    /// The text of a float as it enters the hash: shortest text that reads back the same.
    static std::string FloatText(float value);

    // ---- Reset ----
    /// Deletes the whole profile on the player's request, after copying the database to a
    /// file beside it (profile-before-reset-<UTC time>.db). Writes are released again.
    StoreResult ResetProfile();

  private:
    StoreResult write(std::initializer_list<KeyValueStore::Entry> entries, bool* refused);
    // The strings and the hash from one snapshot of the store, so a write reads it only once.
    std::string standardString(const KeyValueStore::Values& values) const;
    std::string saveString(const KeyValueStore::Values& values) const;
    std::string hashOf(const KeyValueStore::Values& values, std::string_view s) const;
    bool matches(const KeyValueStore::Values& values) const;

    KeyValueStore* store_ = nullptr;
    std::string deviceIdentifier_;
};

}  // namespace gw
