// Every screen in all five languages on a desktop window and on phones upright and lying, its
// texts laid out by the window's own glyph cache (Comfortaa, off-screen software renderer) at
// the size the window draws them: a text that leaves its box or the screen, two texts of one
// card drawn over each other, a text, picture or button that sits partly on a panel and runs
// out of it, or a title button over the table, is a fault a player sees.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/sdl/fonts.h"
#include "engine/sdl/glyph_cache.h"
#include "engine/world.h"
#include "match/game_controller.h"
#include "match/memory_card.h"
#include "profile/player_reward.h"
#include "profile/saved_data_notice.h"
#include "profile/splash_wiring.h"
#include "screens/menu_game_finish.h"
#include "screens/news.h"
#include "screens/online_menu.h"
#include "screens/prepare_menu.h"
#include "screens/screen_hooks.h"
#include "screens/settings_menu.h"
#include "screens/stats.h"
#include "screens/tutorial/tutorial.h"
#include "tests/screens/whole_scene_fixture.h"

namespace gw::test {
namespace {

class TextFitTest : public WholeSceneFixture {
  protected:
    void SetUp() override {
        FontFiles files;
        std::string error;
        ASSERT_TRUE(findFonts(files, error)) << error;
        ASSERT_TRUE(glyphs.open(files, error)) << error;
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        // The software renderer draws into the surface, so no window is needed and the surface has
        // to outlive it.
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        glyphs.setRenderer(renderer);
    }
    void TearDown() override {
        // The order matters: the cache lets go of the renderer first, then the renderer goes, then
        // the surface it draws into. The null checks cover a SetUp that stopped at a failed
        // assertion.
        glyphs.setRenderer(nullptr);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        WholeSceneFixture::TearDown();
    }

    /// Where a text's pixels land: its laid-out size, placed in its box as the window does.
    struct Drawn {
        Rect box, ink;
        std::string text, name;
        const GameObject* card = nullptr;
        bool pill = false;  ///< the label of a pill-shaped button
        Rect pillRect;
        bool scrolled = false;  ///< in a scroll view, which may hold it out of sight
        const GameObject* obj = nullptr;
    };

    static bool inScrollView(const GameObject& o) {
        for (const GameObject* p = o.parent(); p; p = p->parent()) {
            if (p->getComponent<ScrollView>()) return true;
        }
        return false;
    }

    /// The nearest ancestor that draws a panel (an image without a picture).
    static const GameObject* cardOf(const GameObject& o) {
        for (const GameObject* p = o.parent(); p; p = p->parent()) {
            const Image* img = p->getComponent<Image>();
            // An image at half opacity or less does not count as a card, and the search goes on
            // upwards. A text without any card gets null and is left out of the overlap check.
            if (img && img->sprite.empty() && img->color.a > 0.5f) return p;
        }
        return nullptr;
    }

    /// Whether o covers the whole screen: a screen, a layer or a modal's backdrop.
    bool fillsScreen(const GameObject& o) const {
        const RectTransform* rt = o.getComponent<RectTransform>();
        if (!rt) return true;
        const Rect r = rt->screenRect();
        const Vec2 screen = engine.screenSize();
        return r.x <= 1 && r.y <= 1 && r.w >= screen.x - 1 && r.h >= screen.y - 1;
    }

    /// A panel that gives its contents a background: a plain opaque image smaller than the
    /// screen.
    bool isBackground(const GameObject& o) const {
        const Image* img = o.getComponent<Image>();
        if (!img || !img->sprite.empty() || img->color.a <= 0.5f || o.getComponent<Button>())
            return false;
        return !fillsScreen(o);
    }

