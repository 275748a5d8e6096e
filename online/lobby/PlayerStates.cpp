/*
 * Queries the lobby server about other players and sends it reports. For the three queries, Start
 * fills a zeroed byte record and sends it with a static callback, which finds its state through a
 * file-wide pointer, checks the answer and sets the status. OnDone or Fail then frees the pointer
 * and tells the listener how the query ended. While one query holds its pointer, another of the
 * same kind returns from Start unsent. The three reports take no answer and are done once their
 * send is accepted.
 */
#include "online/lobby/PlayerStates.h"

#include "base/system/Report.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/LobbyRecords.h"
#include "online/session/OnlineBuild.h"

#include <cstring>

namespace
{

// The static callbacks receive no state, so they look it up here; with a null pointer the answer
// is dropped. The destructors clear a pointer that still names their object, so a late answer
// cannot reach a deleted state.
PlayerListState* gPlayerList = nullptr;
GetPlayerInfoState* gPlayerInfo = nullptr;
FindPlayerByNameState* gFindPlayer = nullptr;

constexpr size_t kStatisticsBytes = PlayerStatisticsRecord::kSize;

// Keeps what stands before the first tilde: "Arena~7" gives "Arena", "~7" gives an empty text, and
// a text without a tilde comes back whole.
String CutAtTilde(const String& text)
{
    const char* tilde = std::strchr(text.GetText(), '~');
    return tilde ? String(text.GetText(), static_cast<int>(tilde - text.GetText())) : text;
}

// The lifetime statistics that a player answer carries at the offset (its size checked by the caller).
void ReadStatistics(OnlinePlayerStats& player, const void* answer, size_t offset)
{
    PlayerStatisticsRecord record;
    record.Read(static_cast<const uint8_t*>(answer) + offset, kStatisticsBytes);
    player.ReadStatisticsRecord(record);
}

// Ends the request with RequestError. The result is always false and the callbacks ignore it, so
// each must return by itself after the call.
bool Malformed(NetworkState& state, const char* what, int32_t size)
{
    ReportUnder("online", "A %s answer of %d bytes is malformed", what, size);
    state.SetStatus(RequestError);
    return false;
}

} // namespace

PlayerListState::PlayerListState(PlayerListListener* listener, int32_t listId, int32_t mode)
    : mListener(listener), mListId(listId), mMode(mode)
{
}

PlayerListState::~PlayerListState()
{
    Release();
}

// True only for the list that held the pointer. OnDone and Fail rely on this to tell the listener
// at most once per claim; a list that never got its turn tells it nothing.
bool PlayerListState::Release()
{
    if (gPlayerList != this)
    {
        return false;
    }
    gPlayerList = nullptr;
    return true;
}

void PlayerListState::Start()
{
    if (gPlayerList && gPlayerList != this)
    {
        return; // another list is out: this one waits Idle
    }
    // Claimed before the send, so even a refused send keeps the pointer until OnDone, Fail or the
    // destructor releases it.
    gPlayerList = this;
    int32_t code = 0;
    if (mMode == 0)
    {
        uint8_t record[44] = {};
        StampRequest(kGameType, record);
        PutRecordWord(record, 40, mListId);
        code = TalvexGetGamePlayerList(record, &PlayerListState::OnGamePlayer);
    }
    else if (mMode == 1)
    {
        uint8_t record[28] = {};
        StampRequest(kChannelType, record);
        PutRecordWord(record, 24, mListId);
        code = TalvexGetLobbyPlayerList(record, &PlayerListState::OnChannelPlayer);
    }
    else
    {
        return; // a mode of no list: nothing goes out, and the time-out ends it
    }
    if (MapKitResult(code))
    {
        mStatus = RequestPending;
    }
}

void PlayerListState::OnDone()
{
    if (Release())
    {
        mListener->OnPlayerListDone();
    }
}

void PlayerListState::Fail()
{
    if (Release())
    {
        mListener->OnPlayerListFailed();
    }
}

