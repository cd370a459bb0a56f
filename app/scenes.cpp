/*
 * Connects the game's scenes and its driver commands to the shared GameContext. registerScenes
 * gives the engine a builder for each scene name, firstScene picks the name to start with from the
 * options, and addGameCommands adds commands that report state as JSON. Builders and commands hold
 * references to the context or the engine, so both must outlive every later call. The match option
 * is parsed in registerScenes and again in firstScene, and the two must agree on what counts as
 * valid.
 */
#include "app/scenes.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "app/gallery.h"
#include "app/match_commands.h"
#include "app/sound_page.h"
#include "audio/audio_objects.h"
#include "audio/game_sound.h"
#include "engine/driver.h"
#include "engine/json.h"
#include "engine/ui.h"
#include "match/match_scene.h"
#include "match/settings.h"
#include "online/resync.h"
#include "profile/profile_start_up.h"
#include "profile/splash_wiring.h"
#include "screens/main_scene.h"
#include "screens/menu.h"
#include "screens/online_menu.h"
#include "screens/quick_chat.h"
#include "screens/tutorial/tutorial_wiring.h"
#include "screens/ui_kit.h"
#include "text/translator.h"

namespace gw {

namespace {

// The reconnection of an online match and its panel: a title, a circle of dots whose
// highlighted dot walks round while the device is offline, and the no-internet line.
void wireReconnecting(Scene& scene) {
    using namespace ui_kit;
    // Runs before the canvas check, so a scene without a usable menu can still have its Resync,
    // just without a panel.
    Resync* r = wireResync(scene);
    GameObject* controller = scene.findWithTag("GameController");
    Menu* menu = controller ? controller->getComponent<Menu>() : nullptr;
    // The panel goes beside dontTouchPanel, under the same parent. The menu must therefore already
    // be in the scene when this function runs.
    GameObject* canvas = menu && menu->dontTouchPanel ? menu->dontTouchPanel->parent() : nullptr;
    if (!r || !canvas) return;
    GameObject& back = blocker(scene, *canvas, "reconnectingPanel", look::dim);
    GameObject& card = panel(scene, back, "reconnectingPanel_Card", at(0.5f, 0.5f, 620, 380));
    label(scene, card, "reconnectingTitle", "Reconnecting", at(0.5f, 0, 560, 60, 0, 50),
          look::textHeading, look::ink, true);
    GameObject& circle = group(scene, card, "rejoinCircle");
    constexpr int kDots = 8;
    for (int k = 0; k < kDots; ++k) {
        // Upright bars round a ring, like a spinner seen from the front.
        const float a = 6.2831853f * static_cast<float>(k) / kDots - 1.5707963f;
        // Places dot k on a ring of radius 80 around (0, 10), in steps of 45 degrees starting at
        // -90: k = 0 lands at (0, -70), k = 2 at (80, 10). The cast to float in the angle matters,
        // as k / kDots in integers would be 0 for every dot.
        Image& dot = picture(scene, circle, "rejoinDot_" + std::to_string(k), "",
                             at(0.5f, 0.5f, 15, 60, 80 * std::cos(a), 10 + 80 * std::sin(a)));
        dot.color = look::accent;
        // Stored in ring order, so stepping through the list by index walks round the circle.
        r->rejoinCircle.push_back(&dot.gameObject());
    }
    Text& offline = label(scene, card, "noConnection_Reconnect", "", at(0.5f, 1, 560, 50, 0, -40),
                          look::textBody, look::accentDark);
    r->noConnection_Reconnect = &offline.gameObject();
    r->reconnectingPanel = &back;
    // Built in advance but hidden, so the scene does not open with the dimmed blocker across it.
    back.setActive(false);
}

}  // namespace

void registerScenes(Engine& engine, GameContext& ctx) {
    const AppOptions& options = ctx.options;
    engine.registerScene("Splash", [&ctx](Scene& s) {
        SplashWiring w;
        w.store = ctx.saved.store.get();
        w.storeProblem = ctx.saved.result.message;
        w.device = ctx.saved.device;
        w.onStartUp = [] { Settings::isStillOnlineGame = false; };
        w.onFinished = [] { Settings::hasGameJustStarted = false; };
        // A fresh profile is offered only when no store could be opened; with a store present the
        // callback stays unset.
        if (!w.store) w.startFreshProfile = [&ctx] { return ctx.startFreshProfile(); };
        // The notice speaks the saved language, or the device's before anything was saved.
        auto translator =
            std::make_shared<Translator>([&engine = s.engine()](std::string_view name) {
                return engine.resources().loadText(name);
            });
        translator->SetLanguageName(
            w.store ? w.store->getString("Language", LanguageNameForDevice(w.device.languageCode))
                    : LanguageNameForDevice(w.device.languageCode));
        // The callback holds its own share of the translator, which keeps it alive after this
        // builder returns.
        w.translate = [translator](std::string_view text) {
            return translator->GetMeldeTranslation(text);
        };
        wireSplashScene(s, w);
    });
    engine.registerScene("Main Scene", [&ctx](Scene& s) {
        MainSceneDeps deps;
        deps.saved = ctx.savedData;
        deps.audio = ctx.audio.get();
        deps.sounds = ctx.sounds();
        deps.vibration = ctx.vibration;
        deps.screenshots = ctx.options.screenshots;
        // False when the saved data could not be opened. The shop and the tutorial are then left
        // out, while the rest of the scene is still wired.
        const bool withProfile = ctx.saved.store != nullptr;
        deps.withShop = withProfile;  // the shop screen and the setup's pickers
        deps.ads = &ctx.ads;
        deps.chat = ctx.chat.get();
        deps.withTutorial = withProfile;  // without saved data it would start every time
        deps.webPage = ctx.webPage;
        deps.privacyUrl = ctx.options.privacyUrl;
        wireMainScene(s, deps);
        OnlineDeps online;
        online.net = ctx.net;
        online.getClipboard = ctx.getClipboard;
        online.setClipboard = ctx.setClipboard;
        // Wrapped in a callback so that building the scene does not itself prepare a relay; that
        // happens when the online code calls it.
        online.prepareRelay = [&ctx] { ctx.relayForOnlinePlay(); };
        online.lan = ctx.lanDeps();
        online.linkBase = ctx.linkBase;
        online.joinAtStart = ctx.joinAtStart;
        online.clipboardPending = ctx.clipboardPending;
        online.shareSheet = ctx.shareSheet;
        wireOnlineIntoMenus(s, online);
        wireQuickChat(s, ctx.chat.get());
        // Has to follow wireMainScene: it looks up the menu on the GameController and builds no
        // panel when it finds none.
        wireReconnecting(s);
    });
    engine.registerScene("Gallery", [&ctx](Scene& s) {
        wireGallery(s);
        // The sound page needs both a sound bank and an audio device object; without either the
        // gallery shows its pictures alone.
        if (const SoundBank* bank = ctx.sounds(); bank && ctx.audio)
            addGallerySoundPage(s, *bank, *ctx.audio);
    });
    // --match SIZE SEATS: a match started directly, for scripts and quick play.
    if (!options.match.empty()) {
        std::string why;
        if (auto setup = ParseMatchSetup(options.match, &why)) {
            // Copies the parsed setup into the builder, because the optional it came from is gone
            // once this if statement ends.
            engine.registerScene("Match", [setup = *setup, &ctx](Scene& s) {
                // Sound, the saved card back and the statistics, as in a match from the menus.
                MatchSceneOptions wiring;
                wiring.seam.saved = ctx.savedData;
                // Created before the match is wired and attached to the audio objects afterwards.
                // The shared pointer lets both steps reach the same GameSound; without a bank or
                // audio it simply stays unattached.
                wiring.seam.sound = std::make_shared<GameSound>();
                wiring.seam.vibration = ctx.vibration;
                WireMatchScene(s, setup, wiring);
                if (const SoundBank* bank = ctx.sounds(); bank && ctx.audio) {
                    AudioObjects audio = addAudioObjects(
                        s, *bank, *ctx.audio, [saved = ctx.savedData](std::string_view k, int d) {
                            return saved->GetInt(k, d);
                        });
                    wiring.seam.sound->attach(&audio.sounds, &audio.music);
                }
            });
        } else {
            // A setup that does not parse registers no Match scene. firstScene rejects the same
            // text and falls back to Splash, so the game still starts.
            spdlog::error("--match '{}': {}", options.match, why);
        }
    }
}

// The gallery wins over a match when both are asked for. Match is returned only for a setup that
// parses, the same condition under which registerScenes registers it.
std::string firstScene(const AppOptions& options) {
    if (options.gallery) return "Gallery";
    if (!options.match.empty() && ParseMatchSetup(options.match)) return "Match";
    return "Splash";
}

void addGameCommands(Driver& driver, Engine& engine, GameContext& ctx) {
    addScreenCommands(driver);
    addTutorialCommands(driver, engine);
    addOnlineCommands(driver, engine, ctx.net);
    addMatchCommands(driver, engine);
    addChatCommands(driver, engine);
    driver.addCommand("store", [&ctx](const std::vector<std::string>& args) {
        // args[0] is the command's own name, so the key is args[1] and two entries are the
        // minimum.
        if (args.size() < 2) return Driver::error("store needs KEY");
        KeyValueStore* store = ctx.saved.store.get();
        if (!store) return Driver::error("the saved data is not open: " + ctx.saved.result.message);
        JsonWriter w;
        w.beginObject().kv("ok", true).kv("key", args[1]).kv("exists", store->hasKey(args[1]));
        // The snapshot yields the value as a variant, so the caller need not know its type. A key
        // that is not there still answers ok, with exists false and no value field.
        const KeyValueStore::Values all = store->snapshot();
        if (auto it = all.find(args[1]); it != all.end()) {
            w.key("value");
            std::visit(
                [&w](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // Numbers are widened to the types the JSON writer is given here, int to long
                    // long and float to double; other stored types pass through unchanged.
                    if constexpr (std::is_same_v<V, int>)
                        w.value(static_cast<long long>(v));
                    else if constexpr (std::is_same_v<V, float>)
                        w.value(static_cast<double>(v));
                    else
                        w.value(v);
                },
                it->second);
        }
        w.endObject();
        return w.str();
    });
    // How the reconnections of the match on screen went (tests and the soak).
    driver.addCommand("resync", [&engine](const std::vector<std::string>&) {
        // Looked up on each call, so the answer describes the scene that is current now. Without a
        // Resync there, present is false and the detail fields are left out.
        Resync* r = Resync::of(engine.scene());
        JsonWriter w;
        w.beginObject().kv("ok", true).kv("present", r != nullptr);
        if (r) {
            w.kv("reconnecting", r->isReconnecting).kv("synchronising", r->isSynchronising);
            w.kv("resyncs", r->resyncCount).kv("lastResyncSeconds", r->lastResyncSeconds);
            w.kv("lastAnswerSeconds", r->lastAnswerSeconds);
            w.kv("givenUp", r->givenUpCount);
            // wireReconnecting can return before it builds a panel, so the pointer is tested first
            // and a missing panel reads as false.
            w.kv("panel", r->reconnectingPanel && r->reconnectingPanel->activeSelf());
        }
        w.endObject();
        return w.str();
    });
    driver.addCommand("settings", [](const std::vector<std::string>&) {
        JsonWriter w;
        w.beginObject().kv("ok", true).key("settings").beginObject();
        // The adapter writes into the inner settings object opened just above. The two endObject
        // calls close that object first and then the whole answer.
        JsonFieldWriter fields(w);
        Settings().describe(fields);
        w.endObject().endObject();
        return w.str();
    });
}

}  // namespace gw
