// A paragraph cut into what text layout places one by one: words (each with the space after
// it, where a line may break) and emoji clusters, which are drawn as pictures. Both painters
// lay texts out from these, so a line breaks at the same place in the window and the page.
#pragma once

#include <string>
#include <vector>

namespace gw {

struct TextAtom {
    std::string utf8;
    bool emoji = false;
    bool space = false;  // ends in a space: a place to break
    int width = 0;       // set by the layout
};

/// Splits a paragraph (no line breaks) into words and emoji clusters.
std::vector<TextAtom> atomize(const std::u32string& text);

/// Emoji detection for splitting a text into font runs.
bool isEmojiCodepoint(char32_t cp);
/// True for codepoints that join or modify the picture before them (ZWJ, selectors, skin tones,
/// tags).
bool isEmojiJoiner(char32_t cp);

}  // namespace gw
