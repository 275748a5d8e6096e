/*
 * Sends the buddy requests to the Talvex lobby as packed byte records and turns the answers into
 * listener calls. Start fills a record, hands it over with a static callback and sets the state
 * pending; OnAnswer then moves mStatus on, and the state's end handlers tell the listener or free
 * its slot. The callbacks get no object pointer, so a file-level pointer per answered request type
 * names the state that the answer is for. The two list requests get one entry per answer until a
 * status of 1 or a nonzero last byte ends them.
 */
#include "online/lobby/BuddyStates.h"

#include "base/system/Report.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/LobbyRecords.h"
#include "online/session/OnlineBuild.h"

#include <strings.h>

#include <cstring>

namespace
{

// Set by the constructor, not by Start, so answers go to the state built last. The three below are
// taken in Start and held by one state at a time.
GetBuddyStatusState* gBuddyStatus = nullptr;
GetBuddyRequestsState* gBuddyRequests = nullptr;
AddBuddyState* gAddBuddy = nullptr;
RemoveBuddyState* gRemoveBuddy = nullptr;

// Cuts from the first tilde on: "Duel~7" becomes "Duel", and text without a tilde comes back
// whole.
String CutAtTilde(const String& text)
{
    const char* tilde = std::strchr(text.GetText(), '~');
    return tilde ? String(text.GetText(), static_cast<int>(tilde - text.GetText())) : text;
}

// The lobby middleware's own channels (their names hold its name) are no place to show a buddy in.
bool IsMiddlewareChannel(const String& channel)
{
    return strcasestr(channel.GetText(), "talvex") != nullptr;
}

// Gives the slot to the state if it is free or already its own, and otherwise changes nothing.
// Callers compare the slot with themselves afterwards and return without sending if they lost,
// leaving mStatus as it was.
template <typename State>
void TakeOne(State*& current, State* state)
{
    if (current && current != state)
    {
        return;
    }
    current = state;
}

} // namespace

GetBuddyStatusState::GetBuddyStatusState(GetBuddyStatusListener* listener) : mListener(listener)
{
    gBuddyStatus = this;
}

GetBuddyStatusState::~GetBuddyStatusState()
{
    gBuddyStatus = nullptr;
}

