// The match reaching the real saved data and the real sound objects through the seam.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "audio/recording_audio_backend.h"
#include "audio/sound_controller.h"
#include "match_world.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_data.h"

namespace gw::testing {

namespace {

// A directory of its own for the store, with a random number in its name to keep runs apart.
// Cleanup reports file errors through ec, so a failed removal throws no filesystem error from the
// destructor.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("gw-match-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Builds a short constant clip. The name matters most, since the played effects are compared by
// name.
AudioClipPtr clip(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = 1000;
    c->samples.assign(100, 0.1f);
    return c;
}

}  // namespace

TEST(MatchLinks, SavedDataGoesThroughTheProfileAndSoundThroughTheSeam) {
    // Declared before the store, so it is destroyed after it and the directory goes last.
    TempDir dir;
    auto opened = KeyValueStore::open(dir.path / "profile.db");
    ASSERT_TRUE(opened.store) << opened.result.message;
    KeyValueStore& store = *opened.store;
    // Written before the scene loads, because the dealt cards take their back from it: 1000003
    // shows as "@back/3" below.
    ASSERT_TRUE(store.setInt("Product_Back_Cards", 1000003));
    RecordingAudioBackend audio;

    Settings::ResetProcessState();
    Engine engine;
    HeadlessBackend backend(engine);
    const MatchSetup setup = *ParseMatchSetup("easy human,human");
    AntiCheatSystem acs;
    acs.attach(store, "test-device");
    ASSERT_TRUE(acs.FirstStart());
    engine.registerScene("Match", [&](Scene& s) {
        MatchSceneOptions opt;
        opt.pack = TestPack();
        opt.seed = 9;
        opt.seam.saved = std::make_shared<StoreProfileData>(store, acs);
        opt.seam.sound = std::make_shared<GameSound>();
        WireMatchScene(s, setup, opt);
        GameObject& sounds = s.create("SoundController");
        sounds.setTag("SoundController");
        auto& sc =
            sounds.addComponent<SoundController>(&audio, [](std::string_view, int) { return 1; });
        sc.memoCardAufgedecktSounds = {clip("aufgedeckt")};
        sc.comboRightAufgedecktSounds = {clip("combo0"), clip("combo1")};
        // The match was wired with this same shared GameSound, so attaching the controller
        // afterwards still reaches it.
        opt.seam.sound->attach(&sc, nullptr);
    });
    engine.loadScene("Match");
    backend.stepFrame();
    GameController& gc = *GameController::of(engine.scene());
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store.getInt("Rematch", -1), 0) << "the reset wrote through the store";
    backend.advance(2);
    MemoryCard* card = gc.CardById(0);
    EXPECT_EQ(card->memory_Cover->getComponent<SpriteRenderer>()->sprite, "@back/3")
        << "the saved back";

    const int current = gc.players_Turn_Zaehler;
    std::vector<MemoryCard*> set;
    for (MemoryCard* c : gc.BoardCards()) {
        if (c->memoryIndex == 0) set.push_back(c);
    }
    // Choosing directly needs no touches or frames between the cards; the third call completes the
    // set and scores it.
    for (MemoryCard* c : set) {
        gc.CardById(c->id)->Choose();
    }
    EXPECT_EQ(Settings::player_Score_Zaehler[static_cast<std::size_t>(current)], 300);
    // One reveal sound per card, then the first of the two combo clips for the first find.
    EXPECT_EQ(audio.effects(),
              (std::vector<std::string>{"aufgedeckt", "aufgedeckt", "aufgedeckt", "combo0"}));

    // A random-room result goes through the hashed writes.
    gc.isOnlineGame = true;
    // Makes the scoring player the local one, so the 300 points count as this device's win.
    gc.myOnlineTurn = current;
    gc.FinishGame();
    EXPECT_EQ(store.getInt("Wins", 0), 1);
    EXPECT_EQ(store.getInt("TotalScore", 0), 300);
    // Checked last, so it covers the win and the score just written.
    EXPECT_TRUE(acs.CheckSavedData());
}

}  // namespace gw::testing
