/*
 * Reads the chat phrases and pack titles of one language from a text resource and hands them out
 * by product number. LoadChat drops the old content, fetches the text through the loader and finds
 * the language's column in the header line. It then walks the remaining lines, where '[' selects a
 * pack, '{' adds a title and anything else is a phrase of the current pack. GetChat and GetTitle
 * only read what was stored, so they give empty strings until a load has succeeded.
 */
#include "text/chat.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "text/translator.h"
#include "text/unicode_text.h"

namespace gw {

Chat::Chat(ResourceLoader loader) : loader_(std::move(loader)) {}

void Chat::clear() {
    for (auto& pack : chats_) pack.fill(std::string());
    titles_.clear();
}

bool Chat::LoadChat(Language language) { return LoadChat(languageName(language)); }

bool Chat::LoadChat(std::string_view languageName) {
    // Clearing comes before every early return, so a refused load never leaves phrases of the
    // previous language behind.
    clear();
    if (isSplashScreen || !loader_) return false;
    const auto text = loader_(kResource);
    if (!text) return false;
    const auto lines = unicode::splitLines(*text);
    if (lines.empty()) return false;
    const int column = GetLanguageNumber(unicode::toLower(lines[0]), languageName);

    // -1 means that no '[' line has been read yet; a phrase in that state is refused.
    int pack = -1;
    int phrase = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) continue;
        if (line.front() == '[') {
            const int number = GetProductNrFromFile(line);
            if (number < kFirstProductNr || number >= kFirstProductNr + kPackCount) {
                spdlog::warn("chat resource: line {} names no chat pack", i + 1);
                return false;
            }
            pack = number - kFirstProductNr;
            phrase = 0;
        } else if (line.front() == '{') {
            // Titles are stored in order of appearance, independent of the current pack, so the
            // '{' lines must follow the order of the product numbers.
            titles_.push_back(GetProductTitleFromFile(line, column));
        } else {
            // A pack may have fewer than kPhraseCount phrases, the rest staying empty, but one
            // more ends the load.
            if (pack < 0 || phrase >= kPhraseCount) {
                spdlog::warn("chat resource: line {} is a phrase outside a pack", i + 1);
                return false;
            }
            chats_[static_cast<std::size_t>(pack)][static_cast<std::size_t>(phrase)] =
                GetChatFromFile(line, column);
            ++phrase;
        }
    }
    return true;
}

// ---- Phrases and titles ----

std::vector<std::string> Chat::GetChat(int productNr) const {
    const int pack = productNr - kFirstProductNr;
    if (pack < 0 || pack >= kPackCount) return std::vector<std::string>(kPhraseCount);
    const auto& phrases = chats_[static_cast<std::size_t>(pack)];
    return {phrases.begin(), phrases.end()};
}

std::string Chat::GetTitle(int productNr) const {
    // Widened first so that the subtraction cannot overflow for extreme product numbers.
    const long long pack = static_cast<long long>(productNr) - kFirstProductNr;
    if (pack < 0 || pack >= static_cast<long long>(titles_.size())) return {};
    return titles_[static_cast<std::size_t>(pack)];
}

// ---- Line rules ----

int Chat::GetLanguageNumber(std::string_view header, std::string_view languageName) {
    Translator translator(nullptr);
    translator.SetLanguageName(languageName);
    return translator.GetLanguageNumber(header);
}

std::string Chat::GetChatFromFile(std::string_view s, int indexer) {
    return Translator::GetTranslationFromZeile(s, indexer);
}

// Joins all digits of the line and skips everything else, so "[Pack 1-2]" gives 12. Returns -1
// without digits or above the int range; checking after each digit keeps the long long from
// overflowing.
int Chat::GetProductNrFromFile(std::string_view s) {
    long long number = -1;
    for (char32_t c : unicode::decode(s)) {
        const int digit = unicode::digitValue(c);
        if (digit < 0) continue;
        number = (number < 0 ? 0 : number * 10) + digit;
        if (number > 2147483647LL) return -1;
    }
    return static_cast<int>(number);
}

// Keeps letters, digits and spaces only, which also removes the brace: "{Big Cats!" becomes "Big
// Cats".
std::string Chat::GetProductTitleFromFile(std::string_view s, int indexer) {
    std::u32string kept;
    for (char32_t c : unicode::decode(Translator::GetTranslationFromZeile(s, indexer))) {
        if (unicode::isLetterOrDigit(c) || c == U' ') kept.push_back(c);
    }
    return unicode::encode(kept);
}

}  // namespace gw
