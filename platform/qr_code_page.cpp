// The page's module has no QR library (Debian builds it for the host only): the share panel
// shows the room's link as text there, and the browser's own share sheet passes it on.
#include "platform/qr_code.h"

namespace gw {

std::optional<QrMatrix> qrMatrixFor(std::string_view) { return std::nullopt; }

}  // namespace gw
