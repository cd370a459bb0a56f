// Precompiled into every target of the build (see cmake/build_speed.cmake): the heavy
// third-party headers that most translation units read.
#pragma once

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// spdlog formats through fmt's vformat_to, which libfmt already holds compiled; without this
// declaration every file that logs compiles its own copy of the whole formatting engine.
#if defined(SPDLOG_FMT_EXTERNAL) && !defined(FMT_HEADER_ONLY) && FMT_VERSION >= 90000 && \
    FMT_VERSION < 100000
FMT_BEGIN_NAMESPACE
namespace detail {
extern template FMT_API void vformat_to<char>(
    buffer<char>&, basic_string_view<char>,
    basic_format_args<FMT_BUFFER_CONTEXT(type_identity_t<char>)>, locale_ref);
}
FMT_END_NAMESPACE
#endif
