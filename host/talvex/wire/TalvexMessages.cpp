/*
 * Converts the payload of each session frame between a struct and its bytes, and names kinds and
 * refusals for people to read. An encoder appends fields in a fixed order without judging them;
 * its decoder reads the same order and returns null on success or a constant text saying why the
 * payload was refused. Decoders check lengths before they allocate, demand zero padding and accept
 * no trailing bytes. A record may be partly filled when a reason comes back, so it is to be used
 * only after null. Changing a layout means changing both halves together.
 */
#include "host/talvex/wire/TalvexMessages.h"

#include "host/talvex/wire/TalvexBytes.h"
#include "host/talvex/wire/TalvexFrame.h"
#include "host/talvex/wire/TalvexLobbyWire.h"

#include <cmath>

namespace
{
// The head of a message record before its bytes: target or sender, handler, type and a zero byte.
constexpr size_t kMessageHeadBytes = 8;
// A frame payload holds at most 65532 bytes, which leaves 65524 for a message after its head.
constexpr size_t kMaxMessageBytes = kMaxFramePayloadBytes - kMessageHeadBytes;

// Closes a decoder by demanding that the reader met no error and used up the payload. Because
// failed reads give zeros, the fixed-size decoders can read straight through and ask once here.
const char* Finish(const WireReader& reader, const char* sizeReason = "wrong size")
{
    if (reader.Failed() || !reader.AtEnd())
    {
        return sizeReason;
    }
    return nullptr;
}

const char* CheckClientId(uint32_t id)
{
    return id < kTalvexMaxClients ? nullptr : "client id out of range";
}

// Writes a name, a record size and a field count, then 24 bytes for each field. DecodeClass
// depends on this order, and kClassFieldBytes on that total.
void EncodeClass(WireWriter& w, const WireClass& c)
{
    w.Text(c.mName, kTalvexClassNameBytes);
    w.U32(c.mRecordSize);
    w.U16(static_cast<uint16_t>(c.mFields.size()));
    for (const WireClassField& f : c.mFields)
    {
        w.U32(f.mOffset);
        w.U32(f.mElementSize);
        w.U8(f.mType);
        w.U8(f.mMode);
        w.U16(f.mCount);
        w.U32(f.mIntervalMs);
        w.F32(f.mParam);
        w.U8(f.mFlag);
        // Three zero bytes fill the field up to 24; DecodeClass refuses a class where they hold
        // anything else.
        w.U8(0);
        w.U16(0);
    }
}

// The sum of one field's writes in EncodeClass: 4 + 4 + 1 + 1 + 2 + 4 + 4 + 1 + 1 + 2. It must
// follow a change of that layout, as the count check in DecodeClass is built on it.
constexpr size_t kClassFieldBytes = 24;
constexpr size_t kClassHeadBytes = kTalvexClassNameBytes + 4 + 2;

// Reads one class from a reader shared with the rest of the table and leaves it at the next class.
// It therefore does not ask for the end of the payload; DecodeJoinWorld does that after the last
// one.
const char* DecodeClass(WireReader& r, WireClass& c)
{
    r.Text(c.mName, kTalvexClassNameBytes);
    c.mRecordSize = r.U32();
    const uint16_t count = r.U16();
    if (r.Failed())
    {
        return "class truncated or its name without NUL";
    }
    if (c.mName[0] == '\0')
    {
        return "class without a name";
    }
    if (c.mRecordSize == 0 || c.mRecordSize > kTalvexMaxRecordBytes)
    {
        return "class record size out of range";
    }
    // The count is held against the bytes left before the vector grows, so a short payload cannot
    // ask for a large allocation: 100 fields need 2400 more bytes.
    if (count > kTalvexMaxClassFields || count * kClassFieldBytes > r.Left())
    {
        return "class field count beyond the bytes or the limit";
    }
    c.mFields.resize(count);
    for (WireClassField& f : c.mFields)
    {
        f.mOffset = r.U32();
        f.mElementSize = r.U32();
        f.mType = r.U8();
        f.mMode = r.U8();
        f.mCount = r.U16();
        f.mIntervalMs = r.U32();
        f.mParam = r.F32();
        f.mFlag = r.U8();
        const uint8_t zero = r.U8();
        const uint16_t zero16 = r.U16();
        if (r.Failed())
        {
            return "class field truncated";
        }
        if (zero != 0 || zero16 != 0)
        {
            return "class field padding not zero";
        }
        // Zero is the answer for a type that TalvexFieldTypeBytes does not know, so it is refused
        // before the sizes are compared.
        const uint32_t typeBytes = TalvexFieldTypeBytes(f.mType);
        if (typeBytes == 0)
        {
            return "unknown field type";
        }
        if (f.mElementSize != typeBytes)
        {
            return "field size differs from its type";
        }
        // The sum is done in 64 bits, because an offset near the top of 32 bits would wrap and
        // seem to fit. A field at 8 with 3 elements of 4 bytes ends at 20, so it needs a record of
        // at least 20 bytes.
        if (f.mCount == 0 || uint64_t(f.mOffset) + uint64_t(f.mElementSize) * f.mCount > c.mRecordSize)
        {
            return "field outside its record";
        }
        if (f.mMode != 0 && f.mMode != 1 && f.mMode != 2 && f.mMode != 5)
        {
            return "unknown field mode";
        }
        // Any bit pattern can arrive as a float, so NaN and the infinities are turned away here,
        // before the value reaches a calculation.
        if (!std::isfinite(f.mParam))
        {
            return "field parameter not finite";
        }
    }
    return nullptr;
}

// Shared by SendMessage, where who is the target, and Message, where it is the sender. The size is
// not checked here; AppendFrame refuses a payload that is too large for a frame.
void EncodeMessageBody(WireWriter& w, uint32_t who, uint16_t handler, uint8_t type, const std::vector<uint8_t>& bytes)
{
    w.U32(who);
    w.U16(handler);
    w.U8(type);
    w.U8(0);
    w.Bytes(bytes.data(), bytes.size());
}

// Splits a message into its head and the bytes after it. The range of who is left to the callers,
// since a target may be kTalvexToAll while a sender must be a client. A message of exactly 8 bytes
// is accepted and gives an empty body.
const char* DecodeMessageBody(const uint8_t* bytes, size_t size, uint32_t& who, uint16_t& handler, uint8_t& type,
                              std::vector<uint8_t>& out)
{
    // Passing this test means the head reads below cannot fail, and the subtraction that follows
    // cannot wrap.
    if (size < kMessageHeadBytes)
    {
        return "shorter than its head";
    }
    if (size - kMessageHeadBytes > kMaxMessageBytes)
    {
        return "message too long";
    }
    WireReader r(bytes, size);
    who = r.U32();
    handler = r.U16();
    type = r.U8();
    if (r.U8() != 0)
    {
        return "head padding not zero";
    }
    // The body has no length of its own: it is whatever follows the head, so trailing bytes cannot
    // occur.
    const size_t left = r.Left();
    const uint8_t* body = r.Take(left);
    out.assign(body, body + left);
    return nullptr;
}
} // namespace