void PlayerListState::OnGamePlayer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    PlayerListState* state = gPlayerList;
    int32_t status = 0;
    int32_t account = 0;
    uint8_t last = 0;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    // The fields are read before the status is judged, so an end or refusal answer must also reach
    // the byte at 324 or it counts as malformed.
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerWord(answer, size, 28, account) ||
        !ReadAnswerByte(answer, size, 324, last))
    {
        Malformed(*state, "game player", size);
        return;
    }
    // Status 1 ends the list successfully without delivering a player; other nonzero values are
    // left to MapServerStatus.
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
    player->mPlayerId = account;
    player->SetPlayerName(ReadAnswerText(answer, size, 32, 32));
    // No status is taken from this answer: whoever is listed in a game gets 3.
    player->mStatus = 3;
    ReadStatistics(*player, answer, 64);
    // Players are handed over one answer at a time, so a list that fails later has already
    // delivered the earlier ones.
    state->mListener->OnPlayer(player);
    // The last flag arrives together with a player, so it is tested after the delivery; ending
    // sooner would lose that player.
    if (last != 0)
    {
        state->mStatus = RequestDone;
    }
}

void PlayerListState::OnChannelPlayer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    PlayerListState* state = gPlayerList;
    int32_t status = 0;
    int32_t account = 0;
    int32_t playerStatus = 0;
    int32_t gameId = 0;
    uint8_t last = 0;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerWord(answer, size, 28, account) ||
        !ReadAnswerWord(answer, size, 64, playerStatus) || !ReadAnswerWord(answer, size, 72, gameId) ||
        !ReadAnswerByte(answer, size, 204, last))
    {
        Malformed(*state, "channel player", size);
        return;
    }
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
    player->mPlayerId = account;
    player->SetPlayerName(ReadAnswerText(answer, size, 32, 32));
    // A value outside 0 to 3 is passed over and the player keeps the status it was created with: 2
    // is stored, 7 is not.
    if (playerStatus >= 0 && playerStatus <= 3)
    {
        player->mStatus = playerStatus;
    }
    const String game = ReadAnswerText(answer, size, 140, 64);
    player->mGame = kOnlineAlternateBuild ? game : CutAtTilde(game);
    player->mGameId = gameId;
    // The channel is the one that was asked for, not a value read from the answer.
    player->mChannelId = state->mListId;
    state->mListener->OnPlayer(player);
    if (last != 0)
    {
        state->mStatus = RequestDone;
    }
}

GetPlayerInfoState::GetPlayerInfoState(Counted<OnlinePlayerStats> player, GetPlayerInfoListener* listener)
    : mPlayer(std::move(player)), mListener(listener)
{
}

GetPlayerInfoState::~GetPlayerInfoState()
{
    Release();
}

void GetPlayerInfoState::Release()
{
    if (gPlayerInfo == this)
    {
        gPlayerInfo = nullptr;
    }
}

void GetPlayerInfoState::Start()
{
    if (gPlayerInfo && gPlayerInfo != this)
    {
        return;
    }
    uint8_t record[44] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, mPlayer->mPlayerId);
    // The pointer is claimed only after an accepted send, so a refused request does not hold up
    // the next one.
    if (MapKitResult(TalvexGetPlayerInfo(record, &GetPlayerInfoState::OnAnswer)))
    {
        mStatus = RequestPending;
        gPlayerInfo = this;
    }
}

void GetPlayerInfoState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetPlayerInfoState* state = gPlayerInfo;
    int32_t status = 0;
    int32_t playerStatus = 0;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    // A refusal may be short. Only status 0 requires the status word at 64 and the whole
    // statistics block from 72 on, which is read below without another size test.
    if (!ReadAnswerStatus(answer, size, status) || (status == 0 && (!ReadAnswerWord(answer, size, 64, playerStatus) ||
                                                                    static_cast<size_t>(size) < 72 + kStatisticsBytes)))
    {
        Malformed(*state, "player information", size);
        return;
    }
    if (status != 0)
    {
        state->MapServerStatus(status);
        return;
    }
    // The player given to the constructor is filled in place; a refused or malformed answer
    // returns above and leaves it unchanged.
    OnlinePlayerStats& player = *state->mPlayer;
    player.SetPlayerName(ReadAnswerText(answer, size, 28, 36));
    // Unlike the channel list, an unexpected value overwrites the old status: 3 stays 3, while 5
    // becomes 0.
    player.mStatus = playerStatus >= 1 && playerStatus <= 3 ? playerStatus : 0;
    ReadStatistics(player, answer, 72);
    state->mStatus = RequestDone;
}

