// The five languages of the game's texts and their saved names ("english" ... "spanish"),
// the names the saved "Language" holds and the translation tables' headers use.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace gw {

enum class Language { english = 0, french = 1, german = 2, italian = 3, spanish = 4 };

inline constexpr std::array<Language, 5> kAllLanguages = {
    Language::english, Language::french, Language::german, Language::italian, Language::spanish};

/// The lower-case saved name of a language.
std::string_view languageName(Language language);
/// The language with this saved name (exact, lower case), or nothing.
std::optional<Language> parseLanguage(std::string_view name);
/// The language button's order: english, french, german, italian, spanish, then english again.
Language nextLanguage(Language language);

}  // namespace gw
