#pragma once

#include <cstddef>
#include <cstdint>

// The session component of the lobby middleware, as the online code calls it: a game world shared by consoles over
// talvexd (host/talvex/wire is its wire). Entries return 0 on success, 17 when not started (or no connection), 23 for
// a bad argument, 43 when the component's lock is taken. Callbacks run only inside TalvexSessionUpdate,
// TalvexSessionUpdateReduced and TalvexSessionJoinWorld's wait, on the caller's thread; the reduced update keeps the
// world's and the messages' callbacks (bounded) until the next full update, so nothing that arrives while a level
// loads is lost. The entries use the process's default client (TalvexSessionClient); tools and tests may make more.

constexpr int32_t kTalvexOk = 0;
constexpr int32_t kTalvexNotStarted = 17;
constexpr int32_t kTalvexBadArgument = 23;
constexpr int32_t kTalvexLockFailed = 43;

constexpr int32_t kTalvexMaxConnections = 4;
constexpr int32_t kTalvexServerLatencyTarget = 65535;
constexpr int32_t kTalvexNoHost = 256;
constexpr int32_t kTalvexWorkAreaBytes = 64;

// Connection states: none (never connected, disconnected or lost), connecting until the server's welcome, connected.
constexpr int32_t kTalvexConnectionNone = 0;
constexpr int32_t kTalvexConnectionConnecting = 2;
constexpr int32_t kTalvexConnectionConnected = 3;

using TalvexAllocFunction = void* (*)(size_t size);
using TalvexFreeFunction = void (*)(void* block);

// One piece of the component's text output; the final byte is set on the last piece of a text.
struct TalvexTextRecord
{
    const char* mText;
    uint8_t mFinal;
};
using TalvexTextCallback = void (*)(const TalvexTextRecord* record, void* user);

struct TalvexSessionInitParams
{
    int32_t mTitleId;
    void* mWorkArea; // kTalvexWorkAreaBytes
    TalvexTextCallback mTextCallback;
    void* mUser;
};
static_assert(offsetof(TalvexSessionInitParams, mTitleId) == 0);
static_assert(offsetof(TalvexSessionInitParams, mWorkArea) == 8);
static_assert(offsetof(TalvexSessionInitParams, mTextCallback) == 16);
static_assert(offsetof(TalvexSessionInitParams, mUser) == 24);

// The game world's server as the game settings keep it (156 bytes, little-endian).
struct TalvexWorldConnectionBlock
{
    int32_t mAddressKind; // 3 once a server is set
    int32_t mZero0;
    char mHost[16];
    int32_t mPort;
    uint8_t mZero1[24];
    int32_t mWorldId;
    uint8_t mZero2[100];
};
static_assert(sizeof(TalvexWorldConnectionBlock) == 156);
static_assert(offsetof(TalvexWorldConnectionBlock, mAddressKind) == 0);
static_assert(offsetof(TalvexWorldConnectionBlock, mHost) == 8);
static_assert(offsetof(TalvexWorldConnectionBlock, mPort) == 24);
static_assert(offsetof(TalvexWorldConnectionBlock, mZero1) == 28);
static_assert(offsetof(TalvexWorldConnectionBlock, mWorldId) == 52);
static_assert(offsetof(TalvexWorldConnectionBlock, mZero2) == 56);

using TalvexClientCallback = void (*)(int32_t connection, int32_t clientId, void* user);

// A voice packet as the voice callbacks see it. Capture: the buffer and its size are the component's; the callback
// writes up to the size of recorded voice, its length, and type 2 when it wrote any. Playback: the buffer holds length
// bytes another member captured, type 2.
struct TalvexVoiceRecord
{
    int32_t mType;
    uint8_t* mBuffer;
    int32_t mSize;
    int32_t mLength;
};
static_assert(offsetof(TalvexVoiceRecord, mBuffer) == 8);
static_assert(offsetof(TalvexVoiceRecord, mSize) == 16);
static_assert(offsetof(TalvexVoiceRecord, mLength) == 20);
constexpr int32_t kTalvexVoiceWritten = 2;
using TalvexVoiceCallback = void (*)(TalvexVoiceRecord* record);

