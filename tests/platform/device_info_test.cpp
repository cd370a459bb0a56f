/*
 * Checks how locale variables become a language code, how a device identifier is kept in a folder,
 * and where saved data goes. The environment is passed in as a lookup function, so a test sets
 * variables without touching the process. The identifier tests use real files in a TempDir: they
 * load, look at the folder, and load again to see that the first answer was kept.
 */
#include "platform/device_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "platform/data_directory.h"
#include "tests/platform/temp_dir.h"

namespace gw {
namespace {

using test::TempDir;

// Answers like getenv: nullptr for a name not in the map, an empty text for one set to nothing.
// The pointer leads into the map the lambda holds, so it is valid only while that lambda lives.
auto environment(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

// The code ends at the first underscore, dot or at sign and comes out in lower case, so ES_es
// gives es. C, POSIX, an empty text and the single letter x give an empty code.
TEST(DeviceLanguage, TheLanguagePartOfTheLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"},
        {"pt_BR", "pt"},
        {"fr_FR@euro", "fr"},
        {"it", "it"},
        {"ES_es", "es"},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
        {"x", ""},
    };
    for (auto [locale, code] : cases) EXPECT_EQ(languageCodeFromLocale(locale), code) << locale;
}

TEST(DeviceLanguage, LcAllWinsOverLcMessagesOverLang) {
    EXPECT_EQ(deviceLanguageCode(
                  environment({{"LC_ALL", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}})),
              "de");
    // A variable set to an empty text counts as unset, so the search moves on from LC_ALL to
    // LC_MESSAGES.
    EXPECT_EQ(deviceLanguageCode(
                  environment({{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}})),
              "fr");
    EXPECT_EQ(deviceLanguageCode(environment({{"LANG", "es_ES.UTF-8"}})), "es");
    EXPECT_EQ(deviceLanguageCode(environment({})), "");
}

TEST(DeviceIdentifier, DrawnOnceAndKeptBesideTheSavedData) {
    TempDir dir;
    auto first = loadOrCreateDeviceIdentifier(dir.path());
    ASSERT_TRUE(first.result.ok()) << first.result.message;
    EXPECT_EQ(first.identifier.size(), 32u);
    EXPECT_EQ(loadOrCreateDeviceIdentifier(dir.path()).identifier, first.identifier);

    TempDir other;
    EXPECT_NE(loadOrCreateDeviceIdentifier(other.path()).identifier, first.identifier);
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What an editor or a copy leaves around the identifier is read past; only a file with no
// identifier in it is replaced, and then the old file stays beside the data.
TEST(DeviceIdentifier, ReadsPastEditorMarksAndKeepsADamagedFileAside) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    const struct {
        const char* what;
        std::string content;
        bool replaced;
    } cases[] = {
        {"plain", id + "\n", false},
        {"byte-order mark", "\xEF\xBB\xBF" + id + "\n", false},
        {"Windows line end", id + "\r\n", false},
        {"white space around", "\n  " + id + "\t\n\n", false},
        {"a second line", id + "\nsomething else\n", false},
        {"empty", "", true},
        {"only a byte-order mark", "\xEF\xBB\xBF", true},
        {"control bytes", "\x01\x02 not an id", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the identifier is loaded.
        std::ofstream(dir / "device-id", std::ios::binary) << c.content;
        const auto got = loadOrCreateDeviceIdentifier(dir.path());
        ASSERT_TRUE(got.result.ok()) << c.what << ": " << got.result.message;
        EXPECT_EQ(got.replaced, c.replaced) << c.what;
        if (!c.replaced) {
            EXPECT_EQ(got.identifier, id) << c.what;
            continue;
        }
        EXPECT_EQ(got.identifier.size(), 32u) << c.what;
        EXPECT_NE(got.identifier, id) << c.what;
        std::vector<std::filesystem::path> aside;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            if (e.path().filename().string().starts_with("device-id-damaged-"))
                aside.push_back(e.path());
        }
        // Each case has its own folder, so exactly one file is expected here; the assert also
        // guards aside[0] below.
        ASSERT_EQ(aside.size(), 1u) << c.what << ": the old file is kept aside";
        EXPECT_EQ(readAll(aside[0]), c.content) << c.what;
        // A further load must give the replacement again, which shows it was stored and not just
        // returned.
        EXPECT_EQ(loadOrCreateDeviceIdentifier(dir.path()).identifier, got.identifier) << c.what;
    }
}

TEST(DeviceIdentifier, TwoStartsAtOnceAgreeOnOneIdentifier) {
    // How the threads interleave varies, so the race is run 20 times, each in a new folder that
    // holds no identifier yet.
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        std::string a, b;
        std::thread ta([&] { a = loadOrCreateDeviceIdentifier(dir.path()).identifier; });
        std::thread tb([&] { b = loadOrCreateDeviceIdentifier(dir.path()).identifier; });
        ta.join();
        tb.join();
        // Two failed loads would agree on an empty text, so that is ruled out before the
        // comparison.
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a, b);
        // The one entry is the identifier file itself; anything left over by either thread would
        // make it two.
        ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
            << "no temporary file left";
    }
}

TEST(DataDirectory, XdgDataHomeThenHome) {
    EXPECT_EQ(
        defaultDataDirectory(environment({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/ada"}})),
        "/data/gallowind");
    // A relative XDG_DATA_HOME is invalid by the base directory rules and is ignored.
    EXPECT_EQ(defaultDataDirectory(environment({{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/ada"}})),
              "/home/ada/.local/share/gallowind");
    EXPECT_EQ(defaultDataDirectory(environment({{"HOME", "/home/ada"}})),
              "/home/ada/.local/share/gallowind");
    EXPECT_FALSE(defaultDataDirectory(environment({})).empty());
}

TEST(DataDirectory, OpenSavedDataCreatesTheFolderTheStoreAndTheIdentifier) {
    TempDir dir;
    // Neither a nor b exists yet, so both levels have to be created.
    const auto data = dir / "a" / "b";
    auto opened = openSavedData(data);
    ASSERT_TRUE(opened.result.ok()) << opened.result.message;
    ASSERT_NE(opened.store, nullptr);
    EXPECT_TRUE(std::filesystem::exists(data / "profile.db"));
    EXPECT_TRUE(std::filesystem::exists(data / "device-id"));
    EXPECT_EQ(opened.device.identifier.size(), 32u);

    // A file where the folder should be.
    std::ofstream(dir / "file") << "x";
    auto blocked = openSavedData(dir / "file");
    EXPECT_EQ(blocked.store, nullptr);
    EXPECT_EQ(blocked.result.status, StoreStatus::cannotOpen);
    EXPECT_NE(blocked.result.message.find((dir / "file").string()), std::string::npos)
        << blocked.result.message;
}

}  // namespace
}  // namespace gw
