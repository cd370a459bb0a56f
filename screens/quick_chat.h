// Quick chat: the panel of owned phrases, sending them to the room, and the speech bubbles in
// the lobby, during the match and on the result screen. A phrase travels as product and
// phrase number and is shown in each reader's own language. Beyond sending and showing: a tap
// on another player's bubble mutes that player for the rest of the room, and every device
// drops a sender's phrases beyond a small budget, so a modified client cannot flood a room.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/component.h"
#include "online/online_links.h"
#include "screens/screen_hooks.h"

namespace gw {

class Chat;
class Driver;
class Engine;
class LaunchManager;

namespace chat_names {
inline constexpr const char* kChatObjTag = "ChatObj";
inline constexpr const char* kEnableChat = "EnableChat";
inline constexpr const char* kSetButtonHasBeenTouchedToFalse = "SetButtonHasBeenTouchedToFalse";
/// HideChat_01 ... HideChat_04, one per place.
inline constexpr std::array<const char*, 4> kHideChat = {"HideChat_01", "HideChat_02",
                                                         "HideChat_03", "HideChat_04"};
}  // namespace chat_names

/// Per-sender budget of phrases: a burst of `kBurst`, then one more every `kRefillSeconds`.
/// The honest sender's button locks for the same 3 s, so only a modified client reaches it;
/// the burst absorbs two phrases sent 3 s apart that arrive closer after network jitter.
class ChatRateLimit {
  public:
    static constexpr double kBurst = 2;
    static constexpr double kRefillSeconds = 3;
    /// Takes one phrase from the actor's budget at time `now` (seconds); false when empty.
    bool Allow(int actor, double now);
    void Clear() { buckets_.clear(); }

  private:
    struct Bucket {
        double tokens = kBurst;
        double last = 0;
    };
    std::map<int, Bucket> buckets_;
};

/// One phrase entry of the panel. The template (`isVorlage`) ignores every call.
class ChatsObj : public ComponentOf<ChatsObj> {
  public:
    std::string_view typeName() const override { return "ChatsObj"; }
    GameObject* _chatTxt = nullptr;
    int productNr = 0;
    int chatNr = 0;
    bool isVorlage = false;
    void SetData(int productNr, int chatNr, const std::string& phrase);
    /// The entry's tap handler.
    void SendChat();
    void describe(FieldWriter& out) const override;
};

/// A speech bubble at one place: the object, its text and the mute sign beside it.
struct ChatBubble {
    GameObject* bubble = nullptr;
    GameObject* text = nullptr;
    GameObject* muteSign = nullptr;
};

/// On the controller object: the panel, sending, receiving and the bubbles.
class ChatsPanel : public ComponentOf<ChatsPanel> {
  public:
    std::string_view typeName() const override { return "ChatsPanel"; }

    // ---- Wiring ----
    const Chat* chat = nullptr;  ///< the phrase table in the current language; null: no texts
    GameObject* chatsPanel = nullptr;
    GameObject* product = nullptr;         ///< the entry template
    GameObject* products_Panel = nullptr;  ///< the entries' container (scrolls)
    GameObject* chatsButton = nullptr;
    GameObject* lobbyButtonParent = nullptr;  ///< where the button sits in the lobby
    GameObject* matchButtonParent = nullptr;  ///< and during the match (the top bar)
    /// On a friends room's result screen, which hides the top bar (the result's content).
    GameObject* resultButtonParent = nullptr;
    std::vector<ChatsObj*> chatObjs;
    /// Bubbles per place: in the match (seat), in the lobby (player-list index), on the
    /// result and pause screen (seat).
    std::array<ChatBubble, 4> sprechblasen{};
    std::array<ChatBubble, 4> lobbyBlasen{};
    std::array<ChatBubble, 4> resultBlasen{};
    /// Height of one entry row of the panel, canvas units.
    float rowHeight = 64;

    // ---- Panel ----
    void OpenChatsPanel();
    void CloseChatsPanel();
    bool IsChatsPanelIsOpen() const;
    /// Owned pack indices (0-4), ascending.
    std::vector<int> GetAllAvailableChats() const;
    void LoadProductsPanel(int count);
    void RefreshChats();

    // ---- Sending and receiving ----
    void SendChat(int productNr, int chatNr);
    /// A phrase of `actor` for place p, numbers already in range. Dropped (with a log line)
    /// when p is not the sender's own place, the sender is muted or over its budget.
    void ReceiveChat(int actor, int p, int productNr, int chatNr);
    /// Shows the phrase in the bubbles of place p for 3 s, with no checks.
    void ShowChat(int p, int actor, const std::string& phrase);

    // ---- Mute ----
    /// A tap on a bubble: mutes the actor that spoke in it, unless that is the local player.
    void TapBubble(int p);
    bool IsMuted(int actor) const;

    // ---- Button and lifecycle ----
    /// The online match began: the button moves to the top bar and shows; the seats'
    /// senders are fixed for the room.
    void StartOnlineGame();
    /// The lobby of a friends room shows the button.
    void ShowInLobby();
    void EnableChat();
    void SetButtonHasBeenTouchedToFalse();
    void HideChat(int p);

    void awake() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    /// The player-list index (lobby) or seat (match) of `actor`; -1 when it has none.
    int placeOf(int actor) const;
    int localPlace() const;
    int localActor() const;
    /// Forgets the mutes, budgets and seats when the device is in another room.
    void followRoom();
    void showMuteSigns();
    LaunchManager* launch() const;

    ScreenHooks* hooks_ = nullptr;
    mutable Ref<LaunchManager> launch_;
    /// The actor whose phrase each place's bubble shows (0: none).
    std::array<int, 4> speaker_{};
    bool sawMatchStart_ = false;
    int mutedPhrases_ = 0;  ///< phrases dropped because their sender is muted (driver, tests)

    /// What holds for the rest of a room, kept across reloads of the main scene.
    struct RoomState {
        std::string room;
        std::set<int> muted;
        std::vector<int> seatActors;  ///< actor per seat, fixed when the first match started
        ChatRateLimit limit;
        std::set<int> overBudget;  ///< senders whose last phrase was dropped for the budget
    };
    static inline RoomState room_;

  public:
    /// Forgets every room's state (tests and tools only).
    static void ResetRoomState() { room_ = RoomState{}; }
};

/// The quick chat's owner in ScreenHooks, calling the panel.
class PanelChatHooks final : public ChatHooks {
  public:
    explicit PanelChatHooks(ChatsPanel& panel) : panel_(&panel) {}
    void CloseChatsPanel() override;
    bool IsChatsPanelOpen() const override;
    void StartOnlineGame() override;
    void ShowInLobby() override;
    void RefreshChats() override;

  private:
    Ref<ChatsPanel> panel_;
};

/// The receiver of "SendChat" for the online layer.
class PanelOnlineChat final : public OnlineChat {
  public:
    explicit PanelOnlineChat(ChatsPanel& panel) : panel_(&panel) {}
    void ReceiveChat(int actor, int p, int productNr, int chatNr) override;

  private:
    Ref<ChatsPanel> panel_;
};

/// Builds the panel, the button and the bubbles into the main scene and joins them to the
/// screens and the online layer. After wireMainScene and wireOnlineIntoMenus.
void wireQuickChat(Scene& scene, const Chat* chat);
/// The driver's `chat`: what each bubble says; `chat show PLACE PRODUCT PHRASE` shows a
/// phrase at a place on this device only (scripts and screenshots).
void addChatCommands(Driver& driver, Engine& engine);

}  // namespace gw
