/*
 * Holds the two progress codes and decides which results may change them. A result is looked up in
 * a table of ranges, and a guarded one is written only over its own pending code. The
 * Get...Failure functions turn the failure codes of requests into result codes that can then be
 * written this way.
 */
#include "online/menus/LobbyProgress.h"

#include <initializer_list>

int32_t LobbyProgress = LobbyCode::kIdle;
int32_t GameInfoProgress = LobbyCode::kIdle;

namespace
{

// A run of result codes, both ends included, and the pending code they answer.
struct GuardedRange
{
    int32_t mFirst;
    int32_t mLast;
    int32_t mGuard;
};

using namespace LobbyCode;

// The ranges rely on the numbering in LobbyCode: 90 to 94 covers kGameCreated as well, though it
// is not named here. A new result code has to lie inside its request's range, or it is written
// unguarded.
const GuardedRange kGuardedResults[] = {
    {kConfigsListed, kConfigOtherError, kConfigListPending},
    {kAdapterStarted, kAdapterOtherFailure, kAdapterStartPending},
    {kLookupResolved, kLookupFailed, kLookupPending},
    {kUniverseConnected, kUniverseConnectFailed, kUniverseConnectPending},
    {kDisconnected, kDisconnected, kDisconnectPending},
    {kAuthConnected, kAuthConnectFailed, kAuthConnectPending},
    {kSessionCreated, kSessionFailed, kSessionPending},
    {kLocalizationDone, kLocalizationFailed, kLocalizationPending},
    {kSessionEnded, kSessionEndFailed, kSessionEndPending},
    {kRegistered, kRegisterFailed, kRegisterPending},
    {kDeleted, kDeleteFailed, kDeletePending},
    {kPolicyReceived, kPolicyFailed, kPolicyPending},
    {kNewsReceived, kNewsFailed, kNewsPending},
    {kLobbyOptionsDone, kLobbyOptionsFailed, kLobbyOptionsPending},
    {kBuddyListReceived, kBuddyListReceived, kBuddyListPending},
    {kBuddyRemoved, kBuddyRemoveFailed, kBuddyRemovePending},
    {kBuddyMessageSent, kBuddyMessageFailed, kBuddyMessagePending},
    {kLobbyConnected, kLobbyConnectFailed, kLobbyConnectPending},
    {kChannelListDone, kChannelListFailed, kChannelListPending},
    {kChannelJoined, kChannelJoinFailed, kChannelJoinPending},
    {kCreateNameFiltered, kCreateTimedOut, kCreateGamePending},
    {kGameListDone, kGameListFailed, kGameListPending},
    {kGameInfoDone, kGameInfoFailed, kGameInfoPending},
    {kGamePlayersDone, kGamePlayersFailed, kGamePlayersPending},
    {kJoined, kJoinTimedOut, kJoinPending},
    {kFilterDone, kFilterFailed, kFilterPending},
    {kLobbyPlayersComplete, kLobbyPlayersComplete, kLobbyPlayersPending},
    {kPlayerFound, kPlayerNotFound, kFindPlayerPending},
    {kPlayerInfoReceived, kPlayerInfoFailed, kPlayerInfoPending},
};

// A code, or the last one for any code beyond the table's.
int32_t Pick(int32_t code, std::initializer_list<int32_t> results)
{
    const int32_t last = int32_t(results.size()) - 1;
    // A negative code takes the last entry too. With five entries, codes 0 to 3 pick their own and
    // everything else picks the fifth.
    return results.begin()[code >= 0 && code < last ? code : last];
}

} // namespace

int32_t GetLobbyResultGuard(int32_t result)
{
    for (const GuardedRange& range : kGuardedResults)
    {
        if (result >= range.mFirst && result <= range.mLast)
        {
            return range.mGuard;
        }
    }
    return -1;
}

bool WriteLobbyResult(int32_t result)
{
    const bool gameInfo = result == kGameInfoDone || result == kGameInfoFailed;
    int32_t& progress = gameInfo ? GameInfoProgress : LobbyProgress;
    const int32_t guard = GetLobbyResultGuard(result);
    // The guard may be 0, as kConfigListPending is, so only a negative value means unguarded. A
    // late kJoined (105) finds 7 instead of 104 after the wait was given up, and is dropped.
    if (guard >= 0 && progress != guard)
    {
        return false;
    }
    progress = result;
    return true;
}

bool IsLobbyClientRunning()
{
    // Writing a code below 23 therefore also tells the frame pumps that the client does not run.
    return LobbyProgress >= kLobbyStarted;
}

int32_t GetConfigListFailure(int32_t code)
{
    // The order is that of the incoming codes, not of the constants: 2 gives kConfigCorruptedFile
    // (5) and 3 gives kConfigWrongFile (4).
    return Pick(code, {kConfigNoMemoryCard, kConfigNoFile, kConfigCorruptedFile, kConfigWrongFile, kConfigOtherError});
}

int32_t GetAdapterStartFailure(int32_t code)
{
    return Pick(code,
                {kAdapterNoInterface, kAdapterNoProvider, kAdapterBadAccount, kAdapterTimedOut, kAdapterOtherFailure});
}

// Reasons 1 to 5 give 51 to 55, and 6 or more gives kLoginFailed. Testing for a negative reason
// first also keeps reason - 1 from overflowing at the lowest value.
int32_t GetLoginFailure(int32_t reason)
{
    if (reason == 0)
    {
        return kLoginFailedNoReason;
    }
    // A negative reason is no reason the server gives: the plain failure.
    return reason < 0 ? kLoginFailed
                      : Pick(reason - 1, {kLoginNoAccount, kLoginBadPassword, kLoginAccountBanned, kLoginMachineBanned,
                                          kLoginAlreadyIn, kLoginFailed});
}

int32_t GetCreateGameFailure(int32_t code)
{
    // kCreateServerError stands twice because the last entry catches unknown codes: 2 and 9 both
    // give it, while 3 still gives kCreateTimedOut.
    return Pick(code,
                {kCreateNameExists, kCreateNameFiltered, kCreateServerError, kCreateTimedOut, kCreateServerError});
}

int32_t GetJoinGameFailure(int32_t code)
{
    // The general error is repeated at the end for the same purpose, so 4 gives kJoinTimedOut and
    // 5 gives kJoinGeneralError.
    return Pick(code,
                {kJoinGeneralError, kJoinLocked, kJoinBadPassword, kJoinBanned, kJoinTimedOut, kJoinGeneralError});
}
