/*
 * Fetches player lists and player details for the lobby menu, tells the menu script about changes,
 * and runs the buddy dialogs. Two styles of request share LobbyProgress: the dialog operations
 * block, pumping frames until a callback replaces their pending code, while ListLobbyPlayers
 * returns at once and its answers are merged into mLobbyPlayers as they arrive. That merge marks
 * the entries unseen, marks them seen again as players are reported, and drops the rest at the
 * end. In detailed mode the end also waits for the outstanding player info requests, counted in
 * mPendingPlayerInfo.
 */
#include "online/menus/NetworkStateMachineToMenuInterface.h"

#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "core/script/CoreScript.h"
#include "game/text/QJLocalizer.h"
#include "online/lobby/PlayerStates.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/MenuScriptFunctions.h"
#include "online/records/OnlinePlayerStats.h"
#include "ui/menu/DialogBox.h"
#include "ui/widgets/VirtualKeyboard.h"

#include <algorithm>
#include <memory>

namespace
{

// The longest buddy message the keyboard takes.
constexpr int kBuddyMessageCharacters = 58;
constexpr char kBuddyMessageKind = 'b';

// A new answer's values into the player object the script holds already; the object's own reference count and score
// binding stay its own.
void CopyPlayerValues(OnlinePlayerStats& to, const OnlinePlayerStats& from)
{
    to.mPlayerId = from.mPlayerId;
    to.mName = from.mName;
    to.mStatus = from.mStatus;
    to.mGame = from.mGame;
    to.mGameId = from.mGameId;
    to.mChannel = from.mChannel;
    to.mChannelId = from.mChannelId;
    to.mRating = from.mRating;
    to.mTotalTime = from.mTotalTime;
    to.mGamesPlayed = from.mGamesPlayed;
    to.mGamesWon = from.mGamesWon;
    to.mTotalKills = from.mTotalKills;
    to.mTotalHeadshots = from.mTotalHeadshots;
    to.mTotalDeaths = from.mTotalDeaths;
    to.mTotalAwards = from.mTotalAwards;
    to.mRank = from.mRank;
}

} // namespace

bool NetworkStateMachineToMenuInterface::IsBuddy(const OnlinePlayerStats& player) const
{
    return mBuddyManager && mBuddyManager->IsBuddy(player);
}

// Blocks until the list has ended. The players arrive through OnPlayer, which fills mGamePlayers,
// and OnPlayerListEnd sets the final code. If the host stops during the wait, the code is still
// pending, so no error box is shown and the result is false.
bool NetworkStateMachineToMenuInterface::ListPlayersByGameIndex(int32_t index)
{
    mGamePlayers.Clear(false);
    const String title("$Online.RetrievingPlayerListTitle");
    DialogBox& dialog = GetDialog();
    dialog.SetHeader(title);
    dialog.SetText(String("$Online.RetrievingPlayerListText"));
    dialog.mDone = false;
    dialog.mResult = DialogBox::kNoResult;
    ShowLobbyDialog();
    // GetGame checks the index first; mPublishedGames is indexed only after it has found a game.
    const GameSettings* game = GetGame(index) != nullptr ? mPublishedGames[index].Get() : nullptr;
    if (game != nullptr)
    {
        RunPending(LobbyCode::kGamePlayersPending, std::make_unique<PlayerListState>(this, game->GetWorldId(), 0));
    }
    else
    {
        // No game at the index: nothing to ask for.
        LobbyProgress = LobbyCode::kGamePlayersFailed;
    }
    if (LobbyProgress == LobbyCode::kGamePlayersFailed)
    {
        (void)LobbyMessageBox(title, String("$Online.PlayerListRetrieveFailedText"), kButtonOk);
    }
    HideLobbyDialog();
    dialog.mDone = false;
    dialog.mResult = DialogBox::kNoResult;
    return LobbyProgress == LobbyCode::kGamePlayersDone;
}