    /// The panels drawn behind o within its screen: its nearest background ancestor, and the
    /// backgrounds that come before its branch among the children of its ancestors (a label
    /// a screen places over a panel it does not own).
    std::vector<const GameObject*> panelsBehind(const GameObject& o) const {
        std::vector<const GameObject*> out;
        bool ownFound = false;
        const GameObject* branch = &o;
        for (const GameObject* p = o.parent(); p && !fillsScreen(*branch);
             branch = p, p = p->parent()) {
            if (!ownFound && p->getComponent<RectTransform>() && isBackground(*p)) {
                out.push_back(p);
                ownFound = true;
            }
            for (const GameObject* sibling : p->children()) {
                if (sibling == branch) break;
                if (sibling->activeInHierarchy() && sibling->getComponent<RectTransform>() &&
                    isBackground(*sibling))
                    out.push_back(sibling);
            }
        }
        return out;
    }

    static bool inside(const Rect& r, const Rect& panel) {
        return r.x >= panel.x - 2 && r.y >= panel.y - 2 && r.x + r.w <= panel.x + panel.w + 2 &&
               r.y + r.h <= panel.y + panel.h + 2;
    }
    static bool overlaps(const Rect& a, const Rect& b, float by) {
        const float dx = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
        const float dy = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
        return dx > by && dy > by;
    }

    /// Pictures and buttons as drawn (texts are checked by their ink).
    struct Piece {
        Rect rect;
        const GameObject* obj;
        bool button;
    };
    std::vector<Piece> drawnPieces() {
        std::vector<Piece> out;
        for (Image* img : scene().findComponents<Image>()) {
            GameObject& o = img->gameObject();
            const bool isButton = o.getComponent<Button>() != nullptr;
            if (!o.activeInHierarchy() || img->color.a <= 0.01f) continue;
            if (img->sprite.empty() && !isButton) continue;
            const RectTransform* rt = o.getComponent<RectTransform>();
            if (!rt || !rt->canvas() || inScrollView(o)) continue;
            const Vec2 scale = rt->layout().scale;
            if (std::abs(scale.x - 1) > 1e-3f || std::abs(scale.y - 1) > 1e-3f) continue;
            out.push_back({rt->screenRect(), &o, isButton});
        }
        return out;
    }

    /// The table picture's rectangle on the screen, when the scene shows one.
    std::optional<Rect> tableOnScreen() {
        GameObject* table = scene().find("table");
        Camera* cam = Camera::main(scene());
        if (!table || !cam || !table->activeInHierarchy()) return std::nullopt;
        const auto* felt = table->getComponent<SpriteRenderer>();
        if (!felt || felt->sprite.empty()) return std::nullopt;
        const Vec2 size = felt->size.mul(table->transform.localScale);
        const Vec2 a = cam->worldToScreen(table->worldPosition() - size * 0.5f);
        const Vec2 b = cam->worldToScreen(table->worldPosition() + size * 0.5f);
        return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                    std::fabs(b.y - a.y)};
    }

    std::vector<Drawn> drawnTexts() {
        std::vector<Drawn> out;
        for (Text* t : scene().findComponents<Text>()) {
            GameObject& o = t->gameObject();
            if (!o.activeInHierarchy() || t->text.empty() || t->color.a <= 0.01f) continue;
            const RectTransform* rt = o.getComponent<RectTransform>();
            if (!rt || !rt->canvas()) continue;
            // Panels scaling in or out draw their text as a picture; they are checked at rest.
            const Vec2 scale = rt->layout().scale;
            if (std::abs(scale.x - 1) > 1e-3f || std::abs(scale.y - 1) > 1e-3f) continue;
            const Rect box = rt->screenRect();
            const float k = rt->canvas()->scaleFactor(engine.screenSize());
            const float size = t->shownFontSize(Canvas::isPortrait(engine.screenSize()));
            const int px = static_cast<int>(std::lround(size * k));
            const int align = t->align == TextAlign::left     ? 0
                              : t->align == TextAlign::center ? 1
                                                              : 2;
            const int wrap = t->wrap ? static_cast<int>(std::lround(box.w)) : 0;
            const auto laid = glyphs.text(t->text, px, t->bold, wrap, align, t->color);
            const float w = static_cast<float>(laid.w), h = static_cast<float>(laid.h);
            float x = box.x + (box.w - w) * 0.5f;
            if (align == 0) x = box.x;
            if (align == 2) x = box.x + box.w - w;
            Drawn d{box,       {x, box.y + (box.h - h) * 0.5f, w, h},
                    t->text,   o.name(),
                    cardOf(o), false,
                    {},        inScrollView(o)};
            d.obj = &o;
            if (const GameObject* p = o.parent(); p && p->getComponent<Button>()) {
                const Image* img = p->getComponent<Image>();
                const Rect pr = p->getComponent<RectTransform>()->screenRect();
                if (img && img->sprite.empty() && img->cornerRadius * k >= pr.h * 0.5f - 1) {
                    d.pill = true;
                    d.pillRect = pr;
                }
            }
            out.push_back(d);
        }
        return out;
    }