// Gives a constant text for any number, never null, so the result can go straight into a log line
// even for a kind a peer made up.
const char* TalvexKindName(uint16_t kind)
{
    switch (kind)
    {
        case TalvexKindHello:
            return "Hello";
        case TalvexKindJoinWorld:
            return "JoinWorld";
        case TalvexKindLeaveWorld:
            return "LeaveWorld";
        case TalvexKindSendMessage:
            return "SendMessage";
        case TalvexKindPing:
            return "Ping";
        case TalvexKindProbe:
            return "Probe";
        case TalvexKindProbeAnswer:
            return "ProbeAnswer";
        case TalvexKindProbeRelay:
            return "ProbeRelay";
        case TalvexKindProbeReply:
            return "ProbeReply";
        case TalvexKindCreateObject:
            return "CreateObject";
        case TalvexKindDestroyObject:
            return "DestroyObject";
        case TalvexKindRequestOwnership:
            return "RequestOwnership";
        case TalvexKindReleaseOwnership:
            return "ReleaseOwnership";
        case TalvexKindFieldUpdate:
            return "FieldUpdate";
        case TalvexKindFieldChanged:
            return "FieldChanged";
        case TalvexKindVoiceData:
            return "VoiceData";
        case TalvexKindVoice:
            return "Voice";
        case TalvexKindObjectCreated:
            return "ObjectCreated";
        case TalvexKindObjectDestroyed:
            return "ObjectDestroyed";
        case TalvexKindOwnerChanged:
            return "OwnerChanged";
        case TalvexKindWelcome:
            return "Welcome";
        case TalvexKindJoinAnswer:
            return "JoinAnswer";
        case TalvexKindMemberJoined:
            return "MemberJoined";
        case TalvexKindMemberLeft:
            return "MemberLeft";
        case TalvexKindHostChanged:
            return "HostChanged";
        case TalvexKindMessage:
            return "Message";
        case TalvexKindPong:
            return "Pong";
        case TalvexKindRefused:
            return "Refused";
        case TalvexKindLobbyTicket:
            return "LobbyTicket";
        case TalvexKindLobbyTicketAnswer:
            return "LobbyTicketAnswer";
        default:
            // The lobby kinds are ranges with the request type added to a base, so they cannot be
            // single cases. The kind 0x1003 is reported as LobbyRequest, without its type.
            if (IsLobbyRequestKind(kind))
            {
                return "LobbyRequest";
            }
            if (IsLobbyAnswerKind(kind))
            {
                return "LobbyAnswer";
            }
            return "unknown";
    }
}

