/*
 * Checks the two tests a player name has to pass: IsAllowed(), which looks for unwanted words, too
 * many digits and names in use after undoing common disguises, and isAllowedCharToI(), which also
 * reads look-alike letters as i. The first fixture gives the filter tiny word lists through fake
 * resources and the names in use through a callback, so a test can change either one between two
 * checks. The second fixture runs the game's own lists against common first names, which must
 * pass, and insults, which must not.
 */
#include "text/name_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/name_rules.h"
#include "text/unicode_text.h"
#include "text_fixture.h"

namespace gw {
namespace {

// Small word lists, so that each rule shows on its own.
class NameFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Contains "grump" from the English list on purpose, so that the exception has something
        // to win over.
        resources.set("Inherits/Ausnahmen", "grumpelina\n");
        resources.set("Inherits/English", "grump\nbadword\n");
        resources.set("Inherits/Deutsch", "schmutz\n");
        resources.set("Inherits/Spanish", "");
        resources.set("Inherits/Italien", "brutto\n");
        resources.set("Inherits/French", "\n\nvilain\n");  // blank lines never match everything
        resources.set("Inherits/Allgemein", "shit\n");
        resources.set("Inherits/Kurz", "ugh\nPoo\n");  // lower-cased on reading
        resources.set("Inherits/Endungen", "xy\n");
        // The lambda captures the fixture and reads names when the filter asks, so a test may fill
        // names after SetUp().
        filter.SetPlayerNamesSource([this] { return names; });
    }

    // Both tests must agree, since a look-alike spelling can pass the first and fail only the
    // second.
    bool accepted(std::string_view s) const {
        return filter.IsAllowed(s) && filter.isAllowedCharToI(s);
    }

    testing::FakeResources resources;
    NameFilter filter{resources.loader()};
    NameFilter::PlayerNameLists names;
};

TEST_F(NameFilterTest, OrdinaryNamesPass) {
    // "ugher" and "pooh bear" contain entries of the short list, but not as whole words. "tom 12"
    // stays below the digit limit.
    for (const char* s : {"anna", "Player 1", "Zoë", "tom 12", "jürgen", "ugher", "pooh bear"}) {
        EXPECT_TRUE(accepted(s)) << s;
    }
}

TEST_F(NameFilterTest, UnwantedWordsAreFoundBehindDisguises) {
    // Long words are found anywhere in the name, after lower-casing, dropping spaces, turning
    // accented letters into plain ones and reading 0, 1 and 5 as o, i and s: "Brutt0" becomes
    // "brutto", and "b a d w o r d" becomes "badword".
    for (const char* s : {"badword", "myBADWORDname", "b a d w o r d", "bädwörd", "BÀDWÒRD", "sh1t",
                          "5hit", "schmutzfink", "Brutt0", "vilain", "super vilain"}) {
        EXPECT_FALSE(filter.IsAllowed(s)) << s;
    }
}

TEST_F(NameFilterTest, ShortWordsOnlyAsWholeWords) {
    EXPECT_FALSE(filter.IsAllowed("ugh"));
    EXPECT_FALSE(filter.IsAllowed("big ugh"));
    EXPECT_FALSE(filter.IsAllowed("ugh man"));
    // Zeros are read as o for short words too, so "p00" meets the entry "Poo". Spaces count here,
    // unlike for long words: they mark where a word begins and ends.
    EXPECT_FALSE(filter.IsAllowed("p00"));
    EXPECT_TRUE(filter.IsAllowed("hugh"));
    EXPECT_TRUE(filter.IsAllowed("ughman"));
}

TEST_F(NameFilterTest, EndingsAndAMissingEndingsList) {
    // An ending counts only at the end of the name: "foxy" ends in "xy", while "xylophon" merely
    // starts with it.
    EXPECT_FALSE(filter.IsAllowed("foxy"));
    EXPECT_TRUE(filter.IsAllowed("xylophon"));
    // The filter has already used this list above, so the next check passes only if it asks the
    // loader again. A list that cannot be loaded refuses nothing.
    resources.remove("Inherits/Endungen");
    EXPECT_TRUE(filter.IsAllowed("foxy"));
    EXPECT_FALSE(filter.IsAllowed("badword"));  // the lists before it still count
}

