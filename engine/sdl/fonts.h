// Finding the game's fonts on the system: Comfortaa for the UI and Noto Color Emoji for
// every picture. A missing font is reported with the Debian package that provides it.
#pragma once

#include <string>
#include <vector>

namespace gw {

struct FontFiles {
    std::string regular;  ///< Comfortaa
    std::string bold;     ///< Comfortaa Bold (falls back to the regular face)
    std::string emoji;    ///< Noto Color Emoji
};

/// Where to look: known files first, then fontconfig.
struct FontSearch {
    std::vector<std::string> regular, bold, emoji;
    bool useFontconfig = true;
};

/// The usual Debian places and fontconfig.
FontSearch defaultFontSearch();

/// False with a message naming the package to install when a font is missing.
bool findFonts(FontFiles& out, std::string& error, const FontSearch& where = defaultFontSearch());

}  // namespace gw
