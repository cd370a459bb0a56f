// The screens and panels of the main scene, each built by a file of its own and put together
// by wireMainScene: the title with settings and credits, the online menu with statistics and
// news, the setup screen (offline and the lobby), the shop screen, the result and pause panel,
// and the panels over everything. Used by the main scene's wiring only.
#pragma once

namespace gw {

class BackButtonHandler;
class GameObject;
class Menu;
class MenuGameFinish;
class News;
class PrepareMenu;
class Scene;
class SettingsMenu;
class Stats;
class VSPanel;

// ---- Menu screens (under menu_Panel) ----
/// The title with Play, Online, Shop and Settings; the settings and credits panels over it.
void buildTitle(Scene& scene, GameObject& menuPanel, Menu& menu, SettingsMenu& settings);
/// The online menu's buttons with the statistics and news panels; the online wiring adds
/// the profile card, the memo-pack area and what connects.
void buildOnlineMenu(Scene& scene, GameObject& menuPanel, Menu& menu, Stats& stats, News& news);
/// The setup screen: four slots, board size, memo pack, start and back; the lobby's panels
/// stay hidden offline.
void buildSetup(Scene& scene, GameObject& menuPanel, Menu& menu, PrepareMenu& pm);
/// The shop screen's frame; the shop's wiring fills it.
void buildShop(Scene& scene, GameObject& menuPanel, Menu& menu);

// ---- Over the match (on the menu canvas) ----
/// The result and pause panel with both score tables, its buttons and the leave-match panel.
void buildResult(Scene& scene, GameObject& canvas, MenuGameFinish& f);
/// The random match's versus panel.
void buildVsPanel(Scene& scene, GameObject& canvas, VSPanel& vs);
/// The background's match-start animation: a warm flash over the table, then the board.
GameObject& buildStartAnimation(Scene& scene, GameObject& canvas, int backgrounds);
/// The quit-the-game question of the back key on the title.
void buildQuitPanel(Scene& scene, GameObject& canvas, BackButtonHandler& back);
/// The application's opening: a white panel that fades away once.
void buildOpening(Scene& scene, GameObject& canvas);
/// The store screenshots' caption band, on a canvas of its own above everything.
void buildScreenshotCaptions(Scene& scene);

}  // namespace gw