TEST_F(NameFilterTest, ExceptionsWinOverTheLanguageLists) {
    EXPECT_FALSE(filter.IsAllowed("grumpy"));
    EXPECT_TRUE(filter.IsAllowed("Grumpelina"));
    EXPECT_TRUE(filter.IsAllowed("grump elina"));  // compared after normalising
    EXPECT_TRUE(filter.isAllowedCharToI("grumpelina"));
}

TEST_F(NameFilterTest, DigitLimit) {
    EXPECT_FALSE(filter.IsAllowed("a2346789"));  // seven digits
    EXPECT_TRUE(filter.IsAllowed("a234678"));    // six
    // Seven digits are typed, but none of them counts towards the limit of six.
    EXPECT_TRUE(filter.IsAllowed("a0150150"));   // 0, 1 and 5 read as letters
    // The Arabic digit three, seven times in UTF-8: digits of other scripts count as well.
    EXPECT_FALSE(filter.IsAllowed("\xD9\xA3\xD9\xA3\xD9\xA3\xD9\xA3\xD9\xA3\xD9\xA3\xD9\xA3"));
}

TEST_F(NameFilterTest, NamesInUseAreRefusedIgnoringCaseAndSpaces) {
    names.playerNames = {"player 1", "Tom Sawyer", "", ""};
    names.playerNamesSuffix = {"player 1", "tom sawyer", "", ""};
    // True means the name is taken, the opposite sense of IsAllowed(). Case and spaces are ignored
    // on both sides, so "TomSawyer" meets "Tom Sawyer".
    EXPECT_TRUE(filter.CheckIfNameIsVorhanden("TomSawyer"));
    // The name ends at the zero-width space. Otherwise an invisible character plus some letters
    // would make a taken name look new.
    EXPECT_TRUE(filter.CheckIfNameIsVorhanden("tom sawyer\u200Bxyz"));
    EXPECT_FALSE(filter.IsAllowed("PLAYER 1"));
    EXPECT_FALSE(filter.isAllowedCharToI("Player1"));
    EXPECT_FALSE(filter.IsAllowed("T0M SAWYER"));  // the normalised name is in use
    EXPECT_TRUE(filter.IsAllowed("player 2"));
    EXPECT_TRUE(filter.CheckIfNameIsVorhanden(""));  // an empty slot
}

TEST_F(NameFilterTest, SecondTestReadsLookAlikesAsI) {
    // l, j, y, J and Y stand for i; a capital L does not.
    for (const char* s : {"shlt", "shjt", "shyt", "shJt", "shYt"}) {
        EXPECT_TRUE(filter.IsAllowed(s)) << s;
        EXPECT_FALSE(filter.isAllowedCharToI(s)) << s;
    }
    // The letters must be replaced before lower-casing: done the other way round, L would turn
    // into l and then into i.
    EXPECT_TRUE(filter.isAllowedCharToI("shLt"));
    resources.set("Inherits/Ausnahmen", "shyt\n");
    // With y already read as i, the name would no longer equal the exception. Letter case is still
    // ignored.
    EXPECT_TRUE(filter.isAllowedCharToI("ShYt"));  // exceptions are checked on the raw name
}

TEST(NameFilterHelpers, ZeroToOAndShortWords) {
    // Every 0 is replaced, even inside a number, while the 1 is left alone.
    EXPECT_EQ(NameFilter::Get0ToO("r00m 10"), "room 1o");
    // True means the short word was found. The name must still have its spaces, or "big ugh" could
    // not be told from "bigugh".
    EXPECT_TRUE(NameFilter::CheckKurzeInherits("big ugh", "ugh"));
    EXPECT_FALSE(NameFilter::CheckKurzeInherits("bigugh", "ugh"));
}

