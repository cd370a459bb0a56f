// libFuzzer entry for the relay's decoders: every input is decoded as a client frame and as a
// server frame, and whatever is accepted must survive being written and read again. Built only
// by a clang configuration (see CMakeLists.txt); not part of the tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "relay/protocol/codec.h"

namespace {

template <class Decode>
void roundTrip(Decode decode, std::string_view frame) {
    const auto decoded = decode(frame);
    std::string again;
    for (const auto& m : decoded.messages) gw::relay::encode(m, again);
    if (again.empty()) return;
    const auto back = decode(again);
    if (!back.ok() || back.messages.size() != decoded.messages.size()) std::abort();
    std::string third;
    for (const auto& m : back.messages) gw::relay::encode(m, third);
    if (third != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    roundTrip([](std::string_view f) { return gw::relay::decodeClientFrame(f); }, frame);
    roundTrip([](std::string_view f) { return gw::relay::decodeServerFrame(f); }, frame);
    return 0;
}