// The voice words of the session loop's connect parameters (its words 1, 2 and 4 to 10, then the capture and
// playback callbacks of its words 11 and 13, each a TalvexVoiceCallback or null), kept for the voice stream.
struct TalvexVoiceSettings
{
    int32_t mWords[9];
    void* mCaptureCallback;
    void* mPlaybackCallback;
};

struct TalvexSessionConnectParams
{
    TalvexWorldConnectionBlock mServer;
    int32_t mClientLimit;
    TalvexClientCallback mClientJoined;
    TalvexClientCallback mClientLeft;
    TalvexClientCallback mThirdCallback;
    void* mUser;
    TalvexVoiceSettings mVoice;
};
static_assert(offsetof(TalvexSessionConnectParams, mServer) == 0);
static_assert(offsetof(TalvexSessionConnectParams, mClientLimit) == 156);
static_assert(offsetof(TalvexSessionConnectParams, mClientJoined) == 160);
static_assert(offsetof(TalvexSessionConnectParams, mClientLeft) == 168);
static_assert(offsetof(TalvexSessionConnectParams, mThirdCallback) == 176);
static_assert(offsetof(TalvexSessionConnectParams, mUser) == 184);
static_assert(offsetof(TalvexSessionConnectParams, mVoice) == 192);

// A change of a world's membership: word 0 is 0 for a member that joined, 1 for one that left; word 2 its client id.
struct TalvexMembershipRecord
{
    int32_t mEvent;
    int32_t mZero;
    int32_t mClientId;
};
static_assert(offsetof(TalvexMembershipRecord, mClientId) == 8);
using TalvexWorldCallback = void (*)(const TalvexMembershipRecord* record, void* user);
using TalvexHostCallback = void (*)(int32_t newHost, void* user);

constexpr int32_t kTalvexWorldNameCharacters = 12;

struct TalvexSessionJoinParams
{
    int32_t mConnection;
    char mWorldName[kTalvexWorldNameCharacters + 1];
    int32_t mObjectLimit;
    int32_t mMode;
    TalvexWorldCallback mWorldCallback;
    TalvexHostCallback mHostCallback;
    void* mUser;
};
static_assert(offsetof(TalvexSessionJoinParams, mConnection) == 0);
static_assert(offsetof(TalvexSessionJoinParams, mWorldName) == 4);
static_assert(offsetof(TalvexSessionJoinParams, mObjectLimit) == 20);
static_assert(offsetof(TalvexSessionJoinParams, mMode) == 24);
static_assert(offsetof(TalvexSessionJoinParams, mWorldCallback) == 32);
static_assert(offsetof(TalvexSessionJoinParams, mHostCallback) == 40);
static_assert(offsetof(TalvexSessionJoinParams, mUser) == 48);

// A latency sample's answer: error 0 and the round trip in milliseconds, or a non-zero error.
using TalvexLatencyCallback = void (*)(int32_t error, int32_t milliseconds, void* user);
// A received message: the sender's client id and the bytes; it returns how many of them it took.
using TalvexMessageCallback = int32_t (*)(int32_t sender, const uint8_t* bytes, int32_t size, void* user);

// The component's counters: size 24, then four status words (0 while all is well).
struct TalvexSessionStatistics
{
    int32_t mSize;
    int32_t mStatus[4];
    int32_t mZero;
};
static_assert(sizeof(TalvexSessionStatistics) == 24);

