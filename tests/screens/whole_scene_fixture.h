// The whole main scene as the game wires it: the menus with the shop, the pickers, the
// tutorial (already finished) and the online screens (without a network) over a real
// saved-data store, on the headless backend with the driver.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/driver.h"
#include "match/settings.h"
#include "screens/main_scene.h"
#include "screens/menu.h"
#include "screens/online_menu.h"
#include "tests/shop/shop_fixture.h"

namespace gw::test {

class WholeSceneFixture : public ShopFixture {
  protected:
    WholeSceneFixture() {
        EXPECT_TRUE(store->setInt("Tutorial", 1).ok());
        engine.registerScene("Main Scene", [this](Scene& s) {
            MainSceneDeps deps;
            deps.saved = saved;
            deps.seed = 11;
            deps.withShop = true;
            deps.withTutorial = true;
            deps.chat = &chat;
            deps.ads = &ads;
            wireMainScene(s, deps);
            wireOnlineIntoMenus(s, OnlineDeps{});
        });
    }
    void TearDown() override { engine.setTimeScale(1); }

    /// A fresh start of the main scene, past its opening.
    void launch() {
        Settings::ResetProcessState();
        engine.setTimeScale(1);
        load();
        backend.advance(1);
    }
    template <class T>
    T& on() {
        return *OnController<T>(scene());
    }
    Menu& menu() { return on<Menu>(); }
    void open(GameObject* screen) {
        menu().OpenOfflineScreen(screen);
        backend.advance(1);
    }
    std::string execute(const std::string& line) { return driver.execute(line); }

    Driver driver{engine, [this] { backend.stepFrame(); }, backend.frameStep()};
};

}  // namespace gw::test