// As with kinds, a number without a case still gets a text, so a reason received from the wire can
// be printed unchecked.
const char* TalvexRefusalName(uint16_t reason)
{
    switch (reason)
    {
        case TalvexRefusedMalformed:
            return "malformed";
        case TalvexRefusedNotInWorld:
            return "not in a world";
        case TalvexRefusedUnknownKind:
            return "unknown kind";
        case TalvexRefusedBadTarget:
            return "bad target";
        case TalvexRefusedNotGreeted:
            return "not greeted";
        case TalvexRefusedWorldClosed:
            return "world not open";
        case TalvexRefusedWorldFull:
            return "world full";
        case TalvexRefusedClassTable:
            return "class table differs";
        case TalvexRefusedAlreadyInWorld:
            return "already in a world";
        case TalvexRefusedNotYours:
            return "not the sender's";
        case TalvexRefusedNoSuchObject:
            return "no such object";
        case TalvexRefusedObjectLimit:
            return "object limit reached";
        default:
            return "unknown reason";
    }
}

// Gives the bytes of one element of a field type. DecodeClass reads zero as an unknown type, so a
// new type needs its case here before a class that uses it can be accepted.
uint32_t TalvexFieldTypeBytes(uint8_t type)
{
    switch (type)
    {
        case 0:
            return 1;
        case 3:
            return 2;
        case 4:
        case 6:
            return 4;
        case 13:
            return 12;
        default:
            return 0;
    }
}

void EncodeHello(std::vector<uint8_t>& out, const WireHello& record)
{
    // The temporary writer holds only a reference to out, so the bytes stay after it is gone.
    WireWriter(out).U32(record.mVersion);
}

// An empty payload reads as version 0, but Finish then reports the failed reader. The version is
// not compared with anything here; that is up to the caller.
const char* DecodeHello(const uint8_t* bytes, size_t size, WireHello& record)
{
    WireReader r(bytes, size);
    record.mVersion = r.U32();
    return Finish(r);
}

void EncodeWelcome(std::vector<uint8_t>& out, const WireWelcome& record)
{
    WireWriter w(out);
    w.U32(record.mVersion);
    w.U32(record.mClockMs);
}

