/*
 * Runs Translator on small in-memory tables to fix its rules for finding a line, choosing the
 * language column and rewriting registered text fields. The fixture fills a FakeResources map
 * whose loader the translator holds, and because the two share that map, a test can replace a
 * table after the translator exists. A lookup finds a line by its text or number and then takes
 * the column that the table's header gives for the current language. The field tests go through
 * getters and setters, so they also show the order of a full pass. The last tests cover the
 * caching loader and a translator that has no loader.
 */
#include "text/translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_fixture.h"

namespace gw {
namespace {

constexpr const char* kHeader = "english|french|german|italian|spanish";

// The tables carry the awkward cases on purpose: a key with a trailing space above the plain one,
// a key that appears twice, a line with only three columns, blank lines, and a table with a byte
// order mark and Windows line ends.
class TranslatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resources.set("Translations/translation",
                      std::string(kHeader) +
                          "\n"
                          "Menu |Carte|Speisekarte|Carta|Carta\n"
                          "Menu|Menu|Menü|Menu|Menú\n"
                          "Rematch|Revanche|Revanche|Rivincita|Revancha\n"
                          "Tie!!!|Égalité !!!|Unentschieden!!!|Pareggio!!!|¡¡¡Empate!!!\n"
                          "Tie!!!|second|zweite|seconda|segunda\n"
                          "Half|Moitié|Hälfte\n");
        // Starts with the UTF-8 byte order mark and ends its lines with \r\n. A \r that was kept
        // would show up at the end of the Spanish text, which is the last column.
        resources.set("Translations/meldungTranslation",
                      std::string("\xEF\xBB\xBF") + kHeader +
                          "\r\n\r\nNot enough coins!|Pas assez de pièces !|Nicht genug Münzen!|"
                          "Monete insufficienti!|¡No tienes suficientes monedas!\r\n");
        // The blank lines and the line whose first column is two spaces separate "empty" from
        // "only spaces" when lines are counted.
        resources.set("Translations/tutorialTranslation", std::string(kHeader) +
                                                              "\n\n"
                                                              "one|un|eins|uno|uno\n"
                                                              "\n\n"
                                                              "two|deux|zwei|due|dos\n"
                                                              "  |blank|leer|vuoto|vacío\n"
                                                              "three|trois|drei|tre|tres\n");
        resources.set("Translations/screenshotTranslations",
                      std::string(kHeader) + "\nfirst|premier|erste|primo|primero\n");
    }

    // Must be declared before translator, whose initializer calls resources.loader(). The loader
    // shares the map, so the tables set in SetUp, after construction, are still seen.
    testing::FakeResources resources;
    Translator translator{resources.loader()};
};

TEST_F(TranslatorTest, KeyedLookupIgnoresLetterCaseAndTakesTheCurrentLanguage) {
    translator.SetLanguage(Language::german);
    EXPECT_EQ(translator.GetMeldeTranslation("Not enough coins!"), "Nicht genug Münzen!");
    EXPECT_EQ(translator.GetMeldeTranslation("not enough coins!"), "Nicht genug Münzen!");
    EXPECT_EQ(translator.GetMeldeTranslation("NOT ENOUGH COINS!"), "Nicht genug Münzen!");
    translator.SetLanguage(Language::spanish);
    EXPECT_EQ(translator.GetMeldeTranslation("Not enough coins!"),
              "¡No tienes suficientes monedas!");
    // Letter case is folded for accented letters too.
    translator.SetLanguage(Language::english);
    EXPECT_EQ(translator.GetTranslation("ÉGALITÉ !!!"), "Tie!!!");
}

TEST_F(TranslatorTest, SearchTextMayStandInAnyColumn) {
    translator.SetLanguage(Language::italian);
    EXPECT_EQ(translator.GetTranslation("Revanche"), "Rivincita");  // from French or German
    EXPECT_EQ(translator.GetTranslation("Égalité !!!"), "Pareggio!!!");
}

TEST_F(TranslatorTest, UpperLineWinsAndSpacesArePartOfTheColumn) {
    translator.SetLanguage(Language::french);
    // Two lines begin with "Tie!!!". The lower one would give "second".
    EXPECT_EQ(translator.GetTranslation("Tie!!!"), "Égalité !!!");
    // "Menu " (with its space) is the first line but does not match "Menu".
    translator.SetLanguage(Language::spanish);
    EXPECT_EQ(translator.GetTranslation("Menu"), "Menú");
    translator.SetLanguage(Language::english);
    // "Carta" stands only in the "Menu " line, and its English column comes back with the space
    // still on it.
    EXPECT_EQ(translator.GetTranslation("Carta"), "Menu ");
    EXPECT_EQ(translator.GetTranslation("menu "), "Menu ");
}

