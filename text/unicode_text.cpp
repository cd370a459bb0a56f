/*
 * Turns UTF-8 into code points and back, and builds letter case, character classes and line
 * splitting for game text on top of that. Decoding runs through decodeNext, so a malformed byte
 * becomes U+FFFD in the same way for decode, length, equalsLowerCased and the UTF-8 case
 * functions. Case mapping works on single code points by range and parity rules, and the string
 * forms apply it in a loop. The functions keep no state between calls; the class checks read two
 * constant, ascending tables.
 */
#include "text/unicode_text.h"

#include <utility>

namespace gw::unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool inRange(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }
bool isEven(char32_t c) { return (c & 1u) == 0; }

// The first code point of every set of ten decimal digits in the Basic Multilingual Plane.
constexpr char32_t kDigitZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
    0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
    0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
    0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

// Letter ranges (inclusive) beyond ASCII, sorted.
constexpr std::pair<char32_t, char32_t> kLetterRanges[] = {
    {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
    {0x00F8, 0x02C1}, {0x02C6, 0x02D1}, {0x02E0, 0x02E4}, {0x02EC, 0x02EC}, {0x02EE, 0x02EE},
    {0x0370, 0x0374}, {0x0376, 0x0377}, {0x037A, 0x037D}, {0x037F, 0x037F}, {0x0386, 0x0386},
    {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x03F5}, {0x03F7, 0x0481},
    {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0560, 0x0588}, {0x05D0, 0x05EA}, {0x0620, 0x064A},
    {0x0671, 0x06D3}, {0x0904, 0x0939}, {0x0E01, 0x0E30}, {0x10A0, 0x10FF}, {0x1E00, 0x1FBC},
    {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x3105, 0x312F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFB00, 0xFB06}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
};

}  // namespace

// ---- Encoding ----

char32_t decodeNext(std::string_view s, std::size_t& i) {
    // The caller guarantees i < s.size(), as this read is unchecked.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    // Smallest value that needs this sequence length. A longer spelling of a smaller value is
    // malformed: C0 AF would give 0x2F, below 0x80.
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // The last continuation byte must lie inside s; otherwise the loop is skipped and nothing is
    // read past the end.
    bool ok = i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ok = false;
        } else {
            // Each continuation byte adds six bits: C3 9F starts with 3, then 3 << 6 | 0x1F gives
            // 0xDF (ß).
            cp = (cp << 6) | (b & 0x3F);
        }
    }
    // Surrogates (D800 to DFFF) are no characters in UTF-8, so they are refused like overlong and
    // too large values.
    if (!ok || cp < minimum || cp > 0x10FFFF || inRange(cp, 0xD800, 0xDFFF)) {
        // Skips one byte only, so a valid character after a broken lead byte survives: C3 41 gives
        // U+FFFD, then 'A'.
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the loop does
    // not reallocate.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out.push_back(decodeNext(s, i));
    return out;
}

bool equalsLowerCased(std::string_view text, std::u32string_view lower) {
    std::size_t i = 0;
    std::size_t k = 0;
    while (i < text.size()) {
        // The size test comes first: it keeps lower[k] in range when text has more code points
        // than lower.
        if (k == lower.size() || toLower(decodeNext(text, i)) != lower[k]) return false;
        ++k;
    }
    // Text ran out first; it is equal only if lower is used up too, so a mere prefix fails.
    return k == lower.size();
}

std::string encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Values above 0x10FFFF have no encoding. The recursion ends at once, since U+FFFD takes
        // the three-byte branch.
        return encode(kReplacement);
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) out += encode(c);
    return out;
}

std::size_t length(std::string_view utf8) { return decode(utf8).size(); }

// ---- Letter case ----

char32_t toLower(char32_t c) {
    if (c < 0x80) return inRange(c, 'A', 'Z') ? c + 32 : c;
    // 0xD7 is the multiplication sign, sitting in the middle of the capitals.
    if (inRange(c, 0xC0, 0xDE) && c != 0xD7) return c + 32;
    if (c == 0x130) return 'i';
    if (inRange(c, 0x100, 0x137) && isEven(c)) return c + 1;
    // Here capitals are odd, while the ranges on either side have them even; 0x138 and 0x149
    // belong to no pair and stay as they are.
    if (inRange(c, 0x139, 0x148) && !isEven(c)) return c + 1;
    if (inRange(c, 0x14A, 0x177) && isEven(c)) return c + 1;
    if (c == 0x178) return 0xFF;
    if (inRange(c, 0x179, 0x17E) && !isEven(c)) return c + 1;
    if ((inRange(c, 0x200, 0x21F) || inRange(c, 0x222, 0x233)) && isEven(c)) return c + 1;
    if (c == 0x386) return 0x3AC;
    if (inRange(c, 0x388, 0x38A)) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (inRange(c, 0x38E, 0x38F)) return c + 63;
    if (inRange(c, 0x391, 0x3AB) && c != 0x3A2) return c + 32;
    if (inRange(c, 0x400, 0x40F)) return c + 80;
    if (inRange(c, 0x410, 0x42F)) return c + 32;
    if ((inRange(c, 0x460, 0x481) || inRange(c, 0x48A, 0x4BF) || inRange(c, 0x4D0, 0x52F)) &&
        isEven(c)) {
        return c + 1;
    }
    if (c == 0x1E9E) return 0xDF;
    if ((inRange(c, 0x1E00, 0x1E95) || inRange(c, 0x1EA0, 0x1EFF)) && isEven(c)) return c + 1;
    if (inRange(c, 0xFF21, 0xFF3A)) return c + 32;
    return c;
}

