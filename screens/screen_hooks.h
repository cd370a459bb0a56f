// ScreenHooks: what the menus need from the rest of the game (online play, the shop and its
// pickers, the tutorial, the reward panel, quick chat) and the seam they share with every
// subsystem (saved data, sound, translator). Each owner is a small class whose defaults do
// nothing visible; the main-scene wiring replaces an owner with one that talks to the real
// component.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "audio/game_sound.h"
#include "engine/component.h"
#include "match/scene_seam.h"
#include "profile/profile_data.h"
#include "text/translator.h"

namespace gw {

// ---------------------------------------------------------------------------------------
// Online play (LaunchManager, OnlineMenu, the lobby, the connecting window)
// ---------------------------------------------------------------------------------------

class OnlineHooks {
  public:
    virtual ~OnlineHooks() = default;
    // LaunchManager
    bool hasBeenKicked = false;
    virtual void LeaveEverything() {}
    virtual void LeaveRoom() {}
    virtual bool IsConnected() { return false; }
    // OnlineMenu
    virtual void OpenOnlineMenu() {}
    virtual void CloseOnlineMenu() {}
    virtual void StartRandomGame() {}
    virtual void HostFriendsRoom() {}
    virtual void OpenJoinRoomPanel() {}
    /// The networking service's nickname (statistics panel).
    virtual std::string NickName() { return {}; }
    virtual void SetNickName(const std::string& /*name*/) {}
    // Online lobby on the setup screen
    virtual void CallOnlinePrepareMenu(bool /*isFirstCall*/) {}
    /// The random-memos toggle or a picked pack in the lobby: applied and, on the master,
    /// sent. False: no lobby, the setup applies it alone.
    virtual bool ChangeLobbyToRandomMode(bool /*isRandom*/) { return false; }
    // Connecting window
    virtual bool isConnectingPanelShown() { return false; }
    virtual void CancelConnectionSoCLoseIsConnectionWindow() {}
    // The result screen's rematch and leaving: the room's remote calls (default: nowhere)
    virtual bool HasMultiplayerManager() { return false; }
    virtual bool IsInRoom() { return false; }
    virtual void SendPlayerWantsRematch(int /*slot*/, int /*gameCount*/) {}
    /// The same request straight to those in the room, past its buffer: for a request the
    /// full buffer may have refused.
    virtual void ResendPlayerWantsRematch(int /*slot*/, int /*gameCount*/) {}
    virtual void SendRematch(int /*gameCount*/) {}
    virtual void SendPlayerExitedGame(int /*slot*/) {}
    /// The slot-0 device asks the service to put a player out of the room.
    virtual void KickPlayer(int /*actorNumber*/) {}
    /// In the lobby's random-memos mode, a new random pack for the rematch's board.
    virtual void ChooseRematchMemoPack() {}
    /// The slot-0 device starts a rematch: the room forgets the last match's buffered calls
    /// and keeps a dropped player's place 20 s again, as at the first start.
    virtual void PrepareRoomForRematch() {}
};

// ---------------------------------------------------------------------------------------
// Shop, buy-product panel and pickers
// ---------------------------------------------------------------------------------------

class ShopHooks {
  public:
    virtual ~ShopHooks() = default;
    virtual void RefreshShop(bool /*isFirst*/) {}
    virtual bool IsShopBuyProductIsOpen() { return false; }
    virtual void CloseBuyProductPanel() {}
    virtual bool IsAvatarsPanelIsOpen() { return false; }
    virtual void CloseAvatarsPanel() {}
    /// Opens the avatar picker for a slot of the setup screen.
    virtual void OpenAvatarsPanel(int /*slot*/) {}
    virtual bool IsMemoPackPanelIsOpen() { return false; }
    virtual void CloseMemoPackPanel() {}
    virtual void OpenMemoPackPanel() {}
    /// The category word of the avatar products in saved keys ("Product_Avatars").
    virtual std::string GetAvatarTag() { return "Product_Avatars"; }
};

// ---------------------------------------------------------------------------------------
// Tutorial, reward panel, quick chat
// ---------------------------------------------------------------------------------------

class TutorialHooks {
  public:
    virtual ~TutorialHooks() = default;
    virtual void OpenSkipTutorialPanel() {}
    virtual void ContinueTutorial() {}
};

class RewardHooks {
  public:
    virtual ~RewardHooks() = default;
    virtual bool IsPanelOpen() { return false; }
    virtual void SkipPlayerRewardPanel() {}
    /// Opens the reward panel; it reloads the main scene when it closes. Default: reload.
    virtual void CallPlayerRewardPanel(Component& caller, const std::string& name, int xp,
                                       int coins);
};

class ChatHooks {
  public:
    virtual ~ChatHooks() = default;
    /// The in-match quick-chat button, hidden on the menus and in offline matches.
    GameObject* chatsButton = nullptr;
    virtual void CloseChatsPanel() {}
    virtual bool IsChatsPanelOpen() const { return false; }
    /// The online match began: the button moves into the match and shows.
    virtual void StartOnlineGame() {}
    /// The lobby of a friends room: the button shows there.
    virtual void ShowInLobby() {}
    /// A chat pack was bought.
    virtual void RefreshChats() {}
};

// ---------------------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------------------

/// On the controller object. Owners are shared, so copies of the object share them.
class ScreenHooks : public ComponentOf<ScreenHooks>, public SceneSeam {
  public:
    std::string_view typeName() const override { return "ScreenHooks"; }

    // The seam (saved, sound, translator) comes from the wiring; never null after it.

    // ---- Owners ----
    std::shared_ptr<OnlineHooks> online = std::make_shared<OnlineHooks>();
    std::shared_ptr<ShopHooks> shop = std::make_shared<ShopHooks>();
    std::shared_ptr<TutorialHooks> tutorial = std::make_shared<TutorialHooks>();
    std::shared_ptr<RewardHooks> reward = std::make_shared<RewardHooks>();
    std::shared_ptr<ChatHooks> chats = std::make_shared<ChatHooks>();

    /// The hooks of the scene's controller object. A scene without them is a wiring mistake:
    /// it asserts (in release: an inert set that saves nothing).
    static ScreenHooks& of(Scene& scene);
    /// Translation of the main table, or the key itself.
    std::string tr(std::string_view key) const;
    /// Asserts that the wiring gave the seam.
    void awake() override;
};

}  // namespace gw
