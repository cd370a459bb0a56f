// Unicode helpers for player-facing text: UTF-8 decoding, the letter-case mapping, and
// the letter and digit classes that names and titles are filtered by. Covers the Latin,
// Greek and Cyrillic scripts fully; other scripts only as far as names need them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw::unicode {

constexpr char32_t kZeroWidthSpace = 0x200B;
constexpr char32_t kNoBreakSpace = 0x00A0;

// ---- Encoding ----
/// Decodes UTF-8; a malformed byte becomes U+FFFD, so outside text never stops a caller.
std::u32string decode(std::string_view utf8);
/// Decodes the code point at s[i] and moves i past it (i < s.size()).
char32_t decodeNext(std::string_view s, std::size_t& i);
std::string encode(std::u32string_view text);
std::string encode(char32_t c);
/// Number of code points.
std::size_t length(std::string_view utf8);

// ---- Letter case ----
// The code-point forms map one code point to one (ß stays ß), so positions keep; the
// UTF-8 toUpper is for showing text in capitals and writes ß as SS.
char32_t toLower(char32_t c);
char32_t toUpper(char32_t c);
std::string toLower(std::string_view utf8);
std::string toUpper(std::string_view utf8);
std::u32string toLower(std::u32string_view text);
std::u32string toUpper(std::u32string_view text);
/// True when text, lower-cased, equals lower (already lower case); allocates nothing.
bool equalsLowerCased(std::string_view text, std::u32string_view lower);

// ---- Character classes ----
/// A letter of any script that names use.
bool isLetter(char32_t c);
/// A decimal digit of any script (zero to nine of the Basic Multilingual Plane's digit sets).
bool isDigit(char32_t c);
/// The digit's value 0-9, or -1 when c is no decimal digit.
int digitValue(char32_t c);
bool isLetterOrDigit(char32_t c);

// ---- Resource lines ----
/// Splits a text resource into lines: a leading byte-order mark is skipped, a line ends at
/// LF, CR or CR LF, and a line break at the very end does not start another line.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace gw::unicode
