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

// A free product and, when nothing is chosen in its category yet, that product as the choice.
void grant(AntiCheatSystem& antiCheat, int productNr, std::string_view chosenKey) {
    antiCheat.SaveData(GekauftKey(productNr), 1);
    if (!antiCheat.store()->hasKey(chosenKey)) antiCheat.SaveData(chosenKey, productNr);
}

}  // namespace

ProfileStartUpResult RunProfileStartUp(AntiCheatSystem& antiCheat,
                                       std::string_view deviceLanguageCode, int drawnDeviceID) {
    ProfileStartUpResult result;
    KeyValueStore* store = antiCheat.store();
    if (!store) {
        spdlog::error("Start-up without saved data");
        return result;
    }

    // One transaction for the whole start-up: quicker, a crash leaves no half-granted state,
    // and a profile that fails its check is left exactly as it was.
    KeyValueStore::Transaction tx = store->beginTransaction();
    if (!store->hasKey("Hash")) {
        result.firstStart = true;
        store->setInt("DeviceID", drawnDeviceID);
        antiCheat.FirstStart();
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

    store->setInt("Rematch", 0);

    const ProductTableSizes& tables = antiCheat.productTables;
    for (int pack = 0; pack < tables.memoPacks; ++pack)
        antiCheat.SaveData(GekauftKey(kMemoPacksFirst + pack), 1);
    if (!store->hasKey("Product_Memo_Packs"))
        antiCheat.SaveData("Product_Memo_Packs", kMemoPacksFirst);

    grant(antiCheat, kBackgroundsFirst, "Product_Backgrounds");
    grant(antiCheat, kChatsFirst, "Product_Chat");

    if (!store->hasKey("Player0-Product_Avatars")) {
        spdlog::info("Granting the first avatars");
        for (int n = 0; n < 4; ++n) antiCheat.SaveData(GekauftKey(kAvatarsFirst + n), 1);
        for (int n = 0; n < 4; ++n) {
            antiCheat.SaveData("Player" + std::to_string(n) + "-Product_Avatars",
                               kAvatarsFirst + n);
            antiCheat.SaveData("OnlinePlayer" + std::to_string(n) + "-Product_Avatars",
                               kAvatarsFirst + n);
        }
    }

    grant(antiCheat, kBackCardsFirst, "Product_Back_Cards");

    if (!store->hasKey("Language"))
        store->setString("Language", LanguageNameForDevice(deviceLanguageCode));
    if (StoreResult committed = tx.commit(); !committed) {
        spdlog::error("Start-up values were not saved: {}", committed.message);
    }
    return result;
}

}  // namespace gw