// Starts a refresh and returns without waiting; FinishLobbyList reports its end to the script. The
// existing entries are kept, so that players still present get an update instead of being removed
// and added again.
void NetworkStateMachineToMenuInterface::ListLobbyPlayers(bool detailed)
{
    // The value -1 stands for no list request under way. An earlier one is cancelled so that its
    // players do not mix with the new list.
    if (mLobbyListRequestId != -1)
    {
        GetMachine().CancelState(mLobbyListRequestId);
    }
    mDetailedLobbyList = detailed;
    mLobbyListComplete = false;
    mPendingPlayerInfo = 0;
    for (LobbyPlayer& entry : mLobbyPlayers)
    {
        // Entries still unmarked when the list is complete are taken to have left the lobby.
        entry.mSeen = false;
    }
    LobbyProgress = LobbyCode::kLobbyPlayersPending;
    auto state = std::make_unique<PlayerListState>(this, mCurrentChannelId, 1);
    mLobbyListRequestId = state->GetId();
    GetMachine().AddState(std::move(state));
}

// Returns null if the id is not listed. The pointer leads into the vector itself, so it must not
// be used after an entry has been added or the list swapped.
NetworkStateMachineToMenuInterface::LobbyPlayer* NetworkStateMachineToMenuInterface::FindLobbyPlayer(int32_t playerId)
{
    auto found = std::find_if(mLobbyPlayers.begin(), mLobbyPlayers.end(),
                              [playerId](const LobbyPlayer& entry)
                              { return entry.mPlayer && entry.mPlayer->mPlayerId == playerId; });
    return found != mLobbyPlayers.end() ? &*found : nullptr;
}

void NetworkStateMachineToMenuInterface::CallLobbyPlayerFunction(const char* name, OnlinePlayerStats* player,
                                                                 bool withBuddy)
{
    if (mScript == nullptr)
    {
        return;
    }
    // The format string has to match the arguments: "ob" passes the player and a buddy flag, 1 or
    // 0, while "o" passes the player alone. A null player gives a flag of 0.
    if (withBuddy)
    {
        (void)mScript->GetContext().CallFunctionWithArgs(name, "ob", player,
                                                         int(player != nullptr && IsBuddy(*player)));
    }
    else
    {
        (void)mScript->GetContext().CallFunctionWithArgs(name, "o", player);
    }
}

// Takes one player of whichever list is pending and ignores players that arrive in another phase.
// In the lobby list the user's own account is left out.
void NetworkStateMachineToMenuInterface::OnPlayer(const Counted<OnlinePlayerStats>& player)
{
    if (!player)
    {
        return;
    }
    if (LobbyProgress == LobbyCode::kGamePlayersPending)
    {
        mGamePlayers.Add(player);
        // The index is that of the entry just added, so the third player is reported with index 2.
        CallMenuFunction(MenuScriptFunction::kSetGamePlayer, mGamePlayers.GetCount() - 1, player.Get());
        return;
    }
    if (LobbyProgress != LobbyCode::kLobbyPlayersPending || player->mPlayerId == mOwnAccountId)
    {
        return;
    }
    if (LobbyPlayer* entry = FindLobbyPlayer(player->mPlayerId))
    {
        CopyPlayerValues(*entry->mPlayer, *player);
        // Marked seen before the info request is answered. OnPlayerInfoResult reads this mark to
        // tell a player the script already has, who gets an update, from a new one, who gets an
        // add.
        entry->mSeen = true;
        if (!mDetailedLobbyList)
        {
            CallLobbyPlayerFunction(MenuScriptFunction::kUpdateLobbyPlayer, entry->mPlayer.Get(), true);
        }
        else
        {
            GetMachine().AddState(std::make_unique<GetPlayerInfoState>(entry->mPlayer, this));
            ++mPendingPlayerInfo;
        }
        return;
    }
    // In the plain list a new player counts as seen at once and is added to the script below. In
    // the detailed list the mark starts false and the add waits until the info answer shows that
    // the player is really here.
    mLobbyPlayers.push_back(LobbyPlayer{player, !mDetailedLobbyList});
    if (!mDetailedLobbyList)
    {
        CallLobbyPlayerFunction(MenuScriptFunction::kAddLobbyPlayer, player.Get(), false);
    }
    else
    {
        GetMachine().AddState(std::make_unique<GetPlayerInfoState>(player, this));
        ++mPendingPlayerInfo;
    }
}