TEST_F(TranslatorTest, MissingLineTableOrColumnGivesTheEmptyText) {
    translator.SetLanguage(Language::german);
    EXPECT_EQ(translator.GetTranslation("No such text"), "");
    EXPECT_EQ(translator.GetShopTranslation("Viking"), "");  // no shop table at all
    EXPECT_EQ(translator.GetTranslation("Half"), "Hälfte");
    translator.SetLanguage(Language::italian);
    // Italian is column 3, but this line has only columns 0 to 2. The result is empty rather than
    // the text of a neighbouring column.
    EXPECT_EQ(translator.GetTranslation("Half"), "");  // the line has three columns
    resources.set("Translations/newsTranslation", "");
    EXPECT_EQ(translator.GetNewsTranslation("Getting Started"), "");
}

TEST_F(TranslatorTest, MissingTextsAreReportedToTheListener) {
    std::vector<std::string> missing;
    // The listener receives the table's resource name and the text that was searched for.
    translator.SetMissingTextListener([&](std::string_view table, std::string_view s) {
        missing.push_back(std::string(table) + ": " + std::string(s));
    });
    translator.GetTranslation("Rematch");
    translator.GetTranslation("Nowhere");
    translator.GetShopTranslation("Viking");  // the table itself is missing
    // This lookup is absent from the expected list: an empty search text must not raise a report.
    translator.GetTranslation("");
    EXPECT_EQ(missing, (std::vector<std::string>{"Translations/translation: Nowhere",
                                                 "Translations/shopTranslation: Viking"}));
}

TEST_F(TranslatorTest, EmptySearchTextMatchesTheFirstLineWithAnEmptyColumn) {
    resources.set(
        "Translations/translation",
        std::string(kHeader) + "\nfull|plein|voll|pieno|lleno\nopen|ouvert|offen|aperto|\n");
    translator.SetLanguage(Language::german);
    // The first line has all five columns filled and is passed over. The second ends in '|', so
    // its Spanish column is empty and matches, and the German column of that line is returned.
    EXPECT_EQ(translator.GetTranslation(""), "offen");
}

TEST_F(TranslatorTest, HeaderNamesAreComparedExactlyAndAnUnknownLanguageTakesTheSeparatorCount) {
    // No language has been set yet, so this also shows that a new translator starts in English.
    EXPECT_EQ(translator.GetLanguageNumber(kHeader), 0);
    translator.SetLanguage(Language::italian);
    EXPECT_EQ(translator.GetLanguageNumber(kHeader), 3);
    translator.SetLanguage(Language::spanish);
    EXPECT_EQ(translator.GetLanguageNumber(kHeader), 4);  // never compared, it is the count
    // The extra '|' closes the fifth name, so "spanish" is now compared like the others and found
    // at 4. The separator count would have been 5.
    EXPECT_EQ(translator.GetLanguageNumber("english|french|german|italian|spanish|"), 4);

    // The saved value is lower-cased, the header is not.
    translator.SetLanguageName("FRENCH");
    EXPECT_EQ(translator.GetLanguageNumber(kHeader), 1);
    // "French" differs from the stored "french" by its capital, so no name matches and the four
    // separators give 4.
    EXPECT_EQ(translator.GetLanguageNumber("English|French|German|Italian|Spanish"), 4);
    translator.SetLanguageName("klingon");
    EXPECT_EQ(translator.GetLanguageNumber(kHeader), 4);
    // One separator gives 1, so an unknown language lands on the last column of whatever header it
    // meets.
    EXPECT_EQ(translator.GetLanguageNumber("english|french"), 1);
    // Only the five names are kept: a huge saved value costs nothing at each lookup.
    translator.SetLanguageName(std::string(1 << 20, 'A'));
    // An unknown name is stored as the empty text, not as the long value itself.
    EXPECT_EQ(translator.GetLanguageName(), "");
    EXPECT_EQ(translator.GetLanguageNumber(kHeader), 4);
    translator.SetLanguageName("German");
    EXPECT_EQ(translator.GetLanguageName(), "german");
    EXPECT_EQ(translator.GetLanguageNumber(kHeader), 2);

    resources.set(
        "Translations/translation",
        "English|French|German|Italian|Spanish\nRematch|Revanche|Revanche|Rivincita|Revancha\n");
    translator.SetLanguage(Language::english);
    // The capitalised header never equals "english", so the column falls back to the separator
    // count, 4, and English shows the Spanish text.
    EXPECT_EQ(translator.GetTranslation("Rematch"), "Revancha");
}

