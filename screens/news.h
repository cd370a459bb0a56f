// News: the news panel of the online menu with its two fixed items.
#pragma once

#include <string>

#include "engine/component.h"

namespace gw {

class ScreenHooks;

class News : public ComponentOf<News> {
  public:
    std::string_view typeName() const override { return "News"; }

    // ---- Fields (set by the wiring) ----
    GameObject* newsPanel = nullptr;
    // Each item owns a panel and a picture, which are switched on as a pair.
    GameObject* news_01_Panel = nullptr;
    GameObject* news_02_Panel = nullptr;
    GameObject* news_01_Pic = nullptr;
    GameObject* news_02_Pic = nullptr;
    GameObject* title_Txt = nullptr;
    GameObject* short_Description_Txt = nullptr;

    // ---- Operations ----
    void OpenNewsPanel(int _news);
    void ChooseNews(int _news);
    void CloseNewsPanel();
    bool IsNewsPanelOpen() const;
    void awake() override;
    std::string GetTitleOfNews(int _news) const;
    std::string GetDescription(int _news) const;

    // The getters turn every nonzero number into index 1, so a third entry would need a new
    // mapping there and another panel and picture.
    static constexpr const char* kTitles[2] = {"Getting Started", "Tournament Coming soon!"};
    // These texts are also what is handed to the translator, so rewording one changes what it is
    // asked for. The first two literals join into one entry; the space between them must stay.
    static constexpr const char* kDescriptions[2] = {
        "Gallowind is just a new game and will be updated every few weeks with brand new content "
        "such as new memory cards, backgrounds ...",
        "In the next coming weeks a new mode for playing online will be available!"};

  private:
    ScreenHooks* hooks_ = nullptr;
};

}  // namespace gw
