// The desktop icon, drawn by the game itself from its painted card back, the card face and
// the owl from the picture font, so the icon needs no picture files in the repository.
#pragma once

#include <string>
#include <vector>

namespace gw {

/// The icon's id: file name of the icon, the desktop entry and the AppStream metadata.
inline constexpr const char* kIconName = "org.gallowind.Gallowind";

/// The sizes desktops look up (pixels, square).
inline const std::vector<int> kIconSizes = {16, 24, 32, 48, 64, 128, 256, 512};

struct IconExportResult {
    bool ok = false;
    std::string error;                 ///< why nothing (or not everything) was written
    std::vector<std::string> written;  ///< the PNG files, smallest first
};

/// Writes DIR/hicolor/NxN/apps/<kIconName>.png for every size, the tree a desktop's icon
/// theme expects under share/icons. Needs the fonts, not a display.
IconExportResult exportIcon(const std::string& dir);

}  // namespace gw
