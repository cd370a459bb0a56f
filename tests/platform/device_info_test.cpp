#include "platform/device_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "platform/data_directory.h"
#include "tests/platform/temp_dir.h"

namespace gw {
namespace {

using test::TempDir;

auto environment(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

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

    // An unreadable file is replaced rather than stopping the game; the profile's hash then shows
    // it.
    std::ofstream(dir / "device-id", std::ios::trunc) << "\x01\x02 not an id";
    auto replaced = loadOrCreateDeviceIdentifier(dir.path());
    ASSERT_TRUE(replaced.result.ok());
    EXPECT_EQ(replaced.identifier.size(), 32u);
    EXPECT_NE(replaced.identifier, first.identifier);
}

TEST(DeviceIdentifier, TwoStartsAtOnceAgreeOnOneIdentifier) {
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        std::string a, b;
        std::thread ta([&] { a = loadOrCreateDeviceIdentifier(dir.path()).identifier; });
        std::thread tb([&] { b = loadOrCreateDeviceIdentifier(dir.path()).identifier; });
        ta.join();
        tb.join();
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a, b);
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
