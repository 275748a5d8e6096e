/*
 * Carries what lobby requests have in common: an id, a time-out window, the message id that ties
 * an answer to its request, and the tables that turn kit and server codes into a RequestStatus. A
 * request stamps its record before sending it and passes the kit's return code to MapKitResult.
 * Its callback lets MatchResponse accept the answer before reading further, then maps the server's
 * status. The outcome is left in mStatus, where NetworkStateMachine finds it on a later step.
 */
#include "online/lobby/NetworkState.h"

#include "base/system/Report.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/LobbyRecords.h"
#include "online/lobby/NetworkStateMachine.h"

#include <cstring>

int32_t CurrentLobbyConnection = -1;

namespace
{
int32_t gNextStateId = 0;
} // namespace

NetworkState::NetworkState()
{
    // After 2147483647 the id -2147483648 is given out once; the next constructor then sets the
    // negative counter to -1, and the increment makes it 0.
    if (gNextStateId < 0)
    {
        gNextStateId = -1;
    }
    // Wraps as the counter of a 32-bit word does: after the largest id the smallest, then on from 0.
    gNextStateId = static_cast<int32_t>(static_cast<uint32_t>(gNextStateId) + 1u);
    mId = gNextStateId;
    // The time-out window opens here and not at Start, so time spent idle in the queue counts
    // against it.
    mStartTime = NetworkStateMachine::GetGameTime();
}

NetworkState::~NetworkState() = default;

void NetworkState::Start()
{
    // A state that does not override Start has nothing to wait for and is done at once.
    mStatus = RequestDone;
}

void NetworkState::Touch()
{
    mStartTime = NetworkStateMachine::GetGameTime();
}

void NetworkState::CopySessionKey(char* key)
{
    if (TalvexGetSessionKey(key) != 0)
    {
        std::memset(key, 0, kSessionKeyBytes);
    }
}

void NetworkState::StampRequest(int32_t requestType, void* record)
{
    char key[kSessionKeyBytes];
    CopySessionKey(key);
    if (TalvexMakeMessageId(key, requestType, record) != 0)
    {
        std::memset(record, 0, kMessageIdBytes);
        static_cast<char*>(record)[0] = '1';
    }
    std::memcpy(mMessageId, record, kMessageIdBytes);
    mMessageId[kMessageIdBytes - 1] = '\0';
}

bool NetworkState::MatchResponse(int32_t connection, int32_t size, const void* answer)
{
    // The id is read before any state looks at the rest, so a shorter answer is nobody's.
    if (mStatus != RequestPending || connection != CurrentLobbyConnection || answer == nullptr ||
        size < static_cast<int32_t>(kMessageIdBytes))
    {
        return false;
    }
    // strncmp stops at the terminator, so bytes behind a shorter id play no part in the match.
    if (std::strncmp(static_cast<const char*>(answer), mMessageId, kMessageIdBytes) != 0)
    {
        return false;
    }
    // Each matching piece of a long answer reopens the window; the time-out limits the gap between
    // pieces, not the whole transfer.
    Touch();
    return true;
}

int32_t NetworkState::KitStatus(int32_t code)
{
    // MapKitResult tests for 0 and -14 by itself, so a change to the accepted codes has to be made
    // in both places.
    switch (code)
    {
        case 0:
        case -14:
            return RequestPending; // accepted
        case -19:
        case -18:
        case -15:
        case -4:
        case -1:
            return RequestFailed;
        case -17:
        case -16:
        case -11:
        case -3:
        case -2:
            return RequestDenied;
        case -13:
        case -12:
        case -10:
        case -8:
        case -7:
        case -6:
        case -5:
            return RequestError;
        default:
            return RequestInvalid;
    }
}

int32_t NetworkState::ServerStatus(int32_t code)
{
    switch (code)
    {
        case 0:
        case 1:
        case 2:
        case 4:
        case -997:
            return RequestDone;
        case -987:
            return RequestFailed;
        case -1000:
        case -996:
        case -979:
        case -969:
            return RequestDenied;
        // An unknown server code is an Error, while an unknown kit code is Invalid, for which the
        // machine runs no result operation.
        default:
            return RequestError;
    }
}

bool NetworkState::MapKitResult(int32_t code)
{
    mResultCode = code;
    mTransportError = TalvexGetLastTransportError();
    // An accepted request keeps its status; the caller sets RequestPending itself.
    if (code == 0 || code == -14)
    {
        return true;
    }
    mStatus = KitStatus(code);
    return false;
}

void NetworkState::MapServerStatus(int32_t code)
{
    mResultCode = code;
    mTransportError = TalvexGetLastTransportError();
    mStatus = ServerStatus(code);
}

void NetworkState::TakeStatusAnswer(int32_t connection, int32_t size, const void* answer, bool otherIsError)
{
    if (!MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    if (!ReadAnswerStatus(answer, size, status))
    {
        ReportUnder("online", "A lobby answer of %d bytes is too short for its status", size);
        mStatus = RequestError;
        return;
    }
    if (status == 0)
    {
        mStatus = RequestDone;
        return;
    }
    // Mapping comes first even when otherIsError replaces the status, because it also keeps the
    // code and the transport error. A status of 1 would map to Done, for example, and ends as
    // Error with the flag set.
    MapServerStatus(status);
    if (otherIsError)
    {
        mStatus = RequestError;
    }
}
