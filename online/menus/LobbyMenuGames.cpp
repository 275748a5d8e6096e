/*
 * Lists the games of the lobby, creates and joins them, and copies the settings of a joined game
 * into the GamePlayInfo. Listed games collect in mGames through OnGame and are filtered once the
 * list is complete. Creating a game, joining one from the list and following another player all
 * send a JoinGameState and end in FillGameDescription. That step asks the menu script for the
 * level and script names and refuses a game that IsFillableGame rejects before it writes anything.
 * mCurrentGame holds the game while its requests run.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/system/Report.h"
#include "core/script/CoreScript.h"
#include "game/description/GameOptionNames.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "game/text/QJLocalizer.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/MenuScriptFunctions.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "ui/menu/DialogBox.h"

#include <memory>

namespace
{

// A value of the option's table other than "Invalid".
bool IsOptionValue(const EnumNameTable& table, int32_t value)
{
    String text;
    // -1 is tested apart from the table, because a table that names it "Invalid" would otherwise
    // let it through.
    return value != -1 && table.ToText(value, text);
}

// A lump the description may name: a valid name that the disc holds; the empty name names none.
bool IsUsableLump(const char* category, const String& name, bool required)
{
    // Whether a name may be missing depends on its use: IsFillableGame insists on a level but lets
    // the mode and mission scripts be empty.
    if (name.GetLength() == 0)
    {
        return !required;
    }
    // The order matters: a name that is not valid is turned down before the disc is asked for it.
    return IsValidLumpName(name) && LumpExists(String(category), name);
}

// Codes without a case of their own, such as one left by a wait that got no answer, are shown as a
// server error.
const char* GetCreateFailureText(int32_t progress)
{
    switch (progress)
    {
        case LobbyCode::kCreateNameExists:
            return "$Online.CreateGameNameAlreadyExists";
        case LobbyCode::kCreateNameFiltered:
            return "$Online.CreateGameNameFilterFailed";
        case LobbyCode::kCreateTimedOut:
            return "$Online.CreateGameTimeOut";
        default:
            return "$Online.CreateGameServerError";
    }
}

} // namespace

// Fetches one page of games and blocks until it is complete. Both lists are emptied first, so
// after a failure no game of an earlier page is left in them.
bool NetworkStateMachineToMenuInterface::SetRequestGameListState(int32_t pageIndex, int32_t pageSize)
{
    const String title("$Online.RetrievingGamesTitle");
    GetDialog().SetHeader(title);
    GetDialog().SetText(String("$Online.RetrievingGamesText"));
    ShowLobbyDialog();
    mGames.Clear(false);
    mPublishedGames.Clear(false);
    RunPending(LobbyCode::kGameListPending, std::make_unique<GetGameListState>(pageIndex, pageSize, this));
    if (LobbyProgress != LobbyCode::kGameListDone)
    {
        (void)LobbyMessageBox(title, String("$Online.CouldNotRetrieveGames"), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    // Runs after the last entry, since OnGame adds to mGames alone and the filter works on the
    // whole page.
    FilterGameList();
    HideLobbyDialog();
    return true;
}

// Makes a DrovmarkGameSettings of its own for each entry, since the list needs the decoded fields
// and the buddy mark. An empty entry is skipped.
void NetworkStateMachineToMenuInterface::OnGame(const Counted<GameSettings>& game)
{
    if (!game)
    {
        return;
    }
    Counted<DrovmarkGameSettings> listed(new DrovmarkGameSettings());
    listed->CopyFrom(*game);
    // Both decoders work on what CopyFrom brought over, so they have to follow it.
    // SetJoinGameByPlayer runs them in the same order.
    listed->DecodeGameRecord();
    listed->DecodeSettingsText();
    // Looked up by world id while the entry comes in; without a buddy manager the mark is false.
    listed->mBuddies = mBuddyManager && mBuddyManager->IsBuddyInGame(listed->GetWorldId());
    mGames.Add(listed);
}

void NetworkStateMachineToMenuInterface::OnGameListDone()
{
    (void)WriteLobbyResult(LobbyCode::kGameListDone);
}

void NetworkStateMachineToMenuInterface::OnGameListFailed()
{
    (void)WriteLobbyResult(LobbyCode::kGameListFailed);
}

// Creates the game on the server and then joins it, and both must succeed. Settings of another
// type give false at once, before a dialog is shown.
bool NetworkStateMachineToMenuInterface::SetCreateGameState(GameSettings* game)
{
    const String title("$Online.CreatingGameTitle");
    DrovmarkGameSettings* settings = RttiCast<DrovmarkGameSettings>(game);
    if (settings == nullptr)
    {
        return false;
    }
    // The counted reference keeps the game alive during the waits, and both states below are given
    // the same one.
    mCurrentGame = Counted<GameSettings>(game);
    GetDialog().SetHeader(title);
    GetDialog().SetText(String("$Online.CreatingGameText"));
    ShowLobbyDialog();
    // The record is filled from the settings before the request, so the state finds the current
    // values in it.
    settings->FillGameRecord();
    RunPending(LobbyCode::kCreateGamePending, std::make_unique<CreateGameState>(mCurrentGame, this));
    if (LobbyProgress != LobbyCode::kGameCreated)
    {
        (void)LobbyMessageBox(title, String(GetCreateFailureText(LobbyProgress)), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    GetDialog().SetText(String("$Online.JoiningGame"));
    // Creating a game does not enter it, so its creator sends the same join request as everyone
    // else.
    RunPending(LobbyCode::kJoinPending, std::make_unique<JoinGameState>(mCurrentGame, this));
    const char* text = nullptr;
    switch (LobbyProgress)
    {
        case LobbyCode::kJoined:
        {
            // Being in the game is not enough: if the description cannot be filled, the player
            // gets the general join error and the result is false.
            const bool filled = FillGameDescription(*settings, true);
            if (!filled)
            {
                (void)LobbyMessageBox(title, String("$Online.JoinGameGeneralError"), kButtonOk);
            }
            HideLobbyDialog();
            return filled;
        }
        case LobbyCode::kJoinGeneralError:
            text = "$Online.JoinGameGeneralError";
            break;
        case LobbyCode::kJoinLocked:
            text = "$Online.JoinGameIsLocked";
            break;
        case LobbyCode::kJoinBadPassword:
            text = "$Online.JoinGamePasswordInvalid";
            break;
        case LobbyCode::kJoinBanned:
            text = "$Online.JoinGamePlayerWasBanned";
            break;
        case LobbyCode::kJoinTimedOut:
            text = "$Online.JoinGameTimeOut";
            break;
        // A wait that ended without a join code leaves the text null, so the dialog closes without
        // a message.
        default:
            break;
    }
    if (text != nullptr)
    {
        (void)LobbyMessageBox(title, String(text), kButtonOk);
    }
    HideLobbyDialog();
    return false;
}

void NetworkStateMachineToMenuInterface::OnGameCreated()
{
    (void)WriteLobbyResult(LobbyCode::kGameCreated);
}

void NetworkStateMachineToMenuInterface::OnCreateGameFailed(int32_t code)
{
    (void)WriteLobbyResult(GetCreateGameFailure(code));
}

bool NetworkStateMachineToMenuInterface::SetJoinGameState(GameSettings* game)
{
    const String title("$Online.JoiningGame");
    GetDialog().SetHeader(title);
    ShowLobbyDialog();
    const bool joined = JoinGameWorld(title, game);
    HideLobbyDialog();
    return joined;
}

// The join shared by SetJoinGameState and SetJoinGameByPlayer. A failure with a known code shows
// its message here. On success the dialog is left open, and both callers hide it.
bool NetworkStateMachineToMenuInterface::JoinGameWorld(const String& title, GameSettings* game)
{
    DrovmarkGameSettings* settings = RttiCast<DrovmarkGameSettings>(game);
    if (settings == nullptr)
    {
        HideLobbyDialog();
        return false;
    }
    GetDialog().SetText(String("$Online.JoiningGame"));
    mCurrentGame = Counted<GameSettings>(game);
    settings->FillGameRecord();
    RunPending(LobbyCode::kJoinPending, std::make_unique<JoinGameState>(mCurrentGame, this));
    const char* text = nullptr;
    switch (LobbyProgress)
    {
        case LobbyCode::kJoined:
            // Another console's options: a description they cannot fill is a failed join.
            if (FillGameDescription(*settings, false))
            {
                return true;
            }
            text = "$Online.JoinGameGeneralError";
            break;
        case LobbyCode::kJoinGeneralError:
            text = "$Online.JoinGameGeneralError";
            break;
        case LobbyCode::kJoinLocked:
            // The server reports just that the game is locked. The lock value in the game's own
            // settings tells the two cases apart: closed to late joiners, or ended.
            text = settings->mJoinLock == DrovmarkGameSettings::kJoinLockEnabled ? "$Online.JoinGameNoLateJoiners"
                                                                                 : "$Online.JoinGameEnded";
            break;
        case LobbyCode::kJoinBadPassword:
            text = "$Online.JoinGamePasswordInvalid";
            break;
        case LobbyCode::kJoinBanned:
            text = "$Online.JoinGamePlayerWasBanned";
            break;
        case LobbyCode::kJoinTimedOut:
            text = "$Online.JoinGameTimeOut";
            break;
        default:
            break;
    }
    if (text != nullptr)
    {
        (void)LobbyMessageBox(title, String(text), kButtonOk);
    }
    HideLobbyDialog();
    return false;
}

void NetworkStateMachineToMenuInterface::OnGameJoined()
{
    (void)WriteLobbyResult(LobbyCode::kJoined);
}

void NetworkStateMachineToMenuInterface::OnJoinGameFailed(int32_t code)
{
    (void)WriteLobbyResult(GetJoinGameFailure(code));
}

// Asks a script function for a text, with one or two numbers as arguments. No script, a failed
// call and a null result all give an empty string, which IsFillableGame then refuses for a level
// but accepts for a script.
String NetworkStateMachineToMenuInterface::CallTextFunction(const char* name, int32_t first, int32_t second,
                                                            bool withSecond) const
{
    const char* text = nullptr;
    if (mScript == nullptr)
    {
        return String();
    }
    // Two separate calls, because the format has to match the arguments: "ii" reads two integers
    // and "i" reads one.
    const bool called =
        withSecond
            ? mScript->GetContext().CallFunctionWithArgsAndResult(name, 's', &text, "ii", int(first), int(second))
            : mScript->GetContext().CallFunctionWithArgsAndResult(name, 's', &text, "i", int(first));
    return called && text != nullptr ? String(text) : String();
}

// Checks everything that FillGameDescription is about to write and that may come from another
// console. The first test that fails names the fault for the report, and the later ones are not
// run.
bool NetworkStateMachineToMenuInterface::IsFillableGame(const DrovmarkGameSettings& game, const String& modeScript,
                                                        const String& levelFile, const String& missionScript)
{
    const int32_t mode = game.GetMode();
    const char* fault = nullptr;
    // Both ends are allowed: -1 and 6 pass, -2 and 7 are refused.
    if (mode < -1 || mode > 6)
    {
        fault = "its mode";
    }
    else if (!IsOptionValue(kTimeLimitNames, game.mTimeLimit) || !IsOptionValue(kSpawnLimitNames, game.mSpawnLimit) ||
             !IsOptionValue(kKillLimitNames, game.mKillLimit) || !IsOptionValue(kPointsLimitNames, game.mPointsLimit))
    {
        fault = "a limit";
    }
    else if (game.mBots < 0 || game.mBots > DrovmarkGameSettings::kMaxBots)
    {
        fault = "its bots";
    }
    else if (!IsUsableLump(kLumpCategoryLevel, levelFile, true))
    {
        fault = "its level";
    }
    else if (!IsUsableLump(kLumpCategoryGameMode, modeScript, false) ||
             !IsUsableLump(kLumpCategoryMission, missionScript, false))
    {
        fault = "a script";
    }
    if (fault != nullptr)
    {
        ReportUnder("online", "The game %d is refused: %s is not one this console can play", int(game.GetWorldId()),
                    fault);
        return false;
    }
    return true;
}

// Turns the game's mode and level into file names through the script and writes them to the play
// info with the limits. A false return, whether for a refused game or for missing play info,
// leaves the play info unchanged.
bool NetworkStateMachineToMenuInterface::FillGameDescription(DrovmarkGameSettings& game, bool created)
{
    const int32_t mode = game.GetMode();
    const int32_t level = game.GetLevel();
    // The mode alone selects this script, so the 0 is not passed on; level and mission depend on
    // mode and level together.
    const String modeScript = CallTextFunction(MenuScriptFunction::kGetModeScript, mode, 0, false);
    const String levelFile = CallTextFunction(MenuScriptFunction::kGetLevelFile, mode, level, true);
    const String missionScript = CallTextFunction(MenuScriptFunction::kGetMissionScript, mode, level, true);
    // Nothing of the description changes for a game it cannot hold.
    if (!IsFillableGame(game, modeScript, levelFile, missionScript))
    {
        return false;
    }
    GameSystem* application = GetApplication();
    GamePlayInfo* info = application != nullptr ? application->GetGamePlayInfo() : nullptr;
    if (info == nullptr)
    {
        return false;
    }
    (void)info->SetModeScript(modeScript);
    (void)info->SetLevelFile(levelFile);
    (void)info->SetMissionScript(missionScript);
    info->SetGameMode(mode);
    info->SetTimeLimitIndex(game.mTimeLimit);
    info->SetSpawnLimitIndex(game.mSpawnLimit);
    info->SetFriendlyFire(game.mFriendlyFire);
    info->SetKillLimitIndex(game.mKillLimit);
    info->SetPointsLimitIndex(game.mPointsLimit);
    info->SetNumberOfBots(game.mBots);
    // The game type records which side this console is on: 2 for the game it created, 3 for one it
    // joined.
    info->SetGameType(created ? 2 : 3);
    if (created)
    {
        // Folds the bot difficulty into three steps: 0 stays 0, 4 becomes 2, and everything else
        // becomes 1, so a 3 gives 1. A joining console skips this and keeps the difficulty it had.
        const int32_t difficulty = game.mBotDifficulty == 0 ? 0 : game.mBotDifficulty == 4 ? 2 : 1;
        info->SetGameDifficulty(difficulty);
    }
    if (OnlinePlayerStats* stats = GetLocalPlayerStats())
    {
        stats->mGameId = game.GetWorldServerId();
    }
    return true;
}

// Follows another player into a game: joins that player's channel, fetches the game's details by
// its id and then joins it. Each step needs the one before, and a failure at any of them closes
// the dialog and gives false.
bool NetworkStateMachineToMenuInterface::SetJoinGameByPlayer(OnlinePlayerStats* player)
{
    const String title("$Online.JoiningPlayersGame");
    GetDialog().SetHeader(title);
    GetDialog().SetText(String("$Online.JoiningPlayersChatChannel"));
    ShowLobbyDialog();
    // A missing player gets the same message as one who is not in a game.
    if (player == nullptr || player->mStatus != kPlayerPlaying)
    {
        (void)LobbyMessageBox(title, String("$Online.PlayerIsntPlaying"), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    // Held: the script's calls during the waits may let the player go.
    const Counted<OnlinePlayerStats> held(player);
    if (!JoinChannelAndReconnect(title, held->mChannelId, String()))
    {
        (void)LobbyMessageBox(title, String("$Online.CouldNotJoinChannel"), kButtonOk);
        HideLobbyDialog();
        return false;
    }
    CancelGameUpdates();
    Counted<DrovmarkGameSettings> game(new DrovmarkGameSettings());
    // The new settings hold little more than the id; the request below is given this same object
    // to fill.
    game->SetWorldId(held->mGameId);
    // This request reports through GameInfoProgress and not LobbyProgress, so it has a wait loop
    // of its own. The pending code is set before the state is added, so that an early answer is
    // not overwritten.
    GameInfoProgress = LobbyCode::kGameInfoPending;
    GetMachine().AddState(std::make_unique<GetGameInfoState>(Counted<GameSettings>(game.Get()), this));
    while (GameInfoProgress == LobbyCode::kGameInfoPending && IsHostRunning())
    {
        PumpLobbyFrame();
    }
    bool joined = false;
    // A host that stopped during the wait leaves the pending code, which counts as a failure here
    // as well.
    if (GameInfoProgress != LobbyCode::kGameInfoDone)
    {
        (void)LobbyMessageBox(title, String("$Online.CouldNotRetrieveGameInfo"), kButtonOk);
    }
    else
    {
        // The answer has to be decoded before the join, because JoinGameWorld and
        // FillGameDescription read the decoded fields, such as the join lock and the limits.
        game->DecodeGameRecord();
        game->DecodeSettingsText();
        joined = JoinGameWorld(title, game.Get());
        // When the join failed with a known code, JoinGameWorld has already shown the reason, and
        // this general message follows it.
        if (!joined)
        {
            (void)LobbyMessageBox(title, String("$Online.CouldNotJoinGame"), kButtonOk);
        }
    }
    HideLobbyDialog();
    return joined;
}
