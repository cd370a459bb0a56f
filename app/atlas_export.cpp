/*
 * Splits texts and C++ sources into emoji clusters, gives each picture one group, and turns the
 * groups into PNG pages and a JSON index. exportAtlases drives the work: planAtlases decides the
 * groups, render fills a Sprite with pixels, pack writes a page and position into the same Sprite,
 * and writePng compresses the composed page. Packing works on pointers to the sprites, so the
 * vector that owns them must keep its size once they are taken. The index is written after all
 * pages, so a failure on the way leaves ok false and lists the pages written so far.
 */
#include "app/atlas_export.h"

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/json.h"
#include "engine/paint/painted_pictures.h"
#include "engine/resources.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/glyph_cache.h"
#include "engine/text_atoms.h"
#include "engine/utf8.h"
#include "match/picture_lists.h"

namespace gw {

namespace fs = std::filesystem;

// ---- Clusters and the code's sprite strings ----------------------------------------------

std::vector<std::string> emojiClusters(std::string_view textIn) {
    // The same clusters as the window's and the page's text layout.
    std::vector<std::string> out;
    std::set<std::string> seen;
    // insert copies the text into seen before out takes it by move, so the set keeps its own copy.
    // Atoms that are not emoji are dropped.
    for (TextAtom& atom : atomize(utf8::decode(textIn)))
        if (atom.emoji && seen.insert(atom.utf8).second) out.push_back(std::move(atom.utf8));
    return out;
}

namespace {

// The -1 for any other character is what ends a run of digits in decodeEscape. 'b' gives 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one escape after the backslash at s[i]; appends the bytes and returns the index
// of the escape's last character.
std::size_t decodeEscape(std::string_view s, std::size_t i, std::string& out) {
    // A backslash at the very end has nothing to decode: no byte is appended, and the caller's
    // loop ends on its next step.
    if (i + 1 >= s.size()) return i;
    const char c = s[i + 1];
    // Returns the index one past the last digit, hence the end - 1 below. Without a digit v stays
    // 0.
    auto hexRun = [&](std::size_t from, std::size_t maxDigits, std::uint32_t& v) {
        std::size_t k = from;
        v = 0;
        while (k < s.size() && k - from < maxDigits && hexDigit(s[k]) >= 0)
            v = v * 16 + static_cast<std::uint32_t>(hexDigit(s[k++]));
        return k;
    };
    std::uint32_t v = 0;
    switch (c) {
        case 'x': {
            // The value is one raw byte, so an emoji written as four \x escapes grows into its
            // UTF-8 form byte by byte. It can be split into clusters only when the whole literal
            // is decoded.
            const std::size_t end = hexRun(i + 2, 2, v);
            out += static_cast<char>(v);
            return end - 1;
        }
        case 'u':
        case 'U': {
            const std::size_t end = hexRun(i + 2, c == 'u' ? 4 : 8, v);
            out += utf8::encode(static_cast<char32_t>(v));
            return end - 1;
        }
        case 'n':
            out += '\n';
            return i + 1;
        case 't':
            out += '\t';
            return i + 1;
        default:
            // An octal escape has one to three digits: \101 gives 1 * 64 + 0 * 8 + 1 = 65, and \0
            // a zero byte.
            if (c >= '0' && c <= '7') {
                std::size_t k = i + 1;
                while (k < s.size() && k - (i + 1) < 3 && s[k] >= '0' && s[k] <= '7')
                    v = v * 8 + static_cast<std::uint32_t>(s[k++] - '0');
                out += static_cast<char>(v);
                return k - 1;
            }
            // An escaped quote or backslash stands for itself. Consuming it here keeps the caller
            // from taking \" as the end of the literal.
            out += c;
            return i + 1;
    }
}

}  // namespace

std::vector<std::string> codeSpriteStrings(std::string_view src) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    // Each literal is split by itself, while seen spans the whole source, so a picture that
    // returns in a later literal keeps its first place.
    auto take = [&](const std::string& literal) {
        for (std::string& c : emojiClusters(literal))
            if (seen.insert(c).second) out.push_back(std::move(c));
    };
    // Each branch leaves i on the last character it consumed, and the loop's own step moves past
    // it. Comments are tested before quotes, so an apostrophe inside a comment opens no literal.
    for (std::size_t i = 0; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            i = src.find('\n', i);
            if (i == std::string_view::npos) break;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            i = src.find("*/", i + 2);
            if (i == std::string_view::npos) break;
            // find stops at the star; this step moves onto the slash, which would otherwise be
            // read as the possible start of another comment.
            ++i;
        } else if (c == '\'') {
            // A character literal, or a digit separator (1'000): skip to its end either way.
            for (++i; i < src.size() && src[i] != '\'' && src[i] != '\n'; ++i)
                if (src[i] == '\\') ++i;
        } else if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
            // The delimiter is what lies between the quote and the parenthesis: for R"x(...)x" it
            // is x, and the literal ends at )x". The contents are taken as they stand, since a raw
            // string has no escapes.
            const std::size_t open = src.find('(', i + 2);
            if (open == std::string_view::npos) break;
            const std::string close = ")" + std::string(src.substr(i + 2, open - i - 2)) + "\"";
            const std::size_t end = src.find(close, open + 1);
            if (end == std::string_view::npos) break;
            take(std::string(src.substr(open + 1, end - open - 1)));
            i = end + close.size() - 1;
        } else if (c == '"') {
            // A literal also ends at the line's end, so an unpaired quote cannot swallow the rest
            // of the source.
            std::string literal;
            for (++i; i < src.size() && src[i] != '"' && src[i] != '\n'; ++i) {
                if (src[i] == '\\')
                    i = decodeEscape(src, i, literal);
                else
                    literal += src[i];
            }
            take(literal);
        }
    }
    return out;
}

