// The main scene over a real profile file: what crosses the seam between the subsystems
// (saved data, sound, texts) when the language comes from the first start, when the player
// plays without saving, when the disk refuses a write, and while the scene is torn down.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "audio/music_player.h"
#include "audio/recording_audio_backend.h"
#include "engine/driver.h"
#include "engine/headless/headless_backend.h"
#include "match/settings.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_data.h"
#include "profile/profile_start_up.h"
#include "screens/main_scene.h"
#include "screens/menu.h"
#include "screens/prepare_menu.h"
#include "screens/settings_menu.h"
#include "shop/shop.h"
#include "shop/shop_context.h"
#include "shop/shop_product.h"
#include "tests/platform/temp_dir.h"
#include "text/chat.h"
#include "text/resource_text.h"
#include "text/translator.h"

namespace gw::test {
namespace {

// Runs the main scene on a real SQLite profile in a temporary directory, with the sound recorded
// and the frames stepped by hand. A test first calls openProfile, which opens the store, runs the
// start-up and registers the scene, and then load, which builds the scene and lets it settle.
// Writes are held or refused between or after these steps, depending on what must still reach the
// file. Checks compare two views: store reads the profile file, while saved is what the scene sees
// during the session.
AudioClipPtr silence(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->samples.assign(4410, 0.0f);
    return c;
}

class SeamTest : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so the order here matters. The engine goes before
    // the chat, audio and saved data that its scene was wired with, the store goes after the data
    // built on it, and the directory goes last, when the file is no longer in use.
    TempDir dir;
    std::unique_ptr<KeyValueStore> store;
    AntiCheatSystem antiCheat;
    std::shared_ptr<ProfileData> saved;
    Chat chat{resourceLoaderFor(defaultResourceRoot())};
    RecordingAudioBackend audio;
    Engine engine;
    HeadlessBackend backend{engine};
    Driver driver{engine, [this] { backend.stepFrame(); }, backend.frameStep()};

