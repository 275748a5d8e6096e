#include "online/lobby/ConnectionStates.h"

#include "base/system/Report.h"
#include "host/talvex/TalvexLobby.h"
#include "host/talvex/TalvexSession.h"
#include "online/lobby/LobbyRecords.h"
#include "online/session/NetworkSystem.h"

#include <cstring>

namespace
{

ResolveHostState* gResolve = nullptr;
ConnectState* gConnect = nullptr;
CreateSessionState* gCreateSession = nullptr;
EndSessionState* gEndSession = nullptr;
SetLocalizationState* gLocalization = nullptr;
LobbyOptionsState* gLobbyOptions = nullptr;

constexpr size_t kConnectNoticeBytes = 38;

} // namespace

ResolveHostState::ResolveHostState(const String& hostName, ResolveHostListener* listener)
    : mHostName(hostName), mListener(listener)
{
}

ResolveHostState::~ResolveHostState()
{
    Release();
}

void ResolveHostState::Release()
{
    if (gResolve == this)
    {
        gResolve = nullptr;
    }
}

void ResolveHostState::Start()
{
    if (gResolve && gResolve != this)
    {
        return; // another lookup is out: this one waits Idle
    }
    Touch();
    NetworkSystem* system = NetworkSystem::GetInstance();
    String first;
    String second;
    if (!system || !system->GetLocalAddresses(first, second))
    {
        mStatus = RequestFailed;
        return;
    }
    TalvexResolveHostRecord record{};
    std::strncpy(record.mHostName, mHostName.GetText(), sizeof record.mHostName - 1);
    std::strncpy(record.mNameServer, first.GetText(), sizeof record.mNameServer - 1);
    record.mCallback = &ResolveHostState::OnAnswer;
    if (TalvexSessionResolveHost(&record) != 0)
    {
        mStatus = RequestFailed;
        return;
    }
    mStatus = RequestPending;
    gResolve = this;
}

void ResolveHostState::OnAnswer(const TalvexResolveAnswer* answer)
{
    ResolveHostState* state = gResolve;
    if (!state || !answer || state->mStatus != RequestPending)
    {
        return;
    }
    if (answer->mError != 0 || answer->mFound == 0)
    {
        state->mStatus = RequestError;
        return;
    }
    state->mResolvedAddress = String(answer->mAddress, static_cast<int>(strnlen(answer->mAddress, 255)));
    state->mStatus = RequestDone;
}

void ResolveHostState::OnDone()
{
    Release();
    mListener->OnHostResolved(mResolvedAddress);
}

void ResolveHostState::Fail()
{
    Release();
    mListener->OnResolveHostFailed();
}

ConnectState::ConnectState(Counted<TalvexServerSettings> settings, ConnectListener* listener)
    : mSettings(std::move(settings)), mListener(listener)
{
    mTimeOut = 60.0f;
    gConnect = this;
}

ConnectState::~ConnectState()
{
    gConnect = nullptr;
}

void ConnectState::Start()
{
    Touch();
    ServerConnectionRecord record{};
    if (mSettings)
    {
        std::memcpy(&record, mSettings->GetRecord(), sizeof record);
    }
    record.mConnectCallback = &ConnectState::OnConnect;
    char key[kSessionKeyBytes];
    CopySessionKey(key);
    if (key[0] == '\0')
    {
        std::memcpy(record.mSessionKey, key, sizeof record.mSessionKey);
    }
    uint8_t out[8] = {};
    if (MapKitResult(TalvexConnect(&record, out)))
    {
        mStatus = RequestPending;
    }
}

void ConnectState::OnConnect(int32_t connection)
{
    if (!gConnect)
    {
        TalvexDisconnect();
        return;
    }
    gConnect->Touch();
    if (connection < 0)
    {
        CurrentLobbyConnection = -1;
        gConnect->mStatus = RequestDenied;
        return;
    }
    CurrentLobbyConnection = connection;
    gConnect->mStatus = RequestDone;
    uint8_t notice[kConnectNoticeBytes] = {};
    notice[0] = '1';
    CopySessionKey(reinterpret_cast<char*>(notice + kMessageIdBytes));
    TalvexSendConnectNotice(notice, nullptr);
}

