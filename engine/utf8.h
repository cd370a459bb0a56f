// UTF-8 helpers: decoding to code points and back. Invalid bytes decode as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace gw::utf8 {

std::u32string decode(std::string_view s);
std::string encode(char32_t cp);
std::string encode(const std::u32string& s);
/// Number of code points.
std::size_t length(std::string_view s);

}  // namespace gw::utf8
