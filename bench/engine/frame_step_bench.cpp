// One frame of a busy scene: 500 objects with an updating component each, UI and world
// objects among them, and 1,000 delayed calls pending (a few fall due every frame).
#include <benchmark/benchmark.h>

#include "engine/animator.h"
#include "engine/headless/headless_backend.h"
#include "engine/world.h"

namespace gw {
namespace {

struct Spinner : ComponentOf<Spinner> {
    float speed = 30;
    std::string_view typeName() const override { return "Spinner"; }
    void update(float dt) override { gameObject().transform.rotation += speed * dt; }
};

struct Ticker : ComponentOf<Ticker> {
    int ticks = 0;
    std::string_view typeName() const override { return "Ticker"; }
    void start() override {
        // Two calls per object: spread over 60 s, re-armed when they run.
        for (int i = 0; i < 2; ++i) arm(i);
    }
    void arm(int i) {
        // Object id and call index scatter the delays between 0.5 s and 60.4 s in steps of 0.1 s:
        // id 10 with i = 1 gives 83 % 600 = 83, so 0.5 + 8.3 = 8.8 s.
        const float delay =
            0.5f + static_cast<float>((gameObject().id() * 7 + i * 13) % 600) / 10.0f;
        invoke(i == 0 ? "a" : "b", delay, [this, i] {
            ++ticks;
            // Arming again from inside the call keeps two calls pending per object, so the load
            // stays the same however long the benchmark runs.
            arm(i);
        });
    }
};

void BM_FrameStep(benchmark::State& state) {
    Engine engine;
    HeadlessBackend backend(engine);
    auto pulse = std::make_shared<AnimatorController>();
    pulse->clip({"Pulse", 0.5f, true, {}, [](GameObject& o, float t) {
                     o.transform.localScale = {1 + t, 1 + t};
                 }});
    pulse->state("pulse", "Pulse");
    engine.registerScene("Bench", [&](Scene& s) {
        s.create("cam").addComponent<Camera>();
        GameObject& canvas = s.create("Canvas");
        canvas.addComponent<Canvas>();
        canvas.addComponent<RectTransform>().stretch();
        for (int i = 0; i < 500; ++i) {
            // Odd numbers become world objects and even ones children of the canvas, 250 of each.
            GameObject& o = i % 2 ? s.create(std::to_string(i) + "(Clone)")
                                  : s.create("ui" + std::to_string(i), &canvas);
            o.addComponent<Ticker>();
            if (i % 2) {
                o.addComponent<Spinner>();
                o.addComponent<SpriteRenderer>();
                o.addComponent<BoxCollider2D>();
            } else {
                o.addComponent<RectTransform>().place({0.5f, 0.5f}, {40, 40});
                o.addComponent<Image>();
                // Multiples of ten are all even, so 50 of the UI objects animate, sharing one
                // controller.
                if (i % 10 == 0) o.addComponent<Animator>().controller = pulse;
            }
        }
    });
    engine.loadScene("Bench");
    // This frame runs outside the timed loop, so the first start() calls are not measured.
    backend.stepFrame();
    // 500 Tickers with two calls each. Any other number means that the scene is not the load this
    // benchmark claims to time.
    if (engine.scene().scheduler().pendingCount() != 1000)
        state.SkipWithError("expected 1000 pending calls");
    for (auto _ : state) backend.stepFrame();
    state.counters["pending"] = static_cast<double>(engine.scene().scheduler().pendingCount());
}
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace gw
