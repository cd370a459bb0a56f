// ScreenHooks: what the menus need from the rest of the game (saved data, translations,
// online play, the shop and its pickers, the tutorial, the reward panel, quick chat). Each
// owner is a small class whose defaults do nothing visible, so the menus run on their own;
// the main-scene wiring replaces an owner with one that talks to the real component.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/component.h"

namespace gw {

class AntiCheatSystem;
class KeyValueStore;
class Translator;

// ---------------------------------------------------------------------------------------
// Saved data
// ---------------------------------------------------------------------------------------

/// The saved-data store as the menus see it. Default: values kept in memory.
class ScreenSaveData {
  public:
    virtual ~ScreenSaveData() = default;
    virtual int GetInt(std::string_view key, int defaultValue);
    virtual float GetFloat(std::string_view key, float defaultValue);
    virtual std::string GetString(std::string_view key, std::string_view defaultValue);
    /// Plain writes.
    virtual void SetInt(std::string_view key, int value);
    virtual void SetFloat(std::string_view key, float value);
    virtual void SetString(std::string_view key, std::string_view value);
    /// Hash-protected writes (highscores).
    virtual void SaveData(std::string_view key, int value) { SetInt(key, value); }
    virtual void SaveData(std::string_view key, float value) { SetFloat(key, value); }

  private:
    std::map<std::string, std::variant<int, float, std::string>, std::less<>> values_;
};

/// The real store: plain writes straight to it, hashed writes through AntiCheatSystem.
class StoreScreenSaveData final : public ScreenSaveData {
  public:
    /// Both must outlive this object; antiCheat may be null (hashed writes become plain).
    StoreScreenSaveData(KeyValueStore& store, AntiCheatSystem* antiCheat);
    int GetInt(std::string_view key, int defaultValue) override;
    float GetFloat(std::string_view key, float defaultValue) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void SaveData(std::string_view key, int value) override;
    void SaveData(std::string_view key, float value) override;

  private:
    KeyValueStore& store_;
    AntiCheatSystem* antiCheat_;
};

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
    // Connecting window
    virtual bool isConnectingPanelShown() { return false; }
    virtual void CancelConnectionSoCLoseIsConnectionWindow() {}
    /// Sends a remote call of the lobby; default: goes nowhere.
    virtual void SendMessage(std::string_view /*name*/) {}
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
};

// ---------------------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------------------

/// On the controller object. Owners are shared, so copies of the object share them.
class ScreenHooks : public ComponentOf<ScreenHooks> {
  public:
    std::string_view typeName() const override { return "ScreenHooks"; }

    std::shared_ptr<ScreenSaveData> saved = std::make_shared<ScreenSaveData>();
    std::shared_ptr<Translator> translator;  ///< set by the wiring; never null after it
    std::shared_ptr<OnlineHooks> online = std::make_shared<OnlineHooks>();
    std::shared_ptr<ShopHooks> shop = std::make_shared<ShopHooks>();
    std::shared_ptr<TutorialHooks> tutorial = std::make_shared<TutorialHooks>();
    std::shared_ptr<RewardHooks> reward = std::make_shared<RewardHooks>();
    std::shared_ptr<ChatHooks> chats = std::make_shared<ChatHooks>();

    /// The hooks of the scene's controller object; a default set when there is none.
    static ScreenHooks& of(Scene& scene);
    /// Translation of the main table, or the key itself without a translator.
    std::string tr(std::string_view key) const;
};

}  // namespace gw
