// Where the saved data lives and how the game opens it: the data directory (--data-dir, by
// default $XDG_DATA_HOME/gallowind), its profile.db and the device identifier beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/device_info.h"
#include "platform/key_value_store.h"

namespace gw {

/// The database's file name inside the data directory.
inline constexpr std::string_view kProfileFileName = "profile.db";

/// $XDG_DATA_HOME/gallowind when XDG_DATA_HOME is an absolute path, otherwise
/// $HOME/.local/share/gallowind (HOME from the password database when unset).
std::filesystem::path defaultDataDirectory(const std::function<const char*(const char*)>& getenv);
std::filesystem::path defaultDataDirectory();

/// Creates the folder and its parents when missing.
StoreResult prepareDataDirectory(const std::filesystem::path& dir);

struct SavedData {
    std::unique_ptr<KeyValueStore> store;  ///< null unless result is ok
    DeviceInfo device;
    StoreResult result;  ///< the first failure, its message meant for the player
};

/// Everything the game needs at start: the folder, the store in it, the device identifier and
/// the language. On failure nothing in the folder has been changed but the folder itself.
SavedData openSavedData(const std::filesystem::path& dataDir,
                        Durability durability = Durability::normal);

}  // namespace gw
