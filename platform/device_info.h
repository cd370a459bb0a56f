// Device information: the per-installation identifier, kept in a small file beside the saved
// data, and the device's language from the POSIX locale.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/key_value_store.h"

namespace gw {

struct DeviceInfo {
    std::string identifier;    ///< stable for the life of the installation
    std::string languageCode;  ///< ISO 639-1, lower case ("de"); empty when the locale names none
    /// The identifier was drawn afresh in place of a damaged file (kept aside): a profile hashed
    /// with the old one must be sealed again with this one, not taken for tampered.
    bool identifierReplaced = false;
};

// ---- Device identifier ----------------------------------------------------------------------

/// Name of the identifier's file inside the data directory.
inline constexpr std::string_view kDeviceIdFileName = "device-id";

struct DeviceIdResult {
    std::string identifier;  ///< empty unless result is ok
    StoreResult result;
    bool replaced = false;  ///< a damaged file was set aside and a new identifier drawn
};

/// Reads the identifier kept in dataDir, or draws a new one (32 hex digits) and keeps it there
/// when there is none. Two processes starting at once end with the same identifier. A byte-order
/// mark and white space around it are read past; a file that still holds no identifier is kept
/// as "device-id-damaged-<UTC time>" and replaced.
DeviceIdResult loadOrCreateDeviceIdentifier(const std::filesystem::path& dataDir);

// ---- Device language ------------------------------------------------------------------------

/// Language of a locale name: "de_DE.UTF-8" and "de" give "de"; "C", "POSIX" and "" give "".
std::string languageCodeFromLocale(std::string_view locale);

/// Reads the environment as the C library does for messages: LC_ALL, then LC_MESSAGES, then
/// LANG; the first one that is set and not empty wins.
std::string deviceLanguageCode(const std::function<const char*(const char*)>& getenv);
/// The same with the process environment.
std::string deviceLanguageCode();

}  // namespace gw
