// What the page's module needs beside the C++ library: the logging of spdlog.h here, and the
// stack-protector symbols that clang's wasm32 builtins refer to and wasi-libc leaves out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "spdlog/spdlog.h"

extern "C" {
std::uintptr_t __stack_chk_guard = 0x2f8b6a1du;
[[noreturn]] void __stack_chk_fail() { std::abort(); }
}

namespace spdlog {

namespace {
level::level_enum threshold = level::info;
constexpr const char* kNames[] = {"trace", "debug", "info", "warning", "error", "critical", ""};
}  // namespace

void set_level(level::level_enum level) { threshold = level; }

void log_line(level::level_enum level, std::string_view text) {
    if (level < threshold || level >= level::off) return;
    std::fprintf(stderr, "[%s] %.*s\n", kNames[level], static_cast<int>(text.size()), text.data());
}

}  // namespace spdlog
