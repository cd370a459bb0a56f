/*
 * Resolves the game's fonts to file paths. Each face goes through locate(), which takes the first
 * listed path that is a regular file and asks fontconfig when none is. findFonts() then lets a
 * missing bold face fall back to the regular one and fails with a message when the regular or the
 * emoji face has no file.
 */
#include "engine/sdl/fonts.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace gw {

namespace {

// The error_code overload makes an unreadable path count as missing instead of throwing.
bool isFile(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// fontconfig's answer for a fixed pattern; it falls back to any font, so the caller
// checks that the file is the one it asked for.
std::string fcMatch(const char* pattern) {
    // The pattern goes into the shell command between single quotes, so it must not contain one
    // itself.
    const std::string cmd = std::string("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe.get())) out += buf.data();
    return out;
}

std::string locate(const std::vector<std::string>& known, bool useFontconfig, const char* pattern,
                   const char* fileStem) {
    for (const std::string& k : known)
        if (isFile(k)) return k;
    if (!useFontconfig) return {};
    std::string found = fcMatch(pattern);
    // The stem must occur in the path, so a substitute such as DejaVuSans.ttf is turned down.
    if (isFile(found) && found.find(fileStem) != std::string::npos) return found;
    return {};
}

}  // namespace

FontSearch defaultFontSearch() {
    FontSearch s;
    s.regular = {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"};
    s.bold = {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"};
    s.emoji = {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"};
    return s;
}

bool findFonts(FontFiles& out, std::string& error, const FontSearch& where) {
    out.regular = locate(where.regular, where.useFontconfig, "Comfortaa:regular", "Comfortaa");
    out.bold = locate(where.bold, where.useFontconfig, "Comfortaa:bold", "Comfortaa-Bold");
    out.emoji = locate(where.emoji, where.useFontconfig, "Noto Color Emoji", "NotoColorEmoji");
    // Bold takes this fallback before the check below, so only a missing regular face stops the UI
    // text.
    if (out.bold.empty()) out.bold = out.regular;
    if (out.regular.empty()) {
        error = "the UI font Comfortaa is missing: install the Debian package fonts-comfortaa";
        return false;
    }
    if (out.emoji.empty()) {
        error =
            "the picture font Noto Color Emoji is missing: install the Debian package "
            "fonts-noto-color-emoji";
        return false;
    }
    return true;
}

}  // namespace gw
