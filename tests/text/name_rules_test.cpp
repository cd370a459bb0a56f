/*
 * Checks the functions that clean, convert, compare and number player names. Most tests walk a
 * table of inputs and expected results, so a further rule usually needs just another row. The
 * numbering test comes last and looks at all four names of a game together, since the name shown
 * in one slot depends on the other slots.
 */
#include "text/name_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace gw::name_rules {
namespace {

struct Case {
    const char* in;
    const char* out;
};

TEST(NameRules, TypedCharactersThatStay) {
    // A space is dropped at the start or after another space. What counts is the character typed
    // before it, even one that is itself dropped: "_ a" keeps its space.
    const Case cases[] = {
        {"__ab  c!", "ab c"},
        {" ", ""},
        {"_ a", " a"},  // the space follows a character that was dropped
        {"Zoë", "Zoë"},
        {"Łukasz", "ukasz"},
        {"Anna-Lena", "AnnaLena"},
        {"a[b]\\c^`d", "a[b]\\cd"},
        {"Jürgen ß", "Jürgen ß"},
        {"Æsa Øy", "sa y"},
        {"a\xF0\x9F\x98\x80 b", "a b"},  // emoji dropped, the space after it stays
        {"x٣4", "x٣4"},                  // digits of any script
        {"no\xE2\x80\x8B", "no"},        // a zero-width space is no name character
        {"tab\there", "tabhere"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckEditOnlineNameForLetterAndNumbers(c.in), c.out) << c.in;
    }
}

TEST(NameRules, AccentedLetterConversionTable) {
    struct Conversion {
        char32_t from;
        char to;
    };
    // '?' means there is no single plain letter. The pairs are not symmetric: Ð gives D but ð
    // gives o, and ý gives y while ÿ gives none.
    const Conversion table[] = {
        {U'À', 'A'}, {U'Å', 'A'}, {U'Æ', '?'}, {U'Ç', 'C'}, {U'È', 'E'}, {U'Ë', 'E'}, {U'Ì', 'I'},
        {U'Ï', 'I'}, {U'Ð', 'D'}, {U'Ñ', 'N'}, {U'Ò', 'O'}, {U'Ö', 'O'}, {U'×', '?'}, {U'Ø', '?'},
        {U'Ù', 'U'}, {U'Ü', 'U'}, {U'Ý', 'Y'}, {U'Þ', '?'}, {U'ß', '?'}, {U'à', 'a'}, {U'å', 'a'},
        {U'æ', '?'}, {U'ç', 'c'}, {U'è', 'e'}, {U'ë', 'e'}, {U'ì', 'i'}, {U'ï', 'i'}, {U'ð', 'o'},
        {U'ñ', 'n'}, {U'ò', 'o'}, {U'ö', 'o'}, {U'÷', '?'}, {U'ø', '?'}, {U'ù', 'u'}, {U'ü', 'u'},
        {U'ý', 'y'}, {U'þ', '?'}, {U'ÿ', '?'}, {U'a', '?'}, {U'Ł', '?'},
    };
    for (const Conversion& c : table) {
        EXPECT_EQ(CharUmwandelnVonSonderzeichen(c.from), c.to) << static_cast<unsigned>(c.from);
    }
    // ß is allowed although the table above has no plain letter for it, so the two functions do
    // not cover the same characters.
    EXPECT_TRUE(CheckIfCharIsAllowed(U'ß'));
    EXPECT_TRUE(CheckIfCharIsAllowed(U'é'));
    EXPECT_FALSE(CheckIfCharIsAllowed(U'Æ'));
    EXPECT_FALSE(CheckIfCharIsAllowed(U'a'));  // plain letters pass by the letter rule instead
}

TEST(NameRules, StringOperations) {
    // The text is cut at the zero-width space: what follows it goes too, not just the character.
    EXPECT_EQ(RemoveBreitenlosesLeerzeichenVonString("ab\u200Bcd"), "ab");
    EXPECT_EQ(RemoveBreitenlosesLeerzeichenVonString("\u200Bx"), "");
    EXPECT_EQ(RemoveBreitenlosesLeerzeichenVonString(""), "");
    EXPECT_EQ(RemoveLeerzeichen(" a b \u200B c"), "ab");

    // Digits after a space go only when no letter follows them. In "ab 12 cd" they stay but move
    // behind the second space, and "ab12" keeps its digits because no space comes before them.
    const Case lastDigits[] = {
        {"ab 12", "ab "},         {"ab12", "ab12"}, {"12", "12"},
        {"ab 12 cd", "ab  12cd"}, {"a 1 2", "a  "}, {"player 2\u200B3", "player "},
        {"x \xD9\xA3", "x "},
    };
    for (const Case& c : lastDigits) EXPECT_EQ(RemoveLastDigits(c.in), c.out) << c.in;

    EXPECT_FALSE(hasMinimumOneCharacter(""));
    EXPECT_FALSE(hasMinimumOneCharacter("  !_-"));
    EXPECT_TRUE(hasMinimumOneCharacter(" é"));
    EXPECT_TRUE(hasMinimumOneCharacter("\xD9\xA3"));

    EXPECT_TRUE(CompareTwoStrings("abc", "abc"));
    // A tab in either string matches any one character, but the lengths must still agree, so a tab
    // does not equal "".
    EXPECT_TRUE(CompareTwoStrings("a\tc", "abc"));
    EXPECT_TRUE(CompareTwoStrings("abc", "\t\t\t"));
    EXPECT_TRUE(CompareTwoStrings("ab\u200B", "ab"));
    EXPECT_FALSE(CompareTwoStrings("abc", "ab"));
    EXPECT_FALSE(CompareTwoStrings("\t", ""));
}

TEST(NameRules, EqualNamesAreNumbered) {
    using Names = std::array<std::string, 4>;
    struct Numbering {
        Names entered;
        Names shown;
    };
    const Numbering cases[] = {
        {{"Player", "Player", "Bob", "Player"}, {"player", "player 2", "bob", "player 3"}},
        {{"Player 1", "Player 2", "Alice", "Tom"}, {"player 1", "player 2", "alice", "tom"}},
        {{"Player 2", "Player 2", "Player 2", "Tom"}, {"player 2", "player 3", "player 4", "tom"}},
        {{"Player", "Player", "Player 2", "Tom"}, {"player", "player 3", "player 2", "tom"}},
        {{"Player 2", "Player", "Tom", "Zoë"}, {"player 2", "player", "tom", "zoë"}},
        // A later clash counts on from the plain name, never "player 2 3".
        {{"Player 2", "Player", "Player", ""}, {"player 2", "player 3", "player 4", ""}},
        {{"Anna\u200Bx", "Anna", "Tom", "Zoë"}, {"anna", "anna 2", "tom", "zoë"}},
        // Equal apart from letter case: the names are not told apart.
        {{"Anna", "anna", "Tom", "Zoë"}, {"anna", "anna", "tom", "zoë"}},
        // Empty slots take part too; their shown names are never displayed.
        {{"Bob", "", "", ""}, {"bob", "", " 2", " 3"}},
    };
    for (const Numbering& c : cases) {
        // A number already used in any slot is skipped: in "Player", "Player", "Player 2" the
        // second becomes "player 3", because the third holds 2. A clashing "Player 2" has its
        // number replaced, not extended.
        EXPECT_EQ(SetAllPlayerNames(c.entered), c.shown) << c.entered[0] << "," << c.entered[1];
    }
}

}  // namespace
}  // namespace gw::name_rules