const char* DecodeWelcome(const uint8_t* bytes, size_t size, WireWelcome& record)
{
    WireReader r(bytes, size);
    record.mVersion = r.U32();
    record.mClockMs = r.U32();
    return Finish(r);
}

// Writes a 16-bit count and then the classes back to back. They have no length prefix, so a reader
// must decode each one to find where the next begins.
void EncodeClassTable(std::vector<uint8_t>& out, const std::vector<WireClass>& classes)
{
    WireWriter w(out);
    w.U16(static_cast<uint16_t>(classes.size()));
    for (const WireClass& c : classes)
    {
        EncodeClass(w, c);
    }
}

void EncodeJoinWorld(std::vector<uint8_t>& out, const WireJoinWorld& record)
{
    WireWriter w(out);
    w.U32(record.mWorldId);
    w.Text(record.mName, kTalvexWorldNameBytes);
    w.U32(record.mObjectLimit);
    w.U32(record.mClientLimit);
    w.Text(record.mTicket, kTalvexWorldTicketBytes);
    // A second writer on the same vector is fine here: writers keep no position and simply append.
    // The class table has to come last, as DecodeJoinWorld reads it up to the end of the payload.
    EncodeClassTable(out, record.mClasses);
}

const char* DecodeJoinWorld(const uint8_t* bytes, size_t size, WireJoinWorld& record)
{
    WireReader r(bytes, size);
    record.mWorldId = r.U32();
    r.Text(record.mName, kTalvexWorldNameBytes);
    record.mObjectLimit = r.U32();
    record.mClientLimit = r.U32();
    r.Text(record.mTicket, kTalvexWorldTicketBytes);
    const uint16_t count = r.U16();
    // Checked ahead of the limits, because a failed read leaves zeros that would pass them and
    // hide the real reason.
    if (r.Failed())
    {
        return "truncated or a text without its NUL";
    }
    if (record.mClientLimit > kTalvexMaxClients)
    {
        return "client limit out of range";
    }
    // Each class needs at least its head, even with no fields, so a count that the remaining bytes
    // cannot hold is refused before the vector is sized.
    if (count > kTalvexMaxClasses || count * kClassHeadBytes > r.Left())
    {
        return "class count beyond the bytes or the limit";
    }
    // Clearing before the resize gives fresh classes, so nothing stays from an earlier use of the
    // same record.
    record.mClasses.clear();
    record.mClasses.resize(count);
    for (WireClass& c : record.mClasses)
    {
        if (const char* reason = DecodeClass(r, c))
        {
            return reason;
        }
    }
    return Finish(r);
}

// A head of 16 bytes, then one byte for each member. The member count goes second, ahead of the
// ids, and DecodeJoinAnswer reads it there.
void EncodeJoinAnswer(std::vector<uint8_t>& out, const WireJoinAnswer& record)
{
    WireWriter w(out);
    w.U16(record.mStatus);
    w.U16(static_cast<uint16_t>(record.mMembers.size()));
    w.U32(record.mClientId);
    w.U32(record.mHostId);
    w.U32(record.mClockMs);
    w.Bytes(record.mMembers.data(), record.mMembers.size());
}

const char* DecodeJoinAnswer(const uint8_t* bytes, size_t size, WireJoinAnswer& record)
{
    WireReader r(bytes, size);
    record.mStatus = r.U16();
    const uint16_t count = r.U16();
    record.mClientId = r.U32();
    record.mHostId = r.U32();
    record.mClockMs = r.U32();
    // The count must name exactly the bytes that are left: three members make a payload of 19
    // bytes, and one of 18 or 20 is refused.
    if (r.Failed() || count != r.Left())
    {
        return "member count differs from the bytes";
    }
    // The ids are judged only under status 0; with any other status they pass unchecked and must
    // not be used as indexes. The values in the member list are not checked here under either.
    if (record.mStatus == 0 &&
        (record.mClientId >= kTalvexMaxClients || record.mHostId >= kTalvexMaxClients || count >= kTalvexMaxClients))
    {
        return "client id out of range";
    }
    const uint8_t* members = r.Take(count);
    record.mMembers.assign(members, members + count);
    return Finish(r);
}

