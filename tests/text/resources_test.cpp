// The game's translation tables: their form, and that every text the game looks up has its
// line in all five languages. The lookups are read from the game's sources, so a text that
// a screen starts to use cannot be forgotten here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "text/translator.h"
#include "text/unicode_text.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// Compared as one whole string, so both the language names and their order are fixed for every
// table.
constexpr std::string_view kHeader = "english|french|german|italian|spanish";

// Keeps empty columns, so n separators always give n + 1 entries: "a||b" becomes "a", "", "b", and
// an empty line becomes one empty column. That lets the form test report a missing column and an
// unfilled one separately.
std::vector<std::string> columnsOf(std::string_view line) {
    std::vector<std::string> columns;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find('|', start);
        // Without a further separator the length is npos, which takes the rest of the line as the
        // last column.
        columns.emplace_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return columns;
        start = end + 1;
    }
}

// A missing table is recorded as a failure here and comes back as an empty list. The check is an
// EXPECT because a gtest ASSERT can't be used in a function that returns a value; callers must
// cope with the empty list themselves.
std::vector<std::string> textLines(std::string_view table) {
    const auto text = loadResourceText(defaultResourceRoot(), table);
    EXPECT_TRUE(text) << table;
    std::vector<std::string> lines;
    if (!text) return lines;
    // The lines are copied into strings because the views point into the local text, which is gone
    // after the return.
    for (std::string_view line : unicode::splitLines(*text)) lines.emplace_back(line);
    return lines;
}

// Tables looked up by a text. Only these go through the check that each text leads back to one
// line; the numbered ones below are looked up by a line or caption number instead.
const std::string_view kKeyedTables[] = {Translator::kMainTable, Translator::kMeldungTable,
                                         Translator::kShopTable, Translator::kNewsTable};
const std::string_view kNumberedTables[] = {Translator::kTutorialTable,
                                            Translator::kScreenshotTable};

TEST(TranslationTables, EveryLineHasFiveFilledColumnsUnderTheLanguageHeader) {
    std::vector<std::string_view> tables(std::begin(kKeyedTables), std::end(kKeyedTables));
    tables.insert(tables.end(), std::begin(kNumberedTables), std::end(kNumberedTables));
    for (std::string_view table : tables) {
        const auto lines = textLines(table);
        ASSERT_FALSE(lines.empty()) << table;
        EXPECT_EQ(lines[0], kHeader) << table;
        // Index 0 is the header. Blank lines are skipped but still counted, so i + 1 in the
        // messages is the line number an editor shows.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            const auto columns = columnsOf(lines[i]);
            // An ASSERT, so the first line with a wrong column count ends the whole test,
            // including the tables still to come.
            ASSERT_EQ(columns.size(), 5u) << table << " line " << i + 1;
            for (const std::string& c : columns) {
                EXPECT_FALSE(c.empty()) << table << " line " << i + 1;
                EXPECT_TRUE(c.front() != ' ' && c.back() != ' ') << table << " line " << i + 1;
            }
        }
    }
}

// A field is re-translated from whatever language it shows, so every text of a keyed table
// must lead back to its own line.
TEST(TranslationTables, EveryTextLeadsBackToItsOwnLine) {
    for (std::string_view table : kKeyedTables) {
        const auto lines = textLines(table);
        std::map<std::string, std::size_t> firstLine;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            for (const std::string& c : columnsOf(lines[i])) {
                const auto [it, fresh] = firstLine.emplace(unicode::toLower(c), i);
                EXPECT_TRUE(fresh || it->second == i)
                    << table << ": \"" << c << "\" of line " << i + 1 << " already stands in line "
                    << it->second + 1;
            }
        }
    }
}

// Pins each count from both sides: the last number must give a text and the next one must give
// none. Adding a tutorial line or a caption therefore means changing the numbers here.
TEST(TranslationTables, TutorialAndScreenshotCounts) {
    Translator translator(resourceLoaderFor(defaultResourceRoot()));
    for (Language language : kAllLanguages) {
        translator.SetLanguage(language);
        for (int line = 1; line <= 12; ++line) {
            EXPECT_FALSE(translator.GetTutorialTranslation(line, "").empty()) << line;
        }
        EXPECT_EQ(translator.GetTutorialTranslation(13, ""), "");
        for (int caption = 1; caption <= 6; ++caption) {
            EXPECT_FALSE(translator.GetScreenshotTranslation(caption).empty()) << caption;
        }
        EXPECT_EQ(translator.GetScreenshotTranslation(7), "");
    }
}

// ---- Reading the lookups out of the sources ----

struct Lookup {
    std::string table;  // resource name
    std::string text;
    // "file:line" for a lookup found in the sources, "known" for one from the fixed list; used
    // only in failure messages.
    std::string where;
};