TEST_F(TranslatorTest, NumberedLinesSkipBlankLinesAndCountFromOne) {
    translator.SetLanguage(Language::french);
    EXPECT_EQ(translator.GetTutorialTranslation(1, ""), "un");
    EXPECT_EQ(translator.GetTutorialTranslation(2, ""), "deux");
    EXPECT_EQ(translator.GetTutorialTranslation(3, ""), "blank");  // spaces make a line non-empty
    EXPECT_EQ(translator.GetTutorialTranslation(4, ""), "trois");
    // The non-blank lines below the header are one, two, the line of spaces and three, so "trois"
    // is number 4.
    EXPECT_EQ(translator.GetTutorialTranslation(5, ""), "");
    // Numbers outside the table, 5 at the upper end and 0 at the lower, give the empty text.
    EXPECT_EQ(translator.GetTutorialTranslation(0, ""), "");
    EXPECT_EQ(translator.GetTutorialTranslation(1, "intro"), "");
    EXPECT_EQ(translator.GetScreenshotTranslation(1), "premier");
    EXPECT_EQ(translator.GetScreenshotTranslation(2), "");
}

// The two static helpers split the work. One picks the first line with a column equal to the
// search text, letter case aside, and returns it unchanged. The other cuts out a column by its
// index from zero and keeps its spaces.
TEST_F(TranslatorTest, LineRules) {
    EXPECT_EQ(Translator::GetGesuchteZeileFromFile("a|B|c", "b"), "a|B|c");
    // An empty search text matches an empty column, at the end here and in the middle in the next
    // check. A line whose columns are all filled does not match.
    EXPECT_EQ(Translator::GetGesuchteZeileFromFile("a|b|", ""), "a|b|");
    EXPECT_EQ(Translator::GetGesuchteZeileFromFile("a||c", ""), "a||c");
    EXPECT_EQ(Translator::GetGesuchteZeileFromFile("a|b|c", ""), "");
    EXPECT_EQ(Translator::GetTranslationFromZeile("a|b|c", 0), "a");
    EXPECT_EQ(Translator::GetTranslationFromZeile("a|b|c", 2), "c");
    EXPECT_EQ(Translator::GetTranslationFromZeile("a|b|c", 3), "");
    EXPECT_EQ(Translator::GetTranslationFromZeile("a| b |c", 1), " b ");
}

// Holds the text that a screen field would show. Both functions from field() capture this, so the
// object must stay in place and outlive any registration made with them.
struct FakeField {
    std::string text;
    TextField field() {
        return {[this] { return text; }, [this](const std::string& s) { text = s; }};
    }
};

TEST_F(TranslatorTest, TranslateTextFieldUsesTheGivenTextOrTheFieldsOwn) {
    translator.SetLanguage(Language::german);
    FakeField f{"Rematch"};
    // With an empty second argument the field's own text, "Rematch", is the search text.
    translator.TranslateTextField(f.field(), "");
    EXPECT_EQ(f.text, "Revanche");
    // The given text wins over what the field shows, which is "Revanche" by now.
    translator.TranslateTextField(f.field(), "Tie!!!");
    EXPECT_EQ(f.text, "Unentschieden!!!");
}

