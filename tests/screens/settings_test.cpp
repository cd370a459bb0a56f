// Settings (music, sound, vibration, language), statistics, news, and the whole menus in
// German: every visible text filled, every table text in the German column.
#include <fstream>
#include <set>
#include <sstream>

#include "audio/music_player.h"
#include "audio/recording_audio_backend.h"
#include "menu_fixture.h"
#include "screens/news.h"
#include "screens/settings_menu.h"
#include "screens/switch.h"
#include "text/translator.h"

namespace gw::test {
namespace {

// Works the settings, statistics, credits and news panels through taps and compares the visible
// result with the saved data and the recorded audio events. SetUp gives the scene's music player a
// menu clip and empties the recording, so each test sees only the sounds it causes itself.
// GermanTest builds on this fixture: Tables reads the translation resources, and checkVisibleTexts
// compares the texts on screen with them as one long test walks through the menus.
class SettingsTest : public MenuFixture {
  protected:
    void SetUp() override {
        // The base class has to build the scene first, because the music player is looked up in
        // it.
        MenuFixture::SetUp();
        auto* music = scene().findWithTag("MusicPlayer")->getComponent<MusicPlayer>();
        auto clip = std::make_shared<AudioClip>();
        clip->name = "menu";
        clip->samples.assign(44100, 0.0f);
        music->menuMusic = clip;
        audio.clear();
    }
    SettingsMenu& settings() { return *controller().getComponent<SettingsMenu>(); }
    Color colorOf(const std::string& name) { return find(name)->getComponent<Image>()->color; }
};

TEST_F(SettingsTest, WithNothingSavedEverythingIsOnAndEnglish) {
    EXPECT_EQ(settings().isMusicOn, 1);
    EXPECT_EQ(settings().isSoundOn, 1);
    EXPECT_EQ(settings().isVibrationOn, 1);
    EXPECT_EQ(settings().language, Language::english);
    // The empty default shows that the language was really written at the start and is not just
    // assumed when missing.
    EXPECT_EQ(saved->GetString("Language", ""), "english");
    tap("settingsButton");
    EXPECT_EQ(colorOf("musicButton"), ui_kit::rgba(22, 219, 0));
    EXPECT_FALSE(shown("vibrateOffObj"));
    EXPECT_TRUE(audio.events().empty());  // loading the settings neither starts nor stops music
}

TEST_F(SettingsTest, TogglesSaveShowAndControlTheMusic) {
    tap("settingsButton");
    tap("musicButton");
    EXPECT_EQ(saved->GetInt("Music", -1), 0);
    EXPECT_EQ(colorOf("musicButton"), ui_kit::rgba(255, 35, 0));
    // Guards the next line, since back() on an empty list is undefined.
    ASSERT_FALSE(audio.events().empty());
    EXPECT_EQ(audio.events().back().kind, RecordingAudioBackend::Kind::StopMusic);
    tap("musicButton");
    EXPECT_EQ(saved->GetInt("Music", -1), 1);
    // The comparison is with the whole list, so switching the music on must start the menu clip
    // exactly once.
    EXPECT_EQ(audio.musicStarts(), std::vector<std::string>{"menu"});
    tap("vibrateButton");
    EXPECT_EQ(saved->GetInt("Vibration", -1), 0);
    EXPECT_TRUE(shown("vibrateOffObj"));
    tap("soundButton");
    EXPECT_EQ(saved->GetInt("Sound", -1), 0);
    EXPECT_EQ(find("soundButtonIcon")->getComponent<Image>()->sprite, settings().soundOffSprite);
}

TEST_F(SettingsTest, TheLanguageButtonStepsThroughFiveLanguagesAndRetranslatesAtOnce) {
    tap("settingsButton");
    ASSERT_EQ(text("settingsTitle"), "Settings");
    // The steps form a ring that begins and ends at English. An empty title means that only the
    // language and its saved name are checked for that step.
    const std::vector<std::pair<Language, std::string>> steps{{Language::french, "Paramètres"},
                                                              {Language::german, "Einstellungen"},
                                                              {Language::italian, ""},
                                                              {Language::spanish, ""},
                                                              {Language::english, "Settings"}};
    for (const auto& [lang, title] : steps) {
        tap("languageButton");
        EXPECT_EQ(settings().language, lang);
        EXPECT_EQ(saved->GetString("Language", ""), languageName(lang));
        if (!title.empty()) {
            EXPECT_EQ(text("settingsTitle"), title);
        }
    }
    EXPECT_EQ(find("languageButtonIcon")->getComponent<Image>()->sprite, settings().englishSprite);
    // This text lies outside the settings panel, so the switch must reach the other texts of the
    // scene too.
    EXPECT_EQ(text("playOfflineButtonTxt"), "Play");
}

TEST_F(SettingsTest, WinRateAndAverageScoreWithTwoDecimals) {
    // The values are stored before the panel is opened. 3 wins in 7 games are 42.857 percent,
    // shown as 42.86, and 1000 points over 7 games are 142.857, shown as 142.86.
    saved->SetInt("Wins", 3);
    saved->SetInt("PlayedGames", 7);
    saved->SetInt("TotalScore", 1000);
    tapAndSettle("onlineButton");
    tap("statsButton");
    EXPECT_EQ(text("statsTxts_3"), "Win Rate: 42.86%");
    EXPECT_EQ(text("statsTxts_7"), "Average Score: 142.86");
    EXPECT_EQ(text("statsTxts_8"), "XP: 0/100");
    EXPECT_EQ(text("statsTxts_9"), "Total XP: 0");
    EXPECT_EQ(text("statsLevelTxt"), "Level 1");
}

TEST_F(SettingsTest, WithoutPlayedGamesTheQuotientsAreZero) {
    tapAndSettle("onlineButton");
    tap("statsButton");
    // With no games played the divisor is 0, so the quotient must be replaced by a plain 0, which
    // is shown without decimals.
    EXPECT_EQ(text("statsTxts_3"), "Win Rate: 0%");
    EXPECT_EQ(text("statsTxts_7"), "Average Score: 0");
}

TEST_F(SettingsTest, TheCreditsNameWhoMadeEachPartAndTheWorksOfOthers) {
    tap("settingsButton");
    tap("creditsButton");
    ASSERT_TRUE(shown("creditsPanel"));
    std::string all;
    for (int i = 0; i < 4; ++i) {
        const std::string names = text("creditsNames_" + std::to_string(i));
        EXPECT_TRUE(shown("creditsNames_" + std::to_string(i)) && !names.empty())
            << "nobody under " << text("creditsTxt_" + std::to_string(i));
        // The names are joined because the two fonts may be credited under any of the four
        // headings.
        all += names + "\n";
    }
    EXPECT_NE(all.find("Noto Color Emoji"), std::string::npos) << all;
    EXPECT_NE(all.find("Comfortaa"), std::string::npos) << all;
}

TEST_F(SettingsTest, NewsShowsOneItemAtATime) {
    tapAndSettle("onlineButton");
    tap("newsButton");
    EXPECT_TRUE(shown("news_01_Panel"));
    EXPECT_FALSE(shown("news_02_Panel"));
    EXPECT_EQ(text("title_Txt"), "Getting Started");
    tap("newsNextButton");
    EXPECT_TRUE(shown("news_02_Panel"));
    EXPECT_EQ(text("title_Txt"), "Tournament Coming soon!");
    tap("newsCloseButton");
    EXPECT_FALSE(shown("newsPanel"));
    // Closing the panel must also hide the picture of the item that was open, not only the panel
    // itself.
    EXPECT_FALSE(shown("news_02_Pic"));
}

TEST_F(SettingsTest, ASwitchSlidesAndIgnoresTapsWhileSliding) {
    // The switch is built by hand under the title screen's content, which is visible at the start,
    // so that it can be tapped at once.
    GameObject& root = *find("title_Screen_Panel_Content");
    GameObject& obj = scene().create("testSwitch", &root);
    obj.addComponent<RectTransform>().place({0.1f, 0.9f}, {120, 60});
    obj.addComponent<Image>();
    obj.addComponent<Button>();
    GameObject& track = scene().create("testSwitchTrack", &obj);
    track.addComponent<RectTransform>().stretch();
    // The track starts at 1 to match a switch that is on. The slide has to bring it to 0.
    track.addComponent<Slider>().setValue(1);
    GameObject& handle = scene().create("testSwitchHandle", &obj);
    handle.addComponent<RectTransform>().stretch();
    // The handle is stretched over the whole switch, so as a raycast target it would catch the tap
    // meant for the button below.
    handle.addComponent<Image>().raycastTarget = false;
    auto& sw = obj.addComponent<Switch>();
    // The handle is assigned before the advance below gives the component its first frames.
    sw.switchHandle = &handle;
    advance(0.1);
    tap("testSwitch");
    // isOn changes as soon as the slide begins, not when it ends. The second tap would turn it
    // back on if it were not ignored.
    EXPECT_FALSE(sw.isOn);
    EXPECT_TRUE(sw.isSliding());
    tap("testSwitch");  // ignored while sliding
    EXPECT_FALSE(sw.isOn);
    advance(0.3);
    EXPECT_FALSE(sw.isSliding());
    EXPECT_EQ(track.getComponent<Slider>()->value(), 0.0f);
    EXPECT_EQ(handle.getComponent<Image>()->sprite, sw.switchOff);
}

// ---- The menus in German ------------------------------------------------------------------

/// Every cell of the main and news tables, by language column, read from the resources.
struct Tables {
    // Holds the cells of all columns, the German one included. A text found here but not in german
    // is therefore one left in another language, or a bare key.
    std::set<std::string> anyColumn;
    std::set<std::string> german;
    explicit Tables(Engine& engine) {
        for (const char* name : {"Translations/translation", "Translations/newsTranslation"}) {
            const auto text = engine.resources().loadText(name);
            // A missing table is skipped without a failure. The test checks that german is not
            // empty, which catches the case where nothing could be read.
            if (!text) continue;
            std::istringstream in(*text);
            std::string line;
            // A value of -1 means that the header has not been found yet. It is set anew for each
            // table, so the two files may order their columns differently.
            int germanColumn = -1;
            while (std::getline(in, line)) {
                // getline removes only the newline. With Windows line ends, the last cell would
                // keep a carriage return and match no text on screen.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::vector<std::string> cols;
                std::size_t start = 0;
                while (true) {
                    // Cuts the line at each bar and keeps empty cells, so that positions still
                    // match the header. "a||b" gives "a", "" and "b", and a bar at the end adds
                    // one empty cell.
                    const auto bar = line.find('|', start);
                    cols.push_back(line.substr(
                        start, bar == std::string::npos ? std::string::npos : bar - start));
                    if (bar == std::string::npos) break;
                    start = bar + 1;
                }
                // Lines up to and including the one with a "german" cell are taken as the header
                // and add no texts. A table without such a cell therefore contributes nothing.
                if (germanColumn < 0) {
                    for (std::size_t i = 0; i < cols.size(); ++i) {
                        if (cols[i] == "german") germanColumn = static_cast<int>(i);
                    }
                    continue;
                }
                for (const auto& c : cols) {
                    if (!c.empty()) anyColumn.insert(c);
                }
                // A row may have fewer cells than the header, so the position is checked before it
                // is used. The cast keeps the comparison between signed numbers.
                if (germanColumn < static_cast<int>(cols.size()) && !cols[germanColumn].empty()) {
                    german.insert(cols[germanColumn]);
                }
            }
        }
    }
};

class GermanTest : public SettingsTest {
  protected:
    /// Checks every visible text of the scene; returns how many table texts it saw.
    int checkVisibleTexts(const Tables& tables, const std::string& where) {
        int translated = 0;
        for (const auto& obj : scene().objects()) {
            // The scene's list can still hold destroyed objects, and hidden ones are not on
            // screen, so both are passed over.
            if (obj->isDestroyed() || !obj->activeInHierarchy()) continue;
            const Text* t = obj->getComponent<Text>();
            if (!t) continue;
            if (obj->getComponentInParent<Canvas>() == nullptr) continue;
            // Button labels left empty on purpose carry pictures instead.
            if (t->text.empty()) {
                // ADD_FAILURE does not stop the test, so one run reports all the faulty texts of a
                // screen.
                ADD_FAILURE() << where << ": empty text on " << obj->name();
                continue;
            }
            // A word spelled the same in two languages passes, because it is also in the German
            // set. Names, numbers and other texts found in no table are not judged.
            if (tables.anyColumn.count(t->text) && !tables.german.count(t->text)) {
                ADD_FAILURE() << where << ": '" << t->text << "' on " << obj->name()
                              << " is not German";
            }
            // Callers compare this count with a minimum, so a screen that shows hardly any table
            // texts cannot pass unnoticed.
            if (tables.german.count(t->text)) ++translated;
        }
        return translated;
    }
};

TEST_F(GermanTest, EveryScreenShowsGermanAfterTheSwitch) {
    Tables tables(engine);
    ASSERT_FALSE(tables.german.empty());
    tap("settingsButton");
    // Two taps are needed because French comes between English and German.
    tap("languageButton");
    tap("languageButton");
    ASSERT_EQ(settings().language, Language::german);
    EXPECT_EQ(text("settingsTitle"), "Einstellungen");
    EXPECT_GT(checkVisibleTexts(tables, "settings"), 5);
    tap("creditsButton");
    checkVisibleTexts(tables, "credits");
    tap("creditsCloseButton");
    tap("settingsCloseButton");
    EXPECT_GT(checkVisibleTexts(tables, "title"), 3);

    tapAndSettle("playOfflineButton");
    tap("kiButtons_1");
    EXPECT_EQ(text("difficultyTexts_1"), "Mittel");
    EXPECT_EQ(text("prepareMenuTitle"), "Spieleinstellungen");
    EXPECT_GT(checkVisibleTexts(tables, "setup"), 5);
    tap("randomMemosButton");
    EXPECT_EQ(text("memoPackTitle"), "Memo-Pack: Zufällig");
    tap("nornmalMemosButton");
    EXPECT_EQ(text("memoPackTitle"), "Memo-Pack: Standard");
    tapAndSettle("prepareBackButton");

    tapAndSettle("onlineButton");
    EXPECT_GT(checkVisibleTexts(tables, "online menu"), 3);
    tap("statsButton");
    EXPECT_EQ(text("statsTxts_3"), "Siegquote: 0%");
    checkVisibleTexts(tables, "statistics");
    tap("statsCloseButton");
    tap("newsButton");
    checkVisibleTexts(tables, "news");
    tap("newsCloseButton");
    tapAndSettle("onlineBackButton");

    tapAndSettle("shopButton");
    checkVisibleTexts(tables, "shop");
    tapAndSettle("shopBackButton");

    tapAndSettle("playOfflineButton");
    startMatch();
    EXPECT_EQ(text("points_Caption"), "Punkte");
    EXPECT_EQ(text("versuche_Caption"), "Versuche");
    tap("pauseButton");
    advance(0.2);
    EXPECT_EQ(text("winnerTxt"), "Pause");
    EXPECT_EQ(text("rematchTxt"), "Weiter");
    EXPECT_EQ(text("menuTxt"), "Beenden");
    checkVisibleTexts(tables, "pause");
    // The match has to be continued first, since the pause stops the game's time and the cards
    // could not be played to the end.
    tap("rematchButton");
    advance(0.3);
    playToEnd();
    // This banner belongs to a single player's result, so the computer chosen on the first visit
    // to the setup must not have carried over into this match.
    EXPECT_EQ(text("winnerTxt"), "Neuer Highscore!!!");
    EXPECT_EQ(text("rematchTxt"), "Revanche");
    checkVisibleTexts(tables, "result");
}

}  // namespace
}  // namespace gw::test
