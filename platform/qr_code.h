// QR codes for links shown on screen: a text in, the square of modules out. The library
// that encodes lives behind this one function, so a build without it can bring its own.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace gw {

/// The modules of a QR code, row by row; true is a dark module. No quiet zone included.
struct QrMatrix {
    int size = 0;  ///< modules per side
    std::vector<bool> dark;
    [[nodiscard]] bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < size && y < size &&
               dark[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
    }
};

/// The QR code of `text` (byte mode, medium error correction, the smallest version that
/// holds it); nothing when the text does not fit any QR code.
[[nodiscard]] std::optional<QrMatrix> qrMatrixFor(std::string_view text);

}  // namespace gw
