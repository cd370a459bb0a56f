/*
 * Reads the page's key=value lines into the app's options, one line at a time. The first value
 * that cannot work ends the parse with a reason and no options, while unknown keys and unfit
 * languages are passed over. When a key comes twice, the later line wins.
 */
#include "app/web/launch_options.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

#include "match/match_scene.h"

namespace gw {

namespace {

bool isRelayAddress(std::string_view v) {
    const std::string_view rest = v.starts_with("ws://")    ? v.substr(5)
                                  : v.starts_with("wss://") ? v.substr(6)
                                                            : std::string_view();
    if (rest.empty()) return false;
    // Read as unsigned so that bytes from 0x80 up pass; as signed chars they would be negative and
    // count as control characters.
    for (const unsigned char c : v) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Two or three lowercase letters, so "de" passes and "de-DE" does not.
bool isLanguage(std::string_view v) {
    if (v.size() < 2 || v.size() > 3) return false;
    for (const char c : v) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

}  // namespace

std::optional<AppOptions> parseLaunchOptions(std::string_view text, std::string* why) {
    AppOptions o;
    auto refuse = [why](std::string reason) -> std::optional<AppOptions> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Lines may end in CR LF; the CR would otherwise become part of the value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // Only the first '=' splits, so a value may contain more of them; a bare key gets an empty
        // value.
        const std::size_t eq = line.find('=');
        const std::string_view key = line.substr(0, eq);
        const std::string value(eq == std::string_view::npos ? "" : line.substr(eq + 1));
        if (key == "server") {
            if (!isRelayAddress(value))
                return refuse("server= needs a ws:// or wss:// address, not '" + value + "'");
            o.server = value;
        } else if (key == "join") {
            if (value.empty()) return refuse("join= needs a room code");
            o.join = value;
        } else if (key == "origin") {
            o.webOrigin = value;
        } else if (key == "drive") {
            o.drive = true;
        } else if (key == "lang") {
            // The device's language, as LANG gives it natively; the profile's choice wins.
            if (isLanguage(value)) setenv("LANG", value.c_str(), 1);
        } else if (key == "match") {
            std::string reason;
            // Parsed here only to check it; the options keep the text itself.
            if (!ParseMatchSetup(value, &reason)) return refuse("match=" + value + ": " + reason);
            o.match = value;
        } else if (key == "log") {
            o.logLevel = value;
        } else {
            spdlog::warn("the page's launch option '{}' is not known", std::string(key));
        }
    }
    return o;
}

}  // namespace gw
