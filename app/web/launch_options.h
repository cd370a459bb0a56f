// The page's launch options: a few lines of key=value (or a bare key) that the page hands to
// gw_init, read into the same options the command line fills natively.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"

namespace gw {

/// The options for `text`, or nothing with the reason in *why: a value that cannot work
/// (a relay that is no ws:// or wss:// address, a match that names none, an empty join code).
/// Unknown keys are logged and passed over. `lang=` sets the device language (LANG).
std::optional<AppOptions> parseLaunchOptions(std::string_view text, std::string* why);

}  // namespace gw