DisconnectState::DisconnectState(DisconnectListener* listener) : mListener(listener)
{
    mTimeOut = 10.0f;
}

void DisconnectState::Start()
{
    Touch();
    if (MapKitResult(TalvexDisconnect()))
    {
        mStatus = RequestDone;
    }
}

CreateSessionState::CreateSessionState(CreateSessionListener* listener) : mListener(listener)
{
    gCreateSession = this;
}

CreateSessionState::~CreateSessionState()
{
    gCreateSession = nullptr;
}

void CreateSessionState::Start()
{
    Touch();
    uint8_t record[kRecordBytes] = {};
    StampRequest(kRequestType, record);
    PutRecordWord(record, 24, 1);
    switch (TalvexCreateSession(record, &CreateSessionState::OnAnswer))
    {
        case 0:
            mStatus = RequestPending;
            break;
        case -16:
        case -13:
        case -11:
        case -2:
            mStatus = RequestDenied;
            break;
        default:
            mStatus = RequestFailed;
            break;
    }
}

void CreateSessionState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    CreateSessionState* state = gCreateSession;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    if (!ReadAnswerStatus(answer, size, status))
    {
        ReportUnder("online", "A session answer of %d bytes is too short for its status", size);
        state->mStatus = RequestError;
        return;
    }
    if (status == 0)
    {
        gCreateSession = nullptr;
        state->mStatus = RequestDone;
        return;
    }
    state->MapServerStatus(status);
}

EndSessionState::EndSessionState(EndSessionListener* listener) : mListener(listener)
{
    gEndSession = this;
}

EndSessionState::~EndSessionState()
{
    gEndSession = nullptr;
}

void EndSessionState::Start()
{
    Touch();
    uint8_t record[kRecordBytes] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    if (MapKitResult(TalvexEndSession(record, &EndSessionState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void EndSessionState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    if (gEndSession)
    {
        gEndSession->TakeStatusAnswer(connection, size, answer, false);
    }
}

SetLocalizationState::SetLocalizationState(int32_t languageId, int32_t encodingId, SetLocalizationListener* listener)
    : mLanguageId(languageId), mEncodingId(encodingId), mListener(listener)
{
}

SetLocalizationState::~SetLocalizationState()
{
    if (gLocalization == this)
    {
        gLocalization = nullptr;
    }
}

void SetLocalizationState::Start()
{
    if (gLocalization && gLocalization != this)
    {
        return; // another one is out: this one waits Idle
    }
    uint8_t record[kRecordBytes] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, mEncodingId);
    PutRecordWord(record, 44, mLanguageId);
    if (MapKitResult(TalvexSetLocalization(record, &SetLocalizationState::OnAnswer)))
    {
        mStatus = RequestPending;
        gLocalization = this;
    }
}

void SetLocalizationState::Finish()
{
    if (gLocalization == this)
    {
        gLocalization = nullptr;
    }
    mListener->OnSetLocalizationFailed();
}

void SetLocalizationState::OnDone()
{
    if (gLocalization == this)
    {
        gLocalization = nullptr;
    }
    mListener->OnLocalizationSet();
}

void SetLocalizationState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    if (gLocalization)
    {
        gLocalization->TakeStatusAnswer(connection, size, answer, true);
    }
}

LobbyOptionsState::~LobbyOptionsState()
{
    if (gLobbyOptions == this)
    {
        gLobbyOptions = nullptr;
    }
}

void LobbyOptionsState::Start()
{
    uint8_t record[kRecordBytes] = {};
    StampRequest(kRequestType, record);
    const int32_t words[6] = {1, 0, 0, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
    {
        PutRecordWord(record, 24 + 4 * static_cast<size_t>(i), words[i]);
    }
    if (MapKitResult(TalvexSetLobbyOptions(record, &LobbyOptionsState::OnAnswer)))
    {
        mStatus = RequestPending;
        gLobbyOptions = this;
    }
}

void LobbyOptionsState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    if (gLobbyOptions)
    {
        gLobbyOptions->TakeStatusAnswer(connection, size, answer, true);
    }
}