void EncodeClientId(std::vector<uint8_t>& out, const WireClientId& record)
{
    WireWriter(out).U32(record.mClientId);
}

// The size is settled first, since a short payload would read as client 0, which is a valid id.
const char* DecodeClientId(const uint8_t* bytes, size_t size, WireClientId& record)
{
    WireReader r(bytes, size);
    record.mClientId = r.U32();
    if (const char* reason = Finish(r))
    {
        return reason;
    }
    return CheckClientId(record.mClientId);
}

void EncodeHostChanged(std::vector<uint8_t>& out, const WireHostChanged& record)
{
    WireWriter w(out);
    w.U32(record.mOldHost);
    w.U32(record.mNewHost);
}

const char* DecodeHostChanged(const uint8_t* bytes, size_t size, WireHostChanged& record)
{
    WireReader r(bytes, size);
    record.mOldHost = r.U32();
    record.mNewHost = r.U32();
    if (const char* reason = Finish(r))
    {
        return reason;
    }
    // Either side may be "none": a world's first host had no predecessor.
    if (record.mOldHost > kTalvexNoClient || record.mNewHost > kTalvexNoClient)
    {
        return "client id out of range";
    }
    return nullptr;
}

void EncodeSendMessage(std::vector<uint8_t>& out, const WireSendMessage& record)
{
    WireWriter w(out);
    // The signed target travels as its 32-bit pattern and DecodeSendMessage casts it back, so a
    // negative value survives the trip.
    EncodeMessageBody(w, static_cast<uint32_t>(record.mTarget), record.mHandler, record.mType, record.mBytes);
}

const char* DecodeSendMessage(const uint8_t* bytes, size_t size, WireSendMessage& record)
{
    uint32_t target = 0;
    if (const char* reason = DecodeMessageBody(bytes, size, target, record.mHandler, record.mType, record.mBytes))
    {
        return reason;
    }
    record.mTarget = static_cast<int32_t>(target);
    // kTalvexToAll is let through by name because it need not lie in the range of client ids.
    if (record.mTarget != kTalvexToAll && (record.mTarget < 0 || record.mTarget >= kTalvexMaxClients))
    {
        return "target out of range";
    }
    return nullptr;
}

void EncodeMessage(std::vector<uint8_t>& out, const WireMessage& record)
{
    WireWriter w(out);
    EncodeMessageBody(w, record.mSender, record.mHandler, record.mType, record.mBytes);
}

// Unlike the target of a SendMessage, the sender must be one particular client, so no special
// value is let through.
const char* DecodeMessage(const uint8_t* bytes, size_t size, WireMessage& record)
{
    if (const char* reason =
            DecodeMessageBody(bytes, size, record.mSender, record.mHandler, record.mType, record.mBytes))
    {
        return reason;
    }
    return CheckClientId(record.mSender);
}

namespace
{
// A voice packet after its head: the stream, three zero bytes, then the voice, not empty and within its bound.
const char* DecodeVoiceBody(WireReader& r, uint8_t& stream, std::vector<uint8_t>& out)
{
    stream = r.U8();
    const uint8_t padding = r.U8();
    const uint16_t morePadding = r.U16();
    // Tested before the padding and the stream, which read as zero after a failure and would pass.
    if (r.Failed())
    {
        return "shorter than its head";
    }
    if (padding != 0 || morePadding != 0)
    {
        return "head padding not zero";
    }
    if (stream >= kTalvexVoiceStreams)
    {
        return "no such voice stream";
    }
    const size_t left = r.Left();
    // An empty voice is refused, unlike an empty message. What passes here is at most
    // kTalvexMaxVoiceBytes long, so the playback side can rely on a bounded, non-empty buffer.
    if (left == 0 || left > kTalvexMaxVoiceBytes)
    {
        return "voice of a wrong size";
    }
    const uint8_t* body = r.Take(left);
    out.assign(body, body + left);
    return nullptr;
}

// The four bytes of this head match what DecodeVoiceBody reads before the voice. Neither the bound
// nor the stream is checked here, so the caller must keep to both; CaptureVoice does so through
// its buffer and its stream mask.
void EncodeVoiceBody(WireWriter& w, uint8_t stream, const std::vector<uint8_t>& bytes)
{
    w.U8(stream);
    w.U8(0);
    w.U16(0);
    w.Bytes(bytes.data(), bytes.size());
}
} // namespace