    /// Records what does not fit on the screen as it stands; on the title the table is the
    /// picture its buttons stand beside.
    void check(const std::string& where, bool besideTheTable = false) {
        backend.advance(0.6);
        const std::vector<Drawn> texts = drawnTexts();
        for (const Drawn& d : texts) {
            // Two pixels of slack: the glyph box of a line is a little taller than its letters.
            if (d.ink.w > d.box.w + 2 || d.ink.h > d.box.h + 2) {
                faults.emplace(language + ": '" + d.text + "' on " + d.name,
                               where + ": needs " + std::to_string(static_cast<int>(d.ink.w)) +
                                   "x" + std::to_string(static_cast<int>(d.ink.h)) + ", has " +
                                   std::to_string(static_cast<int>(d.box.w)) + "x" +
                                   std::to_string(static_cast<int>(d.box.h)));
            }
        }
        // Cut by the screen's edge (a panel laid out for a wider screen).
        const Vec2 screen = engine.screenSize();
        for (const Drawn& d : texts) {
            if (d.scrolled) continue;
            if (d.ink.x < -1 || d.ink.x + d.ink.w > screen.x + 1 || d.ink.y < -1 ||
                d.ink.y + d.ink.h > screen.y + 1)
                faults.emplace(language + ": '" + d.text + "' on " + d.name,
                               where + ": runs off the screen");
        }
        // On a pill the rounded ends take half its height: a label running into them
        // touches the edge.
        for (const Drawn& d : texts) {
            if (d.pill && d.ink.w > d.pillRect.w - d.pillRect.h * 0.5f)
                faults.emplace(language + ": '" + d.text + "' on " + d.name,
                               where + ": runs into the rounded ends of its button");
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                const Drawn &a = texts[i], &b = texts[j];
                if (!a.card || a.card != b.card) continue;
                const Rect& p = a.ink;
                const Rect& q = b.ink;
                const float dx = std::min(p.x + p.w, q.x + q.w) - std::max(p.x, q.x);
                const float dy = std::min(p.y + p.h, q.y + q.h) - std::max(p.y, q.y);
                if (dx > 4 && dy > 4)
                    faults.emplace(language + ": '" + a.text + "' on " + a.name + " and '" +
                                       b.text + "' on " + b.name,
                                   where + ": drawn over each other");
            }
        }
        // What a panel holds stays on its background: partly on it and partly off is a panel
        // laid out for another width than its contents.
        auto outsidePanel = [&](const Rect& r, const GameObject& o, const std::string& what) {
            for (const GameObject* p : panelsBehind(o)) {
                const Rect pr = p->getComponent<RectTransform>()->screenRect();
                if (overlaps(r, pr, 4) && !inside(r, pr))
                    faults.emplace(language + ": " + what,
                                   where + ": runs out of the panel " + p->name());
            }
        };
        for (const Drawn& d : texts) {
            if (d.scrolled) continue;
            outsidePanel(d.ink, *d.obj, "'" + d.text + "' on " + d.name);
        }
        const std::vector<Piece> pieces = drawnPieces();
        for (const Piece& piece : pieces) outsidePanel(piece.rect, *piece.obj, piece.obj->name());
        // The title's buttons stand on the table or beside it, never on its edge.
        if (!besideTheTable) return;
        if (const std::optional<Rect> table = tableOnScreen()) {
            for (const Piece& piece : pieces) {
                if (piece.button && overlaps(piece.rect, *table, 4) && !inside(piece.rect, *table))
                    faults.emplace(language + ": " + piece.obj->name(),
                                   where + ": on the table's edge");
            }
        }
    }

