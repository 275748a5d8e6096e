#pragma once

#include <cstddef>
#include <cstdint>

// The lobby client of the lobby middleware, as the lobby's request states call it: one connection at a time to a
// lobby server (talvexd), requests sent as their records, answers handed to callbacks. Entries return 0 when sent,
// -15 when the client is not started, -16 with no connection, -5 when the record cannot be sent (its size or a text
// without its NUL). Every answer is checked (host/talvex/wire) before a callback sees it; callbacks run only inside
// TalvexUpdate and TalvexUpdateIdle, on the caller's thread. The entries use the process's default client unless a
// program installs another (TalvexLobbyLibrary.h), as unit tests install a recording fake.

constexpr int32_t kTalvexLobbyOk = 0;
constexpr int32_t kTalvexLobbyAlreadyStarted = -19;
constexpr int32_t kTalvexLobbyNotStarted = -15;
constexpr int32_t kTalvexLobbyNotConnected = -16;
constexpr int32_t kTalvexLobbySendFailed = -5;
constexpr int32_t kTalvexLobbyConnectionLost = -10;

// The title id a client reports until the settings give another.
constexpr int32_t kTalvexDefaultTitleId = 21077;

// The chat receive callback: three words and the 128-byte chat record; what it answers is its own affair.
using TalvexChatCallback = int32_t (*)(int32_t connection, int32_t word0, int32_t word1, const void* record);
// An answer: the connection, the answer's size and 0, the answer record.
using TalvexAnswerCallback = void (*)(int32_t connection, int32_t size, int32_t zero, const void* record);
// A buddy event: another account asks to be a buddy (the record holds its id at 24 and its name at 28).
using TalvexBuddyCallback = void (*)(const void* record);
// A connection's outcome: its id, negative when it failed.
using TalvexConnectCallback = void (*)(int32_t connection);

struct TalvexLobbyInitParams
{
    TalvexChatCallback mChatCallback;
    int32_t mZero[3];
};

// The connection record of one lobby server (256 bytes). Bytes 0 to 155 are the server block that login and channel
// answers carry: the host text at 8, the port at 24, the session key or ticket at 120. The int32 at 240 is 256. The
// connect callback is a pointer and sits, aligned, at 248.
struct ServerConnectionRecord
{
    int32_t mKind;
    int32_t mZero0;
    char mHost[16];
    int32_t mPort;
    uint8_t mClientPart[92]; // 28 to 119; the client's own settings start at 56
    char mSessionKey[17];
    uint8_t mRest[103]; // 137 to 239
    int32_t mSize;
    int32_t mZero1;
    TalvexConnectCallback mConnectCallback;
};
static_assert(sizeof(ServerConnectionRecord) == 256);
static_assert(offsetof(ServerConnectionRecord, mHost) == 8);
static_assert(offsetof(ServerConnectionRecord, mPort) == 24);
static_assert(offsetof(ServerConnectionRecord, mSessionKey) == 120);
static_assert(offsetof(ServerConnectionRecord, mSize) == 240);
static_assert(offsetof(ServerConnectionRecord, mConnectCallback) == 248);
constexpr size_t kServerBlockBytes = 156;
constexpr size_t kServerClientPartOffset = 56;

int32_t TalvexInitialize(const TalvexLobbyInitParams* params, int32_t* result);
int32_t TalvexClose();
int32_t TalvexUpdate();
int32_t TalvexUpdateIdle();

// Starts a connection to the record's server; its callback tells the outcome from inside an update. The record's key
// field, when set, is the ticket of a login or channel answer, redeemed before the connection counts as made. A new
// connection replaces the current one.
int32_t TalvexConnect(const ServerConnectionRecord* record, void* out8);
int32_t TalvexDisconnect();
int32_t TalvexSendConnectNotice(const void* record38, TalvexAnswerCallback callback);
void TalvexMakeServerAddress(ServerConnectionRecord* record, const char* host, int32_t port, const char* sessionKey,
                             int32_t kind);
void TalvexInitServerSettings(void* clientPart);

// Copies the session key (17 bytes); non-zero when there is none.
int32_t TalvexGetSessionKey(char* key);
// Writes a fresh message id (at most 20 characters and its NUL) into the record's first 21 bytes; non-zero on failure.
int32_t TalvexMakeMessageId(const char* sessionKey, int32_t requestType, void* record);
int32_t TalvexGetLastTransportError();
int32_t TalvexGetTitleId();
// The title's application id that TalvexGetTitleId answers from now on: a deployment setting, read at start-up.
void TalvexSetTitleId(int32_t titleId);

int32_t TalvexCreateSession(const void* record, TalvexAnswerCallback callback);
int32_t TalvexEndSession(const void* record, TalvexAnswerCallback callback);
int32_t TalvexSetLocalization(const void* record, TalvexAnswerCallback callback);
int32_t TalvexSetLobbyOptions(const void* record, TalvexAnswerCallback callback);
int32_t TalvexAccountRegister(const void* record, TalvexAnswerCallback callback);
int32_t TalvexAccountLogin(const void* record, TalvexAnswerCallback callback);
int32_t TalvexAccountDelete(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetPolicy(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetNews(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetAnnouncements(const void* record, TalvexAnswerCallback callback);
int32_t TalvexMarkNewsRead(const void* record, TalvexAnswerCallback callback);
// The universe list's news pieces go to the first callback, its universes to the second.
int32_t TalvexGetUniverseList(const void* record, TalvexAnswerCallback newsCallback,
                              TalvexAnswerCallback universeCallback);
// The update while the universes arrive; non-zero is an error.
int32_t TalvexIsUniverseListComplete();
int32_t TalvexGetChannelList(const void* record, TalvexAnswerCallback callback);
int32_t TalvexJoinChannel(const void* record, TalvexAnswerCallback callback);
int32_t TalvexSendChannelChat(const void* record, TalvexAnswerCallback callback);
int32_t TalvexSetGameListFilter(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetGameList(const void* record, TalvexAnswerCallback callback);
int32_t TalvexCreateGame(const void* record, TalvexAnswerCallback callback);
int32_t TalvexJoinGame(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetGameInfo(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetGamePlayerList(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetLobbyPlayerList(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetPlayerInfo(const void* record, TalvexAnswerCallback callback);
int32_t TalvexFindPlayerByName(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetBuddyStatus(const void* record, TalvexAnswerCallback callback);
int32_t TalvexGetBuddyRequests(const void* record, TalvexAnswerCallback callback);
int32_t TalvexAddBuddy(const void* record, TalvexAnswerCallback callback);
int32_t TalvexRemoveBuddy(const void* record, TalvexAnswerCallback callback);
int32_t TalvexConfirmBuddyRequest(const void* record);
// Installs the callback of buddy events (null: removes it).
void TalvexSetBuddyCallback(TalvexBuddyCallback callback);
int32_t TalvexUpdatePlayerStatus(const void* record);
int32_t TalvexSendGameReport(const void* record);
int32_t TalvexSendEndGameReport(const void* record);
int32_t TalvexSendPlayerReport(const void* record);
// Without an answer: a chat message reaches its receivers through their chat receive callbacks.
int32_t TalvexSendChatMessage(const void* record);
int32_t TalvexUpdateGameWorld(const void* record);
