/*
 * Finds a line in a translation table and returns its column for the current language. Both kinds
 * of lookup ask the loader for the table, let the header line choose the column and cut that
 * column out of the line found; one finds the line by its text, the other by its number. They
 * share language_, so it has to be set before TranslateEverything, which feeds each field's
 * current text back through the keyed lookup. That works because a line matches on any of its
 * columns, so a text shown in the old language still leads to its line.
 */
#include "text/translator.h"

#include <algorithm>
#include <utility>

#include "text/unicode_text.h"

namespace gw {

namespace {

constexpr char kSeparator = '|';

// A list not named here falls back to the main table, so a new list with news texts has to be
// added here as well as to kListOrder.
bool usesNewsTable(Translator::TextFieldList list) {
    return list == Translator::TextFieldList::description_Txts_News_01 ||
           list == Translator::TextFieldList::description_Txts_News_02 ||
           list == Translator::TextFieldList::sonstiges_Normal_Txts;
}

// TranslateEverything reaches fields only through this array: a field registered under a list that
// is missing here would never be re-translated.
constexpr Translator::TextFieldList kListOrder[] = {
    Translator::TextFieldList::singlePlayerDescriptions,
    Translator::TextFieldList::multiplayerDescriptions,
    Translator::TextFieldList::sonstiges,
    Translator::TextFieldList::description_Txts_News_01,
    Translator::TextFieldList::description_Txts_News_02,
    Translator::TextFieldList::sonstiges_Normal_Txts,
};

// Does one "|"-separated column of line equal the already lower-cased search text?
bool lineHasColumn(std::string_view line, std::u32string_view lowerSearch) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(kSeparator, start);
        const std::string_view column = line.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (unicode::equalsLowerCased(column, lowerSearch)) return true;
        if (end == std::string_view::npos) return false;
        // After a trailing separator start equals the line's length, which find and substr both
        // accept, so "a|" is tested as two columns, "a" and an empty one.
        start = end + 1;
    }
}

}  // namespace

Translator::Translator(ResourceLoader loader) : loader_(std::move(loader)) {}

// ---- Language ----

void Translator::SetLanguage(Language language) { language_ = std::string(languageName(language)); }

void Translator::SetLanguageName(std::string_view savedName) {
    // Only the five names can match a header; anything longer is no language, whatever its size.
    constexpr std::size_t kLongestName = 7;  // "english", "italian", "spanish"
    // Cleared first, so both ways of rejecting a value below leave no language set instead of
    // keeping the previous one.
    language_.clear();
    if (savedName.size() > kLongestName * 4) return;  // four bytes a letter at most
    const std::string lower = unicode::toLower(savedName);
    // The lower-cased form is stored because GetLanguageNumber compares bytes exactly: "French" is
    // kept as "french".
    if (parseLanguage(lower)) language_ = lower;
}

// ---- Lookups ----

std::string Translator::GetTranslation(std::string_view s) const {
    return keyedLookup(kMainTable, s);
}
std::string Translator::GetMeldeTranslation(std::string_view s) const {
    return keyedLookup(kMeldungTable, s);
}
std::string Translator::GetShopTranslation(std::string_view s) const {
    return keyedLookup(kShopTable, s);
}
std::string Translator::GetNewsTranslation(std::string_view s) const {
    return keyedLookup(kNewsTable, s);
}

std::string Translator::GetTutorialTranslation(int tutorialCounter,
                                               std::string_view searchCategory) const {
    if (!searchCategory.empty()) return {};
    return numberedLookup(kTutorialTable, tutorialCounter);
}

std::string Translator::GetScreenshotTranslation(int screenshotCounter) const {
    return numberedLookup(kScreenshotTable, screenshotCounter);
}

std::string Translator::keyedLookup(std::string_view table, std::string_view s) const {
    const auto text = loader_ ? loader_(table) : std::nullopt;
    // The lines are views into text, so text has to outlive the loop; the result is copied out
    // before it goes.
    const auto lines = text ? unicode::splitLines(*text) : std::vector<std::string_view>();
    if (!lines.empty()) {
        const int column = GetLanguageNumber(lines[0]);
        // Lower-cased once for the whole table, since lineHasColumn folds only the column side of
        // the comparison.
        const std::u32string lowerSearch = unicode::toLower(unicode::decode(s));
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            if (lineHasColumn(lines[i], lowerSearch)) {
                return GetTranslationFromZeile(lines[i], column);
            }
        }
    }
    // Reached when the table is missing or no line matched. A line that matched but has an empty
    // or absent column has already returned above, so it is not reported.
    if (missingText_ && !s.empty()) missingText_(table, s);
    return {};
}