char32_t toUpper(char32_t c) {
    if (c < 0x80) return inRange(c, 'a', 'z') ? c - 32 : c;
    if (c == 0xB5) return 0x39C;
    if (inRange(c, 0xE0, 0xFE) && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    // Has to come before the parity rule, which would give 0x130 instead of a plain I.
    if (c == 0x131) return 'I';
    if (inRange(c, 0x101, 0x137) && !isEven(c)) return c - 1;
    if (inRange(c, 0x13A, 0x148) && isEven(c)) return c - 1;
    if (inRange(c, 0x14B, 0x177) && !isEven(c)) return c - 1;
    if (inRange(c, 0x17A, 0x17E) && isEven(c)) return c - 1;
    if (c == 0x17F) return 'S';
    if ((inRange(c, 0x201, 0x21F) || inRange(c, 0x223, 0x233)) && !isEven(c)) return c - 1;
    if (c == 0x3AC) return 0x386;
    if (inRange(c, 0x3AD, 0x3AF)) return c - 37;
    // Final sigma shares its capital with 0x3C3. The range rule below would give 0x3A2, which is
    // no letter, and lower-casing the result yields 0x3C3, not 0x3C2.
    if (c == 0x3C2) return 0x3A3;
    if (inRange(c, 0x3B1, 0x3CB)) return c - 32;
    if (c == 0x3CC) return 0x38C;
    if (inRange(c, 0x3CD, 0x3CE)) return c - 63;
    if (inRange(c, 0x430, 0x44F)) return c - 32;
    if (inRange(c, 0x450, 0x45F)) return c - 80;
    if ((inRange(c, 0x461, 0x481) || inRange(c, 0x48B, 0x4BF) || inRange(c, 0x4D1, 0x52F)) &&
        !isEven(c)) {
        return c - 1;
    }
    if ((inRange(c, 0x1E01, 0x1E95) || inRange(c, 0x1EA1, 0x1EFF)) && !isEven(c)) return c - 1;
    if (inRange(c, 0xFF41, 0xFF5A)) return c - 32;
    return c;
}

std::u32string toLower(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out) c = toLower(c);
    return out;
}

std::u32string toUpper(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out) c = toUpper(c);
    return out;
}

// The byte length can change: 0x130 takes two bytes, its lower-case 'i' one.
std::string toLower(std::string_view utf8) { return encode(toLower(decode(utf8))); }
// Works through the UTF-8 directly rather than through the u32string form, because one code point
// may become two letters here.
std::string toUpper(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = decodeNext(utf8, i);
        // Capitals have no sharp s of their own in everyday writing: STRASSE.
        if (c == U'ß')
            out += "SS";
        else
            out += encode(toUpper(c));
    }
    return out;
}

// ---- Character classes ----

bool isLetter(char32_t c) {
    if (c < 0x80) return inRange(c, 'A', 'Z') || inRange(c, 'a', 'z');
    for (const auto& [lo, hi] : kLetterRanges) {
        // Relies on the ascending order: a value below this range, yet above the previous one,
        // lies in a gap. 0xD7 passes 0xC0-0xD6 and stops at 0xD8. An entry added out of order
        // would hide letters.
        if (c < lo) return false;
        if (c <= hi) return true;
    }
    return false;
}

int digitValue(char32_t c) {
    for (char32_t zero : kDigitZeros) {
        // The same early exit as in isLetter, so kDigitZeros must stay sorted. 0x0665 passes
        // 0x0030, then matches 0x0660 and gives 5; 0x003A stops at 0x0660 with -1.
        if (c < zero) return -1;
        if (c <= zero + 9) return static_cast<int>(c - zero);
    }
    return -1;
}

bool isDigit(char32_t c) { return digitValue(c) >= 0; }
bool isLetterOrDigit(char32_t c) { return isLetter(c) || isDigit(c); }

// ---- Resource lines ----

std::vector<std::string_view> splitLines(std::string_view text) {
    // The returned lines are views into the caller's text, which must outlive them.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.substr(start, i - start));
            // CR LF counts as one break; taken singly it would add an empty line. "a\r\n\nb" gives
            // "a", "" and "b".
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Adds a last line that has no break. After a closing break start equals the size, so "a\n"
    // stays one line.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace gw::unicode
