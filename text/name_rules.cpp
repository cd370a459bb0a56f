/*
 * Decodes UTF-8 to code points, applies the rules there and encodes the result again, so that an
 * accented letter counts as one character. A zero-width space ends the part of a name that
 * matters: the helpers that remove spaces or final digits cut there first. SetAllPlayerNames
 * builds on these helpers to find slots with the same base name and to count their numbers up. No
 * state is kept between calls.
 */
#include "text/name_rules.h"

#include <cstddef>

#include "text/unicode_text.h"

namespace gw::name_rules {

namespace {

using unicode::kZeroWidthSpace;

std::u32string cutAtZeroWidthSpace(std::u32string_view s) {
    const std::size_t end = s.find(kZeroWidthSpace);
    return std::u32string(s.substr(0, end));
}

std::u32string withoutSpaces(std::u32string_view s) {
    std::u32string out;
    for (char32_t c : cutAtZeroWidthSpace(s)) {
        if (c != U' ') out.push_back(c);
    }
    return out;
}

std::u32string removeLastDigits(std::u32string_view s) {
    std::u32string result;
    std::u32string pending;
    bool afterSpace = false;
    for (char32_t c : cutAtZeroWidthSpace(s)) {
        // Digits after a space wait in pending until it is known whether another character
        // follows: "ab 12" loses them at the end, while "ab 12c" gets them back before the "c".
        if (unicode::isDigit(c)) {
            (afterSpace ? pending : result).push_back(c);
        } else if (c == U' ') {
            afterSpace = true;
            result.push_back(c);
        } else {
            result += pending;
            pending.clear();
            afterSpace = false;
            result.push_back(c);
        }
    }
    return result;
}

// The comparison form of the numbering: cut, without spaces, lower case.
std::u32string plain(std::u32string_view s) { return unicode::toLower(withoutSpaces(s)); }

// The last word of a name: the characters after its last space (a space at the very end
// starts no word), without spaces.
std::u32string lastWord(std::u32string_view name) {
    std::size_t start = 0;
    if (name.size() >= 2) {
        // The search starts at size - 2 to pass over a final space: "ab 12 " still yields "12".
        // The size check keeps that subtraction from wrapping around.
        const std::size_t space = name.find_last_of(U' ', name.size() - 2);
        if (space != std::u32string_view::npos) start = space + 1;
    }
    return withoutSpaces(name.substr(start));
}

bool onlyDigits(std::u32string_view s) {
    if (s.empty()) return false;
    for (char32_t c : s) {
        if (!unicode::isDigit(c)) return false;
    }
    return true;
}

// Adds one to a number written in decimal digits of any script; the result is in ASCII.
std::u32string plusOne(std::u32string_view digits) {
    std::u32string n;
    for (char32_t c : digits) n.push_back(static_cast<char32_t>(U'0' + unicode::digitValue(c)));
    std::size_t i = n.size();
    while (i > 0) {
        --i;
        if (n[i] != U'9') {
            ++n[i];
            return n;
        }
        n[i] = U'0';
    }
    // Only nines reach this point: "99" became "00" and turns into "100", while "129" already
    // returned as "130". Counting on the digits themselves means a long number cannot overflow an
    // integer.
    return U"1" + n;
}

std::u32string decimal(int k) {
    std::u32string out;
    for (char c : std::to_string(k)) out.push_back(static_cast<char32_t>(c));
    return out;
}

}  // namespace

// ---- Typing ----

std::string CheckEditOnlineNameForLetterAndNumbers(std::string_view typed) {
    const std::u32string text = unicode::decode(typed);
    std::u32string kept;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const bool asciiLetterOrBracket = c >= 65 && c <= 122 && c != 95 && c != U'^' && c != U'`';
        // The space rule looks at the typed characters, not the kept ones: "a  b" loses its second
        // space, and "a# b" becomes "a b".
        if (CheckIfCharIsAllowed(c) || unicode::isDigit(c) || asciiLetterOrBracket ||
            (c == U' ' && i != 0 && text[i - 1] != U' ')) {
            kept.push_back(c);
        }
    }
    return unicode::encode(kept);
}

// ---- Accented letters ----

char CharUmwandelnVonSonderzeichen(char32_t c) {
    // Codes between the ranges, such as 198 (Æ), 215 (×) and 216 (Ø), have no plain letter here
    // and fall through to '?', which callers read as "not converted".
    if (c >= 192 && c <= 197) return 'A';
    if (c == 199) return 'C';
    if (c >= 200 && c <= 203) return 'E';
    if (c >= 204 && c <= 207) return 'I';
    if (c == 208) return 'D';
    if (c == 209) return 'N';
    if (c >= 210 && c <= 214) return 'O';
    if (c >= 217 && c <= 220) return 'U';
    if (c == 221) return 'Y';
    if (c >= 224 && c <= 229) return 'a';
    if (c == 231) return 'c';
    if (c >= 232 && c <= 235) return 'e';
    if (c >= 236 && c <= 239) return 'i';
    if (c == 240) return 'o';
    if (c == 241) return 'n';
    if (c >= 242 && c <= 246) return 'o';
    if (c >= 249 && c <= 252) return 'u';
    if (c == 253) return 'y';
    return '?';
}

