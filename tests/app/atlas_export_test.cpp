// The page's atlases: every picture the game can show has an entry, the entries point at
// the right pixels, and the index is valid JSON whose rectangles lie inside their pages.
#include "app/atlas_export.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <variant>

#include "app/scenes.h"
#include "engine/component.h"
#include "engine/headless/headless_backend.h"
#include "engine/paint/painted_pictures.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/utf8.h"
#include "engine/world.h"
#include "match/picture_lists.h"
#include "match/settings.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// ---- A strict JSON reader, so "valid JSON" means what a browser's JSON.parse means ----

struct Json;
using JsonObject = std::map<std::string, Json>;
using JsonArray = std::vector<Json>;
// One JSON value of whichever kind was read. The accessors throw std::bad_variant_access when the
// value is of another kind, and operator[] throws std::out_of_range for a missing key, so an index
// of the wrong shape fails a test instead of passing on a default.
struct Json {
    std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> v;
    const JsonObject& obj() const { return std::get<JsonObject>(v); }
    const JsonArray& arr() const { return std::get<JsonArray>(v); }
    const std::string& str() const { return std::get<std::string>(v); }
    // JSON has one number type, kept as double; the cast drops any fraction, so 12.7 reads as 12.
    int num() const { return static_cast<int>(std::get<double>(v)); }
    const Json& operator[](const std::string& k) const { return obj().at(k); }
};

