// Every picture of every memo pack, every avatar and flag must come out of the emoji font
// as one non-empty picture, and within a pack no single picture may repeat.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "engine/paint/painted_pictures.h"
#include "engine/resources.h"
#include "engine/sdl/glyph_cache.h"
#include "match/picture_lists.h"

namespace gw {
namespace {

// Runs the game's picture strings through the real emoji font and its painted pictures through the
// painter, and measures how many pixels come out visible. The fixture opens one glyph cache for
// the whole suite and shares it through a static pointer, so its tests depend on SetUpTestSuite
// having found and opened the fonts. Packs, avatars and flags are loaded through Resources and
// meet in expectOnePicture; the font search and the painter are tested apart, without that cache.
class PicturesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        FontFiles files;
        std::string error;
        ASSERT_TRUE(findFonts(files, error)) << error;
        glyphs_ = new GlyphCache;
        ASSERT_TRUE(glyphs_->open(files, error)) << error;
    }
    // The cache goes before TTF_Quit, because a font must not be closed once SDL_ttf has shut
    // down.
    static void TearDownTestSuite() {
        delete glyphs_;
        glyphs_ = nullptr;
        TTF_Quit();
    }

    // Share of the glyph surface that is visibly painted.
    static double coverage(SDL_Surface* s) {
        long painted = 0;
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            // Rows are pitch bytes apart, which may be more than w * 4, so the step is taken on a
            // byte pointer before the cast to 32-bit pixels.
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const char*>(s->pixels) + y * s->pitch);
            // Alpha sits in the top byte; only values above 32 of 255 count, so a faint haze does
            // not pass for a picture.
            for (int x = 0; x < s->w; ++x) painted += (row[x] >> 24) > 32;
        }
        SDL_UnlockSurface(s);
        return static_cast<double>(painted) / (s->w * s->h);
    }

    // The ASSERT leaves only this helper, so a caller's loop goes on and reports each bad picture
    // of a pack in one run.
    static void expectOnePicture(const std::string& what, const std::string& picture) {
        EXPECT_TRUE(glyphs_->isSinglePicture(picture))
            << what << " '" << picture << "' shapes to more than one picture";
        SurfacePtr s = glyphs_->renderEmoji(picture);
        ASSERT_TRUE(s) << what << " '" << picture << "' does not render";
        EXPECT_GT(coverage(s.get()), 0.10) << what << " '" << picture << "' renders (nearly) empty";
    }

    static GlyphCache* glyphs_;
    Resources res_;
};

GlyphCache* PicturesTest::glyphs_ = nullptr;

// Shows that both checks can fail, without which the passes in the other tests would prove little.
TEST_F(PicturesTest, CheckRejectsWhatTheFontCannotShapeAsOnePicture) {
    EXPECT_FALSE(glyphs_->isSinglePicture("\U0001F43B\U0001F43B"));  // two bears side by side
    SurfacePtr unassigned = glyphs_->renderEmoji("\U0001F6D8");
    EXPECT_TRUE(!unassigned || coverage(unassigned.get()) < 0.10);
    // Bear, zero-width joiner, snowflake and variation selector: four code points that must join
    // into one picture. The flag below is the regional letters D and E.
    expectOnePicture("polar bear", "\U0001F43B\u200D\u2744\uFE0F");
    expectOnePicture("flag", "\U0001F1E9\U0001F1EA");
}

