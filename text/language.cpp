/*
 * Maps Language values to their saved names and back, with the enum value as index into one array,
 * so kNames must keep the enum's order and length.
 */
#include "text/language.h"

namespace gw {

namespace {
constexpr std::array<std::string_view, 5> kNames = {"english", "french", "german", "italian",
                                                    "spanish"};
}

std::string_view languageName(Language language) {
    const auto index = static_cast<std::size_t>(language);
    return index < kNames.size() ? kNames[index] : kNames[0];
}

std::optional<Language> parseLanguage(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<Language>(i);
    }
    return std::nullopt;
}

Language nextLanguage(Language language) {
    // After spanish, (4 + 1) % 5 gives 0, which is english.
    return static_cast<Language>((static_cast<int>(language) + 1) % 5);
}

}  // namespace gw