// ---- The plan ----------------------------------------------------------------------------

namespace {

// The painted pictures of a background product other than the default one: their index,
// or 0 for every picture that belongs to the first group.
int lookOf(const std::string& name) {
    for (const char* prefix : {"@background/", "@table/", "@tableUpright/", "@tableObjects/"}) {
        const std::string_view p(prefix);
        // rfind at position 0 is a prefix test. The slash belongs to the prefix, so
        // "@tableUpright/2" does not match "@table/"; atoi then reads the rest as 2.
        if (name.rfind(p, 0) == 0) return std::atoi(name.c_str() + p.size());
    }
    return 0;
}

// May return the same emoji several times, once per text that holds it; planAtlases drops the
// repeats. A text that does not load is skipped.
std::vector<std::string> textEmoji(const Resources& resources) {
    std::vector<std::string> names{"Chat/Chat"};
    std::error_code ec;
    std::vector<std::string> tables;
    // With ec, a missing folder gives an empty loop instead of an exception.
    for (const auto& e : fs::directory_iterator(resources.root() / "Translations", ec))
        if (e.path().extension() == ".txt")
            tables.push_back("Translations/" + e.path().stem().string());
    // A directory is listed in no fixed order. Sorting keeps the order of the sprites, and with it
    // the layout of the pages, the same from run to run.
    std::sort(tables.begin(), tables.end());
    names.insert(names.end(), tables.begin(), tables.end());
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (auto text = resources.loadText(n))
            for (std::string& c : emojiClusters(*text)) out.push_back(std::move(c));
    return out;
}

}  // namespace

