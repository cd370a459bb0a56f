/*
 * Fills one panel with either of two fixed news items. Number 0 selects the first item and any
 * other number the second, for the texts as well as for the panels and pictures. OpenNewsPanel()
 * clears both items and lets ChooseNews() show one; CloseNewsPanel() hides them together with the
 * panel.
 */
#include "screens/news.h"

#include "audio/sound_controller.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/ui_kit.h"
#include "text/translator.h"

namespace gw {

std::string News::GetTitleOfNews(int _news) const {
    const char* t = kTitles[_news != 0 ? 1 : 0];
    ScreenHooks& h = ScreenHooks::of(scene());
    // Without a translator the text is returned as it stands in the table.
    return h.translator ? h.translator->GetNewsTranslation(t) : std::string(t);
}

std::string News::GetDescription(int _news) const {
    const char* d = kDescriptions[_news != 0 ? 1 : 0];
    ScreenHooks& h = ScreenHooks::of(scene());
    return h.translator ? h.translator->GetNewsTranslation(d) : std::string(d);
}

void News::OpenNewsPanel(int _news) {
    ui_kit::setActive(newsPanel, true);
    // ChooseNews() only switches objects on, so an item left from before must be hidden here or
    // both would show.
    for (GameObject* o : {news_01_Panel, news_02_Panel, news_01_Pic, news_02_Pic})
        ui_kit::setActive(o, false);
    ChooseNews(_news);
}

void News::ChooseNews(int _news) {
    ui_kit::setActive(_news != 0 ? news_02_Panel : news_01_Panel, true);
    ui_kit::setActive(_news != 0 ? news_02_Pic : news_01_Pic, true);
    ui_kit::setText(title_Txt, GetTitleOfNews(_news));
    ui_kit::setText(short_Description_Txt, GetDescription(_news));
}

void News::CloseNewsPanel() {
    ui_kit::setActive(newsPanel, false);
    for (GameObject* o : {news_01_Panel, news_02_Panel, news_01_Pic, news_02_Pic})
        ui_kit::setActive(o, false);
    if (auto* s = ScreenHooks::of(scene()).sound->effects()) s->PlayClickBackSound();
}

bool News::IsNewsPanelOpen() const { return ui_kit::isShown(newsPanel); }

}  // namespace gw