// Recursive descent over a view of the text, which must outlive the reader; the values it returns
// own their data. Every failure comes back as nullopt and is passed up to document(). The position
// is not rewound after a failure, so a reader serves for one document.
class JsonReader {
  public:
    explicit JsonReader(std::string_view s) : s_(s) {}
    /// The document, or nothing when it is not exactly one JSON value.
    std::optional<Json> document() {
        std::optional<Json> v = value();
        // value() skips only the white space before it, so the tail is skipped here. Anything left
        // over fails the document: in "{} x" the position stops at 3 of 4.
        space();
        if (!v || i_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    void space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Skips white space first, and keeps it skipped even when the character doesn't match. A
    // caller can therefore try ',' and then '}' at the same place.
    bool eat(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Matches at the current position without skipping white space, which the second half of a
    // surrogate pair needs. substr clips at the end of the text, so a word cut short compares
    // unequal.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    // Exactly four hex digits, in either case, most significant first: "1F43" grows as 1, 31, 500,
    // 8003. The length is checked up front, so the loop can't read past the end.
    std::optional<std::uint32_t> hex4() {
        if (i_ + 4 > s_.size()) return std::nullopt;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return v;
    }
    // Returns the decoded contents without the quotes, as UTF-8. White space is skipped before the
    // opening quote only; inside, each byte counts. Text that ends before the closing quote falls
    // out of the loop and fails.
    std::optional<std::string> string() {
        if (!eat('"')) return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return out;
            // JSON wants control characters escaped. The cast matters where char is signed: UTF-8
            // bytes from 0x80 up would be negative there and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            // The two views run in parallel: the index of the escape letter in the first picks the
            // byte it stands for in the second, so 'n' at 5 gives the line feed at 5. Keep both in
            // the same order when changing either.
            static const std::string_view plain = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const auto at = plain.find(e); at != std::string_view::npos) {
                out += meant[at];
            } else if (e == 'u') {
                auto cp = hex4();
                if (!cp) return std::nullopt;
                if (*cp >= 0xD800 && *cp < 0xDC00) {
                    if (!word("\\u")) return std::nullopt;
                    auto low = hex4();
                    if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
                    *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                }
                // Encoding to UTF-8 makes an escaped key equal to the same key written raw, so
                // look-ups by sprite name work with either spelling.
                out += utf8::encode(static_cast<char32_t>(*cp));
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // Chooses the kind by the first character after white space and calls itself for nested
    // values. Whatever is no object, array, string or literal word is tried as a number.
    std::optional<Json> value() {
        space();
        if (i_ >= s_.size()) return std::nullopt;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            JsonObject o;
            // The empty object is settled before the loop, which demands a key on every round.
            // That also rejects a trailing comma: after `{"a":1,` string() meets '}' instead of a
            // quote.
            if (eat('}')) return Json{std::move(o)};
            do {
                auto k = string();
                if (!k || !eat(':')) return std::nullopt;
                auto v = value();
                // emplace refuses a key that is already there. JSON.parse would quietly keep the
                // last one, and a sprite listed twice would go unnoticed.
                if (!v || !o.emplace(*k, std::move(*v)).second)
                    return std::nullopt;  // no duplicates
            } while (eat(','));
            if (!eat('}')) return std::nullopt;
            return Json{std::move(o)};
        }
        if (c == '[') {
            ++i_;
            JsonArray a;
            if (eat(']')) return Json{std::move(a)};
            do {
                auto v = value();
                if (!v) return std::nullopt;
                a.push_back(std::move(*v));
            } while (eat(','));
            if (!eat(']')) return std::nullopt;
            return Json{std::move(a)};
        }
        if (c == '"') {
            auto s = string();
            if (!s) return std::nullopt;
            return Json{std::move(*s)};
        }
        if (word("true")) return Json{true};
        if (word("false")) return Json{false};
        if (word("null")) return Json{nullptr};
        // Collects the longest run of characters that can occur in a number, then leaves the
        // conversion to stod.
        const std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        while (i_ < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' ||
                s_[i_] == 'e' || s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-'))
            ++i_;
        // The run is empty when the character starts no value at all, such as the ']' after a
        // trailing comma in "[1,]".
        if (i_ == start) return std::nullopt;
        // stod throws when there is no number, as for a lone "-", and when it is out of range, as
        // for 1e999. Both become an ordinary failure.
        try {
            return Json{std::stod(std::string(s_.substr(start, i_ - start)))};
        } catch (...) {
            return std::nullopt;
        }
    }
    std::string_view s_;
    // The next unread byte. It never exceeds s_.size(), which word() relies on: substr throws for
    // a start beyond the end.
    std::size_t i_ = 0;
};

// ---- The exported atlases, made once for the suite ----

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// A sprite's place on its page, in pixels from the page's top left corner. The page is the file
// name as the index spells it, which is also the key into pages_.
struct Rect {
    std::string page;
    int x = 0, y = 0, w = 0, h = 0;
};

// The export and the decoded pages are shared by the tests through static members, so tests must
// only read them. res_ is the exception: each test gets its own.
class AtlasExportTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's
        // directory; the removal below clears what an earlier process with the same id may have
        // left.
        dir_ = new fs::path(fs::temp_directory_path() /
                            ("gallowind-atlas-test-" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        const AtlasExportResult r =
            exportAtlases(dir_->string(), Resources(), builtInCodeSprites());
        ASSERT_TRUE(r.ok) << r.error;
        auto text = readRegularFile(*dir_ / kAtlasIndexName, 16 << 20);
        ASSERT_TRUE(text);
        auto doc = JsonReader(*text).document();
        ASSERT_TRUE(doc) << "the index is not valid JSON";
        index_ = new Json(std::move(*doc));
        pages_ = new std::map<std::string, Surface>;
        // Page names are relative to the export directory. Each page is converted to ARGB8888
        // whatever its file held, because pixel() reads four bytes per pixel and the measurements
        // expect alpha in the top byte.
        for (const Json& g : (*index_)["groups"].arr())
            for (const Json& p : g["pages"].arr()) {
                Surface s(IMG_Load((*dir_ / p.str()).c_str()));
                ASSERT_TRUE(s) << p.str() << ": " << IMG_GetError();
                Surface argb(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
                (*pages_)[p.str()] = std::move(argb);
            }
    }
    // Also runs after a set-up that stopped early: deleting null pointers does nothing, and only
    // dir_ needs a check because it is dereferenced. Deleting the map frees its surfaces.
    static void TearDownTestSuite() {
        delete pages_;
        delete index_;
        if (dir_) fs::remove_all(*dir_);
        delete dir_;
    }

    static const JsonObject& sprites() { return (*index_)["sprites"].obj(); }
    static bool has(const std::string& key) { return sprites().count(key) > 0; }
    // Throws for a key without an entry, so tests assert has() first or take their keys from the
    // index itself.
    static Rect rectOf(const std::string& key) {
        const Json& e = sprites().at(key);
        return {e["page"].str(), e["x"].num(), e["y"].num(), e["w"].num(), e["h"].num()};
    }
    // x and y count from the rectangle's corner: for a rectangle at (10, 20), (1, 2) is page
    // column 11, row 22. Rows are stepped in bytes by pitch, which may be more than width times
    // four. Nothing is range-checked, so the rectangle must lie on its page.
    static std::uint32_t pixel(const Rect& r, int x, int y) {
        SDL_Surface* s = pages_->at(r.page).get();
        return reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(s->pixels) +
                                                      (r.y + y) * s->pitch)[r.x + x];
    }
    /// Share of the rectangle's pixels that are clearly visible.
    static double coverage(const Rect& r) {
        // A pixel counts when its alpha is above 32 of 255, which leaves out faint, smoothed
        // edges.
        long seen = 0;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) seen += (pixel(r, x, y) >> 24) > 32;
        return static_cast<double>(seen) / (r.w * r.h);
    }
    /// Share of pixels that differ clearly between two rectangles of the same size.
    static double difference(const Rect& a, const Rect& b) {
        // A pixel differs when its most different channel, alpha included, is more than 48 apart.
        // 0xFF102030 against 0xFF104030 differs by 32 in green and doesn't count. b is read at a's
        // size, so callers compare sizes first.
        long differ = 0;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x) {
                const std::uint32_t p = pixel(a, x, y), q = pixel(b, x, y);
                int most = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    most = std::max(most, std::abs(static_cast<int>((p >> shift) & 0xff) -
                                                   static_cast<int>((q >> shift) & 0xff)));
                differ += most > 48;
            }
        return static_cast<double>(differ) / (a.w * a.h);
    }

    static fs::path* dir_;
    static Json* index_;
    static std::map<std::string, Surface>* pages_;
    Resources res_;
};

fs::path* AtlasExportTest::dir_ = nullptr;
Json* AtlasExportTest::index_ = nullptr;
std::map<std::string, Surface>* AtlasExportTest::pages_ = nullptr;

// Every string a component holds for the driver's inspect, for the pictures among them.
class StringFields : public FieldWriter {
  public:
    std::vector<std::string> values;
    void field(std::string_view, long long) override {}
    void field(std::string_view, double) override {}
    void field(std::string_view, bool) override {}
    // Stored as copies, so the values remain usable after describe() has returned.
    void field(std::string_view, std::string_view v) override { values.emplace_back(v); }
};

TEST_F(AtlasExportTest, EveryPictureOfTheGameDataHasAnEntry) {
    std::vector<std::pair<std::string, std::string>> wanted;  // what, picture
    for (const char* pack : pictures::packNames)
        for (const std::string& p : pictures::flatPack(pictures::loadPack(res_, pack)))
            wanted.emplace_back(std::string("pack ") + pack, p);
    for (const auto& a : pictures::loadAvatars(res_))
        wanted.emplace_back("avatar " + a.name, a.picture);
    for (const auto& f : pictures::loadFlags(res_))
        wanted.emplace_back("flag " + f.name, f.picture);
    for (const std::string& n : painted::allNames()) wanted.emplace_back("painted", n);
    // Without a floor, lists that failed to load would leave nothing to check and the test would
    // pass.
    ASSERT_GT(wanted.size(), 150u) << "the game's picture lists did not load";
    for (const auto& [what, picture] : wanted)
        EXPECT_TRUE(has(picture)) << what << ": '" << picture << "' has no atlas entry";
}

TEST_F(AtlasExportTest, EveryPictureTheMainSceneHoldsHasAnEntry) {
    // What the wired scene holds, templates and hidden panels included: sprites of images and
    // world pictures, emoji in texts, and pictures kept in component fields for later.
    Settings::ResetProcessState();
    Engine engine;
    HeadlessBackend backend(engine);
    GameContext ctx;
    registerScenes(engine, ctx);
    engine.loadScene("Main Scene");
    backend.advance(0.5);  // grids are built a moment after they first become active
    // A set, so a picture held by many objects is reported once.
    std::set<std::string> missing;
    int pictures = 0;
    auto check = [&](const std::string& sprite) {
        // An empty name means no picture. Names that begin with "@shadowed:" are passed over too,
        // and neither kind adds to the count.
        if (sprite.empty() || sprite.rfind("@shadowed:", 0) == 0) return;
        ++pictures;
        if (!has(sprite)) missing.insert(sprite);
    };
    for (const auto& o : engine.scene().objects()) {
        for (const auto& c : o->components()) {
            if (auto* image = dynamic_cast<const Image*>(c.get())) check(image->sprite);
            if (auto* world = dynamic_cast<const SpriteRenderer*>(c.get())) check(world->sprite);
            StringFields fields;
            c->describe(fields);
            if (auto* text = dynamic_cast<const Text*>(c.get()))
                fields.values.push_back(text->text);
            // Field values can be any string, so they are searched for emoji instead of being
            // taken as picture names; plain words yield no clusters. A text found twice raises the
            // count but not the list of missing pictures.
            for (const std::string& v : fields.values)
                for (const std::string& cluster : emojiClusters(v)) check(cluster);
        }
    }
    // Guards against a scene that came up nearly empty, in which nothing could be missing.
    EXPECT_GT(pictures, 50);
    for (const std::string& m : missing) ADD_FAILURE() << "'" << m << "' has no atlas entry";
    // Ends the application while the backend and the context still exist, then resets the
    // process-wide settings so that later tests don't inherit them.
    engine.endApplication();
    Settings::ResetProcessState();
}

TEST_F(AtlasExportTest, CombinedPicturesAreOnePictureOfTheirOwn) {
    for (const char* pack : pictures::packNames) {
        for (const pictures::MemoSet& set : pictures::loadPack(res_, pack)) {
            ASSERT_TRUE(has(set.combined) && has(set.first) && has(set.second)) << set.combined;
            // The width limit below is a quarter above the single picture: for one 128 wide it is
            // 160, while two side by side would need 256.
            const Rect whole = rectOf(set.combined);
            // One picture: as wide as a single one, not the parts side by side.
            EXPECT_LE(whole.w, rectOf(set.first).w * 5 / 4) << set.combined;
            EXPECT_GT(coverage(whole), 0.10) << set.combined << " is (nearly) empty";
            for (const std::string& part : {set.first, set.second}) {
                const Rect p = rectOf(part);
                // difference() needs equal sizes; unequal ones already show that the pictures
                // aren't the same.
                if (p.w != whole.w || p.h != whole.h) continue;  // a different picture anyway
                EXPECT_GT(difference(whole, p), 0.05)
                    << set.combined << " looks the same as its part " << part;
            }
        }
    }
}

TEST_F(AtlasExportTest, KnownPicturesArePaintedInsideTheirRectangle) {
    struct Case {
        const char* what;
        std::string sprite;
        double minCoverage;
    };
    // The minimum follows the shape: emoji leave much of their rectangle clear, a card back nearly
    // fills it, and a background must cover practically all of it.
    const Case cases[] = {
        {"polar bear (ZWJ)", "\U0001F43B\u200D\u2744\uFE0F", 0.25},
        {"owl", "\U0001F989", 0.25},
        {"German flag", "\U0001F1E9\U0001F1EA", 0.25},
        {"chat button", "\U0001F4AC", 0.25},
        {"coin", "@coin", 0.5},
        {"card back", "@back/0", 0.8},
        {"background of a bought look", "@background/2", 0.99},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(has(c.sprite)) << c.what;
        const Rect r = rectOf(c.sprite);
        EXPECT_GE(coverage(r), c.minCoverage) << c.what;
        // The padding round it stays clear, so no neighbour bleeds in and the rectangle
        // is not shifted off its picture.
        const Rect ring{r.page, r.x - kAtlasPadding, r.y - kAtlasPadding, r.w + 2 * kAtlasPadding,
                        r.h + 2 * kAtlasPadding};
        // Only the outermost line of the padding is examined. With a padding of 2, a picture at x
        // 10 and 20 wide gives a ring from 8, 24 wide, so columns 8 and 31 are read. Each step
        // adds 0 or 1 for a pair of opposite pixels, and here any alpha above zero counts, unlike
        // in coverage().
        int visible = 0;
        for (int x = 0; x < ring.w; ++x)
            visible += (pixel(ring, x, 0) >> 24) + (pixel(ring, x, ring.h - 1) >> 24) > 0;
        for (int y = 0; y < ring.h; ++y)
            visible += (pixel(ring, 0, y) >> 24) + (pixel(ring, ring.w - 1, y) >> 24) > 0;
        EXPECT_EQ(visible, 0) << c.what << ": pixels in the padding";
    }
}

TEST_F(AtlasExportTest, RectanglesLieInsideTheirPagesWithoutOverlapping) {
    // Pages and their groups are gathered first, so that each sprite's page and group name can be
    // checked against the list.
    std::set<std::string> listed;
    std::map<std::string, std::string> groupOfPage;
    for (const Json& g : (*index_)["groups"].arr())
        for (const Json& p : g["pages"].arr()) {
            listed.insert(p.str());
            groupOfPage[p.str()] = g["name"].str();
        }
    EXPECT_EQ((*index_)["groups"].arr().front()["name"].str(), "first");
    std::map<std::string, std::vector<Rect>> byPage;
    for (const auto& [key, e] : sprites()) {
        const Rect r = rectOf(key);
        // Must stop the test here, since pages_->at() below would throw for a page that was never
        // loaded.
        ASSERT_TRUE(listed.count(r.page)) << key << " names an unlisted page " << r.page;
        EXPECT_EQ(groupOfPage[r.page], e["group"].str()) << key;
        const SDL_Surface* s = pages_->at(r.page).get();
        // The padding has to fit on the page as well, on all four sides; the ring check of the
        // painted pictures reads pixels there.
        EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= kAtlasPadding && r.y >= kAtlasPadding &&
                    r.x + r.w + kAtlasPadding <= s->w && r.y + r.h + kAtlasPadding <= s->h)
            << key << " lies outside " << r.page;
        EXPECT_LE(std::max(s->w, s->h), kAtlasPageSize) << r.page;
        // Each sprite is compared with the earlier ones on its page, so every pair is tested once.
        // The comparisons are strict: rectangles that only touch, one ending at 10 and the next
        // starting at 10, don't overlap.
        for (const Rect& o : byPage[r.page])
            EXPECT_FALSE(r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h)
                << key << " overlaps another sprite";
        byPage[r.page].push_back(r);
    }
}

// ---- What the exporter learns from code and texts (no rendering) ----

TEST(AtlasSources, CodeSpritesComeFromStringLiteralsOnly) {
    // The outer raw string leaves the escapes undecoded, so the scanner must decode them itself.
    // The quote in '"' must not open a string, the separators in 1'000'000 must not open a
    // character literal, and the `")` inside the raw literal must not end it, as its delimiter is
    // x.
    const std::string source = R"src(
        // "🐛" in a comment is no picture
        /* nor "🐞" here */
        const char* owl = "\xF0\x9F\xA6\x89";
        std::string bear = "🐻‍❄️", both = "a 🐸 and a 🐼";
        char q = '"'; int big = 1'000'000; auto s = "🎲";
        auto raw = R"x(")🎯")x";
        auto esc = "\U0001F3C6";
    )src";
    // In order of appearance, since vectors compare by position. One literal may yield several
    // pictures, as the frog and the panda show, and the two from comments are absent.
    const std::vector<std::string> want = {"\U0001F989", "\U0001F43B\u200D\u2744\uFE0F",
                                           "\U0001F438", "\U0001F43C",
                                           "\U0001F3B2", "\U0001F3AF",
                                           "\U0001F3C6"};
    EXPECT_EQ(codeSpriteStrings(source), want);
}

