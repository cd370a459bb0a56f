/*
 * Guards the profile with a hash kept beside the data under "Hash". A snapshot of the store is
 * turned into a text of the protected values and owned products, that text is hashed behind the
 * device identifier, and the remainder by "DeviceID" is compared or stored. A hashed write checks
 * the old data first, then writes the values and the new hash in one transaction. attach must come
 * first, and a hash must exist, as FirstStart provides, before a hashed write can pass its check.
 */
#include "profile/anti_cheat_system.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <chrono>
#include <ctime>

namespace gw {

// GekauftKey(2000004) gives "Gekauft: 2000004". saveString looks ownership up under this exact
// text, so a purchase stored under another spelling would not enter the hash.
std::string GekauftKey(int productNr) {
    return std::string(kGekauftPrefix) + std::to_string(productNr);
}

// Adding, removing or moving a name changes the save string, so profiles hashed with the old list
// could stop matching.
AntiCheatSystem::AntiCheatSystem()
    : protectedIntKeys{"Level",
                       "Coins",
                       "DeviceID",
                       "PlayedGames",
                       "PlayedFriendGames",
                       "Wins",
                       "MaximumWinsInRow",
                       "EarnedCoins",
                       "TotalScore",
                       "XP",
                       "TotalXP",
                       "Product_Memo_Packs",
                       "Product_Back_Cards",
                       "Product_Backgrounds",
                       "Product_Chat"} {}

void AntiCheatSystem::describe(FieldWriter& out) const {
    out.field("attached", store_ != nullptr);
    out.field("writesHeld", store_ && store_->writesHeld());
}

void AntiCheatSystem::attach(KeyValueStore& store, std::string deviceIdentifier) {
    store_ = &store;
    deviceIdentifier_ = std::move(deviceIdentifier);
}

// ---- Hash input -----------------------------------------------------------------------------

std::string AntiCheatSystem::FloatText(float value) {
    char buf[32];
    // to_chars ignores the locale, so 12.5f gives "12.5" everywhere; 32 characters hold the
    // shortest form of any float.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

namespace {

int intOf(const KeyValueStore::Values& values, const std::string& key) {
    auto it = values.find(key);
    // A missing key or a value of another type reads as 0, the same as a stored 0.
    const int* v = it == values.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : 0;
}

float floatOf(const KeyValueStore::Values& values, const std::string& key) {
    auto it = values.find(key);
    const float* v = it == values.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

}  // namespace

std::string AntiCheatSystem::standardString(const KeyValueStore::Values& values) const {
    std::string s;
    for (const std::string& key : protectedIntKeys) {
        // Zeros add nothing, so a key never written and one holding 0 hash alike. Level 3 and
        // Coins 120 with all else zero give "3120".
        if (int v = intOf(values, key); v != 0) s += std::to_string(v);
    }
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        if (int v = intOf(values, "HighscoreScore" + n); v != 0) s += std::to_string(v);
        if (int v = intOf(values, "HighscoreFails" + n); v != 0) s += std::to_string(v);
        if (float v = floatOf(values, "HighscoreTime" + n); v != 0.0f) s += FloatText(v);
    }
    return s;
}

std::string AntiCheatSystem::saveString(const KeyValueStore::Values& values) const {
    std::string s = standardString(values);
    const struct {
        int first;
        int count;
    } ranges[] = {
        {kMemoPacksFirst, productTables.memoPacks}, {kBackCardsFirst, productTables.backCards},
        {kAvatarsFirst, productTables.avatars},     {kBackgroundsFirst, productTables.backgrounds},
        {kChatsFirst, productTables.chats},
    };
    for (const auto& range : ranges) {
        for (int j = 0; j < range.count; ++j) {
            const int productNr = range.first + j;
            // Avatar 4 has number 2000004 and adds "2000004" when its key holds the int 1; any
            // other value counts as not owned.
            if (intOf(values, GekauftKey(productNr)) == 1) s += std::to_string(productNr);
        }
    }
    return s;
}

std::string AntiCheatSystem::hashOf(const KeyValueStore::Values& values, std::string_view s) const {
    std::string input = deviceIdentifier_;
    input += s;
    const std::int32_t hash = HashText(input);
    const std::int32_t deviceId = intOf(values, "DeviceID");
    std::int32_t result = hash;
    if (deviceId == -1) {
        result = 0;  // also keeps INT_MIN % -1 from overflowing
    } else if (deviceId != 0) {
        // The remainder keeps the sign of the hash: -1234567 with DeviceID 1000 gives -567. A
        // DeviceID of 0 skips the division and leaves the hash whole.
        result = hash % deviceId;
    }
    return std::to_string(result);
}

bool AntiCheatSystem::matches(const KeyValueStore::Values& values) const {
    auto it = values.find("Hash");
    const std::string* stored =
        it == values.end() ? nullptr : std::get_if<std::string>(&it->second);
    // A missing "Hash" compares as empty text, which hashOf never returns, so a store without one
    // does not match.
    return (stored ? *stored : std::string()) == hashOf(values, saveString(values));
}

std::string AntiCheatSystem::BuildStandardString() const {
    return store_ ? standardString(store_->snapshot()) : "";
}
std::string AntiCheatSystem::BuildSaveString() const {
    return store_ ? saveString(store_->snapshot()) : "";
}

std::int32_t AntiCheatSystem::HashText(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, and the
        // unsigned product wraps modulo 2^32. Empty text returns the start value, -2128831035 as a
        // signed number.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);  // two's complement by the language since C++20
}

std::string AntiCheatSystem::GetHashOfString(std::string_view s) const {
    if (!store_) return hashOf({}, s);
    KeyValueStore::Values values;
    values.emplace("DeviceID", store_->getInt("DeviceID", 0));
    return hashOf(values, s);
}

// ---- Checking -------------------------------------------------------------------------------

bool AntiCheatSystem::CheckSavedData() const { return store_ && matches(store_->snapshot()); }

StoreResult AntiCheatSystem::FirstStart() {
    if (!store_) return {StoreStatus::writeFailed, "No saved data to start."};
    // An existing hash is kept even when it does not match, so calling this again cannot make
    // changed data valid.
    if (store_->hasKey("Hash")) return {};
    // Stored directly, since write() would refuse while no hash exists. The standard string equals
    // the save string as long as no product is owned, so a fresh store then passes CheckSavedData.
    return store_->setString("Hash", GetHashOfString(BuildStandardString()));
}

// ---- Hashed writes --------------------------------------------------------------------------

StoreResult AntiCheatSystem::write(std::initializer_list<KeyValueStore::Entry> entries,
                                   bool* refused) {
    const std::string first = entries.size() ? entries.begin()->key : "";
    if (!store_) {
        spdlog::error("AntiCheatSystem: hashed write of \"{}\" without a store", first);
        return {StoreStatus::writeFailed, "No saved data to write \"" + first + "\" to."};
    }
    // One transaction holds the check, the values and the new hash: a crash leaves either the
    // old values with the old hash or the new ones with the new hash.
    KeyValueStore::Transaction tx = store_->beginTransaction();
    if (!tx) return tx.result();
    KeyValueStore::Values values = store_->snapshot();
    if (!matches(values)) {
        spdlog::warn("Saved data does not match its hash; \"{}\" was not saved", first);
        if (refused) *refused = true;
        return {store_->writesHeld() ? StoreStatus::writesHeld : StoreStatus::writeFailed,
                "The saved data in " + store_->path().string() +
                    " was changed outside the game; \"" + first + "\" was not saved."};
    }
    for (const KeyValueStore::Entry& e : entries) {
        // Returning here destroys tx uncommitted, which rolls back the entries already set.
        if (StoreResult r = store_->set(e.key, e.value); !r) return r;
        values.insert_or_assign(e.key, e.value);  // the snapshot follows the writes
    }
    // Hashed only after the loop, because an entry may change "DeviceID", the divisor itself.
    if (StoreResult r = store_->setString("Hash", hashOf(values, saveString(values))); !r) return r;
    return tx.commit();
}

StoreResult AntiCheatSystem::Write(std::initializer_list<KeyValueStore::Entry> entries) {
    return write(entries, nullptr);
}

SaveOutcome AntiCheatSystem::SaveData(std::string_view key, int value) {
    return SaveData({{std::string(key), value}});
}
SaveOutcome AntiCheatSystem::SaveData(std::string_view key, float value) {
    return SaveData({{std::string(key), value}});
}
SaveOutcome AntiCheatSystem::SaveData(std::string_view key, std::string_view value) {
    return SaveData({{std::string(key), std::string(value)}});
}
SaveOutcome AntiCheatSystem::SaveData(std::initializer_list<KeyValueStore::Entry> entries) {
    // write() sets this only on a hash mismatch, which tells a refusal from a store failure.
    bool refused = false;
    if (write(entries, &refused)) return SaveOutcome::written;
    return refused ? SaveOutcome::refused : SaveOutcome::failed;
}

// ---- Reset ----------------------------------------------------------------------------------

StoreResult AntiCheatSystem::ResetProfile() {
    if (!store_) return {StoreStatus::writeFailed, "No saved data to reset."};
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const auto backup =
        store_->path().parent_path() / (std::string("profile-before-reset-") + stamp + ".db");
    // The copy keeps what was there for support; a failed copy does not stop a reset the
    // player asked for.
    if (StoreResult copied = store_->backupTo(backup); copied) {
        spdlog::info("Profile copied to {} before the reset", backup.string());
    }
    // Released first, because deleteAll is a write and would return writesHeld.
    store_->holdWrites(false);
    // Removes "Hash" as well, so hashed writes are refused until one is stored again.
    StoreResult r = store_->deleteAll();
    if (!r) {
        // The old data is still there, so writes are held.
        store_->holdWrites(true);
        return r;
    }
    spdlog::info("Profile reset on the player's request");
    return r;
}

}  // namespace gw
