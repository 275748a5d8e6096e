#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The frame kinds of the game-world role and their records. Every record a peer sends is decoded here before anything
// of it is used: its size exact or bounded, every count checked against the bytes present, every text NUL-terminated
// inside its field, ids and handles in range. A decoder gives null when the record is sound, else the reason, a
// constant text that names what was wrong (never the record's bytes). Encoders write what the decoders accept.

enum TalvexKind : uint16_t
{
    // Client to server.
    TalvexKindHello = 1,
    TalvexKindJoinWorld = 2,
    TalvexKindLeaveWorld = 3,
    TalvexKindSendMessage = 4,
    TalvexKindPing = 5,
    TalvexKindProbe = 6,       // a latency sample of another member: relayed to it
    TalvexKindProbeAnswer = 7, // that member's answer: relayed back
    TalvexKindCreateObject = 8,
    TalvexKindDestroyObject = 9,
    TalvexKindRequestOwnership = 10,
    TalvexKindReleaseOwnership = 11,
    TalvexKindFieldUpdate = 12,
    TalvexKindVoiceData = 14, // captured voice on one of the sender's streams: relayed to every other member

    // Server to client.
    TalvexKindWelcome = 64,
    TalvexKindJoinAnswer = 65,
    TalvexKindMemberJoined = 66,
    TalvexKindMemberLeft = 67,
    TalvexKindHostChanged = 68,
    TalvexKindMessage = 69,
    TalvexKindPong = 70,
    TalvexKindRefused = 71,
    TalvexKindProbeRelay = 72,
    TalvexKindProbeReply = 73,
    TalvexKindObjectCreated = 74,
    TalvexKindObjectDestroyed = 75,
    TalvexKindOwnerChanged = 76,
    TalvexKindFieldChanged = 77,
    TalvexKindVoice = 81,
};

// The kind's name for reports ("unknown" for a number no kind has).
const char* TalvexKindName(uint16_t kind);

constexpr uint32_t kTalvexProtocolVersion = 1;
constexpr int kTalvexMaxClients = 256;    // client ids 0 to 255 in a world
constexpr uint32_t kTalvexNoClient = 256; // the host id of a world without members
constexpr int32_t kTalvexToAll = -1;      // a message's target: every member but the sender
constexpr int kTalvexWorldNameBytes = 16;
constexpr int kTalvexClassNameBytes = 32;
constexpr int kTalvexMaxClasses = 32;
constexpr int kTalvexMaxClassFields = 64;
constexpr uint32_t kTalvexMaxRecordBytes = 4096;
constexpr int kTalvexObjectNameBytes = 16;
constexpr int32_t kTalvexNoOwner = -1;
constexpr int kTalvexVoiceStreams = 64;         // a connection's voice streams 0 to 63
constexpr uint32_t kTalvexMaxVoiceBytes = 2048; // one voice packet
// The field number of an update that carries the whole record.
constexpr uint16_t kTalvexWholeRecord = 0xFFFF;
// Object handles: the creator's client id in the high half, its own sequence number from 1 in the low half.
constexpr uint32_t TalvexHandleClient(uint32_t handle)
{
    return handle >> 16;
}

// Why the server refused a frame (the Refused record) or a join (the join answer's status).
enum TalvexRefusal : uint16_t
{
    TalvexRefusedMalformed = 1,
    TalvexRefusedNotInWorld = 2,
    TalvexRefusedUnknownKind = 3,
    TalvexRefusedBadTarget = 4,
    TalvexRefusedNotGreeted = 5,
    TalvexRefusedWorldClosed = 6,
    TalvexRefusedWorldFull = 7,
    TalvexRefusedClassTable = 8,
    TalvexRefusedAlreadyInWorld = 9,
    TalvexRefusedNotYours = 10, // a handle of another client's numbering, or an object the sender may not change
    TalvexRefusedNoSuchObject = 11,
    TalvexRefusedObjectLimit = 12,
};

const char* TalvexRefusalName(uint16_t reason);

