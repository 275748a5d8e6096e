#include "online/lobby/GameStates.h"

#include "base/system/Report.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/LobbyRecords.h"

#include <string.h>

#include <cstring>

namespace
{

SetGameListFilterState* gFilter = nullptr;
GetGameListState* gGameList = nullptr;
CreateGameState* gCreateGame = nullptr;
JoinGameState* gJoinGame = nullptr;
GetGameInfoState* gGameInfo = nullptr;

constexpr size_t kListBytes = 400;
constexpr size_t kInfoBytes = 392;
constexpr size_t kJoinAnswerBytes = 32 + WorldConnectionBlock::kSize;

int32_t Word(const void* answer, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(answer) + offset, sizeof value);
    return value;
}

uint16_t Half(const void* answer, size_t offset)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(answer) + offset;
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The status of an answer at least of the size; false, with the state ended in Error, for a shorter one.
bool TakeStatus(NetworkState& state, const char* what, const void* answer, int32_t size, size_t least, int32_t& status)
{
    if (!ReadAnswerStatus(answer, size, status) || (status == 0 && static_cast<size_t>(size) < least))
    {
        ReportUnder("online", "A %s answer of %d bytes is malformed", what, size);
        state.SetStatus(RequestError);
        return false;
    }
    return true;
}

} // namespace

String CutGameName(const String& name)
{
    const char* tilde = std::strchr(name.GetText(), '~');
    return tilde ? String(name.GetText(), static_cast<int>(tilde - name.GetText())) : name;
}

SetGameListFilterState::SetGameListFilterState(int32_t filter, SetGameListFilterListener* listener)
    : mFilter(filter), mListener(listener)
{
    gFilter = this;
}

SetGameListFilterState::~SetGameListFilterState()
{
    gFilter = nullptr;
}