std::vector<AtlasGroup> planAtlases(const Resources& resources,
                                    const std::vector<std::string>& codeSprites) {
    // Shared by all groups, which makes the order of the add calls the rule of ownership: a sprite
    // stays in the group that asks for it first, and later calls do nothing.
    std::set<std::string> placed;
    std::vector<AtlasGroup> groups;
    auto add = [&](AtlasGroup& g, const std::string& sprite) {
        if (!sprite.empty() && placed.insert(sprite).second) g.sprites.push_back(sprite);
    };

    AtlasGroup first{"first", "", {}};
    for (const std::string& p :
         pictures::flatPack(pictures::loadPack(resources, pictures::packNames[0])))
        add(first, p);
    for (const auto& a : pictures::loadAvatars(resources)) add(first, a.picture);
    for (const auto& f : pictures::loadFlags(resources)) add(first, f.picture);
    for (const std::string& s : codeSprites) add(first, s);
    for (const std::string& s : textEmoji(resources)) add(first, s);
    // An ordered map, so the looks come out by rising number whatever order allNames gives.
    std::map<int, AtlasGroup> looks;
    for (const std::string& name : painted::allNames()) {
        const int look = lookOf(name);
        if (look == 0) {
            add(first, name);
        } else {
            AtlasGroup& g = looks[look];
            g.name = "look-" + std::to_string(look);
            add(g, name);
        }
    }
    // A picture that two other packs share goes to the first group, so that every pack
    // needs no group but its own and the first.
    std::vector<AtlasGroup> packs;
    std::map<std::string, int> packsUsing;
    // Starts at 1 because pack 0 is already in the first group.
    for (std::size_t k = 1; k < pictures::packNames.size(); ++k) {
        AtlasGroup g{std::string("pack-") + pictures::packNames[k], pictures::packNames[k], {}};
        g.sprites = pictures::flatPack(pictures::loadPack(resources, g.pack));
        // Counted over a set, so a picture that occurs twice in one pack still counts as one user.
        // Only a picture in two different packs reaches 2 and moves to the first group.
        for (const std::string& p : std::set<std::string>(g.sprites.begin(), g.sprites.end()))
            ++packsUsing[p];
        packs.push_back(std::move(g));
    }
    for (const AtlasGroup& g : packs)
        for (const std::string& p : g.sprites)
            if (packsUsing[p] > 1) add(first, p);
    // Moved away only now, because the shared pictures just above are the last additions to it.
    groups.push_back(std::move(first));
    // The full lists served the counting; each pack's own group now takes just what is not yet
    // placed. A group left with nothing is still listed, with no pages.
    for (AtlasGroup& g : packs) {
        AtlasGroup own{g.name, g.pack, {}};
        for (const std::string& p : g.sprites) add(own, p);
        groups.push_back(std::move(own));
    }
    for (auto& [look, g] : looks) groups.push_back(std::move(g));
    return groups;
}

// ---- Rendering, packing and writing ------------------------------------------------------

namespace {

// Filled in stages: exportAtlases sets the key, render the pixels and sizes, packShelves the page
// and position. Every trial of pack overwrites the position, so it holds only after the last one.
struct Sprite {
    std::string key;
    bool painted = false;
    int size = 0;
    std::vector<std::uint32_t> argb;  // straight alpha, w * h
    int w = 0, h = 0;
    int page = 0, x = 0, y = 0;  // where it was packed (inside the padding)
};

// Fills s from the painter for "@" keys and from the picture font for all others. On false, error
// says why and exportAtlases stops. planAtlases places no empty key, so the first byte is there to
// test.
bool render(GlyphCache& glyphs, Sprite& s, int emojiPixelSize, std::string& error) {
    if (s.key[0] == '@') {
        std::optional<PaintCanvas> canvas = painted::paint(s.key);
        if (!canvas) {
            error = "the painted picture " + s.key + " is not one the painter knows";
            return false;
        }
        s.painted = true;
        s.w = canvas->width();
        s.h = canvas->height();
        s.size = std::max(s.w, s.h);
        s.argb.assign(canvas->pixels().begin(), canvas->pixels().end());
        return true;
    }
    SurfacePtr surface = glyphs.renderEmoji(s.key);
    if (!surface || surface->w <= 0 || surface->h <= 0) {
        error = "the picture '" + s.key + "' renders nothing";
        return false;
    }
    // Only a warning: the picture is still stored as it was rendered.
    if (!glyphs.isSinglePicture(s.key))
        spdlog::warn("atlas: '{}' shapes to more than one picture", s.key);
    s.w = surface->w;
    s.h = surface->h;
    s.size = emojiPixelSize;
    s.argb.resize(static_cast<std::size_t>(s.w) * s.h);
    SDL_LockSurface(surface.get());
    for (int y = 0; y < s.h; ++y) {
        // pitch counts bytes and may be larger than w * 4, so each row is located by bytes and
        // just its w pixels are copied. argb thus has no gaps between rows.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const char*>(surface->pixels) + y * surface->pitch);
        std::copy_n(row, s.w, s.argb.begin() + static_cast<std::ptrdiff_t>(y) * s.w);
    }
    SDL_UnlockSurface(surface.get());
    return true;
}

// The extent really used, padding included, which can be smaller than the width the page was
// packed for.
struct Page {
    int w = 0, h = 0;
};

// Shelves of sprites sorted by height, tallest first, in pages `width` wide; a page ends
// where the next shelf would pass kAtlasPageSize. Emoji and painted pictures get pages of
// their own: flat emoji compress best unfiltered, painted gradients with filters, and a PNG
// has one choice. Returns the pages' used sizes.
std::vector<Page> packShelves(const std::vector<Sprite*>& sprites, int width) {
    std::vector<Page> pages;
    // The next free corner, and the height of the tallest cell on the current shelf. Earlier
    // shelves are never filled up later.
    int x = 0, y = 0, shelf = 0;
    constexpr int pad = kAtlasPadding;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        Sprite* s = sprites[i];
        // A 136 x 128 emoji takes a 140 x 132 cell. At width 300 two cells reach 280, a third
        // would reach 420, so it starts a shelf at y = 132.
        const int cw = s->w + 2 * pad, ch = s->h + 2 * pad;
        // Without x > 0, a cell wider than the page would close a shelf that holds nothing.
        if (x > 0 && x + cw > width) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        // Relies on the order made by pack, where each kind is one unbroken run; with mixed kinds
        // every change would open a page.
        const bool newKind = i > 0 && s->painted != sprites[i - 1]->painted;
        // Shelves of 132 fit 15 times (1980); the 16th would end at 2112, past 2048, and opens a
        // page. Tallest first means the first cell of a shelf decides this for the whole shelf. y
        // > 0 keeps an oversized cell from leaving an empty page behind.
        if (pages.empty() || newKind || (y > 0 && y + ch > kAtlasPageSize)) {
            pages.emplace_back();
            x = y = shelf = 0;
        }
        s->page = static_cast<int>(pages.size()) - 1;
        s->x = x + pad;
        s->y = y + pad;
        x += cw;
        shelf = std::max(shelf, ch);
        Page& p = pages.back();
        p.w = std::max(p.w, x);
        p.h = std::max(p.h, y + shelf);
    }
    return pages;
}

