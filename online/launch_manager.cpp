/*
 * Runs online play for the menus: it brings the connection up, gets the player into a random or
 * friends' room, and turns the service's events into lobby, screen and match actions. Requests do
 * not wait for an answer; they ask the service, schedule themselves again by name while it is not
 * ready, and the outcome arrives through update(), which polls events and hands each to onEvent().
 * That method brings players_ and masterActor_ up to date before it calls the handler that reads
 * them. Flags such as isCancelingJoiningRoom carry a cancel over to an answer still on its way.
 */
#include "online/launch_manager.h"

#include <spdlog/spdlog.h>

#include "engine/expect.h"
#include "engine/scene.h"
#include "match/settings.h"
#include "online/multiplayer_manager.h"
#include "profile/profile_data.h"
#include "text/translator.h"

namespace gw {

using namespace online_names;

namespace {

constexpr float kRetrySeconds = 1.5f;
constexpr float kQuickRetrySeconds = 0.25f;
constexpr int kMatchPlayerTtlMs = 20000;
constexpr const char* kRoomBufferFullNotice =
    "The room could not pass on a move; the match is catching up.";
// Names refused as taken in a row before the request is given up.
constexpr int kCreateAttempts = 5;
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Establishing, Disconnecting and Disconnected fall to the default; ConnectToNexoServer() goes on
// waiting or connecting in those.
bool isConnectedState(NetState s) {
    switch (s) {
        case NetState::JoiningLobby:
        case NetState::InLobby:
        case NetState::ConnectedToMaster:
        case NetState::MovingToRoomServer:
        case NetState::JoiningRoom:
        case NetState::InRoom:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Kick marks
// ---------------------------------------------------------------------------------------

std::string KickMarkKey(const std::string& roomName, const std::tm& utc) {
    // The minute is part of the key, so a mark lapses by no longer being looked up; nothing here
    // deletes it. Numbers are not padded: 09:05 ends in "-9-5". Marks are written and read through
    // this one function, and a change of format makes marks already saved unfindable.
    return "Kicked" + roomName + std::to_string(utc.tm_mday) + "-" +
           std::to_string(utc.tm_mon + 1) + "-" + std::to_string(utc.tm_year + 1900) + "-" +
           std::to_string(utc.tm_hour) + "-" + std::to_string(utc.tm_min);
}

// Adds one minute and carries by hand through the five fields KickMarkKey() reads; the others,
// such as tm_wday, keep their old values. 23:59 on 30 April gives minute 0, hour 0, day 31, which
// is over April's 30 and becomes 1 May. Days restart at 1, while minutes, hours and the zero-based
// month restart at 0.
std::tm NextKickMinute(const std::tm& utc) {
    std::tm t = utc;
    if (++t.tm_min > 59) {
        t.tm_min = 0;
        if (++t.tm_hour > 23) {
            t.tm_hour = 0;
            ++t.tm_mday;
        }
    }
    const int month = t.tm_mon + 1;
    const bool shortMonth = month == 4 || month == 6 || month == 9 || month == 11;
    const int days = month == 2 ? 28 : shortMonth ? 30 : 31;
    if (t.tm_mday > days) {
        t.tm_mday = 1;
        if (++t.tm_mon > 11) {
            t.tm_mon = 0;
            ++t.tm_year;
        }
    }
    return t;
}

// ---------------------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------------------

void LaunchManager::CallOnlineMultiplayer() {
    if (service && service->isReady()) service->disconnect();
    links.screens->OpenTitleScreen();
    ConnectToNexoServer();
}

// A loop that calls itself again through invoke() until the service is connected. Starting from
// Disconnected it asks for a connection and looks again after 1.5 seconds; while the state is
// Establishing it keeps that pace, and once connected it checks that the online menu is open and
// stops. onConnectedToMaster() also cancels the pending call, so success usually ends the loop
// first.
void LaunchManager::ConnectToNexoServer() {
    CancelInvokeJoiningRooms();
    if (!service) {
        spdlog::warn("online: no networking service; not connecting");
        return;
    }
    const NetState s = service->state();
    if (s == NetState::Disconnecting) {
        // Looked at again shortly: nothing else restarts the loop once the socket is down.
        invoke(kConnectToNexoServer, kQuickRetrySeconds, [this] { ConnectToNexoServer(); });
        return;
    }
    if (isConnectedState(s)) {
        links.screens->CheckIfOnlineMenuStillNotOpen();
        return;
    }
    if (s == NetState::Establishing) {
        invoke(kConnectToNexoServer, kRetrySeconds, [this] { ConnectToNexoServer(); });
        return;
    }
    // Ready, yet in none of the states above: wait for the state to settle instead of connecting a
    // second time.
    if (service->isReady()) {
        invoke(kConnectToNexoServer, kQuickRetrySeconds, [this] { ConnectToNexoServer(); });
        return;
    }
    // This is a plain connection, not one made for a join, so the connecting window below may show
    // and onConnectedToMaster() may close it.
    Settings::isJoiningRoom = false;
    CancelInvokeJoiningRooms();
    if (service->isReachable()) {
        service->connect(lastOnlineName());
    } else {
        message("No Internet Connection!", true);
        if (links.screens->isConnectingPanelShown())
            invoke(kConnectToNexoServer, kQuickRetrySeconds, [this] { ConnectToNexoServer(); });
    }
    if (!Settings::isJoiningRoom) links.screens->ShowIsConnectingWindow("NexoServer");
    if (service->inRoom())
        LeaveRoom();
    else if (service->state() == NetState::InLobby)
        service->leaveLobby();
    hasBeenKicked = false;
    hasBeenConnected = false;
    // A cancel from an earlier attempt must not survive into this one: onConnected() would take
    // the new connection down again.
    isCancelingConnection = false;
    invoke(kConnectToNexoServer, kRetrySeconds, [this] { ConnectToNexoServer(); });
}

void LaunchManager::CancelConnectToNexoServer() {
    if (service) {
        if (service->state() == NetState::InLobby) service->leaveLobby();
        service->disconnect();
    }
    // Stays set after the disconnect, so that a connection which still comes up is dropped by
    // onConnected() or onConnectedToMaster(), and onDisconnected() shows no message for it.
    isCancelingConnection = true;
}

// Every entry point calls this first, so a retry left over from one request cannot run beside the
// next, for instance a random join after the player chose a friends' room.
void LaunchManager::CancelInvokeJoiningRooms() {
    cancelInvoke(kCreateFriendsRoom);
    cancelInvoke(kJoinRandomRoom);
    cancelInvoke(kJoinToFriendsRoom);
    cancelInvoke(kConnectToNexoServer);
}

// ---------------------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------------------

bool LaunchManager::prepareJoin(const char* retryName, void (LaunchManager::*retry)()) {
    // Returns true when a room request can be sent now, which takes a ready service in the lobby.
    // Otherwise it moves the connection on by a step and schedules `retry` in 0.25 seconds, so
    // from Disconnected the caller runs several times: one pass connects, a later one joins the
    // lobby, and the last finds InLobby and returns true. False therefore means either "again
    // shortly" or, without a service or already in a room, "nothing to do".
    CancelInvokeJoiningRooms();
    isCancelingJoiningRoom = false;
    if (!service) {
        spdlog::warn("online: no networking service; not joining");
        return false;
    }
    if (service->inRoom()) return false;
    NetState s = service->state();
    if (s == NetState::Disconnecting || s == NetState::Disconnected)
        service->connect(lastOnlineName());
    if (s == NetState::ConnectedToMaster) service->joinLobby();
    // Read again, since the calls above may have changed it.
    s = service->state();
    if (service->isReady() && s == NetState::InLobby) return true;
    // Tells onConnectedToMaster() that a join is waiting, so it leaves the connecting window open.
    Settings::isJoiningRoom = true;
    invoke(retryName, kQuickRetrySeconds, [this, retry] { (this->*retry)(); });
    return false;
}

void LaunchManager::JoinRandomRoom() {
    if (service && service->inRoom()) {
        CancelInvokeJoiningRooms();
        return;
    }
    if (prepareJoin(kJoinRandomRoom, &LaunchManager::JoinRandomRoom)) {
        // One step of the service: two devices pressing at once meet instead of each
        // waiting alone in a room of its own.
        createAttempts_ = 0;
        // Noted before the request goes out: a refused name comes back later through
        // onJoinFailed(), and createAgain() needs the kind of request to repeat it.
        creating_ = Creating::RandomOrJoin;
        creatingName_ = GetRandomRoomName(kRandom);
        service->joinRandomOrCreate(Settings::random, 2, creatingName_);
    }
    if (!service) return;
    IsJoiningRoom();
    links.screens->ShowIsConnectingWindow("RandomRoom");
}

void LaunchManager::JoinFriendsRoom(const std::string& roomName) {
    // Kept in a member because the retry scheduled by prepareJoin() calls JoinToFriendsRoom()
    // without arguments.
    isJoiningToRoom = roomName;
    JoinToFriendsRoom();
}

void LaunchManager::JoinToFriendsRoom() {
    if (service && service->inRoom()) {
        CancelInvokeJoiningRooms();
        return;
    }
    if (prepareJoin(kJoinToFriendsRoom, &LaunchManager::JoinToFriendsRoom))
        service->joinRoom(isJoiningToRoom);
    if (!service) return;
    IsJoiningRoom();
    links.screens->ShowIsConnectingWindow("FriendsRoom");
}

void LaunchManager::CreateFriendsRoom() {
    if (service && service->inRoom()) {
        CancelInvokeJoiningRooms();
        return;
    }
    // The window below is shown on every pass, whether the room was requested or a retry is
    // pending.
    if (prepareJoin(kCreateFriendsRoom, &LaunchManager::CreateFriendsRoom)) CreateAndJoinRoom(true);
    if (!service) return;
    links.screens->ShowIsConnectingWindow("HostFriendsRoom");
}

void LaunchManager::IsJoiningRoom() {
    isCancelingJoiningRoom = false;
    isJoiningRoom = true;
    links.screens->ShowDontTouchPanel();
}

void LaunchManager::CancelJoiningRoom() {
    CancelInvokeJoiningRooms();
    // Stopping the retries is not enough, as a request may already be with the service. If the
    // room is entered after all, onJoinedRoom() sees this flag and leaves it.
    isCancelingJoiningRoom = true;
    if (service && service->inRoom()) LeaveRoom();
}

void LaunchManager::LeaveRoom() {
    if (!service || !service->inRoom()) return;
    // Set before leaving, because onLeftRoom() takes an involuntary departure after the match has
    // started as a possible kick.
    isLeavingRoomFreiwillig = true;
    service->leaveRoom();
}

void LaunchManager::LeaveEverything() {
    links.lobby->CancelKickingPlayer();
    links.screens->CancelJoiningRoom();
    links.screens->CloseIsConnectedWindow();
    // Without a completed connection there is nothing more to leave. It also makes a second call
    // harmless, since the first one clears the flag at the end.
    if (!hasBeenConnected) return;
    isLeavingRoomFreiwillig = true;
    if (service && service->inRoom()) service->leaveRoom();
    links.screens->ShowDontTouchPanel();
    links.screens->OpenTitleScreen();
    if (service) service->disconnect();
    destroyEndpoints();
    // Cleared so that the LeftRoom and Disconnected events which the calls above may cause are
    // ignored by onLeftRoom() and onDisconnected(): the title screen is already open.
    hasBeenConnected = false;
    isJoiningRoom = false;
}

void LaunchManager::CreateAndJoinRoom(bool isFriendsRoom) {
    if (!service) return;
    createAttempts_ = 0;
    const std::string name = GetRandomRoomName(isFriendsRoom ? kFriends : kRandom);
    // Only the name of last time is one friends may know already.
    reusingLastName_ =
        isFriendsRoom && name == links.saved->GetString(kLastHostedFriendsRoomName, kNoLastRoom);
    createNamed(isFriendsRoom, name);
}

void LaunchManager::createNamed(bool isFriendsRoom, const std::string& name) {
    // Saved before the service has answered. If the name is refused, newRoomName() finds it here
    // and does not pick it again.
    if (isFriendsRoom) (void)links.saved->SetString(kLastHostedFriendsRoomName, name);
    creating_ = isFriendsRoom ? Creating::Friends : Creating::Random;
    creatingName_ = name;
    spdlog::info("online: creating room '{}'", name);
    // A friends' room is not listed: its code is the only key to it, and a listed code
    // could be joined by anyone watching the lobby, or taken by them before its host comes
    // back. Random rooms are listed: matching needs them.
    service->createRoom(name, isFriendsRoom ? 4 : 2,
                        isFriendsRoom ? Settings::friends : Settings::random, !isFriendsRoom);
}

bool LaunchManager::createAgain() {
    // The counter starts at 0 with each new request and goes up once per refusal. Refusals one to
    // five each get a fresh name; the sixth returns false, and onJoinFailed() then reports the
    // failure. A cancelled request is not repeated.
    if (!service || creating_ == Creating::Nothing || isCancelingJoiningRoom ||
        ++createAttempts_ > kCreateAttempts)
        return false;
    const bool friends = creating_ == Creating::Friends;
    // Read before the flag is cleared. The flag goes down after the first refusal, so the player
    // hears about a changed name once and not for every further attempt.
    const bool lastTaken = friends && reusingLastName_;
    reusingLastName_ = false;
    const std::string name = newRoomName(friends ? kFriends : kRandom);
    spdlog::info("online: room name '{}' is taken; asking for '{}'", creatingName_, name);
    // Repeats the combined request, not a plain creation, so that two players searching at the
    // same moment can still meet.
    if (creating_ == Creating::RandomOrJoin) {
        creatingName_ = name;
        service->joinRandomOrCreate(Settings::random, 2, name);
        return true;
    }
    createNamed(friends, name);
    // Friends who kept the old code would look for it in vain: the host learns of the new one.
    if (lastTaken) message("Your last room name is taken: your room has a new name!", false);
    return true;
}

std::string LaunchManager::GetRandomRoomName(const std::string& roomArt) {
    // A host keeps the name of last time, so friends can keep using it; the service says
    // when it is taken (friends' rooms are not listed, so the room list cannot tell).
    if (roomArt == kFriends) {
        const std::string last = links.saved->GetString(kLastHostedFriendsRoomName, kNoLastRoom);
        if (last != kNoLastRoom) return last;
    }
    return newRoomName(roomArt);
}

// Draws names such as the room kind, a space and five letters until one is allowed by the name
// filter, absent from the last room list and different from the last hosted name. The list does
// not contain unlisted friends' rooms, so a clash there shows up only as a refusal, which
// createAgain() handles.
std::string LaunchManager::newRoomName(const std::string& roomArt) {
    const std::string last = links.saved->GetString(kLastHostedFriendsRoomName, kNoLastRoom);
    auto listed = [this](const std::string& n) {
        for (const auto& r : currentRoomList)
            if (r.name == n) return true;
        return false;
    };
    for (int rejected = 0;; ++rejected) {
        // One more letter after every ten rejected names: rejections 0 to 9 try five letters, 10
        // to 19 six. The loop has no other limit, so the growing length is what keeps it from
        // searching a used-up set of names.
        const int length = 5 + rejected / 10;
        std::string candidate = roomArt + " ";
        for (int i = 0; i < length; ++i) candidate += kLetters[links.range(0, 26)];
        if (links.isNameAllowed(candidate) && !listed(candidate) && candidate != last)
            return candidate;
    }
}

void LaunchManager::CheckIfEnoughPlayersForRandomGame() {
    // Two is the size of a random room. The master check lets one device start the game, not both.
    if (service && PlayerList().size() == 2 && IsMasterClient()) links.lobby->StartRandomGame();
}

bool LaunchManager::IsKickedFrom(const std::string& roomName) {
    // The time is read once, so both lookups start from the same minute. A mark written at 14:05
    // matches while the clock reads 14:05, and also at 14:04 through the second key.
    const std::tm now = links.utcNow();
    return links.saved->GetString(KickMarkKey(roomName, now), "") == "yes" ||
           links.saved->GetString(KickMarkKey(roomName, NextKickMinute(now)), "") == "yes";
}

// ---------------------------------------------------------------------------------------
// The room, for the lobby
// ---------------------------------------------------------------------------------------

std::vector<NetPlayer> LaunchManager::PlayerList() const {
    // players_ is built up from events, so a handler sees the room as of the event it is handling.
    // Outside a room the list is reported empty, whatever players_ still holds.
    if (!service || !service->inRoom()) return {};
    return players_;
}

int LaunchManager::LocalPlayerIndex() const {
    if (!service || !service->inRoom()) return -1;
    const auto& list = players_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].actor == service->localActor()) return static_cast<int>(i);
    return -1;
}

bool LaunchManager::IsMasterClient() const {
    // Compares with masterActor_, which onEvent() keeps in step with players_, and is false
    // without a service; callers rely on that and use `service` unchecked once this is true.
    return service && service->inRoom() && masterActor_ == service->localActor();
}
bool LaunchManager::IsConnectedAndReady() const { return service && service->isReady(); }
NetState LaunchManager::State() const {
    return service ? service->state() : NetState::Disconnected;
}

bool LaunchManager::KickPlayerAt(int index) {
    const auto list = PlayerList();
    // `index` counts in PlayerList(), which is empty outside a room, so the range check also
    // covers a missing service.
    if (index < 0 || index >= static_cast<int>(list.size()) || !IsMasterClient()) return false;
    return service->kickPlayer(list[index].actor);
}

void LaunchManager::SetNickName(const std::string& name) {
    if (service && service->isReady()) service->setNickname(name);
}

std::string LaunchManager::NickName() const {
    // Until the connection is ready the saved name stands in, the same one that is sent on
    // connecting.
    if (service && service->isReady()) return service->nickname();
    return lastOnlineName();
}

int LaunchManager::PlayersOnline() const { return service ? service->playersOnline() : 0; }

void LaunchManager::CloseRoomForMatch() {
    if (!IsMasterClient()) return;
    service->setRoomOpen(false);
    // 20000 ms, that is 20 seconds. The setting belongs to the room, so the master alone makes it.
    service->setPlayerTtl(kMatchPlayerTtlMs);
}

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------

void LaunchManager::onEvent(const NetEvent& e) {
    std::visit(
        [this](const auto& ev) {
            using E = std::decay_t<decltype(ev)>;
            // The branches are chosen at compile time by event type. There is no final else, so a
            // new event type added to NetEvent compiles and is ignored until it gets a branch
            // here.
            if constexpr (std::is_same_v<E, net::Connected>) {
                onConnected();
            } else if constexpr (std::is_same_v<E, net::ConnectedToMaster>) {
                onConnectedToMaster();
            } else if constexpr (std::is_same_v<E, net::RoomListChanged>) {
                // Outside the lobby the last list is kept; newRoomName() still consults it.
                if (service && service->state() == NetState::InLobby)
                    currentRoomList = service->roomList();
            } else if constexpr (std::is_same_v<E, net::JoinedRoom>) {
                // Stored before the handler runs, because onJoinedRoom() fills the actor numbers
                // from PlayerList().
                players_ = ev.players;
                masterActor_ = ev.masterActor;
                onJoinedRoom();
            } else if constexpr (std::is_same_v<E, net::JoinRandomFailed>) {
                CreateAndJoinRoom(false);
            } else if constexpr (std::is_same_v<E, net::JoinFailed>) {
                onJoinFailed(ev);
            } else if constexpr (std::is_same_v<E, net::LeftRoom>) {
                const bool kicked = ev.kicked;
                players_.clear();
                // The master client put us out: that is never voluntary.
                if (kicked) isLeavingRoomFreiwillig = false;
                destroyEndpoints();
                // Put out after a match began (a rematch without us): no rematch from here.
                if (kicked && Settings::onlineGameHasAlreadyStarted)
                    links.result->NotAbleToRematch();
                // isInRoom still holds the room's name here: it is set on entering and not cleared
                // on leaving.
                if (kicked && hasBeenConnected && !isInRoom.empty()) {
                    (void)links.saved->SetString(KickMarkKey(isInRoom, links.utcNow()), "yes");
                    message("You have been Kicked!", true);
                }
                onLeftRoom();
            } else if constexpr (std::is_same_v<E, net::PlayerEntered>) {
                bool known = false;
                for (auto& p : players_) {
                    if (p.actor == ev.player.actor) {
                        // Replaced in place, so a player who comes back keeps the same index, on
                        // which LocalPlayerIndex() and KickPlayerAt() depend.
                        p = ev.player;
                        known = true;
                    }
                }
                if (!known) players_.push_back(ev.player);
                onPlayerEntered(ev);
            } else if constexpr (std::is_same_v<E, net::PlayerLeft>) {
                std::erase_if(players_,
                              [&](const NetPlayer& p) { return p.actor == ev.player.actor; });
                // The service names the oldest active player master next; the lobby's
                // reaction to the departure already needs to know it.
                if (ev.player.actor == masterActor_) {
                    // Picks the first active entry in list order. With actors 1 (master), 2
                    // (inactive) and 3, the departure of 1 makes 3 the master; if nobody is active
                    // it stays 0 until MasterSwitched names someone.
                    masterActor_ = 0;
                    for (const auto& p : players_) {
                        if (p.active) {
                            masterActor_ = p.actor;
                            break;
                        }
                    }
                }
                onPlayerLeft(ev);
            } else if constexpr (std::is_same_v<E, net::MasterSwitched>) {
                masterActor_ = ev.masterActor;
                onMasterSwitched(ev);
            } else if constexpr (std::is_same_v<E, net::Disconnected>) {
                // Emptied before onDisconnected(), which may open screens or start reconnecting
                // and must not find the old room's players.
                players_.clear();
                masterActor_ = 0;
                onDisconnected(ev);
            } else if constexpr (std::is_same_v<E, net::Error>) {
                spdlog::warn("online: {}", ev.text);
                if (ev.roomBufferFull) onRoomBufferFull();
            } else if constexpr (std::is_same_v<E, net::CallReceived>) {
                if (MultiplayerManager* mm = MultiplayerManager::of(scene()))
                    mm->Receive(ev.call);
                else
                    spdlog::info("online: '{}' arrived without an endpoint; dropped", ev.call.name);
            }
        },
        e);
}

void LaunchManager::onConnected() {
    if (isCancelingConnection) CancelConnectToNexoServer();
}

void LaunchManager::onConnectedToMaster() {
    if (isCancelingConnection) {
        CancelConnectToNexoServer();
        return;
    }
    // Ends the retry loop of ConnectToNexoServer().
    cancelInvoke(kConnectToNexoServer);
    service->setNickname(lastOnlineName());
    rejoinTries_ = 0;   // connected again: a later loss is news
    if (isRejoining) {  // the rejoin is on its way; the match stays on screen
        hasBeenConnected = true;
        return;
    }
    service->joinLobby();
    // With a join waiting, the window belongs to that join and stays until the room is entered or
    // refused.
    if (!Settings::isJoiningRoom) links.screens->CloseIsConnectedWindow();
    isCancelingJoiningRoom = false;
    hasBeenConnected = true;
    links.screens->ConnectionSuccess();
    links.screens->OpenOnlineMenu();
}

void LaunchManager::onJoinedRoom() {
    creating_ = Creating::Nothing;
    isJoiningRoom = false;
    // Reset before the cancel check below, because LeaveRoom() sets it again for a cancelled join.
    isLeavingRoomFreiwillig = false;
    Settings::isJoiningRoom = false;
    isInRoom = service->roomName();
    spdlog::info("online: in room '{}' as actor {}", isInRoom, service->localActor());
    if (isCancelingJoiningRoom) {
        LeaveRoom();
        links.screens->CancelConnectionSoCLoseIsConnectionWindow();
        return;
    }
    const bool rejoined = isRejoining;
    isRejoining = false;
    rejoinTries_ = 0;
    if (Settings::onlineGameHasAlreadyStarted) {
        // Back in the match's room after a lost connection: its endpoint went with the
        // connection.
        if (rejoined || !MultiplayerManager::of(scene())) createEndpoint();
        return;
    }
    createEndpoint();
    refillActorNumbers();
    links.lobby->ResetKIDifficulties();
    if (isFriendsRoom()) {
        links.screens->CloseIsConnectedWindow();
        links.screens->OpenSetupScreen();
    } else {
        links.lobby->ChooseRandomMemoPack(false);
        links.lobby->CallOnlinePrepareMenu(false);
    }
    links.lobby->SendPlayersAvatarImage();
}

void LaunchManager::onJoinFailed(const net::JoinFailed& e) {
    spdlog::info("online: join failed ({}): {}", e.code, e.message);
    // True means another creation request is on its way, so the windows and flags must stay as
    // they are.
    if (e.creating && e.code == NetService::kNameTaken && createAgain()) return;
    creating_ = Creating::Nothing;
    isRejoining = false;
    rejoinTries_ = 0;
    links.screens->CancelConnectionSoCLoseIsConnectionWindow();
    isJoiningRoom = false;
    isCancelingJoiningRoom = false;
    message("Can not join Room!", false);
    // Back to the lobby, where prepareJoin() has to be before it lets the next request through.
    if (service->state() == NetState::ConnectedToMaster) service->joinLobby();
    if (Settings::onlineGameHasAlreadyStarted) links.result->NotAbleToRematch();
}

void LaunchManager::onLeftRoom() {
    if (!hasBeenConnected) return;
    // After a cancelled join the menu is not opened from here.
    if (!isCancelingJoiningRoom) links.screens->OpenOnlineMenu();
    isJoiningRoom = false;
    isCancelingJoiningRoom = false;
    if (!isLeavingRoomFreiwillig && Settings::onlineGameHasAlreadyStarted &&
        !links.match->isOnlineGame()) {
        (void)links.saved->SetString(KickMarkKey(isInRoom, links.utcNow()), "yes");
        message("You have been Kicked!", true);
    }
    // Last, because the kick check above reads it.
    isLeavingRoomFreiwillig = false;
    // Back in the lobby to watch the room list again.
    if (service && service->state() == NetState::ConnectedToMaster) service->joinLobby();
}

void LaunchManager::onPlayerEntered(const net::PlayerEntered& e) {
    // The join was cancelled but someone came in first: leave now instead of greeting the
    // newcomer.
    if (isCancelingJoiningRoom) {
        LeaveRoom();
        if (!isFriendsRoom()) links.screens->CancelConnectionSoCLoseIsConnectionWindow();
        return;
    }
    if (Settings::onlineGameHasAlreadyStarted) {
        links.match->ReAddPlayerWithActorNumber(e.player.actor);
        return;
    }
    OnlineLobby& lobby = *links.lobby;
    lobby.OnlinePlayerJoined(e.player.nickname);
    lobby.SendPlayersAvatarImage();
    if (isFriendsRoom()) lobby.SendMemoBackcard();
    lobby.SendMemoPack();
    if (IsMasterClient()) {
        Scene& s = scene();
        MultiplayerManager::GameSizeChanged(s, lobby.gameSize(), false);
        const int count = static_cast<int>(PlayerList().size());
        // People fill the first places, so the rest start at their count: with two in the room,
        // places 2 and 3 are sent. A place held by a KI sends its difficulty and itself; its name
        // goes out either way.
        for (int i = count; i < 4; ++i) {
            if (lobby.isKI(i)) {
                MultiplayerManager::KIDifficultyChanged(s, i, lobby.kiDifficulty(i), false);
                MultiplayerManager::AddKIPlayer(s, i);
            }
            MultiplayerManager::PlayerNameChanged(s, i, lobby.playerName(i), false);
        }
    }
    if (!isFriendsRoom() && IsMasterClient()) CheckIfEnoughPlayersForRandomGame();
}

void LaunchManager::onPlayerLeft(const net::PlayerLeft& e) {
    if (Settings::onlineGameHasAlreadyStarted) {
        // Before the check for inactive players, so during a match a player who merely lost the
        // connection is taken out as well; ReAddPlayerWithActorNumber() brings them back.
        links.match->RemovePlayerWithActorNumber(e.player.actor);
        return;
    }
    if (!e.player.active) return;  // the lobby waits until the room gives the place up
    OnlineLobby& lobby = *links.lobby;
    // Given the actor number, not an index: onEvent() has already removed the player from
    // players_.
    lobby.OnlinePlayerLeft(e.player.actor);
    lobby.SendPlayersAvatarImage();
    if (isFriendsRoom()) lobby.SendMemoBackcard();
    lobby.SendMemoPack();
    refillActorNumbers();
}

void LaunchManager::onMasterSwitched(const net::MasterSwitched& e) {
    // Each device gets this event, but just the new master acts on it.
    if (e.masterActor != service->localActor()) return;
    OnlineLobby& lobby = *links.lobby;
    if (lobby.isRandomMode())
        lobby.ChangeToRandomMode(true);
    else
        lobby.ChooseRandomMemoPack(true);
    lobby.RefreshMemoPreviews(lobby.memoPack());
}

// A call the room could not keep reached no one, and the answer does not say which: the
// player is told and the master makes room. During a match a guest takes the master's state
// again (a request alone would leave it half in step); after it, a rematch request this
// device made goes again, since nothing else would bring it to the others.
void LaunchManager::onRoomBufferFull() {
    ++refusedCalls;
    links.screens->ShowMessage(links.translator->GetMeldeTranslation(kRoomBufferFullNotice), true);
    // Asked once, before the buffer is cleared, and used again below to decide who reconnects.
    const bool master = IsMasterClient();
    if (master) service->clearRoomBuffer();
    if (links.match->isMatchFinished())
        links.result->AskForRematchAgain();
    else if (!master)
        links.match->StartReconnecting();
}

void LaunchManager::onDisconnected(const net::Disconnected& e) {
    destroyEndpoints();
    // A rejoin attempt that ended in another disconnect is over; ReconnectAndRejoin() sets the
    // flag again for the next one.
    isRejoining = false;
    if (!hasBeenConnected) return;
    isLeavingRoomFreiwillig = true;
    if (isCancelingConnection || hasBeenKicked) return;
    if (!Settings::onlineGameHasAlreadyStarted) {
        links.screens->OpenTitleScreen();
        message("Disconnected!", true);
        // Clears hasBeenConnected and disconnects, so it has to come before the new connection
        // attempt below, not after it.
        LeaveEverything();
        // A lost server comes back on its own: keep trying (a refused one does not).
        const bool lost = e.cause == NetDisconnectCause::ServerTimeout ||
                          e.cause == NetDisconnectCause::ClientTimeout ||
                          e.cause == NetDisconnectCause::ConnectionLost;
        if (lost) ConnectToNexoServer();
        return;
    }
    links.match->StartReconnecting();
}

// ---------------------------------------------------------------------------------------
// Helpers and component
// ---------------------------------------------------------------------------------------

void LaunchManager::refillActorNumbers() {
    const auto list = PlayerList();
    // Emptied first, so places of players who left do not keep their numbers: actors 1 and 3 fill
    // places 0 and 1, and the others are reset. Four places at most are filled.
    Settings::actorNumbers = {};
    for (size_t i = 0; i < list.size() && i < 4; ++i) Settings::actorNumbers[i] = list[i].actor;
}

void LaunchManager::createEndpoint() {
    // At most one object may carry the tag, since MultiplayerManager::of() looks the endpoint up
    // through it.
    destroyEndpoints();
    GameObject& obj = scene().create("MultiplayerManager");
    obj.setTag(kMultiplayerManagerTag);
    obj.addComponent<MultiplayerManager>();
}

void LaunchManager::destroyEndpoints() {
    // The endpoint belongs to one room entry; destroy takes effect at the end of the frame,
    // so the tag is cleared at once for senders looking in the same frame.
    while (GameObject* obj = scene().findWithTag(kMultiplayerManagerTag)) {
        // Clearing the tag also ends this loop: the object exists until the end of the frame, and
        // findWithTag() would return it forever.
        obj->setTag("");
        scene().destroy(obj);
    }
}

bool LaunchManager::ReconnectAndRejoin() {
    // Waits for a finished disconnect; callers get false while the old connection is still closing
    // and can try again.
    if (!service || service->state() != NetState::Disconnected) return false;
    if (!service->reconnectAndRejoin()) return false;
    // Counts accepted attempts. The first is logged as info, and repeats as debug starting with
    // "try 2", so a long outage does not fill the log.
    if (rejoinTries_++ == 0)
        spdlog::info("online: reconnecting to rejoin '{}'", isInRoom);
    else
        spdlog::debug("online: reconnecting to rejoin '{}' (try {})", isInRoom, rejoinTries_);
    isRejoining = true;
    return true;
}

bool LaunchManager::isFriendsRoom() const { return Settings::gameMode == Settings::friends; }

void LaunchManager::message(const std::string& key, bool warning) {
    links.screens->ShowMessage(links.translator->TranslateMelde(key), warning);
}

std::string LaunchManager::lastOnlineName() const {
    return links.saved->GetString("OnlineName", "Player 1");
}

void LaunchManager::awake() {
    if (!GW_EXPECT(links.complete(),
                   "LaunchManager without the scene's seam: wire it with "
                   "wireOnlineIntoMenus"))
        static_cast<SceneSeam&>(links) = SceneSeam::Inert();
    // Set when the scene was reloaded out of an online game. The service kept its connection
    // through that, while this object starts fresh.
    if (!Settings::isStillOnlineGame) return;
    const NetState s = State();
    if (s == NetState::Disconnecting || s == NetState::Disconnected) {
        ConnectToNexoServer();
    } else {
        links.screens->OpenOnlineMenuSofort();
        // Taken over from the surviving connection; without it onLeftRoom() and onDisconnected()
        // would ignore their events.
        hasBeenConnected = true;
    }
    Settings::isStillOnlineGame = false;
}

void LaunchManager::update(float) {
    if (!service) return;
    // poll() returns its events by value, so handlers may call the service while the loop runs;
    // they are handled in the order they came.
    for (const NetEvent& e : service->poll()) onEvent(e);
}

void LaunchManager::onDestroy() {
    // The service outlives the scene; a reload keeps the connection.
}

void LaunchManager::describe(FieldWriter& out) const {
    out.field("state", toString(State()));
    out.field("hasBeenConnected", hasBeenConnected);
    out.field("isCancelingConnection", isCancelingConnection);
    out.field("hasBeenKicked", hasBeenKicked);
    out.field("isCancelingJoiningRoom", isCancelingJoiningRoom);
    out.field("isJoiningRoom", isJoiningRoom);
    out.field("isJoiningToRoom", isJoiningToRoom);
    out.field("isInRoom", isInRoom);
    out.field("isLeavingRoomFreiwillig", isLeavingRoomFreiwillig);
    out.field("rooms", static_cast<int>(currentRoomList.size()));
}

LaunchManager* LaunchManager::of(Scene& scene) {
    GameObject* obj = scene.findWithTag(kLaunchManagerTag);
    return obj ? obj->getComponent<LaunchManager>() : nullptr;
}

}  // namespace gw
