#include "text/unicode_text.h"

#include <gtest/gtest.h>

namespace gw::unicode {
namespace {

TEST(UnicodeText, DecodingNeverFailsOnBrokenInput) {
    EXPECT_EQ(decode("a\xC3\xA9"), U"aé");
    EXPECT_EQ(decode("\xC3"), U"\uFFFD");                      // cut short
    EXPECT_EQ(decode("\xC0\xAF"), U"\uFFFD\uFFFD");            // overlong
    EXPECT_EQ(decode("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // a lone surrogate
    EXPECT_EQ(encode(decode("x\xF0\x9F\x98\x80y")), "x\xF0\x9F\x98\x80y");
    EXPECT_EQ(length("Zoë"), 3u);
}

TEST(UnicodeText, LetterCaseOfTheGamesLanguages) {
    // Names as players of each language type them, and how the turn banner shows them.
    struct Case {
        const char* language;
        const char* lower;
        const char* upper;
    };
    for (const Case& c : {
             Case{"english", "zoë brontë", "ZOË BRONTË"},
             Case{"french", "françois hélène œuvre à l'île", "FRANÇOIS HÉLÈNE ŒUVRE À L'ÎLE"},
             Case{"french", "aïda noël cæcilia ÿves", "AÏDA NOËL CÆCILIA ŸVES"},
             Case{"german", "zoëünal jürgen öztürk bär", "ZOËÜNAL JÜRGEN ÖZTÜRK BÄR"},
             Case{"italian", "niccolò perù così più", "NICCOLÒ PERÙ COSÌ PIÙ"},
             Case{"spanish", "begoña josé ramón lucía", "BEGOÑA JOSÉ RAMÓN LUCÍA"},
         }) {
        EXPECT_EQ(toUpper(c.lower), c.upper) << c.language;
        EXPECT_EQ(toLower(c.upper), c.lower) << c.language;
    }
    // German capitals have no ß: a name in capitals spells it SS. Code point by code point
    // (what the name filter compares) it stays one letter.
    EXPECT_EQ(toUpper("weiß straße"), "WEISS STRASSE");
    EXPECT_EQ(toUpper(U'ß'), U'ß');
    EXPECT_EQ(toUpper(std::u32string_view(U"ß")), U"ß");
    EXPECT_EQ(toLower("ẞ"), "ß");
    EXPECT_EQ(toLower("ŁÓDŹ ΣΩ ЖЯ"), "łódź σω жя");
}

TEST(UnicodeText, LettersAndDigits) {
    EXPECT_TRUE(isLetter(U'ß'));
    EXPECT_TRUE(isLetter(U'Ж'));
    EXPECT_FALSE(isLetter(U'×'));
    EXPECT_FALSE(isLetter(U'1'));
    EXPECT_FALSE(isLetter(U'\U0001F600'));
    EXPECT_EQ(digitValue(U'7'), 7);
    EXPECT_EQ(digitValue(U'\u0663'), 3);
    EXPECT_EQ(digitValue(U'\uFF19'), 9);
    EXPECT_EQ(digitValue(U'²'), -1);  // a superscript is no decimal digit
}

TEST(UnicodeText, ResourceLines) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(splitLines("\xEF\xBB\xBF"
                         "a\r\nb\rc\n\nd\n"),
              (V{"a", "b", "c", "", "d"}));
    EXPECT_EQ(splitLines(""), V{});
    EXPECT_EQ(splitLines("x"), V{"x"});
}

}  // namespace
}  // namespace gw::unicode