void GetBuddyStatusState::Start()
{
    uint8_t record[21] = {};
    StampRequest(kRequestType, record);
    if (MapKitResult(TalvexGetBuddyStatus(record, &GetBuddyStatusState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void GetBuddyStatusState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetBuddyStatusState* state = gBuddyStatus;
    int32_t status = 0;
    int32_t values[4] = {}; // account, status, channel id, game id
    uint8_t last = 0;
    // An answer that does not match the request in flight is dropped before its fields are read,
    // and the state goes on waiting.
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    // Reading the byte at 204 along with the words makes sure the whole entry is there. Shorter
    // answers end the request as an error, and no half-read buddy reaches the listener.
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerWord(answer, size, 28, values[0]) ||
        !ReadAnswerWord(answer, size, 64, values[1]) || !ReadAnswerWord(answer, size, 68, values[2]) ||
        !ReadAnswerWord(answer, size, 72, values[3]) || !ReadAnswerByte(answer, size, 204, last))
    {
        ReportUnder("online", "A buddy status answer of %d bytes is malformed", size);
        state->mStatus = RequestError;
        return;
    }
    // The end of the list with no entry in this answer, which is also how an empty list finishes.
    if (status == 1)
    {
        state->mStatus = RequestDone;
        return;
    }
    if (status != 0)
    {
        state->MapServerStatus(status);
        return;
    }
    Counted<OnlinePlayerStats> player = NewLobbyPlayer();
    player->SetPlayerName(ReadAnswerText(answer, size, 32, 32));
    player->mPlayerId = values[0];
    // Values outside 0 to 3 are not taken over; the new player keeps the status it was created
    // with.
    if (values[1] >= 0 && values[1] <= 3)
    {
        player->mStatus = values[1];
    }
    // The text fields lie back to back: the channel name fills 76 to 139, the game name 140 to
    // 203, and the last-entry flag follows at 204.
    const String game = ReadAnswerText(answer, size, 140, 64);
    const String channel = ReadAnswerText(answer, size, 76, 64);
    player->mGame = kOnlineAlternateBuild ? game : CutAtTilde(game);
    player->mGameId = values[3];
    player->mChannel = kOnlineAlternateBuild || !IsMiddlewareChannel(channel) ? channel : String();
    player->mChannelId = values[2];
    // The entry is reported before the state can become done, so the last buddy is marked by the
    // time the listener sweeps its list.
    state->mListener->OnBuddyStatus(player);
    if (last != 0)
    {
        state->mStatus = RequestDone;
    }
}

GetBuddyRequestsState::~GetBuddyRequestsState()
{
    Release();
}

void GetBuddyRequestsState::Release()
{
    // Only the holder may free the slot. A state that never got its turn also runs this from its
    // destructor and must not cut off the one in flight.
    if (gBuddyRequests == this)
    {
        gBuddyRequests = nullptr;
    }
}

void GetBuddyRequestsState::Start()
{
    TakeOne(gBuddyRequests, this);
    if (gBuddyRequests != this)
    {
        return;
    }
    uint8_t record[21] = {};
    StampRequest(kRequestType, record);
    if (MapKitResult(TalvexGetBuddyRequests(record, &GetBuddyRequestsState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void GetBuddyRequestsState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetBuddyRequestsState* state = gBuddyRequests;
    int32_t status = 0;
    int32_t account = 0;
    uint8_t last = 0;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerWord(answer, size, 28, account) ||
        !ReadAnswerByte(answer, size, 68, last))
    {
        ReportUnder("online", "A buddy request answer of %d bytes is malformed", size);
        state->mStatus = RequestError;
        return;
    }
    if (status == 1)
    {
        state->mStatus = RequestDone;
        return;
    }
    // Other codes end the request as an error whatever they are; the code itself is kept in
    // mResultCode.
    if (status != 0)
    {
        state->mResultCode = status;
        state->mStatus = RequestError;
        return;
    }
    Counted<OnlinePlayerStats> player = NewLobbyPlayer();
    player->mPlayerId = account;
    player->SetPlayerName(ReadAnswerText(answer, size, 32, 32));
    if (state->mListener)
    {
        state->mListener->OnBuddyRequest(player);
    }
    // A nonzero flag ends the request with this entry; otherwise the state stays pending for the
    // next one.
    if (last != 0)
    {
        state->mStatus = RequestDone;
    }
}

AddBuddyState::~AddBuddyState()
{
    Release();
}

void AddBuddyState::Release()
{
    if (gAddBuddy == this)
    {
        gAddBuddy = nullptr;
    }
}

void AddBuddyState::Start()
{
    TakeOne(gAddBuddy, this);
    if (gAddBuddy != this)
    {
        return;
    }
    uint8_t record[48] = {};
    StampRequest(kRequestType, record);
    // The session key goes between the message id and the word at 40. It has to be in place before
    // the player id is written, as that word starts the next field.
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, mPlayer->mPlayerId);
    PutRecordWord(record, 44, 1);
    if (MapKitResult(TalvexAddBuddy(record, &AddBuddyState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void AddBuddyState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    // An answer that comes after the state released its slot finds null here and is dropped.
    if (gAddBuddy)
    {
        gAddBuddy->TakeStatusAnswer(connection, size, answer, false);
    }
}

void ConfirmBuddyRequestState::Start()
{
    uint8_t record[56] = {};
    StampRequest(kRequestType, record);
    // This word carries the decision and sits before the session key, so the key starts at 28 here
    // and not right after the message id.
    PutRecordWord(record, 24, mAccept ? 2 : -985);
    CopySessionKey(reinterpret_cast<char*>(record + 28));
    PutRecordWord(record, 48, mPlayer->mPlayerId);
    PutRecordWord(record, 52, 1);
    if (MapKitResult(TalvexConfirmBuddyRequest(record)))
    {
        // No callback is passed, so there is nothing to wait for: the state is done as soon as the
        // lobby client takes the call.
        mStatus = RequestDone;
    }
}

RemoveBuddyState::~RemoveBuddyState()
{
    Release();
}

void RemoveBuddyState::Release()
{
    if (gRemoveBuddy == this)
    {
        gRemoveBuddy = nullptr;
    }
}

void RemoveBuddyState::Start()
{
    TakeOne(gRemoveBuddy, this);
    if (gRemoveBuddy != this)
    {
        return;
    }
    uint8_t record[44] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, mPlayer->mPlayerId);
    if (MapKitResult(TalvexRemoveBuddy(record, &RemoveBuddyState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void RemoveBuddyState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    if (gRemoveBuddy)
    {
        gRemoveBuddy->TakeStatusAnswer(connection, size, answer, true);
    }
}

void RemoveBuddyState::OnDone()
{
    // The slot is freed before the listener is called, so it no longer points here whatever the
    // listener does next. Fail keeps the same order.
    Release();
    mListener->OnBuddyRemoved(mPlayer);
}

void RemoveBuddyState::Fail()
{
    Release();
    mListener->OnRemoveBuddyFailed(mPlayer);
}
