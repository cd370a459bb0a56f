// OnlineLobbyScreen: the online lobby on the setup screen. It fills PrepareMenu's slots with
// the room's humans in player-list order and the master client's computer opponents, sends
// and receives avatars, levels and the master's choices, numbers equal names, kicks, and
// starts the match. The connection logic (LaunchManager) calls it through OnlineLobby.
#pragma once

#include <array>
#include <string>

#include "engine/component.h"
#include "online/online_links.h"

namespace gw {

class LaunchManager;
class Menu;
class PrepareMenu;

class OnlineLobbyScreen final : public OnlineLobby {
  public:
    OnlineLobbyScreen(PrepareMenu& pm, Menu& menu);

    std::array<int, 4> playersLevels{1, 1, 1, 1};
    int memoBackCard = 0;
    int kickPlayerNumber = -1;
    std::array<bool, 4> isKickingPlayer{};
    GameObject* kickPlayerTxt = nullptr;
    std::array<GameObject*, 4> playerTransparentPanels{};
    /// Number of memo packs, card backs and backgrounds that exist (received indexes are checked).
    int memoPackCount = 3, backgroundCount = 3;

    // ---- OnlineLobby ----
    void CallOnlinePrepareMenu(bool isFriendsGame) override;
    void CancelKickingPlayer() override;
    void OnlinePlayerJoined(const std::string& name) override;
    void OnlinePlayerLeft(int actorNumber) override;
    void SendPlayersAvatarImage() override;
    void SendMemoBackcard() override;
    void SendMemoPack() override;
    void ChooseRandomMemoPack(bool isSent) override;
    void ChangeToRandomMode(bool isRandom) override;
    void RefreshMemoPreviews(int memoPack) override;
    void StartRandomGame() override;
    void ResetKIDifficulties() override;
    bool isKI(int slot) override;
    int kiDifficulty(int slot) override;
    std::string playerName(int slot) override;
    int gameSize() override;
    bool isRandomMode() override;
    bool isOnlineGame() override;
    void SetOnlineGame(bool isOnline) override;
    int memoPack() override;
    void ChangeGameSizeButtons(int size) override;
    void ChangeKIPlayer(int anzahl) override;
    void AddKI(int slot) override;
    void RemovePlayer(int slot) override;
    void ChangePlayersNameTxt(int slot, const std::string& name) override;
    void ChangeKIDificulty(int slot, int difficulty) override;
    void ReceivePlayersAvatarImage(int p, int avatarNr) override;
    void ReveicePlayersLevel(int p, int level) override;
    void ReceiveMemoBackcards(int backCard) override;
    void RefreshBackgroundImages(int background) override;
    void ReceiveRandomNormalMemos(bool isRandom) override;
    void ReceiveMemoPack(int memoPack) override;
    void StartOnlineMatch() override;

    // ---- The lobby's own operations ----
    void LoadAllPlayersInRoom();
    void ShiftPlayerToRight(int player);
    void SendPlayersLevel(int p);
    void SendBackgroundImage();
    /// The remove button of a slot in the lobby: a computer opponent goes at once (master),
    /// a human is asked about first (the kick confirmation).
    void RemoveSlot(int slot);
    void KickPlayer();
    /// The play button in the lobby: the master's start with its four messages.
    void StartGame();
    bool CheckIfEnoughPlayers() const;
    void ChangeGameSize(int size);
    void AddKIFromButton(int slot);
    void KIEasier(int slot);
    void KIHarder(int slot);
    void EditOnlineNameKI(int slot);
    /// The room watch: the room's player count, and back to the online menu when the room is
    /// lost while the lobby shows.
    void SetPlayerCount();
    /// The room's player count, when the lobby is in a room; false otherwise.
    bool ShowRoomPlayerCount();
    GameObject* playerCountTxt = nullptr;
    GameObject* moneyTxt = nullptr;

  private:
    LaunchManager* launch() const;
    bool isMaster() const;
    int humanCount() const;
    void recount();
    void message(const std::string& text);

    PrepareMenu& pm_;
    Menu& menu_;
    Ref<PrepareMenu> alive_;
};

}  // namespace gw