TEST(NameFilterWithoutLists, EverythingPasses) {
    // A null loader is allowed and means no lists. No source of names in use is set either, so
    // nothing is left to refuse these names.
    NameFilter filter(nullptr);
    EXPECT_TRUE(filter.IsAllowed("anything"));
    EXPECT_TRUE(filter.isAllowedCharToI("anything"));
}

// ---- The game's own word lists ----

class GameWordLists : public ::testing::Test {
  protected:
    bool accepted(std::string_view s) const {
        return filter.IsAllowed(s) && filter.isAllowedCharToI(s);
    }
    // No source of names in use is set, so only the word lists and the digit limit decide.
    NameFilter filter{resourceLoaderFor(defaultResourceRoot())};
};

// Common first names of the five languages, several with a short unwanted word inside.
// clang-format off
const char* const kFirstNames[] = {
    // English
    "Oliver", "Harry", "Jack", "George", "Noah", "Charlie", "Jacob", "Alfie", "Freddie", "Oscar",
    "William", "James", "Thomas", "Leo", "Henry", "Arthur", "Samuel", "Joshua", "Daniel",
    "Matthew", "Olivia", "Amelia", "Isla", "Ava", "Emily", "Sophia", "Grace", "Lily", "Chloe",
    "Mia", "Ella", "Ruby", "Cassidy", "Poppy", "Jessica", "Cassandra", "Scott", "Hannah",
    "Charlotte", "Titus",
    // French
    "Gabriel", "Raphaël", "Léo", "Louis", "Lucas", "Adam", "Jules", "Hugo", "Maël", "Nathan",
    "Paul", "Noé", "Théo", "Sacha", "Baptiste", "Antoine", "Jérôme", "Benoît", "Dominique",
    "Pascal", "Jade", "Louise", "Emma", "Alice", "Chloé", "Léa", "Inès", "Manon", "Zoé", "Camille",
    "Océane", "Hélène", "Monique", "Véronique", "Angélique", "Maëlle", "Margaux", "Clémence",
    "Constance", "Élodie",
    // German
    "Ben", "Finn", "Jonas", "Elias", "Leon", "Luis", "Felix", "Lukas", "Maximilian", "Emil",
    "Anton", "Jakob", "Moritz", "Niklas", "Tim", "Jan", "Philipp", "Benedikt", "Jürgen", "Jörg",
    "Björn", "Günter", "Sebastian", "Matthias", "Sophie", "Lina", "Marie", "Clara", "Frieda",
    "Ida", "Greta", "Käthe", "Ursula", "Brigitte", "Anneliese", "Heike", "Roswitha", "Ulrike",
    "Hubert", "Kunigunde",
    // Italian
    "Leonardo", "Francesco", "Alessandro", "Lorenzo", "Mattia", "Andrea", "Gabriele", "Riccardo",
    "Tommaso", "Edoardo", "Giuseppe", "Antonio", "Marco", "Giovanni", "Luca", "Niccolò", "Pietro",
    "Salvatore", "Vincenzo", "Carmine", "Sofia", "Giulia", "Aurora", "Ginevra", "Beatrice",
    "Chiara", "Martina", "Giorgia", "Francesca", "Federica", "Alessia", "Elisa", "Caterina",
    "Benedetta", "Ludovica", "Rosalia", "Concetta", "Assunta", "Immacolata", "Ercole",
    // Spanish
    "Mateo", "Martín", "Alejandro", "Pablo", "Álvaro", "Adrián", "David", "Diego", "Javier",
    "Sergio", "Manuel", "José", "Jesús", "Tomás", "Nicolás", "Iñaki", "Ángel", "Rodrigo",
    "Gonzalo", "Íñigo", "Lucía", "Sofía", "María", "Paula", "Valeria", "Carmen", "Ana", "Begoña",
    "Núria", "Pilar", "Concepción", "Dolores", "Inmaculada", "Guadalupe", "Macarena", "Rocío",
    "Consuelo", "Analía", "Ximena", "Covadonga",
};
// clang-format on

