// The saved-data part of every start of the game: the first-start values, the free products
// granted again, the default avatars granted once, and the language from the device. Run by
// SplashScreen; kept apart from the scene so that it can be run on a bare store.
#pragma once

#include <string>
#include <string_view>

#include "profile/anti_cheat_system.h"

namespace gw {

struct ProfileStartUpResult {
    bool firstStart = false;  ///< the store had no "Hash": "DeviceID" and "Hash" were created
    /// The saved data does not match its hash. Nothing was written, and the store now holds
    /// every write until the player resets the profile (AntiCheatSystem::ResetProfile).
    bool locked = false;
    /// Why the start-up values were not saved (the whole start-up is rolled back); ok else.
    StoreResult saved;
};

/// The saved "Language" for a device language code: "de" german, "es" spanish, "it" italian,
/// "fr" french, anything else english.
std::string LanguageNameForDevice(std::string_view languageCode);

/// A "DeviceID" for a first start: a random positive integer that fits in 32 bits.
int DrawDeviceID();

/// Runs the start-up on the store attached to antiCheat. drawnDeviceID is used only on a first
/// start (tests pass a fixed one).
ProfileStartUpResult RunProfileStartUp(AntiCheatSystem& antiCheat,
                                       std::string_view deviceLanguageCode,
                                       int drawnDeviceID = DrawDeviceID());

}  // namespace gw