TEST_F(TranslatorTest, TranslateEverythingWalksTheListsInOrderAndEmptiesUnknownTexts) {
    resources.set("Translations/newsTranslation",
                  std::string(kHeader) +
                      "\nGetting Started|Premiers pas|Erste Schritte|Primi passi|"
                      "Primeros pasos\n");
    std::vector<std::string> calls;
    FakeField sonstiges{"Revanche"};  // authored in French
    FakeField heading{"Rematch"};
    FakeField news{"Getting Started"};
    FakeField unknown{"Not a table text"};
    FakeField newsInMain{"Rematch"};  // a news field: the main table is not searched

    // Wraps a field so that each write also records its name. f and calls are held by reference,
    // so both must live until the last pass.
    const auto logged = [&](FakeField& f, const char* name) {
        return TextField{f.field().getText, [&f, &calls, name](const std::string& s) {
                             calls.push_back(name);
                             f.text = s;
                         }};
    };
    // The fields are registered in a different order from the expected calls, which shows that the
    // order of the lists decides. Within one list the order of registration holds: "sonstiges"
    // comes before "unknown".
    translator.RegisterTextField(Translator::TextFieldList::sonstiges_Normal_Txts,
                                 logged(newsInMain, "normal"));
    translator.RegisterTextField(Translator::TextFieldList::sonstiges,
                                 logged(sonstiges, "sonstiges"));
    translator.RegisterTextField(Translator::TextFieldList::description_Txts_News_01,
                                 logged(news, "news"));
    translator.RegisterTextField(Translator::TextFieldList::singlePlayerDescriptions,
                                 logged(heading, "single"));
    translator.RegisterTextField(Translator::TextFieldList::sonstiges, logged(unknown, "unknown"));
    // Registered callbacks run after the fields of all the lists, so "screen" is the last call.
    translator.RegisterRetranslation([&] { calls.push_back("screen"); });

    translator.SetLanguage(Language::italian);
    translator.TranslateEverything();

    EXPECT_EQ(sonstiges.text, "Rivincita");
    EXPECT_EQ(heading.text, "Rivincita");
    EXPECT_EQ(news.text, "Primi passi");
    EXPECT_EQ(unknown.text, "");
    // Fields of this list are looked up in the news table, which has no "Rematch" line, so the
    // field is emptied although the main table knows the text.
    EXPECT_EQ(newsInMain.text, "");
    EXPECT_EQ(calls, (std::vector<std::string>{"single", "sonstiges", "unknown", "news", "normal",
                                               "screen"}));

    // Switching again works from whatever language the fields show now.
    translator.SetLanguage(Language::spanish);
    translator.TranslateEverything();
    // The search text is now "Rivincita", written by the first pass. It leads back to the same
    // line, whose Spanish column is "Revancha".
    EXPECT_EQ(sonstiges.text, "Revancha");
    EXPECT_EQ(news.text, "Primeros pasos");
}

TEST_F(TranslatorTest, UnregisteredEntriesAreNeverCalledEvenFromInsideARun) {
    FakeField a{"Rematch"};
    Translator::RegistrationId second = 0;
    int secondCalls = 0;
    // second is captured by reference because its id is known only after the next registration.
    // When this callback runs, it removes an entry whose turn in the same pass is still to come.
    const auto first = translator.RegisterRetranslation([&] { translator.Unregister(second); });
    second = translator.RegisterRetranslation([&] { ++secondCalls; });
    const auto field =
        translator.RegisterTextField(Translator::TextFieldList::sonstiges, a.field());
    // Adds one more counting callback on each pass. The pass that adds it must not run it, which
    // is why secondCalls is still 0 after the first one.
    translator.RegisterRetranslation([&] {
        translator.RegisterRetranslation([&] { ++secondCalls; });  // runs from the next pass on
    });

    translator.SetLanguage(Language::german);
    translator.TranslateEverything();
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(a.text, "Revanche");

    translator.Unregister(field);
    translator.Unregister(first);
    translator.Unregister(first);  // twice is harmless
    translator.SetLanguage(Language::italian);
    translator.TranslateEverything();
    // The field is no longer registered and keeps its German text through the Italian pass.
    EXPECT_EQ(a.text, "Revanche");
    // The 1 comes from the callback added during the first pass. The one added during the second
    // pass is still waiting.
    EXPECT_EQ(secondCalls, 1);
}

// A failed read is remembered like a successful one. Four calls therefore cause two reads, one for
// "a" and one for "missing".
TEST(CachingResourceLoader, ReadsEachResourceOnce) {
    int reads = 0;
    const ResourceLoader counting = [&reads](std::string_view name) -> std::optional<std::string> {
        ++reads;
        if (name == "missing") return std::nullopt;
        return std::string(name) + " text";
    };
    const ResourceLoader cached = cachingResourceLoader(counting);
    EXPECT_EQ(cached("a"), "a text");
    EXPECT_EQ(cached("a"), "a text");
    EXPECT_EQ(cached("missing"), std::nullopt);
    EXPECT_EQ(cached("missing"), std::nullopt);
    EXPECT_EQ(reads, 2);
}

// With nullptr as its loader the translator acts as if every table were missing: a lookup by text
// and one by number both give the empty text instead of failing.
TEST(TranslatorWithoutResources, EveryLookupIsEmpty) {
    Translator translator(nullptr);
    EXPECT_EQ(translator.GetTranslation("Menu"), "");
    EXPECT_EQ(translator.GetTutorialTranslation(1, ""), "");
}

}  // namespace
}  // namespace gw