TEST_F(GameWordLists, TwoHundredFirstNamesAreAccepted) {
    // A name added to or taken from the table needs a new count here.
    EXPECT_EQ(std::size(kFirstNames), 200u);
    for (const char* name : kFirstNames) {
        EXPECT_TRUE(accepted(name)) << name;
        // Names are stored in lower case; that form must pass too.
        EXPECT_TRUE(accepted(unicode::toLower(name))) << name;
    }
}

TEST_F(GameWordLists, GeneratedRoomNamesPassUnlessTheirCodeSpellsAWord) {
    EXPECT_TRUE(filter.IsAllowed("Friends HTLAX"));
    EXPECT_TRUE(filter.IsAllowed("Random QWERT"));
    // The five-letter code is searched like any other part of the name.
    EXPECT_FALSE(filter.IsAllowed("Friends FUCKS"));
    EXPECT_FALSE(filter.IsAllowed("Random KLASS"));  // an unwanted ending
}

TEST_F(GameWordLists, InsultsAreRefused) {
    // clang-format off
    const char* const insults[] = {
        // English
        "fuck", "F u c k", "Fück", "motherfucker", "sh1t", "5hit", "shlt", "bitch", "b1tch",
        "asshole", "ass", "dumb ass", "dumbass", "cunt", "whore", "slut", "wanker", "dickhead",
        "n1gger", "faggot", "retard", "cocksucker",
        // German
        "Arschloch", "Arschl0ch", "Scheiße", "scheisse", "Hurensohn", "Fotze", "Wichser", "Nutte",
        "Schlampe", "Missgeburt", "Spast", "Schwuchtel", "fjck",
        // Spanish
        "puta", "hijo de puta", "Mierda", "Cabrón", "Coño", "gilipollas", "Pendejo", "Maricón",
        "culero", "zorra", "puto",
        // Italian
        "Cazzo", "vaffanculo", "Stronzo", "stronza", "Puttana", "Troia", "merda", "Minchia",
        "coglione", "culo",
        // French
        "Merde", "Putain", "Connard", "Salope", "Enculé", "Nique ta mère", "Pétasse", "con",
        "fils de pute", "Bâtard",
        // Everywhere
        "Hitler", "Nazi", "heil hitler", "Sieg Heil",
    };
    // clang-format on
    for (const char* insult : insults) {
        // It is enough that one of the two tests refuses. A new list entry has to satisfy the
        // first names as well: "con" is refused alone, yet "Constance" must pass, so it cannot be
        // searched for inside words.
        EXPECT_FALSE(accepted(insult)) << insult;
    }
}

TEST_F(GameWordLists, ListsAreWrittenInTheNormalisedForm) {
    const char* const lists[] = {"Inherits/Ausnahmen", "Inherits/English", "Inherits/Deutsch",
                                 "Inherits/Spanish",   "Inherits/Italien", "Inherits/French",
                                 "Inherits/Allgemein", "Inherits/Kurz",    "Inherits/Endungen"};
    const auto loader = resourceLoaderFor(defaultResourceRoot());
    for (const char* list : lists) {
        const auto text = loader(list);
        // The filter itself quietly goes on without a list it cannot load, so a lost one has to be
        // noticed here.
        ASSERT_TRUE(text) << list;
        for (std::string_view entry : unicode::splitLines(*text)) {
            EXPECT_FALSE(entry.empty()) << list;
            EXPECT_EQ(unicode::toLower(entry), entry) << list;
            for (char32_t c : unicode::decode(entry)) {
                // No accents, spaces or the digits that normalising turns into letters.
                EXPECT_FALSE(name_rules::CheckIfCharIsAllowed(c) && c != U'ß')
                    << list << ": " << entry;
                EXPECT_TRUE(c != U' ' && c != U'0' && c != U'1' && c != U'5')
                    << list << ": " << entry;
            }
        }
    }
}

}  // namespace
}  // namespace gw