    /// Opens the profile and runs the start-up for a device in that language.
    void openProfile(std::string_view deviceLanguage = "en") {
        Settings::ResetProcessState();
        auto opened = KeyValueStore::open(dir / "profile.db");
        ASSERT_TRUE(opened.store) << opened.result.message;
        store = std::move(opened.store);
        // The store must be attached first, because the start-up reads and writes the profile
        // through antiCheat.
        antiCheat.attach(*store, "seam-test-device");
        ASSERT_TRUE(RunProfileStartUp(antiCheat, deviceLanguage, 4242).saved);
        saved = std::make_shared<StoreProfileData>(*store, antiCheat);
        // The function runs at each load of the scene, so a reload gets the same saved data, audio
        // and chat again and has its clips set anew.
        engine.registerScene("Main Scene", [this](Scene& s) {
            MainSceneDeps deps;
            deps.saved = saved;
            deps.audio = &audio;
            deps.chat = &chat;
            deps.withShop = true;
            deps.seed = 3;
            wireMainScene(s, deps);
            auto* music = s.findWithTag("MusicPlayer")->getComponent<MusicPlayer>();
            music->menuMusic = silence("menu");
            music->gameMusic = silence("game");
        });
    }
    void load() {
        engine.loadScene("Main Scene");
        backend.advance(1.0);
    }
    Scene& scene() { return engine.scene(); }
    template <class T>
    T& on() {
        return *OnController<T>(scene());
    }
    void tap(const std::string& name) {
        const std::string answer = driver.execute("tap " + name);
        // A failed ASSERT leaves only this helper. The calling test goes on, so a missed tap may
        // be followed by further failures.
        ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << name << ": " << answer;
        backend.advance(1.0);
    }
    /// From now on the file refuses every write, as a full disk or a read-only file would;
    /// reads go on.
    void refuseWrites() {
        // The triggers are added through a second connection but become part of the database file,
        // so they also stop the writes of the store that is already open. Inserts and updates each
        // need their own trigger, and reads fire neither.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "profile.db").c_str(), &db), SQLITE_OK);
        const char* sql =
            "CREATE TRIGGER refuse_insert BEFORE INSERT ON saved_data BEGIN "
            "SELECT RAISE(FAIL, 'database or disk is full'); END;"
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON saved_data BEGIN "
            "SELECT RAISE(FAIL, 'database or disk is full'); END;";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::string notice() {
        GameObject* panel = driver.findObject("meldungPanel");
        GameObject* text = driver.findObject("meldungTxt");
        // A hidden panel counts as no notice, even if its text object still holds the last
        // message.
        if (!panel || !panel->activeInHierarchy() || !text) return {};
        return text->getComponent<Text>()->text;
    }
    std::string chatTitleShown(int productNr) {
        on<Shop>().ChangeShopCategory(static_cast<int>(categories::chats));
        for (ShopProduct* p : on<Shop>().Entries(categories::chats)) {
            if (p->productNr == productNr) return p->shownTitle();
        }
        // The placeholder differs from any real title, so a missing entry fails the comparison
        // instead of passing as an empty title.
        return "<no entry>";
    }
};

std::string chatTitleIn(std::string_view language, int productNr) {
    // The expected title comes from a separate Chat, so it does not depend on the language that
    // the scene's own chat has loaded.
    Chat reference(resourceLoaderFor(defaultResourceRoot()));
    reference.LoadChat(language);
    return EntryTitle(reference.GetTitle(productNr));
}

TEST_F(SeamTest, QuickChatFollowsTheLanguageOfTheFirstStartAndEverySwitch) {
    chat.LoadChat("english");  // the process reads it before the first start sets the language
    openProfile("de");
    load();
    // If both languages had the same title, the next check could not tell them apart.
    ASSERT_NE(chatTitleIn("german", 4000000), chatTitleIn("english", 4000000));
    EXPECT_EQ(chatTitleShown(4000000), chatTitleIn("german", 4000000));
    EXPECT_EQ(chat.GetChat(4000000).front(), "Hallo!");

    on<SettingsMenu>().ChangeLanguage(true);  // german -> the next one
    const std::string now = saved->GetString("Language");
    ASSERT_NE(now, "german");
    EXPECT_EQ(chatTitleShown(4000000), chatTitleIn(now, 4000000));
}

TEST_F(SeamTest, PlayingWithoutSavingKeepsTheMusicSwitchedOff) {
    openProfile();
    // The writes are held only after openProfile, whose start-up has to save, and before load, so
    // the whole scene runs with them held.
    store->holdWrites(true);  // what "Play without saving" leaves after a failed check
    load();
    tap("settingsButton");
    tap("musicButton");
    EXPECT_EQ(on<SettingsMenu>().isMusicOn, 0);
    EXPECT_EQ(store->getInt("Music", 1), 1) << "nothing reaches the file";
    tap("settingsCloseButton");
    // Forgets the sounds of the menus, so that only a start caused by the match is counted below.
    audio.clear();
    tap("playOfflineButton");
    tap("playButtonPanel");
    backend.advance(1.0);
    EXPECT_TRUE(audio.musicStarts().empty()) << "the game music started";
    EXPECT_TRUE(notice().empty()) << "held writes are the player's choice: " << notice();
}

TEST_F(SeamTest, AWriteTheDiskRefusesIsToldOnceInThePlayersLanguageAndPlayGoesOn) {
    openProfile("de");
    load();
    // Refusing starts after the load, so the notice below comes from the sound switch and not from
    // a write made while the scene was built.
    refuseWrites();
    tap("settingsButton");
    tap("soundButton");
    EXPECT_EQ(notice(),
              "Fortschritt wird nicht gespeichert: Datenträger voll oder Profil schreibgeschützt.");
    EXPECT_EQ(store->getInt("Sound", 1), 1);
    EXPECT_EQ(saved->GetInt("Sound", 1), 0) << "the switch holds for the session";
    // tap has already run one second, so the notice is still up after about four seconds and must
    // be gone after about nine.
    backend.advance(3.0);
    EXPECT_FALSE(notice().empty()) << "long enough to read";
    backend.advance(5.0);
    ASSERT_TRUE(notice().empty());
    tap("soundButton");
    EXPECT_TRUE(notice().empty()) << "told once";
    EXPECT_EQ(saved->GetInt("Sound", 0), 1);

    // A protected value (a highscore, coins) that the disk refuses is not kept beside the hash.
    const StoreResult r = saved->SaveData("Coins", 500);
    EXPECT_EQ(r.status, StoreStatus::writeFailed);
    EXPECT_EQ(saved->GetInt("Coins", 0), 0);
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(SeamTest, ANameBeingTypedWhenTheSceneIsTornDownIsSaved) {
    openProfile();
    load();
    tap("playOfflineButton");
    driver.execute("tap inputField_Names_0");
    // Sixteen presses clear the default name, so that only the typed text is left to be saved.
    for (int i = 0; i < 16; ++i) driver.execute("backspace");
    driver.execute("type \"mirela\"");
    engine.loadScene("Main Scene");  // the field still has the focus
    backend.advance(0.1);
    // Reading the store and not the session data proves that the name reached the file.
    EXPECT_EQ(store->getString(on<PrepareMenu>().NameKey(0), ""), "mirela");
}

TEST_F(SeamTest, AWriteRefusedWhileTheSceneIsTornDownIsToldInTheNextScene) {
    openProfile();
    load();
    tap("playOfflineButton");
    driver.execute("tap inputField_Names_0");
    driver.execute("type x");
    refuseWrites();                  // the disk fills in the middle of the session
    engine.loadScene("Main Scene");  // the name is saved as the old scene goes
    backend.advance(0.5);
    EXPECT_NE(notice().find("cannot be saved"), std::string::npos) << notice();
    backend.advance(7.0);
    EXPECT_TRUE(notice().empty()) << "and it goes again";
}

}  // namespace
}  // namespace gw::test
