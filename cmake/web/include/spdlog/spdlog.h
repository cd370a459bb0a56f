// The page's logging: the calls of spdlog that the game makes, formatted with std::format
// and written as one line to standard error (the page's console). The native build uses
// spdlog itself; this header takes its place only in the web build (cmake/web_build.cmake).
#pragma once

#include <format>
#include <string_view>
#include <utility>

namespace spdlog {

namespace level {
enum level_enum { trace, debug, info, warn, err, critical, off };
}

/// Lines below this level are dropped (default: info).
void set_level(level::level_enum level);
void log_line(level::level_enum level, std::string_view text);

template <class... A>
void debug(std::format_string<A...> f, A&&... a) {
    log_line(level::debug, std::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(std::format_string<A...> f, A&&... a) {
    log_line(level::info, std::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(std::format_string<A...> f, A&&... a) {
    log_line(level::warn, std::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(std::format_string<A...> f, A&&... a) {
    log_line(level::err, std::format(f, std::forward<A>(a)...));
}
template <class... A>
void critical(std::format_string<A...> f, A&&... a) {
    log_line(level::critical, std::format(f, std::forward<A>(a)...));
}

}  // namespace spdlog

// The game formats some texts with fmt, which spdlog brings natively; std::format does the same.
namespace fmt {
using std::format;
}