// The page width that needs the fewest pages, then the fewest pixels (a phone holds every
// page in memory).
std::vector<Page> pack(std::vector<Sprite*> sprites) {
    // Emoji come before painted pictures. The stable sort keeps the plan's order among equal
    // heights, so equal input gives an equal layout.
    std::stable_sort(sprites.begin(), sprites.end(), [](const Sprite* a, const Sprite* b) {
        return a->painted != b->painted ? !a->painted : a->h > b->h;
    });
    int widest = 1;
    for (const Sprite* s : sprites) widest = std::max(widest, s->w + 2 * kAtlasPadding);
    int bestWidth = kAtlasPageSize;
    // The -1 marks that no width was tried yet. Pairs compare by their first member, so one page
    // of 3,000,000 pixels beats two pages of 1,000,000 in all.
    std::pair<std::size_t, long long> best{0, -1};  // fewest pages first, then fewest pixels
    // Starting at the widest cell guarantees that every sprite fits across the page in each trial.
    for (int width = widest; width <= kAtlasPageSize; width += 16) {
        const std::vector<Page> pages = packShelves(sprites, width);
        std::pair<std::size_t, long long> cost{pages.size(), 0};
        for (const Page& p : pages) cost.second += static_cast<long long>(p.w) * p.h;
        if (best.second < 0 || cost < best) {
            best = cost;
            bestWidth = width;
        }
    }
    // Packed once more because the sprites still carry the positions of the last width tried, not
    // of the best one.
    return packShelves(sprites, bestWidth);
}

// Highest byte first, as PNG stores its numbers: 2048 becomes 00 00 08 00.
void putU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// The length counts the data alone, but the checksum covers the type and the data. An empty chunk
// such as IEND therefore still has a checksum over its four letters.
void chunk(std::string& out, const char* type, const std::string& data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    putU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                 static_cast<uInt>(body.size()))));
}