// Keyed by the bare method name, whatever object it is called on. A new lookup method stays
// invisible to the scanner until it is entered here.
const std::map<std::string, std::string_view> kOperations = {
    {"GetTranslation", Translator::kMainTable},
    {"GetMeldeTranslation", Translator::kMeldungTable},
    {"GetShopTranslation", Translator::kShopTable},
    {"GetNewsTranslation", Translator::kNewsTable},
};

// Plain ASCII ranges, independent of the locale and well defined for negative char values, which
// the bytes of UTF-8 letters can be.
bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a string literal starting at s[i] == '"'; returns its text and moves i past it.
std::string readLiteral(const std::string& s, std::size_t& i) {
    std::string out;
    ++i;
    // Also ends at the end of the input, so an unterminated literal leaves i past the end; callers
    // test i against the size before they read on.
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char e = s[i + 1];
            i += 2;
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    const auto cp = static_cast<char32_t>(std::stoul(s.substr(i, 4), nullptr, 16));
                    out += unicode::encode(cp);
                    i += 4;
                    break;
                }
                // Covers \" and \\, which stand for the character after the backslash.
                default:
                    out += e;
            }
        } else {
            out += s[i++];
        }
    }
    ++i;
    return out;
}

// Newlines count as space, so a call may be broken over several lines.
void skipSpace(const std::string& s, std::size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
}

// Finds Get...Translation( "literal" ) outside comments; only whole literal arguments count.
void scanSource(const std::string& s, const std::string& file, std::vector<Lookup>& found) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            // Stops on the newline itself, which the next round steps over. A comment on a last
            // line without a newline ends the scan.
            i = s.find('\n', i);
            if (i == std::string::npos) return;
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos) return;
            i += 2;
        } else if (s[i] == '"') {
            // Read only to get past it: a lookup or a // inside a string must not be taken for
            // code.
            readLiteral(s, i);
        } else if (s[i] == '\'') {
            // Steps over the whole character literal, three characters for 'x' and four for '\n'.
            // Otherwise '"' would seem to open a string and swallow the code after it.
            i += (i + 1 < s.size() && s[i + 1] == '\\') ? 4 : 3;
        } else if (isIdentifierChar(s[i])) {
            // The identifier is consumed whole before it is compared, so GetTranslationFromZeile
            // does not match GetTranslation.
            const std::size_t start = i;
            while (i < s.size() && isIdentifierChar(s[i])) ++i;
            const auto op = kOperations.find(s.substr(start, i - start));
            if (op == kOperations.end()) continue;
            // Looks ahead with its own index while i stays just behind the name. The arguments are
            // then scanned again by the main loop, which finds a lookup nested inside another one.
            std::size_t j = i;
            skipSpace(s, j);
            if (j >= s.size() || s[j] != '(') continue;
            ++j;
            skipSpace(s, j);
            if (s.compare(j, 2, "u8") == 0) j += 2;
            if (j >= s.size() || s[j] != '"') continue;
            std::string text;
            while (j < s.size() && s[j] == '"') {  // adjacent literals join
                text += readLiteral(s, j);
                skipSpace(s, j);
            }
            // The closing bracket must follow the literal directly. "Avatar" + suffix is dropped,
            // because its full text is known only at run time.
            if (j < s.size() && s[j] == ')') {
                // Counts the newlines before the method name, so a call spread over several lines
                // is reported where it begins.
                const auto line =
                    std::count(s.begin(), s.begin() + static_cast<long>(start), '\n') + 1;
                found.push_back({std::string(op->second), text, file + ":" + std::to_string(line)});
            }
        } else {
            ++i;
        }
    }
}

std::vector<Lookup> lookupsInSources() {
    std::vector<Lookup> found;
    const fs::path root = GW_SOURCE_DIR;
    for (const char* folder :
         {"match", "screens", "online", "shop", "profile", "text", "audio", "services", "app"}) {
        const fs::path dir = root / folder;
        // A folder that does not exist is passed over silently, and one that is not in the list is
        // never scanned.
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string source{std::istreambuf_iterator<char>(in), {}};
            scanSource(source, fs::relative(entry.path(), root).string(), found);
        }
    }
    return found;
}