void NetworkStateMachineToMenuInterface::OnPlayerListEnd(bool done)
{
    if (LobbyProgress == LobbyCode::kGamePlayersPending)
    {
        // Leaving the pending code is what releases the wait in ListPlayersByGameIndex.
        LobbyProgress = done ? LobbyCode::kGamePlayersDone : LobbyCode::kGamePlayersFailed;
        CallMenuFunction(done ? MenuScriptFunction::kRetrieveGamePlayersSucceeded
                              : MenuScriptFunction::kRetrieveGamePlayersFailed,
                         mGamePlayers.GetCount());
        return;
    }
    if (LobbyProgress == LobbyCode::kLobbyPlayersPending)
    {
        mLobbyListRequestId = -1;
        mLobbyListComplete = true;
        // With three players requested and two answered, the count is 1 here and the last answer
        // finishes the list in OnPlayerInfoResult. With no answers outstanding, as in the plain
        // list, it finishes now.
        if (mPendingPlayerInfo == 0)
        {
            FinishLobbyList();
        }
    }
}

void NetworkStateMachineToMenuInterface::OnPlayerListDone()
{
    OnPlayerListEnd(true);
}

void NetworkStateMachineToMenuInterface::OnPlayerListFailed()
{
    OnPlayerListEnd(false);
}

void NetworkStateMachineToMenuInterface::FinishLobbyList()
{
    // Written before any script call and not touched afterwards, so a new refresh started from the
    // script keeps its own pending code.
    LobbyProgress = LobbyCode::kLobbyPlayersComplete;
    // Taken first: the script's calls may change the list.
    std::vector<LobbyPlayer> players;
    players.swap(mLobbyPlayers);
    for (LobbyPlayer& entry : players)
    {
        // Seen entries go back in their old order. The loop runs over the local vector, so changes
        // to mLobbyPlayers do not disturb it.
        if (entry.mSeen)
        {
            mLobbyPlayers.push_back(std::move(entry));
        }
        else
        {
            CallMenuFunction(MenuScriptFunction::kRemoveLobbyPlayer, entry.mPlayer.Get());
        }
    }
    CallMenuFunction(MenuScriptFunction::kRetrievePlayersSucceeded);
}

void NetworkStateMachineToMenuInterface::OnPlayerInfoResult(const Counted<OnlinePlayerStats>& player, bool received)
{
    // RequestPlayerInfo and the detailed lobby list use the same state and callbacks. An answer
    // accepted as the result of a blocking request stops here and does not touch the list or its
    // count.
    if (WriteLobbyResult(received ? LobbyCode::kPlayerInfoReceived : LobbyCode::kPlayerInfoFailed))
    {
        return;
    }
    // The count check keeps an uncounted answer from taking mPendingPlayerInfo below zero.
    if (LobbyProgress != LobbyCode::kLobbyPlayersPending || !player || mPendingPlayerInfo <= 0)
    {
        return;
    }
    if (LobbyPlayer* entry = FindLobbyPlayer(player->mPlayerId))
    {
        // A player stays listed only if the info arrived, names the current channel and gives a
        // status of chatting or playing. Anything else clears the mark, and FinishLobbyList then
        // removes the entry.
        const bool here = received && player->mChannelId == mCurrentChannelId &&
                          (player->mStatus == kPlayerChatting || player->mStatus == kPlayerPlaying);
        if (!here)
        {
            entry->mSeen = false;
        }
        else if (entry->mSeen)
        {
            CallLobbyPlayerFunction(MenuScriptFunction::kUpdateLobbyPlayer, player.Get(), true);
        }
        else
        {
            entry->mSeen = true;
            CallLobbyPlayerFunction(MenuScriptFunction::kAddLobbyPlayer, player.Get(), true);
        }
    }
    // Both conditions are needed. If the first player's answer comes before the second player is
    // listed, the count goes from 1 to 0 too early, and mLobbyListComplete, still false, holds the
    // finish back.
    if (--mPendingPlayerInfo == 0 && mLobbyListComplete)
    {
        FinishLobbyList();
    }
}

