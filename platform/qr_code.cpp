/*
 * Encodes a text through the qrcodegen library and copies its modules into a QrMatrix, with a text
 * too long for any code giving an empty result.
 */
#include "platform/qr_code.h"

#include <qrcodegen.hpp>
#include <string>

namespace gw {

std::optional<QrMatrix> qrMatrixFor(std::string_view text) {
    try {
        const std::string t(text);
        const auto code = qrcodegen::QrCode::encodeText(t.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
        QrMatrix m;
        m.size = code.getSize();
        m.dark.resize(static_cast<size_t>(m.size) * static_cast<size_t>(m.size));
        // Row by row, as at() reads: with size 21, x 3 and y 2 land at 45.
        for (int y = 0; y < m.size; ++y)
            for (int x = 0; x < m.size; ++x)
                m.dark[static_cast<size_t>(y) * static_cast<size_t>(m.size) +
                       static_cast<size_t>(x)] = code.getModule(x, y);
        return m;
    } catch (const std::exception&) {  // data_too_long: more than a version-40 code holds
        return std::nullopt;
    }
}

}  // namespace gw
