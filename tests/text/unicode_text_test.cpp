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
    EXPECT_EQ(toLower("ÀÉÎÕÜÇÑ ABC"), "àéîõüçñ abc");
    EXPECT_EQ(toUpper("àéîõüçñ abc ß"), "ÀÉÎÕÜÇÑ ABC ß");
    EXPECT_EQ(toLower("ŁÓDŹ ΣΩ ЖЯ"), "łódź σω жя");
    EXPECT_EQ(toUpper("ÿ"), "Ÿ");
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