std::string Translator::numberedLookup(std::string_view table, int number) const {
    if (!loader_ || number < 1) return {};
    const auto text = loader_(table);
    if (!text) return {};
    const auto lines = unicode::splitLines(*text);
    if (lines.empty()) return {};
    const int column = GetLanguageNumber(lines[0]);
    int count = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        // Blank lines do not count: with a header, "a|b", a blank line and "c|d", number 2 gives
        // the line "c|d".
        if (++count == number) return GetTranslationFromZeile(lines[i], column);
    }
    return {};
}

// ---- Text fields ----

void Translator::TranslateTextField(const TextField& tm, std::string_view overloadedTxt) const {
    if (!tm.setText) return;
    // A given text is the search key and the field's own text is then not read. With neither a
    // given text nor a getter the field stays as it is.
    if (!overloadedTxt.empty()) {
        tm.setText(GetTranslation(overloadedTxt));
    } else if (tm.getText) {
        tm.setText(GetTranslation(tm.getText()));
    }
}

Translator::RegistrationId Translator::RegisterTextField(TextFieldList list, TextField field) {
    Entry entry;
    // Ids only count upwards and are not reused, so an old id passed to Unregister cannot remove a
    // later entry.
    entry.id = nextId_++;
    entry.isField = true;
    entry.list = list;
    entry.field = std::move(field);
    entries_.push_back(std::move(entry));
    return entries_.back().id;
}

Translator::RegistrationId Translator::RegisterRetranslation(std::function<void()> retranslate) {
    Entry entry;
    entry.id = nextId_++;
    // isField stays false, which is what puts this entry in the second pass of
    // TranslateEverything.
    entry.retranslate = std::move(retranslate);
    entries_.push_back(std::move(entry));
    return entries_.back().id;
}

void Translator::Unregister(RegistrationId id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void Translator::TranslateEverything() {
    // The order of work is fixed before anything runs; each step looks its entry up again,
    // so an entry removed by an earlier step is never called.
    std::vector<RegistrationId> order;
    order.reserve(entries_.size());
    // One pass over the entries for each list, so fields of the same list keep the order in which
    // they were registered.
    for (TextFieldList list : kListOrder) {
        for (const Entry& e : entries_) {
            if (e.isField && e.list == list) order.push_back(e.id);
        }
    }
    for (const Entry& e : entries_) {
        if (!e.isField) order.push_back(e.id);
    }
    for (RegistrationId id : order) {
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) continue;
        if (!it->isField) {
            const auto call = it->retranslate;  // a copy: the call may unregister itself
            if (call) call();
            continue;
        }
        // Copied so that the setter stays alive while it runs, even if it unregisters its own
        // field and the entry is erased.
        const TextField field = it->field;
        if (!field.getText || !field.setText) continue;
        const std::string current = field.getText();
        field.setText(usesNewsTable(it->list) ? GetNewsTranslation(current)
                                              : GetTranslation(current));
    }
}

// ---- Diagnostics ----

void Translator::SetMissingTextListener(
    std::function<void(std::string_view table, std::string_view s)> l) {
    missingText_ = std::move(l);
}

// ---- Line rules ----

int Translator::GetLanguageNumber(std::string_view header) const {
    const std::string& wanted = language_;  // lower case already, or empty: matches no name
    // For "english|french|german", "french" returns 1 at the second name. "german" matches neither
    // compared name and returns 2, the number of separators, which is its own column; an unknown
    // or empty language gets that last column too.
    int count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = header.find(kSeparator, start);
        if (end == std::string_view::npos) return count;  // the last name is never compared
        if (!wanted.empty() && header.substr(start, end - start) == wanted) return count;
        ++count;
        start = end + 1;
    }
}

std::string Translator::GetGesuchteZeileFromFile(std::string_view s, std::string_view gesucht) {
    return lineHasColumn(s, unicode::toLower(unicode::decode(gesucht))) ? std::string(s)
                                                                        : std::string();
}

std::string Translator::GetTranslationFromZeile(std::string_view s, int indexer) {
    if (indexer < 0) return {};
    std::size_t start = 0;
    // Each round skips one column. In "a|b|c", indexer 1 moves start to 2 and gives "b"; indexer 3
    // finds no third separator and gives the empty text.
    for (int i = 0; i < indexer; ++i) {
        const std::size_t end = s.find(kSeparator, start);
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
    const std::size_t end = s.find(kSeparator, start);
    return std::string(
        s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

namespace {
std::string orKey(std::string text, std::string_view key) {
    // Covers a key without a line and a line whose column is empty alike, so the caller shows the
    // key instead of a blank.
    if (text.empty()) return std::string(key);
    return text;
}
}  // namespace

std::string Translator::Translate(std::string_view key) const {
    return orKey(GetTranslation(key), key);
}
std::string Translator::TranslateMelde(std::string_view key) const {
    return orKey(GetMeldeTranslation(key), key);
}
std::string Translator::TranslateShop(std::string_view key) const {
    return orKey(GetShopTranslation(key), key);
}

}  // namespace gw