bool CheckIfCharIsAllowed(char32_t c) {
    return CharUmwandelnVonSonderzeichen(c) != '?' || c == 223;
}

// ---- String operations ----

std::string RemoveBreitenlosesLeerzeichenVonString(std::string_view s) {
    return unicode::encode(cutAtZeroWidthSpace(unicode::decode(s)));
}

std::string RemoveLeerzeichen(std::string_view s) {
    return unicode::encode(withoutSpaces(unicode::decode(s)));
}

std::string RemoveLastDigits(std::string_view s) {
    return unicode::encode(removeLastDigits(unicode::decode(s)));
}

bool hasMinimumOneCharacter(std::string_view s) {
    for (char32_t c : unicode::decode(s)) {
        if (unicode::isLetterOrDigit(c)) return true;
    }
    return false;
}

bool CompareTwoStrings(std::string_view a, std::string_view b) {
    std::u32string x;
    std::u32string y;
    for (char32_t c : unicode::decode(a)) {
        // Zero-width spaces are only left out here, not used as a cut: "a", U+200B, "b" compares
        // as "ab". The lengths below are then counted in characters, not bytes.
        if (c != kZeroWidthSpace) x.push_back(c);
    }
    for (char32_t c : unicode::decode(b)) {
        if (c != kZeroWidthSpace) y.push_back(c);
    }
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i] && x[i] != U'\t' && y[i] != U'\t') return false;
    }
    return true;
}

// ---- Equal names ----

std::array<std::string, 4> SetAllPlayerNames(const std::array<std::string, 4>& playerNames) {
    std::array<std::u32string, 4> entered;
    std::array<std::u32string, 4> shown;
    for (std::size_t i = 0; i < 4; ++i) {
        entered[i] = unicode::decode(playerNames[i]);
        // entered stays as typed, so that later steps can tell by comparing it with shown which
        // slots have already been renumbered.
        shown[i] = unicode::toLower(entered[i]);
    }
    for (std::size_t a = 0; a < 4; ++a) {
        // k restarts for each a and grows across its matches, which gives four equal "player"
        // entries the numbers 2, 3 and 4 after the first.
        int k = 1;
        for (std::size_t c = a + 1; c < 4; ++c) {
            // Only a slot that has not been given a number in this pass.
            if (unicode::toLower(cutAtZeroWidthSpace(shown[c])) !=
                unicode::toLower(cutAtZeroWidthSpace(entered[c]))) {
                continue;
            }
            if (withoutSpaces(removeLastDigits(entered[a])) !=
                withoutSpaces(removeLastDigits(entered[c]))) {
                continue;
            }
            std::u32string w = lastWord(cutAtZeroWidthSpace(entered[c]));
            shown[c] = removeLastDigits(shown[c]);
            // A candidate is checked against what each other slot typed as well as what it shows.
            // For "player", "player", "player 2" the second slot passes over 2, which the third
            // typed, and becomes "player 3".
            const auto clashes = [&](const std::u32string& candidate, std::size_t j) {
                const std::u32string p = plain(candidate);
                return p == plain(entered[j]) || p == plain(shown[j]);
            };
            if (onlyDigits(w)) {
                // The name already ends in a number: count on from it.
                bool clash = true;
                // After a change the scan runs again, since the new number may hit a slot already
                // passed. "ab 9" entered twice gives "ab 10" for the second.
                while (clash) {
                    clash = false;
                    for (std::size_t j = 0; j < 4; ++j) {
                        if (j != c && clashes(shown[c] + w, j)) {
                            w = plusOne(w);
                            clash = true;
                        }
                    }
                }
                if (shown[c].empty() || shown[c].back() != U' ') shown[c].push_back(U' ');
                shown[c] += w;
            } else {
                // The number is attached to base each time, so a retry replaces "player 2" by
                // "player 3" instead of extending it.
                const std::u32string base = shown[c];
                bool clash = true;
                while (clash) {
                    clash = false;
                    for (std::size_t j = 0; j < 4; ++j) {
                        if (j != c && clashes(shown[c], j)) {
                            ++k;
                            shown[c] = base + U" " + decimal(k);
                            clash = true;
                        }
                    }
                }
            }
        }
    }
    std::array<std::string, 4> result;
    // Slots that got no number still carry the text after their zero-width space.
    for (std::size_t i = 0; i < 4; ++i) result[i] = unicode::encode(cutAtZeroWidthSpace(shown[i]));
    return result;
}

}  // namespace gw::name_rules