// This form names no sender. Voice, the form that OnVoice receives, puts the sender in front of
// the same body.
void EncodeVoiceData(std::vector<uint8_t>& out, const WireVoiceData& record)
{
    WireWriter w(out);
    EncodeVoiceBody(w, record.mStream, record.mBytes);
}

// DecodeVoiceBody takes all that is left as the voice, so no check for the end is needed
// afterwards.
const char* DecodeVoiceData(const uint8_t* bytes, size_t size, WireVoiceData& record)
{
    WireReader r(bytes, size);
    return DecodeVoiceBody(r, record.mStream, record.mBytes);
}

void EncodeVoice(std::vector<uint8_t>& out, const WireVoice& record)
{
    WireWriter w(out);
    w.U32(record.mSender);
    EncodeVoiceBody(w, record.mStream, record.mBytes);
}

// A payload too short for the sender is caught by DecodeVoiceBody, as the failed reader stays
// failed. The sender's range is therefore looked at only once the bytes are known to have been
// there.
const char* DecodeVoice(const uint8_t* bytes, size_t size, WireVoice& record)
{
    WireReader r(bytes, size);
    record.mSender = r.U32();
    if (const char* reason = DecodeVoiceBody(r, record.mStream, record.mBytes))
    {
        return reason;
    }
    return CheckClientId(record.mSender);
}

void EncodePing(std::vector<uint8_t>& out, const WirePing& record)
{
    WireWriter(out).U32(record.mToken);
}

const char* DecodePing(const uint8_t* bytes, size_t size, WirePing& record)
{
    WireReader r(bytes, size);
    record.mToken = r.U32();
    return Finish(r);
}

void EncodePong(std::vector<uint8_t>& out, const WirePong& record)
{
    WireWriter w(out);
    w.U32(record.mToken);
    w.U32(record.mClockMs);
}

// Exactly eight bytes, so a Ping payload of four is refused here, and a Pong is likewise too long
// for DecodePing.
const char* DecodePong(const uint8_t* bytes, size_t size, WirePong& record)
{
    WireReader r(bytes, size);
    record.mToken = r.U32();
    record.mClockMs = r.U32();
    return Finish(r);
}

void EncodeRefused(std::vector<uint8_t>& out, const WireRefused& record)
{
    WireWriter w(out);
    w.U16(record.mKind);
    w.U16(record.mReason);
}

// Neither number is held against the known ones, so a refusal with an unfamiliar reason still
// decodes; TalvexKindName and TalvexRefusalName have a text for such values.
const char* DecodeRefused(const uint8_t* bytes, size_t size, WireRefused& record)
{
    WireReader r(bytes, size);
    record.mKind = r.U16();
    record.mReason = r.U16();
    return Finish(r);
}

void EncodeProbe(std::vector<uint8_t>& out, const WireProbe& record)
{
    WireWriter w(out);
    w.U32(record.mToken);
    w.U32(record.mClientId);
}

// The token is passed on as it came; the client id alone has a range to keep.
const char* DecodeProbe(const uint8_t* bytes, size_t size, WireProbe& record)
{
    WireReader r(bytes, size);
    record.mToken = r.U32();
    record.mClientId = r.U32();
    if (const char* reason = Finish(r))
    {
        return reason;
    }
    return CheckClientId(record.mClientId);
}