    void tour() {
        launch();
        check("title", true);
        auto& settings = on<SettingsMenu>();
        settings.OpenMenu();
        check("settings");
        settings.OpenCreditsPanel();
        check("credits");
        settings.CloseCreditsPanel();
        on<Tutorial>().OpenPrivacyPolicy();
        check("privacy policy");
        on<Tutorial>().ClosePrivacyPolicy();
        settings.CloseMenu();
        execute("key back");
        check("quit question");
        execute("key back");

        open(menu().online_Menu_Panel);
        check("online menu");
        auto& online = on<OnlineMenu>();
        online.OpenJoinRoomPanel();
        check("join dialog");
        online.CancelJoiningRoom();
        for (const char* subject : {"NexoServer", "RandomRoom", "FriendsRoom", "HostFriendsRoom"}) {
            on<ConnectingWindow>().ShowIsConnectingWindow(subject);
            backend.advance(1.5);  // three dots, the longest line
            check(std::string("connecting window, ") + subject);
        }
        on<ConnectingWindow>().CloseIsConnectedWindow();
        on<Stats>().CallStatsPanel();
        check("statistics");
        on<Stats>().CloseStatsPanel();
        on<News>().OpenNewsPanel(0);
        check("news 1");
        on<News>().OpenNewsPanel(1);
        check("news 2");
        on<News>().CloseNewsPanel();

        open(menu().game_Prepare_Panel);
        auto& setup = on<PrepareMenu>();
        setup.AddKI(1);
        setup.AddPlayer(2);
        setup.AddKI(3);
        for (int level = 0; level < 4; ++level) {
            check("setup, computer level " + std::to_string(level));
            setup.KIHarder(1);
        }
        // A friends' room as its master sees it: the code's Copy and Share beside the title.
        setup.shareCopyPanel->setActive(true);
        setup.panelEXPCash->setActive(true);
        check("friends' lobby");
        setup.shareCopyPanel->setActive(false);
        setup.panelEXPCash->setActive(false);
        setup.ChangeToRandomMode(true);
        check("setup, random memo pack");
        setup.ChangeToRandomMode(false);
        ScreenHooks::of(scene()).shop->OpenAvatarsPanel(0);
        check("avatar picker");
        ScreenHooks::of(scene()).shop->CloseAvatarsPanel();
        ScreenHooks::of(scene()).shop->OpenMemoPackPanel();
        check("memo pack picker");
        ScreenHooks::of(scene()).shop->CloseMemoPackPanel();
        setup.StartGame();
        backend.advance(3);
        check("match of four");
        execute("key back");
        check("leave question");
        execute("key back");
        on<MenuGameFinish>().Pause();
        check("pause");
        on<MenuGameFinish>().Rematch();

        launch();
        open(menu().shop_Panel);
        for (int c = 0; c < kCategoryCount; ++c) {
            shop().ChangeShopCategory(c);
            check("shop tab " + std::to_string(c));
        }
        entryShowing(categories::avatars, 2000004)->BuyProduct();
        check("buying an avatar");
        buy().CloseBuyProductPanel();
        // A chat pack shows its phrases before it is bought.
        for (ShopProduct* chatPack : shop().Entries(categories::chats)) {
            chatPack->BuyProduct();
            if (!buy().IsShopBuyProductIsOpen()) continue;
            check("buying chat pack " + std::to_string(chatPack->productNr));
            buy().CloseBuyProductPanel();
        }

        launch();
        open(menu().game_Prepare_Panel);
        on<PrepareMenu>().StartGame();
        backend.advance(3);
        playToEnd();
        check("result");
        // Earnings that pass into the next level: every text of the panel is filled.
        on<PlayerReward>().SaveAllData(250, 1234);
        on<PlayerReward>().CallPlayerRewardPanel("maximilian", 250, 1234);
        backend.advance(3);
        check("reward panel");

        launch();
        on<Tutorial>().StartTutorial();
        std::string said;
        for (double t = 0; t < 40 && on<Tutorial>().tutorialCounter < 18; t += 0.05) {
            backend.advance(0.05);
            GameObject* bubble = scene().find("speechText");
            const std::string now = bubble ? bubble->getComponent<Text>()->text : "";
            if (now == said || now.empty()) continue;
            said = now;
            check("tutorial step " + std::to_string(on<Tutorial>().tutorialCounter));
        }
        on<Tutorial>().OpenSkipTutorialPanel();
        check("skip question");

        // The splash's notice, before the menus: a file that cannot be opened, a tampered one.
        engine.registerScene("Splash", [this](Scene& s) {
            SplashWiring w;
            w.storeProblem =
                "The saved data in /home/player/.local/share/gallowind/profile.db is damaged (file "
                "is not a database). It was left unchanged. Restore it from a backup, or move it "
                "away to start a new profile.";
            w.startFreshProfile = [] { return StoreResult{}; };
            w.translate = [this](std::string_view text) {
                return translator->GetMeldeTranslation(text);
            };
            wireSplashScene(s, w);
        });
        translator->SetLanguageName(languageName);
        engine.loadScene("Splash");
        check("saved data cannot be opened");
        scene().find("savedDataNoticePanel", true)->getComponent<SavedDataNotice>()->OpenLocked();
        check("progress cannot be saved");
    }

