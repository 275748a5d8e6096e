/*
 * Gives the lobby's callers plain functions and passes nearly all of them on to one
 * TalvexLobbyLibrary object: the installed one, or the default client when none is installed.
 * Requests share one path: the entry names its type, Send looks up the record's size for that
 * type, and the library's Request does the rest. An answer comes later through the callback,
 * during an update, so the caller has to keep updating. With the default client the order is
 * initialize, connect, wait for the connect callback, then send requests.
 */
#include "host/talvex/TalvexLobby.h"

#include "host/talvex/TalvexLobbyClient.h"
#include "host/talvex/TalvexLobbyLibrary.h"
#include "host/talvex/wire/TalvexLobbyWire.h"

#include <cstring>

namespace
{
// Not owned: nothing here deletes it, so the object has to live for as long as it is installed.
// Null selects the default client.
TalvexLobbyLibrary* gLobbyLibrary = nullptr;

// The caller gives no size: it comes from the type's layout, so the record has to hold at least
// that many bytes. The default client keeps one callback per type, so a second request of a type
// sent before the first is answered takes over the callback for both answers.
int32_t Send(int32_t type, const void* record, TalvexAnswerCallback callback)
{
    const TalvexLobbyLayout* layout = FindLobbyRequestLayout(type);
    // A type without a layout goes on with size 0 instead of being stopped here, so the error code
    // stays the library's choice.
    return TalvexGetLobbyLibrary().Request(type, record, layout ? layout->mSize : 0, callback);
}
} // namespace

// The old pointer is handed back so that the caller can restore it later. Only calls made from now
// on are redirected: a connection open in the old library stays there.
TalvexLobbyLibrary* TalvexSetLobbyLibrary(TalvexLobbyLibrary* library)
{
    TalvexLobbyLibrary* previous = gLobbyLibrary;
    gLobbyLibrary = library;
    return previous;
}

TalvexLobbyLibrary& TalvexGetLobbyLibrary()
{
    // Chosen anew at each call, so a library installed between two calls takes effect at the
    // second.
    return gLobbyLibrary ? *gLobbyLibrary : TalvexLobbyClient::Default();
}

int32_t TalvexInitialize(const TalvexLobbyInitParams* params, int32_t* result)
{
    return TalvexGetLobbyLibrary().Initialize(params, result);
}

int32_t TalvexClose()
{
    return TalvexGetLobbyLibrary().Close();
}

int32_t TalvexUpdate()
{
    return TalvexGetLobbyLibrary().Update(true);
}

// Differs from TalvexUpdate only in the flag, which the default client ignores; callbacks can run
// in either.
int32_t TalvexUpdateIdle()
{
    return TalvexGetLobbyLibrary().Update(false);
}

int32_t TalvexConnect(const ServerConnectionRecord* record, void* out8)
{
    // Cleared before the attempt, so the eight bytes are zero whatever Connect returns.
    if (out8)
    {
        std::memset(out8, 0, 8);
    }
    return TalvexGetLobbyLibrary().Connect(record);
}

int32_t TalvexDisconnect()
{
    return TalvexGetLobbyLibrary().Disconnect();
}

// The notice tells the server nothing it does not know: the ticket frame of the connection has bound its session
// already. The record is checked as any other, and no answer comes.
int32_t TalvexSendConnectNotice(const void* record38, TalvexAnswerCallback callback)
{
    (void)callback;
    if (!record38)
    {
        return kTalvexLobbySendFailed;
    }
    const auto* bytes = static_cast<const uint8_t*>(record38);
    // The record is two texts back to back: 21 bytes of message id and 17 of session key, 38 in
    // all. Each needs a NUL within its own field, so an id filling all 21 bytes is refused even
    // when a zero follows in the key.
    if (std::memchr(bytes, 0, kTalvexMessageIdBytes) == nullptr ||
        std::memchr(bytes + kTalvexMessageIdBytes, 0, kTalvexSessionKeyBytes) == nullptr)
    {
        return kTalvexLobbySendFailed;
    }
    // The library is not asked, so this result does not tell whether a connection exists.
    return kTalvexLobbyOk;
}

// Sets the kind, host, port and key; the other fields, the connect callback among them, keep what
// the caller put there. The port is stored unchecked: the default client's Connect refuses one
// outside 1 to 65535.
void TalvexMakeServerAddress(ServerConnectionRecord* record, const char* host, int32_t port, const char* sessionKey,
                             int32_t kind)
{
    if (!record)
    {
        return;
    }
    record->mKind = kind;
    WriteRecordText(reinterpret_cast<uint8_t*>(record->mHost), 0, sizeof record->mHost, host);
    record->mPort = port;
    WriteRecordText(reinterpret_cast<uint8_t*>(record->mSessionKey), 0, sizeof record->mSessionKey, sessionKey);
}

void TalvexInitServerSettings(void* clientPart)
{
    // The client keeps nothing of its own in a connection record yet: its part stays zero.
    (void)clientPart;
}

int32_t TalvexGetSessionKey(char* key)
{
    return TalvexGetLobbyLibrary().GetSessionKey(key);
}