namespace
{
// CreateObject and ObjectCreated share this body, so the layout of an object is kept in one place.
// The record goes last, behind its own size.
void EncodeObjectBody(WireWriter& w, const WireCreateObject& o)
{
    w.U32(o.mHandle);
    w.U32(o.mClass);
    w.U8(o.mOwnership);
    w.U8(o.mKind);
    w.U16(0);
    w.Text(o.mName, kTalvexObjectNameBytes);
    w.U32(static_cast<uint32_t>(o.mRecord.size()));
    w.Bytes(o.mRecord.data(), o.mRecord.size());
}

// Reads the body from wherever the reader stands, which lets ObjectCreated take its creator and
// owner first. On success the reader is at its end.
const char* DecodeObjectBody(WireReader& r, WireCreateObject& o)
{
    o.mHandle = r.U32();
    o.mClass = r.U32();
    o.mOwnership = r.U8();
    o.mKind = r.U8();
    const uint16_t zero = r.U16();
    r.Text(o.mName, kTalvexObjectNameBytes);
    const uint32_t size = r.U32();
    if (r.Failed())
    {
        return "truncated or its name without NUL";
    }
    if (zero != 0)
    {
        return "padding not zero";
    }
    // A handle needs a non-zero low half and a client within range. The handle 0x00030000 is
    // refused for its empty low half, whatever client it names.
    if ((o.mHandle & 0xFFFFu) == 0 || TalvexHandleClient(o.mHandle) >= kTalvexMaxClients)
    {
        return "handle out of range";
    }
    if (o.mClass >= static_cast<uint32_t>(kTalvexMaxClasses))
    {
        return "class out of range";
    }
    if (o.mOwnership != 1 && o.mOwnership != 2)
    {
        return "unknown ownership mode";
    }
    if (o.mKind < 2 || o.mKind > 4)
    {
        return "unknown object kind";
    }
    // The size has to be exactly what remains, so a record is neither cut short nor followed by
    // other bytes. This is settled before the copy, which limits its allocation to bytes that
    // really arrived.
    if (size == 0 || size > kTalvexMaxRecordBytes || size != r.Left())
    {
        return "record size differs from the bytes";
    }
    const uint8_t* record = r.Take(size);
    o.mRecord.assign(record, record + size);
    return nullptr;
}

// The same rule as in DecodeObjectBody, for payloads that carry a bare handle; the two must change
// together, or an object could be created that later records cannot name.
const char* CheckHandle(uint32_t handle)
{
    return (handle & 0xFFFFu) == 0 || TalvexHandleClient(handle) >= kTalvexMaxClients ? "handle out of range" : nullptr;
}
} // namespace

void EncodeCreateObject(std::vector<uint8_t>& out, const WireCreateObject& record)
{
    WireWriter w(out);
    EncodeObjectBody(w, record);
}

const char* DecodeCreateObject(const uint8_t* bytes, size_t size, WireCreateObject& record)
{
    WireReader r(bytes, size);
    if (const char* reason = DecodeObjectBody(r, record))
    {
        return reason;
    }
    return Finish(r);
}

void EncodeObjectCreated(std::vector<uint8_t>& out, const WireObjectCreated& record)
{
    WireWriter w(out);
    w.U32(record.mCreator);
    w.I32(record.mOwner);
    EncodeObjectBody(w, record.mObject);
}

const char* DecodeObjectCreated(const uint8_t* bytes, size_t size, WireObjectCreated& record)
{
    WireReader r(bytes, size);
    record.mCreator = r.U32();
    record.mOwner = r.I32();
    // Without this test a truncated payload would pass as creator 0, a valid id, and the reason
    // given would come from a later check.
    if (r.Failed())
    {
        return "wrong size";
    }
    if (const char* reason = CheckClientId(record.mCreator))
    {
        return reason;
    }
    // An object may have no owner, so kTalvexNoOwner is tested apart from the range. The creator
    // has no such value and must be a client.
    if (record.mOwner != kTalvexNoOwner && (record.mOwner < 0 || record.mOwner >= kTalvexMaxClients))
    {
        return "owner out of range";
    }
    if (const char* reason = DecodeObjectBody(r, record.mObject))
    {
        return reason;
    }
    return Finish(r);
}