TEST_F(PicturesTest, EveryPackHasItsSetsAsSinglePicturesWithoutRepeats) {
    for (const char* pack : pictures::packNames) {
        SCOPED_TRACE(pack);
        const auto sets = pictures::loadPack(res_, pack);
        EXPECT_GE(sets.size(), 15u);
        EXPECT_LE(sets.size(), 21u);
        // Declared inside the loop, so a picture may turn up in two packs but not twice in one.
        std::set<std::string> seen;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const std::string where = std::string(pack) + " set " + std::to_string(i + 1);
            for (const std::string* p : {&sets[i].first, &sets[i].second, &sets[i].combined}) {
                expectOnePicture(where, *p);
                EXPECT_TRUE(seen.insert(*p).second)
                    << where << ": '" << *p << "' appears twice in the pack";
            }
        }
        // The flat list keeps the order the board deals from.
        const auto flat = pictures::flatPack(sets);
        // Three pictures per set, the combined one last: 15 sets give 45 entries, and entry 2 is
        // the first set's combined picture.
        ASSERT_EQ(flat.size(), sets.size() * 3);
        EXPECT_EQ(flat[2], sets[0].combined);
    }
}

TEST_F(PicturesTest, AvatarsAndFlagsAreSinglePictures) {
    const auto avatars = pictures::loadAvatars(res_);
    ASSERT_EQ(avatars.size(), 23u);
    EXPECT_EQ(avatars.front().name, "Viking");
    EXPECT_EQ(avatars.back().name, "Fairy");
    for (const auto& a : avatars) expectOnePicture("avatar " + a.name, a.picture);
    const auto flags = pictures::loadFlags(res_);
    // Fatal on purpose: the loop below indexes the five language names by the flag's position.
    ASSERT_EQ(flags.size(), 5u);
    const char* languages[] = {"english", "french", "german", "italian", "spanish"};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        EXPECT_EQ(flags[i].name, languages[i]);
        expectOnePicture("flag " + flags[i].name, flags[i].picture);
    }
}

TEST(Fonts, AMissingFontNamesThePackageToInstall) {
    FontSearch nowhere = defaultFontSearch();
    // With fontconfig on, an installed font could still be found and the search would not fail.
    nowhere.useFontconfig = false;
    nowhere.regular = nowhere.bold = {"no-such-dir/Comfortaa-Regular.ttf"};
    FontFiles files;
    std::string error;
    EXPECT_FALSE(findFonts(files, error, nowhere));
    EXPECT_NE(error.find("fonts-comfortaa"), std::string::npos) << error;
    nowhere = defaultFontSearch();
    nowhere.useFontconfig = false;
    nowhere.emoji = {};
    EXPECT_FALSE(findFonts(files, error, nowhere));
    EXPECT_NE(error.find("fonts-noto-color-emoji"), std::string::npos) << error;
    EXPECT_TRUE(findFonts(files, error));
}

TEST(PaintedPictures, EachIsPaintedAndTheCardBacksDiffer) {
    std::set<std::vector<std::uint32_t>> backs;
    const auto names = painted::allNames();
    // Each picture is painted on a thread of its own; the futures keep the order of the names, so
    // jobs[i] belongs to names[i].
    std::vector<std::future<std::optional<PaintCanvas>>> jobs;
    for (const std::string& name : names)
        jobs.push_back(std::async(std::launch::async, [name] { return painted::paint(name); }));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        auto cv = jobs[i].get();
        ASSERT_TRUE(cv) << name;
        EXPECT_FLOAT_EQ(painted::aspect(name),
                        static_cast<float>(cv->width()) / static_cast<float>(cv->height()))
            << name;
        long visible = 0;
        for (std::uint32_t px : cv->pixels()) visible += (px >> 24) > 32;
        // Table objects sit at the table's corners and leave the rest clear.
        const long share = name.rfind("@tableObjects/", 0) == 0 ? 200 : 50;
        // A canvas of 10000 pixels needs more than 200 visible ones, or more than 50 for a table
        // object.
        EXPECT_GT(visible, static_cast<long>(cv->pixels().size()) / share)
            << name << " is (nearly) empty";
        if (name.rfind("@back/", 0) == 0) backs.insert(cv->pixels());
    }
    EXPECT_EQ(backs.size(), 5u);
    EXPECT_FALSE(painted::paint("@back/5"));
    EXPECT_FALSE(painted::paint("@nothing"));
}

}  // namespace
}  // namespace gw
