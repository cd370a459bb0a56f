/*
 * Judges a name by folding it to a plain form and comparing that with the slots' names and the
 * word lists. IsAllowed runs its tests in a fixed order: names in use, digit count, exceptions,
 * then substrings, whole short words and endings; the first test that decides ends it.
 * isAllowedCharToI is a second pass that changes look-alike letters and hands the result to
 * IsAllowed. The loader is asked for the lists again on each test, so a caching loader saves
 * repeated reads.
 */
#include "text/name_filter.h"

#include <optional>
#include <utility>
#include <vector>

#include "text/name_rules.h"
#include "text/unicode_text.h"

namespace gw {

namespace {

// A word list's entries, lower-cased. Empty lines are skipped: they would match every name.
std::optional<std::vector<std::string>> loadList(const ResourceLoader& loader,
                                                 std::string_view name) {
    if (!loader) return std::nullopt;
    const auto text = loader(name);
    if (!text) return std::nullopt;
    std::vector<std::string> entries;
    for (std::string_view line : unicode::splitLines(*text)) {
        if (!line.empty()) entries.push_back(unicode::toLower(line));
    }
    return entries;
}

bool listHas(const ResourceLoader& loader, std::string_view name, std::string_view wanted) {
    const auto entries = loadList(loader, name);
    if (!entries) return false;
    for (const std::string& e : *entries) {
        if (e == wanted) return true;
    }
    return false;
}

// Lower case, accents and digit disguises undone. Returns the form with spaces.
std::u32string spacedForm(std::string_view s) {
    // Upper case comes before the table, so accented letters are looked up as capitals, and the
    // result is lowered again at the end to match the list entries. "B05É 1" becomes "bo5é 1",
    // "BO5É 1", then "BOsE i" and finally "bose i".
    std::u32string text =
        unicode::toUpper(unicode::decode(NameFilter::Get0ToO(unicode::toLower(s))));
    for (char32_t& c : text) {
        const char plain = name_rules::CharUmwandelnVonSonderzeichen(c);
        if (plain != '?') {
            c = static_cast<char32_t>(plain);
        } else if (c == U'1') {
            c = U'i';
        } else if (c == U'5') {
            c = U's';
        }
    }
    return unicode::toLower(text);
}

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

NameFilter::NameFilter(ResourceLoader loader) : loader_(std::move(loader)) {}

void NameFilter::SetPlayerNamesSource(PlayerNamesSource source) {
    playerNames_ = std::move(source);
}

// ---- Tests ----

bool NameFilter::IsAllowed(std::string_view s) const {
    // A slot named "B0b" is only found by the typed form, and a slot named "Bob" blocks "B0b" only
    // through the folded form tested below.
    if (CheckIfNameIsVorhanden(s)) return false;

    const std::u32string spacedText = spacedForm(s);
    std::u32string normalisedText;
    int digits = 0;
    for (char32_t c : spacedText) {
        if (c == U' ') continue;
        normalisedText.push_back(c);
        if (unicode::isDigit(c)) ++digits;
    }
    const std::string spaced = unicode::encode(spacedText);
    const std::string normalised = unicode::encode(normalisedText);

    // Zeros, ones and fives are letters by now: "1050222" counts three digits, while "2222222"
    // counts seven and is refused.
    if (digits > kMaxDigits) return false;
    if (CheckIfNameIsVorhanden(normalised)) return false;
    // An exception must equal the whole folded name. It overrides only the word lists that follow,
    // not the digit limit or a name in use.
    if (listHas(loader_, kAusnahmen, normalised)) return true;

    for (std::string_view listName : kLanguageLists) {
        const auto entries = loadList(loader_, listName);
        if (!entries) continue;
        for (const std::string& e : *entries) {
            if (normalised.find(e) != std::string::npos) return false;
        }
    }
    // Short words need the spaced form and must match a whole word, because as substrings they
    // would also hit inside longer words: "ab" refuses "x ab" but not "cab".
    if (const auto shortWords = loadList(loader_, kKurz)) {
        for (const std::string& e : *shortWords) {
            if (CheckKurzeInherits(spaced, e)) return false;
        }
    }
    const auto endings = loadList(loader_, kEndungen);
    if (!endings) return true;
    for (const std::string& e : *endings) {
        if (endsWith(normalised, e)) return false;
    }
    return true;
}

bool NameFilter::isAllowedCharToI(std::string_view s) const {
    if (CheckIfNameIsVorhanden(s)) return false;
    // The exceptions are tested before the letters change, because "lily" would become "iiii" and
    // no longer equal its entry.
    if (listHas(loader_, kAusnahmen, unicode::toLower(s))) return true;
    std::string replaced(s);
    for (char& c : replaced) {
        if (c == 'l' || c == 'j' || c == 'J' || c == 'y' || c == 'Y') c = 'i';
    }
    return IsAllowed(replaced);
}

bool NameFilter::CheckIfNameIsVorhanden(std::string_view s) const {
    if (!playerNames_) return false;
    const PlayerNameLists lists = playerNames_();
    const auto comparable = [](std::string_view name) {
        return name_rules::RemoveLeerzeichen(unicode::toLower(name));
    };
    // A name made only of spaces becomes empty here and so equals a slot whose name is empty.
    const std::string name = comparable(s);
    for (std::size_t i = 0; i < 4; ++i) {
        if (name_rules::CompareTwoStrings(name, comparable(lists.playerNames[i])) ||
            name_rules::CompareTwoStrings(name, comparable(lists.playerNamesSuffix[i]))) {
            return true;
        }
    }
    return false;
}

// ---- Helpers ----

std::string NameFilter::Get0ToO(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c == '0') c = 'o';
    }
    return out;
}

bool NameFilter::CheckKurzeInherits(std::string_view s, std::string_view inherit) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = s.find(' ', start);
        const std::string_view word =
            s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (word == inherit) return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

}  // namespace gw