int32_t TalvexMakeMessageId(const char* sessionKey, int32_t requestType, void* record)
{
    return TalvexGetLobbyLibrary().MakeMessageId(sessionKey, requestType, record);
}

int32_t TalvexGetLastTransportError()
{
    return TalvexGetLobbyLibrary().GetLastTransportError();
}

int32_t TalvexGetTitleId()
{
    return TalvexGetLobbyLibrary().GetTitleId();
}

void TalvexSetTitleId(int32_t titleId)
{
    TalvexGetLobbyLibrary().SetTitleId(titleId);
}

// When the answer reports success, the default client keeps the session key it carries, and
// TalvexGetSessionKey gives it from then on.
int32_t TalvexCreateSession(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestCreateSession, record, callback);
}

int32_t TalvexEndSession(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestEndSession, record, callback);
}

int32_t TalvexSetLocalization(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestSetLocalization, record, callback);
}

int32_t TalvexSetLobbyOptions(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestLobbyOptions, record, callback);
}

int32_t TalvexAccountRegister(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestAccountRegister, record, callback);
}

int32_t TalvexAccountLogin(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestAccountLogin, record, callback);
}

int32_t TalvexAccountDelete(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestAccountDelete, record, callback);
}

int32_t TalvexGetPolicy(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetPolicy, record, callback);
}

int32_t TalvexGetNews(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetNews, record, callback);
}

int32_t TalvexGetAnnouncements(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetAnnouncements, record, callback);
}

int32_t TalvexMarkNewsRead(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestMarkNewsRead, record, callback);
}

int32_t TalvexGetChannelList(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetChannelList, record, callback);
}

int32_t TalvexJoinChannel(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestJoinChannel, record, callback);
}

int32_t TalvexSendChannelChat(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestChannelChat, record, callback);
}

int32_t TalvexGetUniverseList(const void* record, TalvexAnswerCallback newsCallback,
                              TalvexAnswerCallback universeCallback)
{
    // The news pieces arrive under an answer type of their own, so their callback is registered
    // apart from the request's. It is set before sending and stays set even when the request is
    // refused.
    TalvexGetLobbyLibrary().SetAnswerCallback(kTalvexUniverseNewsAnswer, newsCallback);
    return Send(TalvexRequestGetUniverseList, record, universeCallback);
}

// Runs a real update, so the universe and news callbacks can be called from inside it. 0 means
// only that no error occurred, not that the last universe has arrived.
int32_t TalvexIsUniverseListComplete()
{
    return TalvexGetLobbyLibrary().Update(false);
}

int32_t TalvexSendChatMessage(const void* record)
{
    // With a null callback the result is all the caller learns: 0 means accepted for sending, not
    // received.
    return Send(TalvexRequestSendChatMessage, record, nullptr);
}

int32_t TalvexSetGameListFilter(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestSetGameListFilter, record, callback);
}

int32_t TalvexGetGameList(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetGameList, record, callback);
}

int32_t TalvexCreateGame(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestCreateGame, record, callback);
}

int32_t TalvexJoinGame(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestJoinGame, record, callback);
}

int32_t TalvexGetGameInfo(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetGameInfo, record, callback);
}

int32_t TalvexUpdateGameWorld(const void* record)
{
    return Send(TalvexRequestUpdateGameWorld, record, nullptr);
}

int32_t TalvexGetGamePlayerList(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetGamePlayerList, record, callback);
}

int32_t TalvexGetLobbyPlayerList(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetLobbyPlayerList, record, callback);
}

int32_t TalvexGetPlayerInfo(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetPlayerInfo, record, callback);
}

int32_t TalvexFindPlayerByName(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestFindPlayerByName, record, callback);
}

int32_t TalvexUpdatePlayerStatus(const void* record)
{
    return Send(TalvexRequestUpdatePlayerStatus, record, nullptr);
}

int32_t TalvexSendGameReport(const void* record)
{
    return Send(TalvexRequestSendGameReport, record, nullptr);
}

int32_t TalvexSendEndGameReport(const void* record)
{
    return Send(TalvexRequestSendEndGameReport, record, nullptr);
}

int32_t TalvexSendPlayerReport(const void* record)
{
    return Send(TalvexRequestSendPlayerReport, record, nullptr);
}

int32_t TalvexGetBuddyStatus(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetBuddyStatus, record, callback);
}

int32_t TalvexGetBuddyRequests(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestGetBuddyRequests, record, callback);
}

int32_t TalvexAddBuddy(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestAddBuddy, record, callback);
}

int32_t TalvexRemoveBuddy(const void* record, TalvexAnswerCallback callback)
{
    return Send(TalvexRequestRemoveBuddy, record, callback);
}

int32_t TalvexConfirmBuddyRequest(const void* record)
{
    return Send(TalvexRequestConfirmBuddyRequest, record, nullptr);
}

// Buddy events come unasked, so their callback belongs to no request type and stays until it is
// replaced.
void TalvexSetBuddyCallback(TalvexBuddyCallback callback)
{
    TalvexGetLobbyLibrary().SetBuddyCallback(callback);
}