TEST(AtlasSources, TextsSplitIntoTheClustersTheLayoutDraws) {
    struct Case {
        std::string text;
        std::vector<std::string> clusters;
    };
    // Four regional letters in a row split into two flags, while a skin tone or a joiner keeps its
    // sequence whole. A picture that occurs twice is listed once, and surrounding characters such
    // as the '!' after the keycap stay out.
    const Case cases[] = {
        {"no pictures here", {}},
        {"flags \U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7",
         {"\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7"}},
        {"keycap 1\uFE0F\u20E3!", {"1\uFE0F\u20E3"}},
        {"wave \U0001F44B\U0001F3FD and cook \U0001F9D1\u200D\U0001F373",
         {"\U0001F44B\U0001F3FD", "\U0001F9D1\u200D\U0001F373"}},
        {"\u2600\uFE0F twice \u2600\uFE0F", {"\u2600\uFE0F"}},
        // A symbol outside the picture blocks is a picture when the emoji selector follows.
        {"go \u25B6\uFE0F, not \u25B6", {"\u25B6\uFE0F"}},
    };
    for (const Case& c : cases) EXPECT_EQ(emojiClusters(c.text), c.clusters) << c.text;
}

TEST(AtlasSources, EachPictureIsPlannedOnceWithTheDefaultPackFirst) {
    const Resources res;
    const std::vector<AtlasGroup> groups = planAtlases(res, {"\U0001F4AC", "\U0001F43B"});
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().name, "first");
    // Maps each planned sprite to its group. emplace fails for a sprite seen before, which is how
    // a picture planned twice shows up.
    std::map<std::string, std::string> where;
    for (const AtlasGroup& g : groups)
        for (const std::string& s : g.sprites)
            EXPECT_TRUE(where.emplace(s, g.name).second)
                << s << " in " << where[s] << " and " << g.name;
    // Looking up an unplanned picture with where[p] creates an empty group name, which matches no
    // expected one, so a missing picture fails here too.
    for (const std::string& p : pictures::flatPack(pictures::loadPack(res, "standard")))
        EXPECT_EQ(where[p], "first") << p;
    // A sprite passed in from code and the first card back belong to the first group, while the
    // background of look 1 has a group of its own.
    EXPECT_EQ(where["\U0001F4AC"], "first");
    EXPECT_EQ(where["@back/0"], "first");
    EXPECT_EQ(where["@background/1"], "look-1");
    // Another pack's group holds its own pictures that the first group lacks.
    for (const std::string& p : pictures::flatPack(pictures::loadPack(res, "cartoon2")))
        EXPECT_TRUE(where[p] == "first" || where[p] == "pack-cartoon2") << p << " in " << where[p];
}

}  // namespace
}  // namespace gw
