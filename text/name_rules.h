// The rules every player name obeys: which typed characters survive, the table from
// accented Latin letters to plain ones, the small string operations on names, and the
// numbering that tells equal slot names apart. Pure functions on UTF-8 text; the name
// fields themselves belong to the screens that call these.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace gw::name_rules {

// ---- Typing ----
/// The characters of a typed name that stay: letters A-Z and a-z (and [ \ ]), decimal
/// digits, the accented letters of the conversion table and ß, and a space that is not the
/// first typed character and does not follow a typed space. Everything else is dropped.
std::string CheckEditOnlineNameForLetterAndNumbers(std::string_view typed);

// ---- Accented letters ----
/// The plain letter for an accented Latin-1 letter (À gives A, ð gives o), else '?'.
char CharUmwandelnVonSonderzeichen(char32_t c);
/// True for a letter that CharUmwandelnVonSonderzeichen converts, and for ß.
bool CheckIfCharIsAllowed(char32_t c);

// ---- String operations ----
/// The text before the first zero-width space (U+200B).
std::string RemoveBreitenlosesLeerzeichenVonString(std::string_view s);
/// RemoveBreitenlosesLeerzeichenVonString without any space (U+0020).
std::string RemoveLeerzeichen(std::string_view s);
/// Drops a number at the end that follows a space: "ab 12" gives "ab " (the space stays),
/// "ab12" and "12" stay as they are.
std::string RemoveLastDigits(std::string_view s);
/// True when s holds at least one letter or digit.
bool hasMinimumOneCharacter(std::string_view s);
/// Equal length (zero-width spaces not counted) and equal characters, a tab on either
/// side matching any character.
bool CompareTwoStrings(std::string_view a, std::string_view b);

// ---- Equal names ----
/// The shown names for the four entered names: lower case, and a slot whose name another
/// slot before it already uses gets a number ("player", "player 2", "player 3"); names that
/// already end in a number count on from it. Each result is cut at its zero-width space.
std::array<std::string, 4> SetAllPlayerNames(const std::array<std::string, 4>& playerNames);

}  // namespace gw::name_rules
