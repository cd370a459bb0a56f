// The quick chat's objects in the main scene: its own canvas over the menus and the match for
// the panel, the button (in the lobby's corner or the match's top bar), and four bubbles with
// a mute sign each on the lobby's slots, beside the match's score cards and on the result
// table's rows.
#include <spdlog/spdlog.h>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "online/launch_manager.h"
#include "screens/menu.h"
#include "screens/quick_chat.h"
#include "screens/ui_kit.h"
#include "text/chat.h"

namespace gw {

using namespace ui_kit;

namespace {

constexpr const char* kMuteSign = "🔇";

/// A bubble with its text and, beside it, the mute sign of the same place.
ChatBubble bubble(Scene& scene, ChatsPanel& chats, int p, const std::string& where,
                  GameObject& parent, const Place& place, Color outline, bool withTail,
                  GameObject& signParent, const Place& signPlace) {
    const std::string n = "_" + where + "_" + std::to_string(p);
    ChatBubble b;
    GameObject& body =
        panel(scene, parent, "chatBubble" + n, place, look::panel, look::radiusMedium);
    if (auto* img = body.getComponent<Image>()) {
        img->outline = outline;
        img->shadow = true;
    }
    // One tap on another player's bubble mutes that player.
    body.addComponent<Button>().onClick.addListener(chats, [&chats, p] { chats.TapBubble(p); });
    if (withTail) {
        Image& tail =
            picture(scene, body, "chatBubbleTail" + n, "@bubble/tail", at(0.5f, 1, 28, 24, 0, 10));
        tail.raycastTarget = false;
        tail.preserveAspect = false;
    }
    Text& t = label(scene, body, "chatBubbleTxt" + n, "",
                    at(0.5f, 0.5f, place.size.x - 20, place.size.y - 12), look::textSmall);
    t.wrap = true;
    b.bubble = &body;
    b.text = &t.gameObject();
    b.muteSign = &picture(scene, signParent, "chatMute" + n, kMuteSign, signPlace).gameObject();
    b.muteSign->getComponent<Image>()->raycastTarget = false;
    b.bubble->setActive(false);
    b.muteSign->setActive(false);
    return b;
}

}  // namespace

void wireQuickChat(Scene& scene, const Chat* chat) {
    GameObject* controller = scene.findWithTag("GameController");
    Menu* menu = controller ? controller->getComponent<Menu>() : nullptr;
    if (!controller || !menu || !menu->game_Prepare_Panel) {
        spdlog::error("chat: the main scene has no menus to join");
        return;
    }
    ScreenHooks& hooks = ScreenHooks::of(scene);
    auto& chats = controller->addComponent<ChatsPanel>();
    chats.chat = chat;

    // ---- The panel, over the menus and the match ----
    GameObject& canvas = scene.create("Canvas_Chat");
    canvas.addComponent<Canvas>().sortingOrder = 20;
    canvas.addComponent<RectTransform>().stretch();
    GameObject& backdrop = blocker(scene, canvas, "chatsPanel", look::dim);
    // A tap beside the card closes the panel, as its close button does.
    backdrop.addComponent<Button>().onClick.addListener(chats,
                                                        [&chats] { chats.CloseChatsPanel(); });
    GameObject& card = panel(scene, backdrop, "chatsPanel_Card", at(0.5f, 0.5f, 780, 580));
    card.addComponent<Button>();  // taps on the card stay on it
    label(scene, card, "chatsPanelTitle", "Quick Chat", at(0.5f, 0, 700, 56, 0, 44),
          look::textHeading, look::ink, true);
    GameObject& view = group(scene, card, "chatsScrollView");
    {
        auto* rt = view.getComponent<RectTransform>();
        rt->offsetMin = {30, 84};
        rt->offsetMax = {-30, -100};
    }
    Image::addPanel(view, Color::clear(), 0);
    auto& scroll = view.addComponent<ScrollView>();
    GameObject& container = group(scene, view, "products_Panel");
    scroll.content = &container;
    // The entry template: two columns fill the view's 720 units.
    GameObject& entry = panel(scene, card, "chatObj", at(0, 0, 360, chats.rowHeight),
                              Color::white(), look::radiusSmall);
    entry.addComponent<Button>();
    entry.addComponent<ChatsObj>().isVorlage = true;
    Text& phrase = label(scene, entry, "chatObjTxt", "", at(0.5f, 0.5f, 336, chats.rowHeight - 4),
                         look::textSmall + 2);
    phrase.wrap = true;
    entry.setActive(false);
    Button& close = button(scene, card, "chatsCloseButton", "Close", at(0.5f, 1, 240, 64, 0, -50),
                           look::secondaryButton);
    close.onClick.addListener(chats, [&chats] { chats.CloseChatsPanel(); });
    backdrop.setActive(false);
    chats.chatsPanel = &backdrop;
    chats.product = &entry;
    chats.products_Panel = &container;

    // ---- The button ----
    GameObject& lobby = *menu->game_Prepare_Panel->children().front();
    chats.lobbyButtonParent = &lobby;
    chats.matchButtonParent = scene.find("topPanel", true);
    chats.resultButtonParent = scene.find("menuGameFinish_Content", true);
    // Round like the match's pause button beside which it sits during play.
    GameObject& round = panel(scene, lobby, "chatsButton", at(0, 1, 72, 72, 76, -62),
                              look::quietButton.normal, look::radiusPill);
    round.getComponent<Image>()->shadow = true;
    Image& icon = picture(scene, round, "chatsButtonIcon", "💬", at(0.5f, 0.5f, 44, 44));
    icon.raycastTarget = false;
    auto& open = round.addComponent<Button>();
    open.onClick.addListener(chats, [&chats] { chats.OpenChatsPanel(); });
    chats.chatsButton = &round;
    chats.chatsButton->setActive(false);

    // ---- Bubbles: lobby slots, match score cards, result rows ----
    for (int p = 0; p < 4; ++p) {
        const std::string i = "_" + std::to_string(p);
        if (GameObject* slot = scene.find("slotPanel" + i, true)) {
            chats.lobbyBlasen[p] =
                bubble(scene, chats, p, "Lobby", *slot, at(0, 0, 210, 72, 125, 40),
                       look::panelOutline, true, *slot, at(0, 0, 36, 36, 30, 30));
        }
        if (GameObject* card2 = scene.find("player_Panel" + i, true)) {
            chats.sprechblasen[p] =
                // Over the card's name and score, beside the avatar: never over the board.
                bubble(scene, chats, p, "Match", *card2, at(0, 0.5f, 186, 108, 182, 0),
                       look::playerColors[static_cast<size_t>(p)], false, *card2,
                       at(1, 0, 32, 32, -24, 24));
        }
        if (GameObject* table = scene.find("multiplayerScorePanel", true)) {
            const float y = 200 + 72.0f * static_cast<float>(p);
            // Out in the card's left margin, up to the row's mute sign: the names, scores,
            // wins and rematch marks stay readable while a bubble shows.
            chats.resultBlasen[p] =
                bubble(scene, chats, p, "Result", *table, at(0, 0, 230, 64, -36, y),
                       look::panelOutline, false, *table, at(0, 0, 36, 36, 100, y));
        }
    }

    // ---- Joining the screens, the shop and the online layer ----
    auto owner = std::make_shared<PanelChatHooks>(chats);
    owner->chatsButton = chats.chatsButton;
    hooks.chats = owner;
    if (GameObject* lmObj = scene.findWithTag(online_names::kLaunchManagerTag)) {
        if (auto* lm = lmObj->getComponent<LaunchManager>())
            lm->links.chat = std::make_shared<PanelOnlineChat>(chats);
    }
}

void addChatCommands(Driver& driver, Engine& engine) {
    driver.addCommand("chat", [&driver, &engine](const std::vector<std::string>& args) {
        GameObject* controller = engine.scene().findWithTag("GameController");
        ChatsPanel* chats = controller ? controller->getComponent<ChatsPanel>() : nullptr;
        if (!chats) return Driver::error("this scene has no quick chat");
        if (args.size() >= 2 && args[1] == "show") {
            if (args.size() < 5) return Driver::error("chat show needs PLACE PRODUCT PHRASE");
            const int p = std::atoi(args[2].c_str()), nr = std::atoi(args[3].c_str()),
                      k = std::atoi(args[4].c_str());
            if (p < 0 || p > 3 || nr < Chat::kFirstProductNr ||
                nr >= Chat::kFirstProductNr + Chat::kPackCount || k < 0 || k >= Chat::kPhraseCount)
                return Driver::error("chat show: place 0-3, a chat pack and a phrase 0-5");
            chats->ShowChat(p, 0, chats->chat ? chats->chat->GetChat(nr)[k] : "");
            return driver.execute("advance 0.05");
        }
        if (args.size() >= 2) return Driver::error("chat takes no argument or show");
        JsonWriter w;
        w.beginObject().kv("ok", true).kv("open", chats->IsChatsPanelIsOpen());
        w.kv("entries", static_cast<long long>(chats->chatObjs.size()));
        for (auto [name, set] :
             {std::pair{"lobby", &chats->lobbyBlasen}, std::pair{"match", &chats->sprechblasen},
              std::pair{"result", &chats->resultBlasen}}) {
            w.key(name).beginArray();
            for (const ChatBubble& b : *set)
                w.value(b.bubble && b.bubble->activeSelf() ? ui_kit::getText(b.text) : "");
            w.endArray();
        }
        w.endObject();
        return w.str();
    });
}

}  // namespace gw
