// PrepareMenu: the setup screen. Offline it holds four player slots (humans and computer
// opponents of four strengths), the board size, the memo pack with its preview or random
// mode, remembers the last setup and starts the match. The name fields follow the name
// rules (typing filter, commits, numbering of equal names). The online lobby reuses the slot
// operations; its own logic belongs to the online layer.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/component.h"

namespace gw {

class Menu;
class MemoCards;
class ScreenHooks;
class MatchHooks;

class PrepareMenu : public ComponentOf<PrepareMenu> {
  public:
    std::string_view typeName() const override { return "PrepareMenu"; }

    // ---- Slot objects (set by the wiring) ----
    std::array<GameObject*, 4> inputField_Names{}, difficultyTexts{}, kiEasierButtons{},
        kiHarderButtons{}, addPlayerButtons{}, removePlayerButtons{}, addPanels{},
        addPanelsSchaffriert{}, playerNamePanels{}, playerPicPanels{}, playerDifficultPanels{},
        humanButtons{}, kiButtons{}, humanImages{}, kiImages{}, humanImagesSchaffriert{},
        plusTxts{}, avatarImages{};
    std::string kiSprite = "🤖";
    GameObject* prepareMenuTitle = nullptr;
    GameObject* playButtonPanel = nullptr;
    GameObject* playButtonTxt = nullptr;
    std::array<GameObject*, 4> gameSizeButtons{};
    GameObject* panelEXPCash = nullptr;
    GameObject* shareCopyPanel = nullptr;
    std::array<GameObject*, 6> memoPreviews{};
    GameObject* memoPackTitle = nullptr;
    GameObject* memoPackChangeButton = nullptr;
    GameObject* randomMemosButton = nullptr;
    GameObject* nornmalMemosButton = nullptr;
    GameObject* kickPlayerPanel = nullptr;
    /// Avatar pictures by avatar number (ShopData's avatar_Images) and card backs.
    std::vector<std::string> avatar_Images;
    std::vector<std::string> memo_Backcards{"@back/0", "@back/1", "@back/2", "@back/3", "@back/4"};

    // ---- State ----
    std::array<std::string, 4> playerNames{}, playerNamesSuffix{};
    std::array<bool, 4> isHuman{}, isKI{};
    std::array<int, 4> kiDifficulties{2, 2, 2, 2};
    int gameSize = 1;
    int playerAnzahl = 1, kiAnzahl = 0, humanAnzahl = 0;
    bool isOnlineGame = false;
    bool hasAlreadyStarted = false;
    int memoPack = 0;
    bool isRandomMode = false;

    // ---- Offline setup ----
    void CallMenu();
    void ResetMenu();
    void AddRemovingPlayer(int player, bool isAdding);
    void AddPlayer(int player);
    void AddKI(int player);
    void SetPlayerKI(int player);
    void SetPlayerHuman(int player);
    void RemovePlayer(int player);
    void RemoveOnlinePlayer(int player);
    void KIEasier(int player);
    void KIHarder(int player);
    void SetKIDifficultText(int player);
    void ChangeKIDificulty(int number, int _difficulty);
    void ChangeGameSize(int size);
    void ChangeGameSizeButtons(int size);
    void RefreshMemoPreviews(int onlineMemoPackage);
    void TurnOnOffMemoPreviewPanel(bool isOn);
    void ChangeToRandomMode(bool isRandom);
    void JustChangeToRandomMode(bool isRandom, bool wasSent);
    int GiveKIAnzahl() const;
    int GiveHumanAnzahl() const;
    void StartGame();

    // ---- Names ----
    /// The online menu's name field and the tutorial's (set by their wiring).
    GameObject* onlineNameField = nullptr;
    GameObject* tutorialNameField = nullptr;
    /// The typing filter of a name field: 0-3 a slot of this screen, -1 the online name,
    /// any other negative number the tutorial's name.
    void CheckEditOnlineNameForLetterAndNumbers(int number);
    /// Commits a slot's name when its editing ends.
    void EditOnlineNameKI(int number);
    /// Commits the online name: lower case into "OnlineName" (and the service's nickname),
    /// or back to the saved one when the name filter refuses it.
    void EditPlayersOnlineNamen();
    /// The same for the tutorial's name, which also becomes slot 0's saved name.
    void EditPlayersTutorialNamen();
    void ChangePlayersNameTxt(int number, const std::string& s);
    void SetAllPlayerNames();

    // ---- Helpers ----
    /// "PlayersNamen" + n offline, "OnlinePlayersNamen" + n in the lobby.
    std::string NameKey(int n) const;
    static std::string DefaultName(int n) { return "Player " + std::to_string(n + 1); }
    /// The avatar key of a slot ("Player0-Product_Avatars").
    std::string AvatarKey(int n) const;
    std::string AvatarPicture(int n) const;

    // ---- Component ----
    void awake() override;
    void describe(FieldWriter& out) const override;

  private:
    bool isOccupied(int n) const { return isHuman[n] || isKI[n]; }
    bool offlineMenus() const;
    std::string randomModeKey() const;
    /// "Memo Pack: " and the pack's name (or "Random") in the current language.
    std::string memoPackTitleText() const;
    void setFieldText(int n, const std::string& s);
    std::string fieldText(int n) const;
    void enableAvatarButton(int n, bool on);
    void recount();
    void playClick();
    bool nameAllowed(const std::string& name, int ownSlot) const;
    void commitOwnName(GameObject* field, bool tutorial);

    Ref<Menu> menu_;
    Ref<MemoCards> memoCards_;
    ScreenHooks* hooks_ = nullptr;
    MatchHooks* matchHooks_ = nullptr;  // on the same object, what the match reads
};

}  // namespace gw