// Element types of a replicated field and their sizes (0 for a type the component does not know).
uint32_t TalvexFieldTypeBytes(uint8_t type);

struct WireHello
{
    uint32_t mVersion = kTalvexProtocolVersion;
};

struct WireWelcome
{
    uint32_t mVersion = kTalvexProtocolVersion;
    uint32_t mClockMs = 0;
};

struct WireClassField
{
    uint32_t mOffset = 0;
    uint32_t mElementSize = 0;
    uint8_t mType = 0;
    uint16_t mCount = 0;
    uint32_t mIntervalMs = 0;
    uint8_t mMode = 0;
    float mParam = 0.0f;
    uint8_t mFlag = 0;
};

struct WireClass
{
    char mName[kTalvexClassNameBytes] = {};
    uint32_t mRecordSize = 0;
    std::vector<WireClassField> mFields;
};

constexpr int kTalvexWorldTicketBytes = 17;

struct WireJoinWorld
{
    uint32_t mWorldId = 0;
    char mName[kTalvexWorldNameBytes] = {};
    uint32_t mObjectLimit = 0;
    uint32_t mClientLimit = 0;
    // The lobby's ticket for a world it made (empty for a world the server's configuration opens).
    char mTicket[kTalvexWorldTicketBytes] = {};
    std::vector<WireClass> mClasses;
};

struct WireJoinAnswer
{
    uint16_t mStatus = 0; // 0 joined, else a TalvexRefusal
    uint32_t mClientId = kTalvexNoClient;
    uint32_t mHostId = kTalvexNoClient;
    uint32_t mClockMs = 0;
    std::vector<uint8_t> mMembers; // the other members, in the order they joined
};

struct WireClientId
{
    uint32_t mClientId = 0;
};

struct WireHostChanged
{
    uint32_t mOldHost = kTalvexNoClient;
    uint32_t mNewHost = kTalvexNoClient;
};

struct WireSendMessage
{
    int32_t mTarget = kTalvexToAll;
    uint16_t mHandler = 0;
    uint8_t mType = 0;
    std::vector<uint8_t> mBytes;
};

struct WireMessage
{
    uint32_t mSender = 0;
    uint16_t mHandler = 0;
    uint8_t mType = 0;
    std::vector<uint8_t> mBytes;
};

struct WirePing
{
    uint32_t mToken = 0;
};

struct WirePong
{
    uint32_t mToken = 0;
    uint32_t mClockMs = 0;
};

// A probe and its answer: the token the prober chose and the other member (the target on the way there, the sender
// as the server relays it).
struct WireProbe
{
    uint32_t mToken = 0;
    uint32_t mClientId = 0;
};

// A new object: its handle, its class (the index in the world's class table), who owns it (1: the creator, 2: nobody),
// its kind (2 goes with its creator, 3 and 4 outlive it), its name and its whole record.
struct WireCreateObject
{
    uint32_t mHandle = 0;
    uint32_t mClass = 0;
    uint8_t mOwnership = 1;
    uint8_t mKind = 2;
    char mName[kTalvexObjectNameBytes] = {};
    std::vector<uint8_t> mRecord;
};

// An object as the server tells it: the create, with its creator and its owner now.
struct WireObjectCreated
{
    uint32_t mCreator = 0;
    int32_t mOwner = kTalvexNoOwner;
    WireCreateObject mObject;
};

struct WireHandle
{
    uint32_t mHandle = 0;
};

struct WireOwnerChanged
{
    uint32_t mHandle = 0;
    int32_t mOwner = kTalvexNoOwner;
};

// A field's new value from its object's owner (or the whole record), with the flag bytes of what goes with it; the
// sender as the server relays it.
struct WireFieldUpdate
{
    uint32_t mSender = 0;
    uint32_t mHandle = 0;
    uint16_t mField = 0;
    uint8_t mFlags = 0;
    std::vector<uint8_t> mBytes;
};

struct WireVoiceData
{
    uint8_t mStream = 0;
    std::vector<uint8_t> mBytes;
};

