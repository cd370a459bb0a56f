/*
 * Checks how Chat reads phrase packs from the text resource "Chat/Chat": a header naming the
 * languages, then sections of a [number] line, a title line and six phrase lines, with one column
 * per language split by "|". The fixture tests put such a text into fake resources, call
 * LoadChat() for one language and look at what the getters return from that load. The line parsers
 * are also tested alone, and the game's own resource is loaded in each language.
 */
#include "text/chat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_fixture.h"

namespace gw {
namespace {

// Builds one section. Only the English and French columns carry the phrase index, so order can be
// checked in those two: word "gg" and i = 0 give "gg0|gg-fr0|gg-de|gg-it|gg-es".
std::string pack(int number, const std::string& title, const std::string& word) {
    std::string s = "[" + std::to_string(number) + "]\n" + title + "\n";
    for (int i = 0; i < 6; ++i) {
        s += word + std::to_string(i) + "|" + word + "-fr" + std::to_string(i) + "|" + word +
             "-de|" + word + "-it|" + word + "-es\n";
    }
    return s;
}

// resources must stay declared before chat, whose initialiser takes the loader from it. Texts set
// later are still seen, because chat asks for the resource when it loads.
class ChatTest : public ::testing::Test {
  protected:
    testing::FakeResources resources;
    Chat chat{resources.loader()};
};

TEST_F(ChatTest, LoadsPacksInTheCurrentLanguage) {
    resources.set("Chat/Chat", "English|French|German|Italian|Spanish\n\n" +
                                   pack(4000000, "{Greetings!}|{Salut, toi !}|{Grüße}|x|y", "hi") +
                                   "\n" + pack(4000001, "{Good Game}|{Bonne partie}|b|c|d", "gg"));
    ASSERT_TRUE(chat.LoadChat(Language::french));  // the header is lower-cased before use
    // Braces, comma and exclamation mark are dropped, but the space before the mark stays, hence
    // the trailing blank.
    EXPECT_EQ(chat.GetTitle(4000000), "Salut toi ");
    EXPECT_EQ(chat.GetTitle(4000001), "Bonne partie");
    EXPECT_EQ(chat.GetChat(4000001), (std::vector<std::string>{"gg-fr0", "gg-fr1", "gg-fr2",
                                                               "gg-fr3", "gg-fr4", "gg-fr5"}));

    ASSERT_TRUE(chat.LoadChat("english"));
    EXPECT_EQ(chat.GetTitle(4000000), "Greetings");
    EXPECT_EQ(chat.GetChat(4000000)[5], "hi5");
    EXPECT_EQ(chat.GetChat(4000002), std::vector<std::string>(6));  // not in the resource
    // Unknown numbers still give six strings, so a caller may index 0 to 5 without checking.
    EXPECT_EQ(chat.GetChat(17), std::vector<std::string>(6));
    EXPECT_EQ(chat.GetTitle(4000004), "");
}

TEST_F(ChatTest, MalformedLinesEndTheLoadingAndKeepWhatCameBefore) {
    const std::string header = "english|french|german|italian|spanish\n";
    const std::string first = pack(4000000, "{One}|a|b|c|d", "p");
    const std::vector<std::string> tails = {
        "extra phrase|a|b|c|d\n",    // a seventh phrase
        "[4000009]\nq|a|b|c|d\n",    // no such pack
        "[no digits]\nq|a|b|c|d\n",  // a section without a number
    };
    for (const std::string& tail : tails) {
        resources.set("Chat/Chat", header + first + tail + pack(4000001, "{Two}|a|b|c|d", "x"));
        EXPECT_FALSE(chat.LoadChat(Language::english)) << tail;
        EXPECT_EQ(chat.GetChat(4000000)[0], "p0") << tail;
        EXPECT_EQ(chat.GetChat(4000001)[0], "") << tail;
        // The same chat serves all turns of the loop, so a single title also shows that a load
        // replaces the titles of the one before.
        EXPECT_EQ(chat.titles(), std::vector<std::string>{"One"}) << tail;
    }
    // A phrase ahead of the first section fails at once. The "p0" left by the loop must be gone
    // afterwards, although the valid pack behind the bad line is not reached.
    resources.set("Chat/Chat", header + "lonely phrase|a|b|c|d\n" + first);
    EXPECT_FALSE(chat.LoadChat(Language::english));
    EXPECT_EQ(chat.GetChat(4000000)[0], "");
}

TEST_F(ChatTest, MissingResourceOrSplashSceneLoadsNothing) {
    EXPECT_FALSE(chat.LoadChat(Language::english));
    EXPECT_TRUE(chat.titles().empty());
    resources.set("Chat/Chat",
                  "english|french|german|italian|spanish\n" + pack(4000000, "{One}|a|b|c|d", "p"));
    // The resource exists now, so the flag alone makes the load fail.
    chat.isSplashScreen = true;
    EXPECT_FALSE(chat.LoadChat(Language::english));
    EXPECT_EQ(chat.GetChat(4000000)[0], "");
}

TEST(ChatLineRules, DigitsAndTitles) {
    EXPECT_EQ(Chat::GetProductNrFromFile("[4000002]"), 4000002);
    // Digits are gathered across blanks. Without digits, or with a number too large for an int,
    // the result is -1.
    EXPECT_EQ(Chat::GetProductNrFromFile("[ 4 000 00 3 ]"), 4000003);
    EXPECT_EQ(Chat::GetProductNrFromFile("[]"), -1);
    EXPECT_EQ(Chat::GetProductNrFromFile("[99999999999]"), -1);
    EXPECT_EQ(Chat::GetProductTitleFromFile("{Greetings!}|{Grüße 2!}", 0), "Greetings");
    EXPECT_EQ(Chat::GetProductTitleFromFile("{Greetings!}|{Grüße 2!}", 1), "Grüße 2");
    EXPECT_EQ(Chat::GetLanguageNumber("english|french|german|italian|spanish", "german"), 2);
    // A language missing from the header gives 4, the index of the last column, and not -1.
    EXPECT_EQ(Chat::GetLanguageNumber("english|french|german|italian|spanish", "latin"), 4);
}

// ---- The game's own chat resource ----

TEST(GameChat, FivePacksOfSixPhrasesInEveryLanguage) {
    Chat chat(resourceLoaderFor(defaultResourceRoot()));
    for (Language language : kAllLanguages) {
        ASSERT_TRUE(chat.LoadChat(language)) << languageName(language);
        // One Chat object is reloaded for each language, so the count stays at five only if titles
        // are replaced and not appended.
        ASSERT_EQ(chat.titles().size(), 5u);
        for (int p = 0; p < Chat::kPackCount; ++p) {
            const int number = Chat::kFirstProductNr + p;
            EXPECT_FALSE(chat.GetTitle(number).empty()) << languageName(language) << " " << p;
            for (const std::string& phrase : chat.GetChat(number)) {
                EXPECT_FALSE(phrase.empty()) << languageName(language) << " pack " << p;
            }
        }
    }
    chat.LoadChat(Language::german);
    EXPECT_EQ(chat.GetTitle(4000000), "Grüße");
}

}  // namespace
}  // namespace gw
