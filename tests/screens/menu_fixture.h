// A main scene on the headless backend with the driver, a fresh in-memory profile, and
// helpers that play through the hit test as a person would.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/recording_audio_backend.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/memory_card.h"
#include "match/settings.h"
#include "profile/profile_data.h"
#include "screens/main_scene.h"
#include "screens/menu.h"
#include "screens/menu_game_finish.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/ui_kit.h"

namespace gw::test {

class MenuFixture : public ::testing::Test {
  protected:
    RecordingAudioBackend audio;  // outlives the scene, whose music player stops it last
    Engine engine;
    HeadlessBackend backend{engine};
    Driver driver{engine, [this] { backend.stepFrame(); }, backend.frameStep()};
    std::shared_ptr<ProfileData> saved = std::make_shared<MemoryProfileData>();
    MainSceneDeps deps;

    void SetUp() override {
        Settings::ResetProcessState();
        engine.setTimeScale(1);
        deps.saved = saved;
        deps.audio = &audio;
        // What the first start grants: every memo pack is owned.
        for (int k = 0; k < 3; ++k) (void)saved->SetInt("Gekauft: " + std::to_string(k), 1);
        deps.seed = 7;
        engine.registerScene("Main Scene", [this](Scene& s) { wireMainScene(s, deps); });
        engine.loadScene("Main Scene");
        advance(1.0);
    }

    void advance(double seconds) { backend.advance(seconds); }
    Scene& scene() { return engine.scene(); }
    GameObject* find(const std::string& name) { return driver.findObject(name); }
    GameObject& controller() { return *scene().findWithTag("GameController"); }
    Menu& menu() { return *controller().getComponent<Menu>(); }
    PrepareMenu& prepare() { return *controller().getComponent<PrepareMenu>(); }
    MenuGameFinish& finish() { return *controller().getComponent<MenuGameFinish>(); }
    GameController& gc() { return *controller().getComponent<GameController>(); }
    ScreenHooks& hooks() { return ScreenHooks::of(scene()); }

    /// Taps an object through the hit test and returns what the touch hit.
    std::string tap(const std::string& name) {
        const std::string answer = driver.execute("tap " + name);
        EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << name << ": " << answer;
        const auto at = answer.find("\"hit\":\"");
        if (at == std::string::npos) return {};
        const auto from = at + 7;
        return answer.substr(from, answer.find('"', from) - from);
    }
    /// Taps and lets the switch animations run out.
    std::string tapAndSettle(const std::string& name) {
        std::string hit = tap(name);
        advance(1.0);
        return hit;
    }
    void back() {
        driver.execute("key back");
        advance(0.6);
    }
    bool shown(const std::string& name) {
        GameObject* o = find(name);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& name) {
        GameObject* o = find(name);
        if (!o) return "<none>";
        if (auto* t = o->getComponent<Text>()) return t->text;
        if (auto* f = o->getComponent<InputField>()) return f->text();
        return "<no text>";
    }
    /// Clears a name field and types into it; Enter ends the editing.
    void typeInto(const std::string& field, const std::string& typed) {
        tap(field);
        for (int i = 0; i < 16; ++i) driver.execute("backspace");
        driver.execute("type \"" + typed + "\"");
        driver.execute("enter");
        advance(0.1);
    }
    /// Opens the setup screen from the title screen.
    void openSetup() {
        tapAndSettle("playOfflineButton");
        ASSERT_EQ(menu().currentScreen, menu().game_Prepare_Panel);
    }
    /// Starts the set-up match and lets the start animation end.
    void startMatch() {
        tap("playButtonPanel");
        advance(1.5);
        ASSERT_TRUE(gc().hasStartedGame);
    }
    /// Plays the current match to its end: every human turn finds a triple by reading the
    /// cards' sets, computer turns play themselves.
    void playToEnd(double limitSeconds = 600) {
        for (double t = 0; t < limitSeconds && !gc().isGameFinished; t += 0.1) {
            const int p = gc().players_Turn_Zaehler;
            if (gc().isMemoryTouchable && Settings::isHuman[p] && gc().currentChosen == 0) {
                std::map<int, std::vector<MemoryCard*>> sets;
                for (MemoryCard* c : gc().BoardCards()) {
                    if (!c->gameObject().activeInHierarchy() || c->isRight) continue;
                    sets[c->memoryIndex].push_back(c);
                }
                for (auto& [index, cards] : sets) {
                    if (cards.size() != 3) continue;
                    for (MemoryCard* c : cards) {
                        tap(c->gameObject().name());
                        advance(0.4);
                    }
                    break;
                }
            }
            advance(0.1);
        }
        advance(2.0);
    }
};

}  // namespace gw::test