// The question a mode-5 field's callback answers for an owned object, once the field's interval has passed: the
// object's handle first, the field's id, then the address of the field's current value in the record (the callback
// may write the value to send there) and of its last sent value. The callback returns 1 to send the field, else 0.
struct TalvexFieldChangeRequest
{
    int32_t mHandle;
    int32_t mField;
    int32_t mReserved[2];
    void* mCurrent;
    const void* mLastSent;
};
static_assert(offsetof(TalvexFieldChangeRequest, mCurrent) == 16);
static_assert(offsetof(TalvexFieldChangeRequest, mLastSent) == 24);
using TalvexFieldChangeTest = int32_t (*)(TalvexFieldChangeRequest* request);

// A replicated field's update policy: interval, mode (0 never compared, 1 first value differs, 2 beyond the
// parameter, 5 the owner's callback decides), the parameter and the flag byte. The console's policy carries a
// mode-5 callback in its parameter word, which a host pointer does not fit: the host's names it in mChangeTest. A
// mode-5 field without one goes out only when marked dirty.
struct TalvexFieldPolicy
{
    int32_t mIntervalMs;
    int32_t mMode;
    float mParam;
    uint8_t mFlag;
    TalvexFieldChangeTest mChangeTest = nullptr;
};

// An object as the component keeps it: word 2 its owner (-1 none), word 8 its record (the class's size, the
// component's memory, valid until the world is left), then a pointer the program may set.
struct TalvexObjectInfo
{
    int32_t mHandle;
    int32_t mClassId;
    int32_t mOwner;
    int32_t mCreator;
    int32_t mKind;
    int32_t mReserved[3];
    void* mRecord;
    void* mUser;
};
static_assert(offsetof(TalvexObjectInfo, mOwner) == 8);
static_assert(offsetof(TalvexObjectInfo, mRecord) == 32);
static_assert(offsetof(TalvexObjectInfo, mUser) == 40);

// A class's callbacks: an object came into being here, a field changed (-2: the owner changed, the client then the
// new owner or -1), an object went away. Their results are the program's; the component passes them over.
using TalvexObjectCreatedCallback = int32_t (*)(int32_t client, int32_t handle);
using TalvexObjectChangedCallback = int32_t (*)(int32_t client, int32_t handle, int32_t field);
using TalvexObjectDestroyedCallback = int32_t (*)(int32_t client, int32_t handle);

constexpr int32_t kTalvexOwnerChangedField = -2;
constexpr int32_t kTalvexWholeRecordField = -1;
constexpr int32_t kTalvexOwnedByCreator = 1;
constexpr int32_t kTalvexOwnedByNobody = 2;

// A host name lookup: the name, the name server to ask, the callback that gets the answer inside the next update.
struct TalvexResolveAnswer
{
    char mAddress[256];
    int32_t mFound;
    int32_t mError;
};
static_assert(offsetof(TalvexResolveAnswer, mFound) == 256);
static_assert(offsetof(TalvexResolveAnswer, mError) == 260);
using TalvexResolveCallback = void (*)(const TalvexResolveAnswer* answer);

struct TalvexResolveHostRecord
{
    char mHostName[256];
    char mNameServer[16];
    TalvexResolveCallback mCallback;
};
static_assert(offsetof(TalvexResolveHostRecord, mNameServer) == 256);
static_assert(offsetof(TalvexResolveHostRecord, mCallback) == 272);

int32_t TalvexSessionSetMemoryCallbacks(TalvexAllocFunction alloc, TalvexFreeFunction free);
int32_t TalvexSessionGetDefaultInitParams(TalvexSessionInitParams* params);
int32_t TalvexSessionInitialize(const TalvexSessionInitParams* params);
int32_t TalvexSessionClose();
int32_t TalvexSessionGetStatistics(TalvexSessionStatistics* statistics);
int32_t TalvexSessionConfigure(int32_t sendBufferBytes, int32_t receiveBufferBytes);

