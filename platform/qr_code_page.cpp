// The page's QR codes: Debian builds its QR library for the host only, so the module asks the
// page, whose JavaScript QR library encodes the link (import qr_matrix, app/web/page_abi.md).
#include <cstddef>
#include <vector>

#include "platform/page_imports.h"
#include "platform/qr_code.h"

namespace gw {

std::optional<QrMatrix> qrMatrixFor(std::string_view text) {
    constexpr int kLargest = 177;  // modules per side of a version-40 code
    std::vector<unsigned char> modules(static_cast<size_t>(kLargest) * kLargest);
    const int size = gw_page_qr_matrix(text.data(), static_cast<int>(text.size()), modules.data(),
                                       static_cast<int>(modules.size()));
    if (size <= 0 || size > kLargest) return std::nullopt;
    QrMatrix m;
    m.size = size;
    const size_t count = static_cast<size_t>(size) * static_cast<size_t>(size);
    m.dark.resize(count);
    for (size_t i = 0; i < count; ++i) m.dark[i] = modules[i] != 0;
    return m;
}

}  // namespace gw
