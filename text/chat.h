// Chat: the quick-chat phrases and pack titles, read from the "Chat/Chat" resource in the
// language current at load time. Five packs (product numbers 4000000-4000004) of six
// phrases. The panel that shows and sends them belongs to online play.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "text/language.h"
#include "text/resource_text.h"

namespace gw {

class Chat {
  public:
    static constexpr std::string_view kResource = "Chat/Chat";
    static constexpr int kFirstProductNr = 4000000;
    static constexpr int kPackCount = 5;
    static constexpr int kPhraseCount = 6;

    explicit Chat(ResourceLoader loader);

    /// Set in the splash scene's copy: it loads nothing.
    bool isSplashScreen = false;

    // ---- Loading ----
    /// Reads the resource for the language (a saved "Language" value). Phrases and titles read
    /// before a malformed line stay; the line and everything after it are skipped. Returns
    /// false when the resource is missing or malformed.
    bool LoadChat(std::string_view languageName);
    bool LoadChat(Language language);

    // ---- Phrases and titles ----
    /// The six phrases of a pack, in order ("" where none was loaded); six empty texts for a
    /// number outside the five packs.
    std::vector<std::string> GetChat(int productNr) const;
    /// The pack's title, "" when none was loaded.
    std::string GetTitle(int productNr) const;
    const std::vector<std::string>& titles() const { return titles_; }

    // ---- Line rules ----
    /// Column of the language in the lower-cased header.
    static int GetLanguageNumber(std::string_view header, std::string_view languageName);
    /// Column _indexer of a phrase line.
    static std::string GetChatFromFile(std::string_view s, int indexer);
    /// All decimal digits of the line as a number; -1 without digits or beyond int range.
    static int GetProductNrFromFile(std::string_view s);
    /// Column _indexer of a title line with only letters, digits and spaces kept.
    static std::string GetProductTitleFromFile(std::string_view s, int indexer);

  private:
    void clear();

    ResourceLoader loader_;
    std::array<std::array<std::string, kPhraseCount>, kPackCount> chats_{};
    std::vector<std::string> titles_;
};

}  // namespace gw