void SetGameListFilterState::Start()
{
    uint8_t record[52] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, 10);
    PutRecordWord(record, 44, 2);
    PutRecordWord(record, 48, mFilter);
    if (MapKitResult(TalvexSetGameListFilter(record, &SetGameListFilterState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void SetGameListFilterState::OnAnswer(int32_t, int32_t size, int32_t, const void* answer)
{
    SetGameListFilterState* state = gFilter;
    int32_t status = 0;
    if (!state || !TakeStatus(*state, "game list filter", answer, size, 28, status))
    {
        return;
    }
    if (status == 0)
    {
        state->mStatus = RequestDone;
        return;
    }
    state->MapServerStatus(status);
}

GetGameListState::GetGameListState(int32_t pageIndex, int32_t pageSize, GetGameListListener* listener)
    : mPageIndex(pageIndex), mPageSize(pageSize), mListener(listener)
{
    gGameList = this;
}

GetGameListState::~GetGameListState()
{
    gGameList = nullptr;
}

void GetGameListState::Start()
{
    uint8_t record[26] = {};
    StampRequest(kRequestType, record);
    record[22] = static_cast<uint8_t>(mPageIndex);
    record[23] = static_cast<uint8_t>(mPageIndex >> 8);
    record[24] = static_cast<uint8_t>(mPageSize);
    record[25] = static_cast<uint8_t>(mPageSize >> 8);
    if (MapKitResult(TalvexGetGameList(record, &GetGameListState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void GetGameListState::Poll()
{
    if (mReleased)
    {
        mStatus = RequestDone;
    }
}

void GetGameListState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetGameListState* state = gGameList;
    int32_t status = 0;
    if (!state || !state->MatchResponse(connection, size, answer) ||
        !TakeStatus(*state, "game list", answer, size, kListBytes, status))
    {
        return;
    }
    if (status == 1)
    {
        state->mReleased = true; // no game on the page
        return;
    }
    if (status != 0)
    {
        state->MapServerStatus(status);
        return;
    }
    Counted<GameSettings> game = NewLobbyGame();
    if (!game)
    {
        state->SetStatus(RequestError);
        return;
    }
    game->SetGameName(CutGameName(ReadAnswerText(answer, size, 76, 64)));
    game->SetWorldId(Word(answer, 28));
    game->SetPlayerCount(Half(answer, 32));
    game->SetMinPlayers(Half(answer, 34));
    game->SetMaxPlayers(Half(answer, 36));
    game->SetSettingsText(ReadAnswerText(answer, size, 140, 256));
    game->SetLevel(Word(answer, 40));
    game->SetSkillLevel(Word(answer, 44));
    game->SetWorldStatus(Word(answer, 68));
    game->SetRules(Word(answer, 48));
    game->SetGeneric1(Word(answer, 52));
    game->SetGeneric2(Word(answer, 56));
    game->SetGeneric3(Word(answer, 60));
    if (game->GetSettingsText().GetLength() > 0)
    {
        state->mListener->OnGame(game);
    }
    if (static_cast<const uint8_t*>(answer)[396] != 0)
    {
        state->mReleased = true;
    }
}

CreateGameState::CreateGameState(Counted<GameSettings> game, CreateGameListener* listener)
    : mGame(std::move(game)), mListener(listener)
{
    gCreateGame = this;
}

CreateGameState::~CreateGameState()
{
    Release();
}

void CreateGameState::Release()
{
    if (gCreateGame == this)
    {
        gCreateGame = nullptr;
    }
}

void CreateGameState::Start()
{
    Touch();
    uint8_t* record = mGame->GetGameRecord().mBytes;
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    if (MapKitResult(TalvexCreateGame(record, &CreateGameState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void CreateGameState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    CreateGameState* state = gCreateGame;
    int32_t status = 0;
    if (!state || !state->MatchResponse(connection, size, answer) ||
        !TakeStatus(*state, "create game", answer, size, 32, status))
    {
        return;
    }
    if (status == 0)
    {
        state->mGame->SetWorldId(Word(answer, 28));
        state->mStatus = RequestDone;
        return;
    }
    state->mGame->SetWorldId(-1);
    if (status == -967 || status == -975)
    {
        state->mErrorCode = status == -967 ? 1 : 0;
        state->mResultCode = status;
        state->mStatus = RequestError;
        return;
    }
    state->mErrorCode = 2;
    state->MapServerStatus(status);
}

void CreateGameState::OnDone()
{
    Release();
    mListener->OnGameCreated();
}

void CreateGameState::Fail(int32_t code)
{
    Release();
    mListener->OnCreateGameFailed(code);
}

JoinGameState::JoinGameState(Counted<GameSettings> game, JoinGameListener* listener)
    : mGame(std::move(game)), mListener(listener)
{
    gJoinGame = this;
}

JoinGameState::~JoinGameState()
{
    Release();
}

void JoinGameState::Release()
{
    if (gJoinGame == this)
    {
        gJoinGame = nullptr;
    }
}

void JoinGameState::Start()
{
    uint8_t record[196] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    const LobbyGameRecord& game = mGame->GetGameRecord();
    PutRecordWord(record, 40, mGame->GetWorldId());
    std::memcpy(record + 48, game.mBytes + LobbyGameRecord::kPasswordOffset, LobbyGameRecord::kPasswordSize);
    record[48 + LobbyGameRecord::kPasswordSize - 1] = '\0';
    PutRecordWord(record, 80, game.GetWord(LobbyGameRecord::kWorldKindOffset));
    const int32_t code = TalvexJoinGame(record, &JoinGameState::OnAnswer);
    explicit_bzero(record, sizeof record);
    if (MapKitResult(code))
    {
        mStatus = RequestPending;
    }
}

void JoinGameState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    JoinGameState* state = gJoinGame;
    int32_t status = 0;
    if (!state || !state->MatchResponse(connection, size, answer) ||
        !TakeStatus(*state, "join game", answer, size, kJoinAnswerBytes, status))
    {
        return;
    }
    if (status == 0)
    {
        std::memcpy(state->mGame->GetConnectionBlock().mBytes, static_cast<const uint8_t*>(answer) + 32,
                    WorldConnectionBlock::kSize);
        state->mStatus = RequestDone;
        return;
    }
    const int32_t code = status == -985 ? 1 : status == -978 ? 2 : status == -972 ? 3 : 0;
    state->mErrorCode = code;
    if (code != 0)
    {
        state->mResultCode = status;
        state->mStatus = RequestError;
        return;
    }
    state->MapServerStatus(status);
}

void JoinGameState::OnDone()
{
    Release();
    mListener->OnGameJoined();
}

void JoinGameState::Fail(int32_t code)
{
    Release();
    mListener->OnJoinGameFailed(code);
}

GetGameInfoState::GetGameInfoState(Counted<GameSettings> game, GetGameInfoListener* listener)
    : mGame(std::move(game)), mListener(listener)
{
}

GetGameInfoState::~GetGameInfoState()
{
    Release();
}

void GetGameInfoState::Release()
{
    if (gGameInfo == this)
    {
        gGameInfo = nullptr;
    }
}

void GetGameInfoState::Start()
{
    if (gGameInfo && gGameInfo != this)
    {
        return; // another one is out: this one waits Idle
    }
    uint8_t record[44] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, mGame->GetWorldId());
    if (MapKitResult(TalvexGetGameInfo(record, &GetGameInfoState::OnAnswer)))
    {
        mStatus = RequestPending;
        gGameInfo = this;
    }
    else
    {
        mStatus = RequestError;
    }
}

void GetGameInfoState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetGameInfoState* state = gGameInfo;
    int32_t status = 0;
    if (!state || !state->MatchResponse(connection, size, answer) ||
        !TakeStatus(*state, "game information", answer, size, kInfoBytes, status))
    {
        return;
    }
    if (status != 0)
    {
        state->MapServerStatus(status);
        return;
    }
    GameSettings& game = *state->mGame;
    game.SetMinPlayers(Word(answer, 32));
    game.SetMaxPlayers(Word(answer, 36));
    game.SetPlayerCount(Word(answer, 48));
    game.SetGameName(CutGameName(ReadAnswerText(answer, size, 308, 64)));
    game.SetSettingsText(ReadAnswerText(answer, size, 52, 256));
    game.SetLevel(Word(answer, 40));
    game.SetSkillLevel(Word(answer, 44));
    game.SetWorldStatus(Word(answer, 388));
    game.SetRules(Word(answer, 372));
    game.SetGeneric1(Word(answer, 376));
    game.SetGeneric2(Word(answer, 380));
    game.SetGeneric3(Word(answer, 384));
    state->mStatus = RequestDone;
}

void GetGameInfoState::OnDone()
{
    Release();
    mListener->OnGameInfo(mGame);
}

void GetGameInfoState::Fail()
{
    Release();
    mListener->OnGameInfoFailed(mGame);
}

void UpdateGameWorldState::Start()
{
    GameWorldUpdateRecord record;
    mGame->BuildWorldUpdateRecord(record);
    CopySessionKey(reinterpret_cast<char*>(record.mBytes));
    if (MapKitResult(TalvexUpdateGameWorld(record.mBytes)))
    {
        mStatus = RequestDone;
    }
}
