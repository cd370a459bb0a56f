// Translator: looks the game's visible texts up in the six translation tables, for the
// language it is given, and re-translates the registered text fields when the language
// changes. Holds no table in memory: every lookup reads its resource afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/language.h"
#include "text/resource_text.h"

namespace gw {

/// A text on screen, as the translator sees it: read its text, write its text.
struct TextField {
    std::function<std::string()> getText;
    std::function<void(const std::string&)> setText;
};

class Translator {
  public:
    // Resource names of the tables.
    static constexpr std::string_view kMainTable = "Translations/translation";
    static constexpr std::string_view kMeldungTable = "Translations/meldungTranslation";
    static constexpr std::string_view kShopTable = "Translations/shopTranslation";
    static constexpr std::string_view kNewsTable = "Translations/newsTranslation";
    static constexpr std::string_view kTutorialTable = "Translations/tutorialTranslation";
    static constexpr std::string_view kScreenshotTable = "Translations/screenshotTranslations";

    /// The lists TranslateEverything walks, in its order. The first three use the main
    /// table, the last three the news table.
    enum class TextFieldList {
        singlePlayerDescriptions,
        multiplayerDescriptions,
        sonstiges,
        description_Txts_News_01,
        description_Txts_News_02,
        sonstiges_Normal_Txts,
    };
    using RegistrationId = std::uint64_t;

    explicit Translator(ResourceLoader loader);

    // ---- Language ----
    /// The language of every following lookup (the settings screen sets it from the saved
    /// "Language" and again when the player switches).
    void SetLanguage(Language language);
    /// Takes a saved "Language" value, lower-cased once. Only the five language names are kept;
    /// any other value (of any size) is held as no language, which like a name that no table
    /// header holds gives the column counted by the header's separators.
    void SetLanguageName(std::string_view savedName);
    /// The lower-case language name, or "" for a value that is none of the five.
    const std::string& GetLanguageName() const { return language_; }

    // ---- Keyed lookups (search text in any column, letter case ignored, first line wins) ----
    std::string GetTranslation(std::string_view s) const;       ///< screens (main table)
    std::string GetMeldeTranslation(std::string_view s) const;  ///< message-panel notices
    std::string GetShopTranslation(std::string_view s) const;   ///< product titles and words
    std::string GetNewsTranslation(std::string_view s) const;   ///< news and plain texts

    // ---- Numbered lookups (1 = first non-empty line after the header) ----
    /// searchCategory must be empty; any other value gives the empty text.
    std::string GetTutorialTranslation(int tutorialCounter, std::string_view searchCategory) const;
    std::string GetScreenshotTranslation(int screenshotCounter) const;

    // ---- Text fields ----
    /// Sets tm to GetTranslation(overloadedTxt), or of its own text when overloadedTxt is empty.
    void TranslateTextField(const TextField& tm, std::string_view overloadedTxt) const;
    /// Registers a field for TranslateEverything; it stays until Unregister. The field's
    /// functions must stay valid while registered.
    RegistrationId RegisterTextField(TextFieldList list, TextField field);
    /// Registers a call that TranslateEverything makes after the fields, for screens that
    /// fill their texts themselves.
    RegistrationId RegisterRetranslation(std::function<void()> retranslate);
    /// Removes a field or a call; an unknown or already removed id does nothing.
    void Unregister(RegistrationId id);
    std::size_t registeredCount() const { return entries_.size(); }
    /// Re-translates every registered field from its current text (whatever language it
    /// shows), list by list, then runs the registered calls. Call it after SetLanguage.
    /// A field or call unregistered from inside is skipped; one registered from inside
    /// first runs next time.
    void TranslateEverything();

    // ---- Diagnostics ----
    /// Called with the table and the search text whenever a keyed lookup of a non-empty text
    /// finds no line or no table (the lookup still gives the empty text). Unset by default; tests
    /// and debug builds use it to catch a label that would turn blank.
    void SetMissingTextListener(std::function<void(std::string_view table, std::string_view s)> l);

    // ---- Line rules ----
    /// Column index of the current language in a header line.
    int GetLanguageNumber(std::string_view header) const;
    /// The line itself when one of its columns equals gesucht (letter case ignored), else "".
    static std::string GetGesuchteZeileFromFile(std::string_view s, std::string_view gesucht);
    /// Column _indexer (zero-based) of a line; "" when the line has fewer columns.
    static std::string GetTranslationFromZeile(std::string_view s, int indexer);

  private:
    struct Entry {
        RegistrationId id = 0;
        bool isField = false;
        TextFieldList list = TextFieldList::sonstiges;
        TextField field;
        std::function<void()> retranslate;
    };
    std::string keyedLookup(std::string_view table, std::string_view s) const;
    std::string numberedLookup(std::string_view table, int number) const;

    ResourceLoader loader_;
    std::function<void(std::string_view, std::string_view)> missingText_;
    std::string language_ = "english";
    std::vector<Entry> entries_;
    RegistrationId nextId_ = 1;
};

}  // namespace gw
