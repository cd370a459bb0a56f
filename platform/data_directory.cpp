/*
 * Turns the environment into the folder for saved data, then opens what the game keeps there.
 * Preparing the folder comes first because the store and the device identifier both write files
 * into it, and the first step to fail ends the sequence with its message.
 */
#include "platform/data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace gw {

std::filesystem::path defaultDataDirectory(const std::function<const char*(const char*)>& getenv) {
    // A relative value, which does not start with '/', is passed over, so the result never depends
    // on the working directory here.
    if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "gallowind";
    }
    std::filesystem::path home;
    if (const char* h = getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = ".";
    }
    return home / ".local" / "share" / "gallowind";
}

std::filesystem::path defaultDataDirectory() {
    return defaultDataDirectory([](const char* name) { return std::getenv(name); });
}

StoreResult prepareDataDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists is no error to create_directories.
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        return {StoreStatus::cannotOpen,
                "The data folder " + dir.string() + " cannot be created (" +
                    (ec ? ec.message() : std::string("not a folder")) +
                    "). Start the game with --data-dir and another folder."};
    }
    return {};
}

SavedData openSavedData(const std::filesystem::path& dataDir, Durability durability) {
    SavedData out;
    if (out.result = prepareDataDirectory(dataDir); !out.result) return out;
    auto opened = KeyValueStore::open(dataDir / kProfileFileName, durability);
    if (!opened.result) {
        out.result = opened.result;
        return out;
    }
    auto id = loadOrCreateDeviceIdentifier(dataDir);
    if (!id.result) {
        out.result = id.result;
        return out;
    }
    // The store is handed over only after the identifier has loaded, so every failure return
    // leaves out.store null.
    out.store = std::move(opened.store);
    out.device.identifier = std::move(id.identifier);
    out.device.identifierReplaced = id.replaced;
    out.device.languageCode = deviceLanguageCode();
    return out;
}

}  // namespace gw