// The texts the game is known to pass as they stand, whether or not their screen exists yet.
std::vector<Lookup> knownLookups() {
    // clang-format off
    const std::map<std::string_view, std::vector<const char*>> texts = {
        {Translator::kMainTable,
         {"Connected!", "Continue", "Do you want to kick", "Exit", "Game Settings", "Hard", "Human",
          "In use!", "Is Connecting To Server", "Medium", "Menu", "More memo packs are coming soon!",
          "New Highscore!!!", "No new Highscore!!!", "Not in use!", "Pause", "Random", "Rematch",
          "Room", "Sold out!", "Thank you! All memo packs are sold out!", "Tie!!!", "Time Out!",
          "Total", "Turn", "Wins!!!", "wirklich kicken", "Easy", "Expert", "Played Games",
          "Played Friends Games", "Wins", "Win Rate", "Maximum Wins In Row", "Earned Coins",
          "Total Score", "Average Score", "Play Match", "Searching for opponent",
          "Is Joining Friends Room", "Create Match", "Is Creating Friends Room",
          "Find 3 memos that belong together!", "Tap on a memo card!", "Awesome!", "Great!",
          "Very good!", "Very nice!", "Wow!", "Perfect!", "Only 1 left!", "You almost made it!",
          "Left!", "Share Room Name", "Online Multiplayer", "Tutorial"}},
        {Translator::kMeldungTable,
         {"Can not join Room!", "Copied!", "Disconnected!", "Game has already started!",
          "Game has just begun!", "Host left room!", "No Internet Connection!", "Not enough coins!",
          "Not enough players in game!", "Pasted Successfully!", "Player", "Shared Successfully!",
          "Successfully bought", "You have been Kicked!", "You left game!", "You left room!",
          "You was Kicked!", "joined room!", "left room!", "Too long to Paste!",
          "Your last room name is taken: your room has a new name!"}},
        {Translator::kShopTable,
         {"Avatar", "Backcard", "Background", "Viking", "Girl", "Cat", "Frog", "Owl", "Mr Unknown",
          "Mime Artist", "Bird", "Pumpkin Head", "Ghost", "Cook", "Princess", "Dino", "Magician",
          "Little Witch", "Mrs Professor", "Pig", "Dog", "Clown", "Org", "Cowgirl", "Girl 2",
          "Fairy"}},
        {Translator::kNewsTable,
         {"Getting Started", "Tournament Coming soon!",
          "In the next coming weeks a new mode for playing online will be available!",
          "Gallowind is just a new game and will be updated every few weeks with brand new "
          "content such as new memory cards, backgrounds ..."}},
    };
    // clang-format on
    std::vector<Lookup> lookups;
    // Flattens the lists into the same form the scanner yields, so both sources share one check.
    for (const auto& [table, list] : texts) {
        for (const char* text : list) lookups.push_back({std::string(table), text, "known"});
    }
    return lookups;
}

// Any table not named here falls through to the main one, so a table added to kOperations needs
// its own branch too.
std::string lookUp(const Translator& t, const std::string& table, const std::string& text) {
    if (table == Translator::kMeldungTable) return t.GetMeldeTranslation(text);
    if (table == Translator::kShopTable) return t.GetShopTranslation(text);
    if (table == Translator::kNewsTable) return t.GetNewsTranslation(text);
    return t.GetTranslation(text);
}

// An empty answer counts as a missing text. The EXPECT lets the loops run on, so one run lists
// every gap in every language.
void expectTranslatedEverywhere(const std::vector<Lookup>& lookups) {
    Translator translator(resourceLoaderFor(defaultResourceRoot()));
    for (const Lookup& l : lookups) {
        for (Language language : kAllLanguages) {
            translator.SetLanguage(language);
            EXPECT_FALSE(lookUp(translator, l.table, l.text).empty())
                << "\"" << l.text << "\" (" << l.where << ") has no " << languageName(language)
                << " text in " << l.table;
        }
    }
}

TEST(TranslationCoverage, TheScannerFindsLiteralLookupsOnly) {
    std::vector<Lookup> found;
    // The src delimiter is needed because the sample itself contains )" which would end a plain
    // raw string early.
    scanSource(R"src(
        // GetTranslation("in a comment")
        /* GetMeldeTranslation("in a block") */
        auto a = translator.GetTranslation("Game Settings");
        auto b = tr->GetMeldeTranslation( "Not enough "
                                          "coins!" );
        auto c = GetTranslation(name);
        auto d = GetShopTranslation("Avatar" + suffix);
        auto e = GetNewsTranslation(u8"Getting Started");
        auto f = GetTranslationFromZeile("x", 1);
        const char* g = "GetTranslation(\"in a string\")";
        char h = '"'; auto i = GetTranslation("Quote \"x\"");
    )src",
               "sample", found);
    // The four are a, b, e and i. Both comments, the variable, the sum, the longer method name and
    // the call inside a string must yield nothing. An ASSERT, since the lines below index the
    // list.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].text, "Game Settings");
    EXPECT_EQ(found[1].text, "Not enough coins!");
    EXPECT_EQ(found[1].table, Translator::kMeldungTable);
    EXPECT_EQ(found[2].text, "Getting Started");
    EXPECT_EQ(found[3].text, "Quote \"x\"");
}

TEST(TranslationCoverage, EveryTextTheSourcesLookUpHasItsLine) {
    expectTranslatedEverywhere(lookupsInSources());
}

// Complements the scan, which can't see texts that reach a lookup through a variable.
TEST(TranslationCoverage, EveryKnownTextHasItsLine) { expectTranslatedEverywhere(knownLookups()); }

}  // namespace
}  // namespace gw
