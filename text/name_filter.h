// NameFilter: decides whether a typed name (a player slot, the online name, a generated
// room name) may be used: not already taken by another slot, not too many digits, and no
// unwanted word from the word lists under "Inherits/", disguises undone first.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "text/resource_text.h"

namespace gw {

class NameFilter {
  public:
    /// The setup screen's current names, one per slot: as entered and as shown.
    struct PlayerNameLists {
        std::array<std::string, 4> playerNames;
        std::array<std::string, 4> playerNamesSuffix;
    };
    using PlayerNamesSource = std::function<PlayerNameLists()>;

    // Word-list resources, in the order the language lists are tested.
    static constexpr std::string_view kAusnahmen = "Inherits/Ausnahmen";
    static constexpr std::array<std::string_view, 6> kLanguageLists = {
        "Inherits/English", "Inherits/Deutsch", "Inherits/Spanish",
        "Inherits/Italien", "Inherits/French",  "Inherits/Allgemein"};
    static constexpr std::string_view kKurz = "Inherits/Kurz";
    static constexpr std::string_view kEndungen = "Inherits/Endungen";
    /// More digits than this (after 0, 1 and 5 became letters) refuse a name.
    static constexpr int kMaxDigits = 6;

    explicit NameFilter(ResourceLoader loader);

    /// Where the names already in use come from; without a source no name is in use.
    void SetPlayerNamesSource(PlayerNamesSource source);

    // ---- Tests (a caller accepts a name only when both are true) ----
    /// The main test: not in use, at most six digits, no unwanted word.
    bool IsAllowed(std::string_view s) const;
    /// The exceptions on the raw name, then IsAllowed with l, j, J, y and Y read as i.
    bool isAllowedCharToI(std::string_view s) const;
    /// True when a slot already uses the name (letter case, spaces and anything after a
    /// zero-width space ignored).
    bool CheckIfNameIsVorhanden(std::string_view s) const;

    // ---- Helpers ----
    /// The text with every "0" replaced by "o".
    static std::string Get0ToO(std::string_view s);
    /// True when one space-separated word of s equals inherit.
    static bool CheckKurzeInherits(std::string_view s, std::string_view inherit);

  private:
    ResourceLoader loader_;
    PlayerNamesSource playerNames_;
};

}  // namespace gw