void NetworkStateMachineToMenuInterface::OnPlayerInfo(const Counted<OnlinePlayerStats>& player)
{
    OnPlayerInfoResult(player, true);
}

void NetworkStateMachineToMenuInterface::OnPlayerInfoFailed(const Counted<OnlinePlayerStats>& player)
{
    OnPlayerInfoResult(player, false);
}

// Blocks until the info request is answered and returns true only if the info was received. A null
// player returns false without opening the panel.
bool NetworkStateMachineToMenuInterface::RequestPlayerInfo(OnlinePlayerStats* player)
{
    if (player == nullptr)
    {
        return false;
    }
    const String title("$Online.RequestPlayerInfoTitle");
    DialogBox& dialog = GetDialog();
    dialog.ClearControls();
    dialog.mDone = false;
    dialog.mResult = DialogBox::kNoResult;
    dialog.SetHeader(title);
    dialog.SetText(String("$Online.RequestPlayerInfoText"));
    ShowLobbyDialog();
    RunPending(LobbyCode::kPlayerInfoPending,
               std::make_unique<GetPlayerInfoState>(Counted<OnlinePlayerStats>(player), this));
    if (LobbyProgress == LobbyCode::kPlayerInfoFailed)
    {
        (void)LobbyMessageBox(title, String("$Online.RequestPlayerInfoFailed"), kButtonOk);
    }
    HideLobbyDialog();
    return LobbyProgress == LobbyCode::kPlayerInfoReceived;
}

void NetworkStateMachineToMenuInterface::AddBuddy(OnlinePlayerStats* player)
{
    if (player == nullptr)
    {
        return;
    }
    // Holds a reference for the whole call. The question pumps frames, and a callback in that time
    // could replace the owner's pointer, such as mFoundPlayer when the call comes from
    // BuddyAddByNameRequest.
    const Counted<OnlinePlayerStats> held(player);
    GetDialog().SetHeader(FormatWithName("AddBuddyTitle", *held));
    const bool confirmed = AskYesNo(FormatWithName("AddBuddyText", *held), "$Conditions.Yes", "$Conditions.No");
    HideLobbyDialog();
    if (confirmed && mBuddyManager)
    {
        mBuddyManager->RequestAddBuddy(held);
    }
}

// Looks the name up and passes the player found to AddBuddy, which asks for confirmation. The
// result says whether the player was found, so it is true even if the user then answers no.
bool NetworkStateMachineToMenuInterface::BuddyAddByNameRequest(const String& name)
{
    const String title = FormatWithName("AddBuddyByNameTitle", name);
    const OnlinePlayerStats* local = GetLocalPlayerStats();
    // The comparison ignores case, so "PLAYER" is refused for a local player named "Player".
    // Without local stats the check is skipped.
    if (local != nullptr && name.EqualsNoCase(local->mName))
    {
        (void)LobbyMessageBox(title, String("$Online.AddBuddyCantAddYourself"), kButtonOk);
        return false;
    }
    GetDialog().SetHeader(title);
    GetDialog().SetText(FormatWithName("AddBuddyByNameText", name));
    ShowLobbyDialog();
    RunPending(LobbyCode::kFindPlayerPending, std::make_unique<FindPlayerByNameState>(name, this));
    // Saved now because the dialogs below pump frames, during which LobbyProgress may change.
    const bool found = LobbyProgress == LobbyCode::kPlayerFound;
    if (found && mFoundPlayer)
    {
        AddBuddy(mFoundPlayer.Get());
    }
    else
    {
        (void)LobbyMessageBox(title, FormatWithName("AddBuddyByNameError", name), kButtonOk);
    }
    HideLobbyDialog();
    return found;
}