    /// Finds the triples of a single-player board by reading the cards' sets.
    void playToEnd() {
        GameController& gc = on<GameController>();
        // At most 200 rounds, so a board that never finishes ends the loop instead of blocking the
        // run.
        for (int guard = 0; guard < 200 && !gc.isGameFinished; ++guard) {
            // Built anew in each round, because solved cards are marked isRight and have to drop
            // out.
            std::map<int, std::vector<MemoryCard*>> sets;
            for (MemoryCard* c : gc.BoardCards()) {
                if (c->gameObject().activeInHierarchy() && !c->isRight)
                    sets[c->memoryIndex].push_back(c);
            }
            for (auto& [index, cards] : sets) {
                // A set is playable only while all three of its cards are on the board and
                // unsolved.
                if (cards.size() != 3) continue;
                for (MemoryCard* c : cards) {
                    execute("tap \"" + c->gameObject().name() + "\"");
                    // Leaves time between taps for the card to respond before the next one is
                    // touched.
                    backend.advance(0.4);
                }
                // One triple per round: the match needs the pause below to settle it before the
                // board is read again.
                break;
            }
            backend.advance(0.6);
        }
        // Leaves time for the result to appear, which the caller checks next.
        backend.advance(2);
    }

    GlyphCache glyphs;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string language;      ///< the screen size and the language, as faults name them
    std::string languageName;  ///< the language alone
    std::map<std::string, std::string> faults;  ///< what, and where it was seen first
};

TEST_F(TextFitTest, EveryTextOfEveryScreenFitsItsBoxInEveryLanguageAndScreenSize) {
    // The desktop window, phones upright (CSS pixels; the layout follows the proportions, so
    // the pixel ratio changes nothing) and phones lying, much wider than 16:9.
    const Vec2 kSizes[] = {{1280, 720}, {360, 740}, {390, 844}, {430, 932},
                           {740, 360},  {844, 390}, {932, 430}};
    for (Vec2 size : kSizes) {
        backend.setScreenSize(size);
        const std::string at = std::to_string(static_cast<int>(size.x)) + "x" +
                               std::to_string(static_cast<int>(size.y)) + " ";
        for (const char* lang : {"english", "french", "german", "italian", "spanish"}) {
            language = at + lang;
            languageName = lang;
            ASSERT_TRUE(store->setString("Language", lang).ok());
            tour();
        }
    }
    std::string all;
    for (const auto& [what, where] : faults) all += "\n  " + what + " (" + where + ")";
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit:" << all;
}

}  // namespace
}  // namespace gw::test
