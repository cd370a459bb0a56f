#include "profile/profile_start_up.h"

#include <spdlog/spdlog.h>

#include <random>

namespace gw {

std::string LanguageNameForDevice(std::string_view code) {
    if (code == "de") return "german";
    if (code == "es") return "spanish";
    if (code == "it") return "italian";
    if (code == "fr") return "french";
    return "english";
}

int DrawDeviceID() {
    std::random_device device;
    std::uniform_int_distribution<int> draw(1000000, 2147483646);
    return draw(device);
}

namespace {

// The start-up's writes; the first failure is kept and every later write skipped, so the
// transaction is rolled back as a whole.
class StartUpWrites {
  public:
    StartUpWrites(AntiCheatSystem& antiCheat, KeyValueStore& store)
        : antiCheat_(antiCheat), store_(store) {}
    void plain(std::string_view key, const KeyValueStore::Value& value) {
        if (failed_.ok()) failed_ = store_.set(key, value);
    }
    void hashed(std::string_view key, int value) {
        if (failed_.ok()) failed_ = antiCheat_.Write({{std::string(key), value}});
    }
    void take(StoreResult r) {
        if (failed_.ok()) failed_ = std::move(r);
    }
    /// A free product and, when nothing is chosen in its category yet, that product as the
    /// choice.
    void grant(int productNr, std::string_view chosenKey) {
        hashed(GekauftKey(productNr), 1);
        if (!store_.hasKey(chosenKey)) hashed(chosenKey, productNr);
    }
    const StoreResult& failed() const { return failed_; }

  private:
    AntiCheatSystem& antiCheat_;
    KeyValueStore& store_;
    StoreResult failed_;
};

}  // namespace

ProfileStartUpResult RunProfileStartUp(AntiCheatSystem& antiCheat,
                                       std::string_view deviceLanguageCode, int drawnDeviceID) {
    ProfileStartUpResult result;
    KeyValueStore* store = antiCheat.store();
    if (!store) {
        spdlog::error("Start-up without saved data");
        result.saved = {StoreStatus::writeFailed, "Start-up without saved data."};
        return result;
    }

    // One transaction for the whole start-up: quicker, a crash leaves no half-granted state,
    // and a profile that fails its check is left exactly as it was.
    KeyValueStore::Transaction tx = store->beginTransaction();
    StartUpWrites w(antiCheat, *store);
    w.take(tx.result());
    if (!store->hasKey("Hash")) {
        result.firstStart = true;
        w.plain("DeviceID", drawnDeviceID);
        w.take(antiCheat.FirstStart());
        if (!w.failed().ok()) {
            // Not a changed profile: the disk refused the first values. Nothing is locked.
            result.saved = w.failed();
            spdlog::error("The first start was not saved: {}", result.saved.message);
            return result;
        }
    }
    if (!antiCheat.CheckSavedData()) {
        // Changed outside the game or copied from another device: nothing is written until
        // the player chooses to reset.
        spdlog::warn("Saved data in {} does not match its hash; saving is held",
                     store->path().string());
        result.firstStart = false;
        result.locked = true;
        store->holdWrites(true);  // also drops the transaction's writes
        return result;
    }

    w.plain("Rematch", 0);

    const ProductTableSizes& tables = antiCheat.productTables;
    for (int pack = 0; pack < tables.memoPacks; ++pack)
        w.hashed(GekauftKey(kMemoPacksFirst + pack), 1);
    if (!store->hasKey("Product_Memo_Packs")) w.hashed("Product_Memo_Packs", kMemoPacksFirst);

    w.grant(kBackgroundsFirst, "Product_Backgrounds");
    w.grant(kChatsFirst, "Product_Chat");

    if (!store->hasKey("Player0-Product_Avatars")) {
        spdlog::info("Granting the first avatars");
        for (int n = 0; n < 4; ++n) w.hashed(GekauftKey(kAvatarsFirst + n), 1);
        for (int n = 0; n < 4; ++n) {
            w.hashed("Player" + std::to_string(n) + "-Product_Avatars", kAvatarsFirst + n);
            w.hashed("OnlinePlayer" + std::to_string(n) + "-Product_Avatars", kAvatarsFirst + n);
        }
    }

    w.grant(kBackCardsFirst, "Product_Back_Cards");

    if (!store->hasKey("Language"))
        w.plain("Language", std::string(LanguageNameForDevice(deviceLanguageCode)));
    result.saved = w.failed();
    if (result.saved.ok()) result.saved = tx.commit();  // a failed write rolls everything back
    if (!result.saved) spdlog::error("Start-up values were not saved: {}", result.saved.message);
    return result;
}

}  // namespace gw