// The filtered scanlines of an RGBA image. filter -1 picks per row the filter that leaves
// the smallest sum of residues (the usual heuristic); 0-4 use that filter on every row.
std::vector<std::uint8_t> filtered(const std::vector<std::uint32_t>& argb, int w, int h,
                                   int filter) {
    // Pixel bytes only. Each row in raw is one byte longer, for its filter number: a width of 100
    // gives 400 here and 401 there.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(h) * (stride + 1));
    // prev starts as zeros because PNG filters treat the row above the first as zero.
    std::vector<std::uint8_t> prev(stride, 0), cur(stride), best(stride), trial(stride);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * w + x];
            std::uint8_t* d = &cur[static_cast<std::size_t>(x) * 4];
            // Alpha comes first because the colour bytes below test it. 0x80FF0000 turns into the
            // bytes FF 00 00 80.
            d[3] = static_cast<std::uint8_t>(p >> 24);
            // Hidden colour compresses for nothing when it is zero.
            d[0] = d[3] ? static_cast<std::uint8_t>(p >> 16) : 0;
            d[1] = d[3] ? static_cast<std::uint8_t>(p >> 8) : 0;
            d[2] = d[3] ? static_cast<std::uint8_t>(p) : 0;
        }
        int bestFilter = 0;
        long bestCost = -1;
        // Runs once for a fixed filter and five times for -1. On equal cost the lower filter
        // number stays.
        for (int f = filter < 0 ? 0 : filter; f <= (filter < 0 ? 4 : filter); ++f) {
            long cost = 0;
            for (std::size_t i = 0; i < stride; ++i) {
                // The same channel of the pixel to the left, above, and above left. prev holds the
                // unfiltered row, which is what a decoder has at this point.
                const int a = i >= 4 ? cur[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
                int predicted = 0;
                switch (f) {
                    case 1:
                        predicted = a;
                        break;
                    case 2:
                        predicted = b;
                        break;
                    case 3:
                        predicted = (a + b) / 2;
                        break;
                    case 4: {
                        // The Paeth filter takes the neighbour nearest to a + b - c. For a = 50, b
                        // = 60, c = 50 that sum is 60, so b is taken. The order on ties (a, b, c)
                        // is fixed by PNG and must stay, since the decoder repeats the choice.
                        const int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b),
                                  pc = std::abs(pp - c);
                        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                        break;
                    }
                    default:
                        break;
                }
                // The difference wraps at 256: 3 - 5 is stored as 254 and costs 2, since the cost
                // reads the byte as a signed distance from zero.
                trial[i] = static_cast<std::uint8_t>(cur[i] - predicted);
                cost += trial[i] < 128 ? trial[i] : 256 - trial[i];
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestFilter = f;
                // Keeps the row without a copy. trial gets the old contents, which the next filter
                // overwrites completely.
                best.swap(trial);
            }
        }
        std::uint8_t* row = &raw[static_cast<std::size_t>(y) * (stride + 1)];
        row[0] = static_cast<std::uint8_t>(bestFilter);
        std::copy(best.begin(), best.end(), row + 1);
        // The unfiltered row becomes the one above for the next y; cur is refilled entirely.
        prev.swap(cur);
    }
    return raw;
}