// Voice as the server relays it, with its sender.
struct WireVoice
{
    uint32_t mSender = 0;
    uint8_t mStream = 0;
    std::vector<uint8_t> mBytes;
};

struct WireRefused
{
    uint16_t mKind = 0;
    uint16_t mReason = 0;
};

void EncodeHello(std::vector<uint8_t>& out, const WireHello& record);
void EncodeWelcome(std::vector<uint8_t>& out, const WireWelcome& record);
void EncodeJoinWorld(std::vector<uint8_t>& out, const WireJoinWorld& record);
void EncodeJoinAnswer(std::vector<uint8_t>& out, const WireJoinAnswer& record);
void EncodeClientId(std::vector<uint8_t>& out, const WireClientId& record);
void EncodeHostChanged(std::vector<uint8_t>& out, const WireHostChanged& record);
void EncodeSendMessage(std::vector<uint8_t>& out, const WireSendMessage& record);
void EncodeMessage(std::vector<uint8_t>& out, const WireMessage& record);
void EncodePing(std::vector<uint8_t>& out, const WirePing& record);
void EncodePong(std::vector<uint8_t>& out, const WirePong& record);
void EncodeRefused(std::vector<uint8_t>& out, const WireRefused& record);
void EncodeProbe(std::vector<uint8_t>& out, const WireProbe& record);
void EncodeCreateObject(std::vector<uint8_t>& out, const WireCreateObject& record);
void EncodeObjectCreated(std::vector<uint8_t>& out, const WireObjectCreated& record);
void EncodeHandle(std::vector<uint8_t>& out, const WireHandle& record);
void EncodeOwnerChanged(std::vector<uint8_t>& out, const WireOwnerChanged& record);
// The update as a client sends it (no sender) and as the server relays it (with the sender first).
void EncodeFieldUpdate(std::vector<uint8_t>& out, const WireFieldUpdate& record, bool withSender);
// The class table alone, as a join carries it: two joins agree on their classes when these bytes are equal.
void EncodeVoiceData(std::vector<uint8_t>& out, const WireVoiceData& record);
void EncodeVoice(std::vector<uint8_t>& out, const WireVoice& record);
void EncodeClassTable(std::vector<uint8_t>& out, const std::vector<WireClass>& classes);

const char* DecodeHello(const uint8_t* bytes, size_t size, WireHello& record);
const char* DecodeWelcome(const uint8_t* bytes, size_t size, WireWelcome& record);
const char* DecodeJoinWorld(const uint8_t* bytes, size_t size, WireJoinWorld& record);
const char* DecodeJoinAnswer(const uint8_t* bytes, size_t size, WireJoinAnswer& record);
const char* DecodeClientId(const uint8_t* bytes, size_t size, WireClientId& record);
const char* DecodeHostChanged(const uint8_t* bytes, size_t size, WireHostChanged& record);
const char* DecodeSendMessage(const uint8_t* bytes, size_t size, WireSendMessage& record);
const char* DecodeMessage(const uint8_t* bytes, size_t size, WireMessage& record);
const char* DecodePing(const uint8_t* bytes, size_t size, WirePing& record);
const char* DecodePong(const uint8_t* bytes, size_t size, WirePong& record);
const char* DecodeRefused(const uint8_t* bytes, size_t size, WireRefused& record);
const char* DecodeProbe(const uint8_t* bytes, size_t size, WireProbe& record);
const char* DecodeCreateObject(const uint8_t* bytes, size_t size, WireCreateObject& record);
const char* DecodeObjectCreated(const uint8_t* bytes, size_t size, WireObjectCreated& record);
const char* DecodeHandle(const uint8_t* bytes, size_t size, WireHandle& record);
const char* DecodeOwnerChanged(const uint8_t* bytes, size_t size, WireOwnerChanged& record);
const char* DecodeVoiceData(const uint8_t* bytes, size_t size, WireVoiceData& record);
const char* DecodeVoice(const uint8_t* bytes, size_t size, WireVoice& record);
const char* DecodeFieldUpdate(const uint8_t* bytes, size_t size, WireFieldUpdate& record, bool withSender);
