#include "app/scenes.h"

#include <spdlog/spdlog.h>

#include "engine/driver.h"
#include "engine/json.h"
#include "engine/ui.h"
#include "engine/visual/gallery.h"
#include "match/match_scene.h"
#include "match/settings.h"

namespace gw {

namespace {

class JsonFieldWriter : public FieldWriter {
public:
    explicit JsonFieldWriter(JsonWriter& w) : w_(w) {}
    void field(std::string_view name, long long v) override { w_.kv(name, v); }
    void field(std::string_view name, double v) override { w_.kv(name, v); }
    void field(std::string_view name, bool v) override { w_.kv(name, v); }
    void field(std::string_view name, std::string_view v) override { w_.key(name).value(v); }
    using FieldWriter::field;

private:
    JsonWriter& w_;
};

GameObject& makeCanvas(Scene& scene, const std::string& name, int order) {
    GameObject& canvas = scene.create(name);
    canvas.addComponent<Canvas>().sortingOrder = order;
    canvas.addComponent<RectTransform>().stretch();
    return canvas;
}

void wireSplash(Scene& scene) {
    GameObject& canvas = makeCanvas(scene, "Splash_Canvas", 0);
    GameObject& title = scene.create("splash_Title", &canvas);
    title.addComponent<RectTransform>().stretch();
    auto& text = title.addComponent<Text>();
    text.text = "Gallowind";
    text.fontSize = 72;
    // Until the profile's start-up lands, the splash only hands over to the main scene.
    struct SplashHandover : ComponentOf<SplashHandover> {
        std::string_view typeName() const override { return "SplashScreen"; }
        void start() override {
            Settings::hasGameJustStarted = false;
            Settings::isStillOnlineGame = false;
            invoke("LoadMainScene", 1.0f, [this] { engine().loadScene("Main Scene"); });
        }
    };
    title.addComponent<SplashHandover>();
}

void wireMainScene(Scene& scene) {
    GameObject& controller = scene.create("GameController");
    controller.setTag("GameController");
    controller.addComponent<Settings>();

    GameObject& canvas = makeCanvas(scene, "Canvas", 0);
    GameObject& title = scene.create("title_Screen_Panel", &canvas);
    title.addComponent<RectTransform>().stretch();
    title.addComponent<Image>().color = Color::hex(0xf4e3c3);
    GameObject& name = scene.create("gameTitle", &title);
    name.addComponent<RectTransform>().place({0.5f, 0.3f}, {800, 120});
    auto& t = name.addComponent<Text>();
    t.text = "Gallowind";
    t.fontSize = 84;
    t.color = Color::hex(0x5a3a22);
}

}  // namespace

void registerScenes(Engine& engine, const AppOptions& options) {
    engine.registerScene("Splash", wireSplash);
    engine.registerScene("Main Scene", wireMainScene);
    engine.registerScene("Gallery", wireGallery);
    // --match SIZE SEATS: a match started directly, until the menus lead there.
    if (!options.match.empty()) {
        std::string why;
        if (auto setup = ParseMatchSetup(options.match, &why)) {
            engine.registerScene("Match", [setup = *setup](Scene& s) { WireMatchScene(s, setup); });
        } else {
            spdlog::error("--match '{}': {}", options.match, why);
        }
    }
}

std::string firstScene(const AppOptions& options) {
    if (options.gallery) return "Gallery";
    if (!options.match.empty() && ParseMatchSetup(options.match)) return "Match";
    return "Splash";
}

void addGameCommands(Driver& driver) {
    driver.addCommand("settings", [](const std::vector<std::string>&) {
        JsonWriter w;
        w.beginObject().kv("ok", true).key("settings").beginObject();
        JsonFieldWriter fields(w);
        Settings().describe(fields);
        w.endObject().endObject();
        return w.str();
    });
}

}  // namespace gw