std::string deflate(const std::vector<std::uint8_t>& raw, int strategy) {
    z_stream z{};
    // The 15 window bits also select the zlib wrapper, which the data of a PNG must have.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, strategy) != Z_OK) return {};
    // deflateBound is large enough for one call with Z_FINISH, so there is no output loop. Any
    // other end than Z_STREAM_END returns an empty string, which writePng takes as a failed trial.
    std::string out(deflateBound(&z, static_cast<uLong>(raw.size())), '\0');
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // This is zlib's function, found through the type of z although the function around it has the
    // same name.
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// An RGBA PNG at zlib's best compression: of a few filter and deflate choices, the smallest.
// Flat emoji and card tiles pack best unfiltered, gradients with per-row filters.
bool writePng(const fs::path& file, const std::vector<std::uint32_t>& argb, int w, int h,
              std::string& error) {
    std::string packed;
    // Filtering does not depend on the strategy, so each filtered image serves two trials. packed
    // stays empty only if all four fail.
    for (const int filter : {0, -1}) {
        const std::vector<std::uint8_t> raw = filtered(argb, w, h, filter);
        for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
            std::string trial = deflate(raw, strategy);
            if (!trial.empty() && (packed.empty() || trial.size() < packed.size()))
                packed = std::move(trial);
        }
    }
    if (packed.empty()) {
        error = "cannot compress " + file.string();
        return false;
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putU32(header, static_cast<std::uint32_t>(w));
    putU32(header, static_cast<std::uint32_t>(h));
    // The explicit length is needed because the text holds zero bytes, where a plain C string
    // would end.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(png.data(), static_cast<std::streamsize>(png.size()));
    // A stream that failed to open or to write stays failed, so this one test covers all three
    // steps.
    if (!f.flush()) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

AtlasExportResult exportAtlases(const std::string& dir, const Resources& resources,
                                const std::vector<std::string>& codeSprites) {
    AtlasExportResult result;
    FontFiles fonts;
    if (!findFonts(fonts, result.error)) return result;
    GlyphCache glyphs;
    if (!glyphs.open(fonts, result.error)) return result;
    constexpr int emojiPixelSize = 109;  // the one bitmap size of Noto Color Emoji

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        result.error = "cannot create " + dir + ": " + ec.message();
        return result;
    }

    const std::vector<AtlasGroup> groups = planAtlases(resources, codeSprites);
    JsonWriter index;
    index.beginObject()
        .kv("version", 1)
        .kv("emojiPixelSize", emojiPixelSize)
        .kv("padding", kAtlasPadding);
    // A second writer, because the index is still inside its groups array while the sprite entries
    // are gathered. They are joined once both are complete.
    JsonWriter entries;
    entries.beginObject();
    index.key("groups").beginArray();
    for (const AtlasGroup& g : groups) {
        // Sized in full before order takes addresses; growing it later would leave those pointers
        // dangling.
        std::vector<Sprite> sprites(g.sprites.size());
        std::vector<Sprite*> order;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            sprites[i].key = g.sprites[i];
            if (!render(glyphs, sprites[i], emojiPixelSize, result.error)) return result;
            order.push_back(&sprites[i]);
        }
        const std::vector<Page> pages = pack(order);
        std::vector<std::string> names;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const std::string name = "atlas-" + g.name + "-" + std::to_string(p) + ".png";
            names.push_back(name);
            // Zero is fully transparent, so the padding and the unused space need no further work.
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pages[p].w) * pages[p].h, 0);
            for (const Sprite& s : sprites) {
                // Page numbers start at 0 within each group, matching the index into names below.
                if (s.page != static_cast<int>(p)) continue;
                for (int y = 0; y < s.h; ++y)
                    std::copy_n(
                        s.argb.begin() + static_cast<std::ptrdiff_t>(y) * s.w, s.w,
                        pixels.begin() + static_cast<std::ptrdiff_t>(s.y + y) * pages[p].w + s.x);
            }
            const fs::path file = fs::path(dir) / name;
            if (!writePng(file, pixels, pages[p].w, pages[p].h, result.error)) return result;
            result.written.push_back(file.string());
        }
        index.beginObject().kv("name", g.name);
        if (!g.pack.empty()) index.kv("pack", g.pack);
        index.key("pages").beginArray();
        for (const std::string& n : names) index.value(n);
        index.endArray().endObject();
        for (const Sprite& s : sprites) {
            entries.key(s.key)
                .beginObject()
                .kv("group", g.name)
                .kv("page", names[static_cast<std::size_t>(s.page)])
                .kv("x", s.x)
                .kv("y", s.y)
                .kv("w", s.w)
                .kv("h", s.h)
                .kv("size", s.size)
                .kv("kind", s.painted ? "painted" : "emoji")
                .endObject();
            ++result.sprites;
        }
    }
    index.endArray();
    entries.endObject();
    index.key("sprites").raw(entries.str()).endObject();

    const fs::path indexFile = fs::path(dir) / kAtlasIndexName;
    std::ofstream f(indexFile, std::ios::binary | std::ios::trunc);
    f << index.str() << "\n";
    if (!f.flush()) {
        result.error = "cannot write " + indexFile.string();
        return result;
    }
    result.written.push_back(indexFile.string());
    result.ok = true;
    return result;
}

}  // namespace gw
