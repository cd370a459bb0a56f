// A headless engine with one scene wired by the test, for the scene-layer tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"

namespace gw::testing {

struct TestWorld {
    Engine engine;
    HeadlessBackend backend{engine};
    std::function<void(Scene&)> wiring;

    explicit TestWorld(std::function<void(Scene&)> wire = {}) : wiring(std::move(wire)) {
        engine.registerScene("Test", [this](Scene& s) {
            if (wiring) wiring(s);
        });
        engine.loadScene("Test");
    }
    Scene& scene() { return engine.scene(); }
};

/// A component that records what happens to it into a shared log.
struct Probe : ComponentOf<Probe> {
    std::vector<std::string>* log = nullptr;
    std::string label;
    Probe(std::vector<std::string>* l = nullptr, std::string name = "")
        : log(l), label(std::move(name)) {}
    std::string_view typeName() const override { return "Probe"; }
    void put(const std::string& what) const {
        if (log) log->push_back(label + ":" + what);
    }
    void awake() override { put("awake"); }
    void onEnable() override { put("enable"); }
    void start() override { put("start"); }
    void onDisable() override { put("disable"); }
    void onDestroy() override { put("destroy"); }
};

}  // namespace gw::testing