void GetPlayerInfoState::OnDone()
{
    // Freed before the listener is told, so the listener can start another request of this kind
    // from inside its call.
    Release();
    if (mListener)
    {
        mListener->OnPlayerInfo(mPlayer);
    }
}

void GetPlayerInfoState::Fail()
{
    Release();
    if (mListener)
    {
        mListener->OnPlayerInfoFailed(mPlayer);
    }
}

FindPlayerByNameState::FindPlayerByNameState(const String& name, FindPlayerByNameListener* listener)
    : mName(name), mListener(listener)
{
}

FindPlayerByNameState::~FindPlayerByNameState()
{
    Release();
}

void FindPlayerByNameState::Release()
{
    if (gFindPlayer == this)
    {
        gFindPlayer = nullptr;
    }
}

void FindPlayerByNameState::Start()
{
    if (gFindPlayer && gFindPlayer != this)
    {
        return;
    }
    gFindPlayer = this;
    uint8_t record[70] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    // The name field covers bytes 38 to 69, the end of the 70-byte record.
    PutRecordText(record, 38, 32, mName.GetText());
    if (MapKitResult(TalvexFindPlayerByName(record, &FindPlayerByNameState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void FindPlayerByNameState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    FindPlayerByNameState* state = gFindPlayer;
    int32_t account = 0;
    int32_t status = 0;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    if (!ReadAnswerWord(answer, size, 24, account) || !ReadAnswerWord(answer, size, 28, status))
    {
        Malformed(*state, "find player", size);
        return;
    }
    // The refusal code is kept in mResultCode and the request ends in RequestError, without going
    // through MapServerStatus.
    if (status != 0)
    {
        state->mResultCode = status;
        state->mStatus = RequestError;
        return;
    }
    state->mFound = NewLobbyPlayer();
    // The answer supplies only the id; the name is the text that was searched for.
    state->mFound->SetPlayerName(state->mName);
    state->mFound->mPlayerId = account;
    state->mStatus = RequestDone;
}

void FindPlayerByNameState::OnDone()
{
    Release();
    mListener->OnPlayerFound(mFound);
}

void FindPlayerByNameState::Fail()
{
    Release();
    mListener->OnPlayerNotFound(mName);
}

void UpdatePlayerStatusState::Start()
{
    Touch();
    uint8_t record[24] = {};
    CopySessionKey(reinterpret_cast<char*>(record));
    // Only 1 and 2 are sent as they are; 3, for example, goes out as 0.
    PutRecordWord(record, 20, mStatusValue == 1 || mStatusValue == 2 ? mStatusValue : 0);
    if (MapKitResult(TalvexUpdatePlayerStatus(record)))
    {
        mStatus = RequestDone;
    }
}

void GameReportState::Start()
{
    uint8_t report[280] = {};
    CopySessionKey(reinterpret_cast<char*>(report));
    PutRecordWord(report, 20, mPlayer->mGameId);
    PlayerStatisticsRecord record;
    mPlayer->WriteStatisticsRecord(record);
    uint8_t statistics[kStatisticsBytes];
    record.Write(statistics);
    std::memcpy(report + 24, statistics, sizeof statistics);
    // The end-of-game report follows only when the statistics report was accepted.
    if (!MapKitResult(TalvexSendGameReport(report)))
    {
        return;
    }
    mStatus = RequestDone;
    if (mEndOfGame)
    {
        uint8_t end[294] = {};
        StampRequest(kEndOfGameType, end);
        CopySessionKey(reinterpret_cast<char*>(end + kMessageIdBytes));
        // The same statistics are sent again. Bytes 24 + 256 end the 280-byte report and 38 + 256
        // the 294-byte one, so a new statistics size must change all these numbers together.
        std::memcpy(end + 38, report + 24, 256);
        MapKitResult(TalvexSendEndGameReport(end));
    }
}

void PlayerReportState::Start()
{
    uint8_t record[124] = {};
    CopySessionKey(reinterpret_cast<char*>(record));
    // The fields leave no gap: the texts take bytes 24 to 87 and 88 to 119, and the last word 120
    // to 123.
    PutRecordWord(record, 20, mValueA);
    PutRecordText(record, 24, 64, mTextA.GetText());
    PutRecordText(record, 88, 32, mTextB.GetText());
    PutRecordWord(record, 120, mValueB);
    if (MapKitResult(TalvexSendPlayerReport(record)))
    {
        mStatus = RequestDone;
    }
}