int32_t TalvexSessionGetDefaultConnectParams(TalvexSessionConnectParams* params);
int32_t TalvexSessionConnect(const TalvexSessionConnectParams* params, int32_t* connection);
int32_t TalvexSessionGetConnectionState(int32_t connection, int32_t* state);
int32_t TalvexSessionSetNetworkParams(int32_t connection, int32_t sendIntervalMs, int32_t receiveIntervalMs);
int32_t TalvexSessionGetDefaultJoinParams(TalvexSessionJoinParams* params);
int32_t TalvexSessionJoinWorld(const TalvexSessionJoinParams* params);
int32_t TalvexSessionGetLocalClientId(int32_t connection, int32_t* clientId);
int32_t TalvexSessionGetHostClientId(int32_t connection, int32_t* clientId);
int32_t TalvexSessionLeaveWorld(int32_t connection);
int32_t TalvexSessionDisconnect(int32_t connection);
int32_t TalvexSessionUpdate();
int32_t TalvexSessionUpdateReduced();
int32_t TalvexSessionMeasureLatency(int32_t connection, int32_t client, TalvexLatencyCallback callback, void* user);
int32_t TalvexSessionGetClockMs(uint32_t* milliseconds);
// Looks the name up with the host's resolver (the name server is the host's own); the answer comes inside the next
// update: the dotted address, found 1, error 0; or found 0 with the resolver's error.
int32_t TalvexSessionResolveHost(const TalvexResolveHostRecord* record);

// Voice: while a stream (0 to 63) of a connection in a world is started, every full update asks the capture callback
// for what was recorded and sends it on the lowest started stream to the voice target: 0 (at first) every other
// member of the world, 2 nobody. Voice another member sent reaches the playback callback inside a full update; voice
// that arrives during a reduced one is dropped, as late voice is of no use.
constexpr int32_t kTalvexVoiceToAll = 0;
constexpr int32_t kTalvexVoiceToNobody = 2;
int32_t TalvexSessionStartVoiceStream(int32_t connection, int32_t stream);
int32_t TalvexSessionStopVoiceStream(int32_t connection, int32_t stream);
int32_t TalvexSessionSetVoiceTarget(int32_t connection, int32_t target);

int32_t TalvexSessionIsReady();
int32_t TalvexSessionSetMessageHandler(TalvexMessageCallback callback, void* user, int32_t* handlerId);
int32_t TalvexSessionSendMessage(uint8_t type, int32_t connection, int32_t target, int32_t handlerId, int32_t size,
                                 const void* bytes);

int32_t TalvexSessionBeginClassDefinition();
int32_t TalvexSessionAddClassField(int32_t* fieldId, int32_t offset, int32_t size, int32_t type, int32_t count,
                                   const TalvexFieldPolicy* policy);
int32_t TalvexSessionRegisterClass(int32_t* classId, const char* name, int32_t recordSize);
int32_t TalvexSessionSetClassCallbacks(int32_t classId, TalvexObjectCreatedCallback created,
                                       TalvexObjectChangedCallback changed, TalvexObjectDestroyedCallback destroyed);
// Ownership 1 (the creator owns it) or 2 (nobody does), the kind (2 goes with its creator, 3 and 4 outlive it), the
// record copied (the class's size), the name (15 characters kept). The handle and the object exist at once.
int32_t TalvexSessionCreateObject(int32_t* handle, int32_t ownership, int32_t kind, int32_t zero1, int32_t zero2,
                                  int32_t intervalMs, int32_t one, const void* record, const char* name,
                                  int32_t classId);
int32_t TalvexSessionGetObjectInfo(int32_t handle, TalvexObjectInfo** info);
int32_t TalvexSessionDestroyObject(int32_t handle);
int32_t TalvexSessionRequestOwnership(int32_t handle);
int32_t TalvexSessionReleaseOwnership(int32_t handle);
// The owner's writes: a field to go out with the next update, everything dirty now, the whole record now (scope -1:
// to every member; the others are told field -1).
int32_t TalvexSessionMarkFieldDirty(int32_t handle, int32_t field);
int32_t TalvexSessionFlushObject(int32_t handle);
int32_t TalvexSessionSetObjectScope(int32_t scope, int32_t handle);
