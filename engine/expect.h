// Programmer errors: a wiring or call that the code never means to make. GW_EXPECT asserts with
// a message that names the mistake in debug builds; in release builds it logs the message and
// gives false, so the caller returns safely.
#pragma once

#include <spdlog/spdlog.h>

#include <cassert>
#include <string_view>

namespace gw::detail {

inline bool expect(bool ok, std::string_view message, const char* file, int line) {
    if (!ok) {
        spdlog::critical("{}:{}: {}", file, line, message);
        assert(!"programmer error: see the message above");
    }
    return ok;
}

}  // namespace gw::detail

/// True when cond holds; otherwise asserts (debug) or logs (release) the message.
#define GW_EXPECT(cond, message) \
    ::gw::detail::expect(static_cast<bool>(cond), (message), __FILE__, __LINE__)