void NetworkStateMachineToMenuInterface::OnPlayerFound(const Counted<OnlinePlayerStats>& player)
{
    // The stored player changes only if the result was accepted, so an answer nobody waits for
    // leaves mFoundPlayer as it was.
    if (WriteLobbyResult(LobbyCode::kPlayerFound))
    {
        mFoundPlayer = player;
    }
}

void NetworkStateMachineToMenuInterface::OnPlayerNotFound(const String& /*name*/)
{
    if (WriteLobbyResult(LobbyCode::kPlayerNotFound))
    {
        mFoundPlayer = nullptr;
    }
}

// Returns true once the user has confirmed, even if the removal then fails; the failure is shown
// on the panel. False means a null player or an answer other than yes.
bool NetworkStateMachineToMenuInterface::RemoveBuddy(OnlinePlayerStats* player)
{
    if (player == nullptr)
    {
        return false;
    }
    const Counted<OnlinePlayerStats> held(player);
    DialogBox& dialog = GetDialog();
    dialog.SetHeader(String("$Online.RemoveBuddyTitle"));
    if (!AskYesNo(FormatWithName("RemoveBuddyText", *held), "$Conditions.Yes", "$Conditions.No"))
    {
        HideLobbyDialog();
        return false;
    }
    dialog.SetText(FormatWithName("RemovingBuddyText", *held));
    // Set before the request so that its result is not overwritten. Without a buddy manager it
    // stays pending, which the check below treats as a failed removal.
    LobbyProgress = LobbyCode::kBuddyRemovePending;
    if (mBuddyManager)
    {
        mBuddyManager->RequestRemoveBuddy(held);
        WaitWhilePending(LobbyCode::kBuddyRemovePending);
    }
    if (LobbyProgress != LobbyCode::kBuddyRemoved)
    {
        dialog.SetText(FormatWithName("RemoveBuddyError", *held));
        dialog.AddControl(kKeyConfirm, String("$PauseMenu.OK"));
        // Clears the answer left from the yes/no question; otherwise the loop could end before the
        // user has read the error.
        dialog.mDone = false;
        dialog.mResult = DialogBox::kNoResult;
        while (dialog.mResult == DialogBox::kNoResult && IsHostRunning())
        {
            PumpLobbyFrame();
        }
        dialog.RemoveControl(kKeyConfirm);
    }
    HideLobbyDialog();
    return true;
}

// Offers three choices: accept and decline are sent to the buddy manager and return true, while
// the third sends nothing and returns false. True therefore means that an answer went out, not
// that the buddy was accepted.
bool NetworkStateMachineToMenuInterface::ConfirmAddBuddy(OnlinePlayerStats* player)
{
    if (player == nullptr)
    {
        return false;
    }
    const Counted<OnlinePlayerStats> held(player);
    DialogBox& dialog = GetDialog();
    dialog.SetHeader(String("$Online.ConfirmAddBuddyTitle"));
    dialog.SetText(FormatWithName("ConfirmAddBuddyText", *held));
    dialog.AddControl(kKeyConfirm, String("$Online.ConfirmAddBuddyAccept"));
    dialog.AddControl(kKeyCancel, String("$Online.ConfirmAddBuddyDecline"));
    dialog.AddControl(kKeySquare, String("$Online.ConfirmAddBuddyCancel"));
    dialog.mDone = false;
    dialog.mResult = DialogBox::kNoResult;
    ShowLobbyDialog();
    while (dialog.mResult == DialogBox::kNoResult && IsHostRunning())
    {
        PumpLobbyFrame();
    }
    // Copied before the panel is taken down, as the shared dialog may be reset from then on.
    const int32_t answer = dialog.mResult;
    dialog.RemoveControl(kKeyConfirm);
    dialog.RemoveControl(kKeyCancel);
    dialog.RemoveControl(kKeySquare);
    HideLobbyDialog();
    if ((answer != kKeyConfirm && answer != kKeyCancel) || !mBuddyManager)
    {
        // The request stays pending.
        return false;
    }
    mBuddyManager->AnswerBuddyRequest(held, answer == kKeyConfirm);
    return true;
}