void EncodeHandle(std::vector<uint8_t>& out, const WireHandle& record)
{
    WireWriter(out).U32(record.mHandle);
}

// One decoder for payloads that are just a handle. Whether an object with that handle exists is
// not known here.
const char* DecodeHandle(const uint8_t* bytes, size_t size, WireHandle& record)
{
    WireReader r(bytes, size);
    record.mHandle = r.U32();
    if (const char* reason = Finish(r))
    {
        return reason;
    }
    return CheckHandle(record.mHandle);
}

void EncodeOwnerChanged(std::vector<uint8_t>& out, const WireOwnerChanged& record)
{
    WireWriter w(out);
    w.U32(record.mHandle);
    w.I32(record.mOwner);
}

const char* DecodeOwnerChanged(const uint8_t* bytes, size_t size, WireOwnerChanged& record)
{
    WireReader r(bytes, size);
    record.mHandle = r.U32();
    record.mOwner = r.I32();
    if (const char* reason = Finish(r))
    {
        return reason;
    }
    // The owner may be kTalvexNoOwner here as well, which is how an object is reported as
    // released.
    if (record.mOwner != kTalvexNoOwner && (record.mOwner < 0 || record.mOwner >= kTalvexMaxClients))
    {
        return "owner out of range";
    }
    return CheckHandle(record.mHandle);
}

// One layout serves two records, with the sender in front or without it: the head is 16 bytes or
// 12. Nothing in the payload tells which, so both ends must choose withSender alike; otherwise the
// handle would be taken for the sender.
void EncodeFieldUpdate(std::vector<uint8_t>& out, const WireFieldUpdate& record, bool withSender)
{
    WireWriter w(out);
    if (withSender)
    {
        w.U32(record.mSender);
    }
    w.U32(record.mHandle);
    w.U16(record.mField);
    w.U8(record.mFlags);
    w.U8(0);
    w.U32(static_cast<uint32_t>(record.mBytes.size()));
    w.Bytes(record.mBytes.data(), record.mBytes.size());
}

const char* DecodeFieldUpdate(const uint8_t* bytes, size_t size, WireFieldUpdate& record, bool withSender)
{
    WireReader r(bytes, size);
    // Without a sender the field is set to 0, which is also a valid client id, so the caller must
    // not read it as one.
    record.mSender = withSender ? r.U32() : 0;
    record.mHandle = r.U32();
    record.mField = r.U16();
    record.mFlags = r.U8();
    const uint8_t zero = r.U8();
    const uint32_t count = r.U32();
    if (r.Failed())
    {
        return "wrong size";
    }
    if (zero != 0)
    {
        return "padding not zero";
    }
    if (withSender)
    {
        if (const char* reason = CheckClientId(record.mSender))
        {
            return reason;
        }
    }
    if (const char* reason = CheckHandle(record.mHandle))
    {
        return reason;
    }
    // kTalvexWholeRecord stands for the record as a whole and is accepted beside the field
    // numbers. A number within the limit may still be beyond the fields of the object's class,
    // which this decoder does not know.
    if (record.mField != kTalvexWholeRecord && record.mField >= kTalvexMaxClassFields)
    {
        return "field out of range";
    }
    // The value must fill the rest of the payload exactly and cannot be empty. Its size is not
    // compared with the field's type, as that takes the class table.
    if (count == 0 || count > kTalvexMaxRecordBytes || count != r.Left())
    {
        return "value size differs from the bytes";
    }
    const uint8_t* value = r.Take(count);
    record.mBytes.assign(value, value + count);
    return Finish(r);
}
