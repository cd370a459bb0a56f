/*
 * Cuts decoded text into atoms in one pass from left to right. Plain codepoints gather in a buffer
 * that a space, an emoji or the end of the text flushes, while an emoji goes out at once together
 * with what joins onto it. Widths leave here as 0.
 */
#include "engine/text_atoms.h"

#include "engine/utf8.h"

namespace gw {

std::vector<TextAtom> atomize(const std::u32string& text) {
    std::vector<TextAtom> out;
    std::u32string cur;
    auto flushText = [&](bool space) {
        if (cur.empty()) return;
        out.push_back({utf8::encode(cur), false, space, 0});
        cur.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t cp = text[i];
        // In 1 followed by U+20E3 the digit is no emoji by itself, so without this test it would
        // go into a word.
        const bool keycap =
            i + 1 < text.size() &&
            (text[i + 1] == 0x20E3 ||
             (text[i + 1] == 0xFE0F && i + 2 < text.size() && text[i + 2] == 0x20E3));
        // The emoji selector makes a picture of any symbol before it (▶️, ↔️, ©️ ...).
        const bool presented = i + 1 < text.size() && text[i + 1] == 0xFE0F;
        if (isEmojiCodepoint(cp) || keycap || presented) {
            flushText(false);
            std::u32string cluster(1, cp);
            std::size_t j = i + 1;
            const bool regional = cp >= 0x1F1E6 && cp <= 0x1F1FF;
            // Two regional indicators make one flag, so a run of four gives two atoms.
            if (regional && j < text.size() && text[j] >= 0x1F1E6 && text[j] <= 0x1F1FF)
                cluster += text[j++];
            while (j < text.size()) {
                // A ZWJ takes the next codepoint along whatever it is; one at the very end of the
                // text falls to the branch below.
                if (text[j] == 0x200D && j + 1 < text.size()) {
                    cluster += text[j];
                    cluster += text[j + 1];
                    j += 2;
                } else if (isEmojiJoiner(text[j])) {
                    cluster += text[j++];
                } else {
                    break;
                }
            }
            out.push_back({utf8::encode(cluster), true, false, 0});
            // The loop's ++i then lands on j, the first codepoint outside the cluster.
            i = j - 1;
            continue;
        }
        cur += cp;
        // The space is added before the flush, so it stays with its word; a second space in a row
        // becomes an atom of its own.
        if (cp == U' ') flushText(true);
    }
    flushText(false);
    return out;
}

bool isEmojiCodepoint(char32_t cp) {
    return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) ||
           (cp >= 0x2300 && cp <= 0x23FF) || (cp >= 0x2B00 && cp <= 0x2BFF) || cp == 0x3030 ||
           cp == 0x303D || cp == 0x3297 || cp == 0x3299;
}

bool isEmojiJoiner(char32_t cp) {
    return cp == 0x200D || cp == 0xFE0F || cp == 0xFE0E || cp == 0x20E3 ||
           (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0020 && cp <= 0xE007F);
}

}  // namespace gw