void NetworkStateMachineToMenuInterface::SendBuddyChatMessage(OnlinePlayerStats* player)
{
    if (player == nullptr)
    {
        return;
    }
    const Counted<OnlinePlayerStats> held(player);
    if (!IsBuddy(*held))
    {
        (void)LobbyMessageBox(String("$Online.CantSendBuddyMessage"), FormatWithName("PlayerIsntBuddy", *held),
                              kButtonOk);
        return;
    }
    // Kept in a local so that the menu whose input is switched off here is the one that gets it
    // back at the end, even if Current changes meanwhile.
    ZORMenu* menu = ZORMenu::Current;
    if (menu != nullptr)
    {
        menu->mInputEnabled = false;
    }
    auto keyboard = std::make_unique<VirtualKeyboard>();
    keyboard->Open();
    keyboard->SetDescription(ExpandLocalizedText(String("$Online.VirtualKeyboardChatDescription")));
    keyboard->SetText(String());
    keyboard->mState = VirtualKeyboard::kWaitingForRelease;
    keyboard->SetMaxLength(kBuddyMessageCharacters);
    // This loop stands in for PumpLobbyFrame because the keyboard must be drawn between the menu's
    // DrawFrame and PresentFrame. It therefore has to update the state machine and the clock
    // itself, or network work would stall while the user types.
    while (!keyboard->IsDone() && IsHostRunning())
    {
        const bool running = IsLobbyClientRunning();
        GetMachine().Update(running, running);
        const float dt = AdvanceClock();
        if (menu != nullptr)
        {
            menu->DrawFrame();
        }
        ControllerDevice* pad = ZORMenu::GetInputPad();
        PadReading reading = {};
        // A missing pad or a failed read gives an empty reading, so the keyboard never acts on
        // half-filled data; keyboard input still works.
        if (pad == nullptr || !pad->Update(&reading))
        {
            reading = PadReading{};
        }
        keyboard->HandleInput(reading, ZORMenu::GetInputKeyboard());
        keyboard->Update(dt);
        keyboard->Draw();
        if (menu != nullptr)
        {
            menu->PresentFrame();
        }
    }
    // Leaving the keyboard in any other state, or a stopping host, sends nothing and goes straight
    // to restoring the menu's input.
    if (keyboard->mState == VirtualKeyboard::kAccepted)
    {
        DialogBox& dialog = GetDialog();
        dialog.mDone = false;
        dialog.mResult = DialogBox::kNoResult;
        dialog.SetHeader(String("$Online.SendingMessageTitle"));
        dialog.SetText(FormatWithName("SendingMessageText", *held));
        ShowLobbyDialog();
        RunPending(LobbyCode::kBuddyMessagePending, std::make_unique<SendChatMessageState>(
                                                        keyboard->mEditText, held->mPlayerId, kBuddyMessageKind, this));
        HideLobbyDialog();
    }
    // The pad goes back to the menu whatever the keyboard ended with.
    if (menu != nullptr)
    {
        menu->mInputEnabled = true;
    }
}

// This and OnChatMessageFailed both replace kBuddyMessagePending, which ends the wait in
// SendBuddyChatMessage.
void NetworkStateMachineToMenuInterface::OnChatMessageSent()
{
    (void)WriteLobbyResult(LobbyCode::kBuddyMessageSent);
}

void NetworkStateMachineToMenuInterface::OnChatMessageFailed()
{
    (void)WriteLobbyResult(LobbyCode::kBuddyMessageFailed);
}
