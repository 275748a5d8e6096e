/*
 * Takes the raw bytes of numbered connections, cuts them into frames, and relays messages, voice,
 * probes and object changes between the clients of a world. Receive() feeds a connection's reader
 * and hands each whole frame to Dispatch(), which checks flags, greeting and relay rate before
 * picking a handler. Handlers answer through Send(), which appends to the receiver's outbox; the
 * caller empties that by way of Outbox(), as no socket is touched here. A connection in trouble is
 * only marked: the caller asks ShouldDrop() and then calls Close(), which also takes the client
 * out of its world. Connections and worlds point at each other with no lock, so calls must come
 * from one thread at a time.
 */
#include "talvexd/core/TalvexWorldServer.h"

#include "host/talvex/wire/TalvexLobbyWire.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

// What is kept for one peer from Open() to Close(). mWorld and mClientId are set together by a
// join and cleared together by Leave(), so a non-null mWorld means mClientId is a valid number in
// that world. The object is held by unique_ptr, so its address stays the same while a world's
// member list points to it.
struct TalvexWorldServer::Connection
{
    int mId = 0;
    FrameReader mReader;
    // Encoded frames waiting to be written out. Send() appends and measures it, and the caller
    // must take bytes off the front as they go out, or the connection soon passes mMaxOutboxBytes.
    std::vector<uint8_t> mOutbox;
    bool mGreeted = false;
    // Once set it is not cleared: Receive() takes no more bytes and Send() adds no more frames,
    // but the connection stays a member of its world until Close().
    bool mDrop = false;
    World* mWorld = nullptr;
    uint32_t mClientId = kTalvexNoClient;
    uint32_t mObjectLimit = 0; // 0: none
    // The relay limit's token bucket, in thousandths of a frame, and whether this burst was reported.
    int64_t mRelayTokens = 0;
    // The ClockMs() reading at the last refill; the next relayed frame earns tokens for the time
    // since then.
    uint32_t mRelayRefilled = 0;
    bool mRelayReported = false;
};

// One shared object as the server knows it. mBody starts as the creator's request, and
// OnFieldUpdate() writes later values into its record, so a client that joins late is sent the
// present state and not the first one. mOwner is a client id or kTalvexNoOwner, and may differ
// from mCreator.
struct TalvexWorldServer::WorldObject
{
    uint32_t mCreator = 0;
    int32_t mOwner = kTalvexNoOwner;
    WireCreateObject mBody;
};

// One world, made by its first member's join and erased by Leave() when the last member goes. The
// name, class table and client limit come from that first join. mMembers doesn't own its
// connections, so a connection has to be taken out of it before it is destroyed.
struct TalvexWorldServer::World
{
    uint32_t mId = 0;
    char mName[kTalvexWorldNameBytes] = {};
    // The first joiner's classes in encoded form, kept so that a later joiner's table can be
    // compared byte for byte.
    std::vector<uint8_t> mClassTable;
    uint32_t mClientLimit = kTalvexMaxClients;
    uint32_t mHost = kTalvexNoClient;
    // In the order they joined.
    std::vector<Connection*> mMembers;
    // Indexed by class number, as is mClassFields; both are filled in the same loop and have the
    // same length. OnCreateObject() checks the class number against this one, so OnFieldUpdate()
    // can index the other without a check.
    std::vector<uint32_t> mClassSizes;
    // Each class's fields: offset and size in the record.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> mClassFields;
    using Object = WorldObject;
    // By handle, and the handles in the order the objects were made (a new member hears of them in that order).
    std::map<uint32_t, Object> mObjects;
    // Holds exactly the handles that are keys of mObjects, each once. Whatever adds or removes an
    // object must change both.
    std::vector<uint32_t> mOrder;

    // The handle must be present: erasing the end iterator that a failed find would give is
    // undefined. It also shifts mOrder, so don't call it from a loop that walks mOrder itself;
    // Leave() walks a copy for that reason.
    void Forget(uint32_t handle)
    {
        mObjects.erase(handle);
        mOrder.erase(std::find(mOrder.begin(), mOrder.end(), handle));
    }
};

namespace
{
// A steady clock, so a change of the system's wall time neither jumps ClockMs() nor hands out
// relay tokens.
uint64_t NowNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
} // namespace

TalvexWorldServer::TalvexWorldServer(TalvexWorldServerOptions options) : mOptions(std::move(options))
{
    mStartNs = NowNs();
}

// Defined here and not in the header because destroying the maps' unique_ptrs needs Connection and
// World to be complete types.
TalvexWorldServer::~TalvexWorldServer() = default;

// Milliseconds since construction, or whatever the mClock option returns in their place. The value
// is cut to 32 bits and starts again from 0 after about 49.7 days, so measure spans by unsigned
// subtraction and don't compare two readings with less-than.
uint32_t TalvexWorldServer::ClockMs() const
{
    if (mOptions.mClock)
    {
        return mOptions.mClock();
    }
    return static_cast<uint32_t>((NowNs() - mStartNs) / 1000000u);
}

void TalvexWorldServer::Report(const std::string& text) const
{
    if (mOptions.mReport)
    {
        mOptions.mReport(text);
        return;
    }
    std::fprintf(stderr, "talvexd: %s\n", text.c_str());
}

// The new connection starts with a full bucket: a burst of 50 gives 50000 thousandths, enough for
// 50 relayed frames at once. Numbers count upwards and aren't given out again after Close(), so a
// stale number finds nothing instead of somebody else's connection.
int TalvexWorldServer::Open()
{
    const int id = mNextConnection++;
    auto connection = std::make_unique<Connection>();
    connection->mId = id;
    connection->mRelayTokens = int64_t{mOptions.mRelayBurst} * 1000;
    connection->mRelayRefilled = ClockMs();
    mConnections[id] = std::move(connection);
    return id;
}

// Null for a number that isn't open. The pointer leads into the Connection, so it is good until
// Close() of that number; opening or closing others doesn't move it.
std::vector<uint8_t>* TalvexWorldServer::Outbox(int connection)
{
    auto found = mConnections.find(connection);
    return found == mConnections.end() ? nullptr : &found->second->mOutbox;
}

// An unknown number counts as one to drop, so a caller still holding a closed connection's socket
// lets go of it.
bool TalvexWorldServer::ShouldDrop(int connection) const
{
    auto found = mConnections.find(connection);
    return found == mConnections.end() || found->second->mDrop;
}

void TalvexWorldServer::Close(int connection)
{
    auto found = mConnections.find(connection);
    if (found == mConnections.end())
    {
        return;
    }
    // Must come before the erase: the world's member list holds a raw pointer to this connection,
    // and Leave() takes it out and tells the remaining members.
    Leave(*found->second);
    mConnections.erase(found);
    // Told last, when the number no longer resolves, so anything sent to it through SendTo() from
    // here on is silently discarded.
    if (mLobby)
    {
        mLobby->OnLobbyClosed(connection);
    }
}

// The bytes may end in the middle of a frame or hold several; the reader keeps an unfinished tail
// for the next call. Dispatch() can mark the connection but doesn't remove it, so the reference c
// holds for the whole loop. Frames still buffered behind one that caused a drop are not handled.
void TalvexWorldServer::Receive(int connection, const uint8_t* bytes, size_t size)
{
    auto found = mConnections.find(connection);
    if (found == mConnections.end() || found->second->mDrop)
    {
        return;
    }
    Connection& c = *found->second;
    c.mReader.Append(bytes, size);
    TalvexFrame frame;
    for (;;)
    {
        const FrameReadResult result = c.mReader.Next(frame);
        if (result == FrameReadResult::NeedMore)
        {
            break;
        }
        // With a length that can't be believed there is no telling where the next frame starts, so
        // the stream can't be picked up again and the connection is given up. A frame that is
        // merely refused leaves the stream intact, and reading goes on.
        if (result == FrameReadResult::TooLong)
        {
            ++mRefusedFrames;
            Report("dropped connection " + std::to_string(c.mId) + ": a frame length of " +
                   std::to_string(c.mReader.RefusedLength()) + " bytes is outside 4 to " +
                   std::to_string(kMaxFrameBytes));
            c.mDrop = true;
            break;
        }
        Dispatch(c, frame);
        if (c.mDrop)
        {
            break;
        }
    }
}

// The size is checked after appending, so the outbox may pass the limit by one frame before the
// mark is set. Only the mark is set here, since callers are often walking a world's mMembers, and
// removing a connection at this point would break their loop.
void TalvexWorldServer::Send(Connection& c, uint16_t kind, const std::vector<uint8_t>& payload)
{
    if (c.mDrop)
    {
        return;
    }
    AppendFrame(c.mOutbox, kind, 0, payload.data(), payload.size());
    if (c.mOutbox.size() > mOptions.mMaxOutboxBytes)
    {
        Report("dropped connection " + std::to_string(c.mId) + ": it does not read what it is sent");
        c.mDrop = true;
    }
}

// The detail text goes to the report alone; the client gets just the refused kind and the numeric
// reason. Without a detail, the reason's own name is reported. On a connection already marked for
// dropping the refusal is still counted and reported, but Send() discards the answer.
void TalvexWorldServer::Refuse(Connection& c, uint16_t kind, uint16_t reason, const char* detail)
{
    ++mRefusedFrames;
    std::string text = "refused " + std::string(TalvexKindName(kind)) + " (kind " + std::to_string(kind) +
                       ") from connection " + std::to_string(c.mId);
    if (c.mClientId != kTalvexNoClient)
    {
        text += ", client " + std::to_string(c.mClientId);
    }
    text += ": " + std::string(detail ? detail : TalvexRefusalName(reason));
    Report(text);
    std::vector<uint8_t> payload;
    EncodeRefused(payload, WireRefused{kind, reason});
    Send(c, TalvexKindRefused, payload);
}

// Returns whether the frame may go on. Kinds outside the list, such as Hello, joins, pings and
// lobby requests, cost nothing; a listed kind costs one token, taken before its payload is
// decoded, so a malformed one is paid for too. A new kind that makes the server send to other
// members belongs in this list.
bool TalvexWorldServer::TakeRelayToken(Connection& c, uint16_t kind)
{
    switch (kind)
    {
        case TalvexKindSendMessage:
        case TalvexKindVoiceData:
        case TalvexKindProbe:
        case TalvexKindProbeAnswer:
        case TalvexKindCreateObject:
        case TalvexKindFieldUpdate:
        case TalvexKindDestroyObject:
        case TalvexKindRequestOwnership:
        case TalvexKindReleaseOwnership:
            break;
        default:
            return true;
    }
    if (mOptions.mRelayFramesPerSecond == 0)
    {
        return true;
    }
    const uint32_t now = ClockMs();
    // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 4 gives 10 ms.
    const uint32_t elapsed = now - c.mRelayRefilled;
    c.mRelayRefilled = now;
    // Milliseconds times frames per second gives thousandths of a frame with no division, so
    // nothing is lost to rounding. At 100 frames a second, 25 ms earn 2500, which is two frames
    // and a half left over for later. The cap keeps a long silence from saving up more than one
    // burst. With a rate set, mRelayBurst must be at least 1, or the bucket never reaches the 1000
    // that a frame costs.
    c.mRelayTokens = std::min<int64_t>(int64_t{mOptions.mRelayBurst} * 1000,
                                       c.mRelayTokens + int64_t{elapsed} * mOptions.mRelayFramesPerSecond);
    if (c.mRelayTokens >= 1000)
    {
        c.mRelayTokens -= 1000;
        c.mRelayReported = false;
        return true;
    }
    ++mRefusedFrames;
    ++mRateLimitedFrames;
    // Reported once per run of refused frames; the next frame that gets through rearms it. The
    // sender gets no Refused answer here, so a flood isn't met with a flood of replies.
    if (!c.mRelayReported)
    {
        c.mRelayReported = true;
        std::string text = "connection " + std::to_string(c.mId);
        if (c.mClientId != kTalvexNoClient)
        {
            text += ", client " + std::to_string(c.mClientId);
        }
        Report(text + ", sends faster than " + std::to_string(mOptions.mRelayFramesPerSecond) +
               " frames a second: dropping its " + TalvexKindName(kind) + " frames and the like for now");
    }
    return false;
}

// The order of the checks matters: flags first, then the greeting, then the rate, so a connection
// that hasn't said Hello spends no tokens and reaches no handler but OnHello(). Each handler
// decodes its own payload and sends its own refusals.
void TalvexWorldServer::Dispatch(Connection& c, const TalvexFrame& frame)
{
    if (frame.mFlags != 0)
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, "flags not zero");
        return;
    }
    if (!c.mGreeted && frame.mKind != TalvexKindHello)
    {
        Refuse(c, frame.mKind, TalvexRefusedNotGreeted, nullptr);
        return;
    }
    if (!TakeRelayToken(c, frame.mKind))
    {
        return;
    }
    switch (frame.mKind)
    {
        case TalvexKindHello:
            OnHello(c, frame);
            return;
        case TalvexKindJoinWorld:
            OnJoinWorld(c, frame);
            return;
        case TalvexKindLeaveWorld:
            if (!frame.mPayload.empty())
            {
                Refuse(c, frame.mKind, TalvexRefusedMalformed, "wrong size");
                return;
            }
            if (!c.mWorld)
            {
                Refuse(c, frame.mKind, TalvexRefusedNotInWorld, nullptr);
                return;
            }
            Leave(c);
            return;
        case TalvexKindSendMessage:
            OnSendMessage(c, frame);
            return;
        case TalvexKindVoiceData:
            OnVoiceData(c, frame);
            return;
        case TalvexKindPing:
            OnPing(c, frame);
            return;
        case TalvexKindProbe:
            OnProbe(c, frame, TalvexKindProbeRelay);
            return;
        case TalvexKindProbeAnswer:
            OnProbe(c, frame, TalvexKindProbeReply);
            return;
        case TalvexKindCreateObject:
            OnCreateObject(c, frame);
            return;
        case TalvexKindFieldUpdate:
            OnFieldUpdate(c, frame);
            return;
        case TalvexKindDestroyObject:
        case TalvexKindRequestOwnership:
        case TalvexKindReleaseOwnership:
            OnObjectRequest(c, frame);
            return;
        default:
            // Lobby kinds are passed on only when a lobby is attached; otherwise they are refused
            // like any unknown kind.
            if (mLobby && (IsLobbyRequestKind(frame.mKind) || frame.mKind == TalvexKindLobbyTicket))
            {
                mLobby->OnLobbyFrame(c.mId, frame);
                return;
            }
            Refuse(c, frame.mKind, TalvexRefusedUnknownKind, nullptr);
            return;
    }
}

// For callers that know a connection by its number alone. It may have closed in the meantime, in
// which case the frame is dropped without a word; RefuseFrame() does the same.
void TalvexWorldServer::SendTo(int connection, uint16_t kind, const std::vector<uint8_t>& payload)
{
    auto found = mConnections.find(connection);
    if (found != mConnections.end())
    {
        Send(*found->second, kind, payload);
    }
}

void TalvexWorldServer::RefuseFrame(int connection, uint16_t kind, uint16_t reason, const char* detail)
{
    auto found = mConnections.find(connection);
    if (found != mConnections.end())
    {
        Refuse(*found->second, kind, reason, detail);
    }
}

void TalvexWorldServer::OnHello(Connection& c, const TalvexFrame& frame)
{
    WireHello hello;
    if (const char* reason = DecodeHello(frame.mPayload.data(), frame.mPayload.size(), hello))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    if (hello.mVersion != kTalvexProtocolVersion)
    {
        // The refusal has to be queued before mDrop is set, since Send() adds nothing to a
        // connection that is marked.
        Refuse(c, frame.mKind, TalvexRefusedMalformed, "protocol version not spoken here");
        c.mDrop = true;
        return;
    }
    c.mGreeted = true;
    std::vector<uint8_t> payload;
    EncodeWelcome(payload, WireWelcome{kTalvexProtocolVersion, ClockMs()});
    Send(c, TalvexKindWelcome, payload);
}

// Checks run from cheap to world-specific, and nothing in the world or connection changes until
// all have passed, so a refused client may simply try again. Failures after decoding are answered
// with a JoinAnswer carrying a status, not with a Refused frame.
void TalvexWorldServer::OnJoinWorld(Connection& c, const TalvexFrame& frame)
{
    WireJoinWorld join;
    if (const char* reason = DecodeJoinWorld(frame.mPayload.data(), frame.mPayload.size(), join))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    WireJoinAnswer answer;
    answer.mClockMs = ClockMs();
    auto refuse = [&](uint16_t status)
    {
        Report("refused JoinWorld of world " + std::to_string(join.mWorldId) + " from connection " +
               std::to_string(c.mId) + ": " + TalvexRefusalName(status));
        answer.mStatus = status;
        std::vector<uint8_t> payload;
        EncodeJoinAnswer(payload, answer);
        Send(c, TalvexKindJoinAnswer, payload);
    };
    if (c.mWorld)
    {
        refuse(TalvexRefusedAlreadyInWorld);
        return;
    }
    // A world listed in mOpenWorlds needs no ticket, and the lobby isn't asked. For any other, a
    // lobby must be attached, the ticket must not be empty, and the lobby must admit this
    // connection to this world.
    if (mOptions.mOpenWorlds.count(join.mWorldId) == 0 &&
        !(mLobby && join.mTicket[0] != '\0' && mLobby->AdmitToWorld(c.mId, join.mWorldId, join.mTicket)))
    {
        refuse(TalvexRefusedWorldClosed);
        return;
    }
    std::vector<uint8_t> table;
    EncodeClassTable(table, join.mClasses);
    auto found = mWorlds.find(join.mWorldId);
    World* world = found == mWorlds.end() ? nullptr : found->second.get();
    // Records travel as plain bytes whose offsets come from the table, so members with different
    // tables would misread each other's objects.
    if (world && world->mClassTable != table)
    {
        refuse(TalvexRefusedClassTable);
        return;
    }
    if (world && world->mMembers.size() >= world->mClientLimit)
    {
        refuse(TalvexRefusedWorldFull);
        return;
    }
    if (!world)
    {
        auto made = std::make_unique<World>();
        made->mId = join.mWorldId;
        std::copy(std::begin(join.mName), std::end(join.mName), made->mName);
        made->mClassTable = std::move(table);
        // A limit of 0 asks for the most the server allows. Later joiners' names and limits are
        // not looked at while the world exists.
        made->mClientLimit = join.mClientLimit == 0 ? kTalvexMaxClients : join.mClientLimit;
        for (const WireClass& cls : join.mClasses)
        {
            made->mClassSizes.push_back(cls.mRecordSize);
            std::vector<std::pair<uint32_t, uint32_t>> fields;
            for (const WireClassField& field : cls.mFields)
            {
                // Turns a field into an offset and a byte size: elements of 4 bytes, 3 of them, at
                // offset 8 become {8, 12}.
                fields.emplace_back(field.mOffset, field.mElementSize * field.mCount);
            }
            made->mClassFields.push_back(std::move(fields));
        }
        world = made.get();
        mWorlds[join.mWorldId] = std::move(made);
    }
    bool used[kTalvexMaxClients] = {};
    for (const Connection* member : world->mMembers)
    {
        used[member->mClientId] = true;
    }
    // Takes the lowest free number: with 0, 1 and 3 in the world the new member becomes 2. Numbers
    // of clients that left are given out again.
    uint32_t id = 0;
    while (id < kTalvexMaxClients && used[id])
    {
        ++id;
    }
    // Done before c is added, so the answer lists the others in the order they joined and not the
    // joiner itself.
    for (const Connection* member : world->mMembers)
    {
        answer.mMembers.push_back(static_cast<uint8_t>(member->mClientId));
    }
    c.mWorld = world;
    c.mClientId = id;
    c.mObjectLimit = join.mObjectLimit;
    world->mMembers.push_back(&c);
    if (world->mHost == kTalvexNoClient)
    {
        world->mHost = id;
    }
    answer.mStatus = 0;
    answer.mClientId = id;
    answer.mHostId = world->mHost;
    std::vector<uint8_t> payload;
    EncodeJoinAnswer(payload, answer);
    Send(c, TalvexKindJoinAnswer, payload);
    Report("connection " + std::to_string(c.mId) + " joined world " + std::to_string(world->mId) + " as client " +
           std::to_string(id));

    // The joiner gets its answer first, so it knows its own number before it hears of objects.
    // Sending them in the order they were made, all before this call returns, means a later change
    // to one can't reach it ahead of the object.
    for (uint32_t handle : world->mOrder)
    {
        const World::Object& object = world->mObjects[handle];
        std::vector<uint8_t> created;
        EncodeObjectCreated(created, WireObjectCreated{object.mCreator, object.mOwner, object.mBody});
        Send(c, TalvexKindObjectCreated, created);
    }
    std::vector<uint8_t> joined;
    EncodeClientId(joined, WireClientId{id});
    SendToOthers(*world, &c, TalvexKindMemberJoined, joined);
}

void TalvexWorldServer::SendToOthers(World& world, const Connection* except, uint16_t kind,
                                     const std::vector<uint8_t>& payload)
{
    for (Connection* member : world.mMembers)
    {
        if (member != except)
        {
            Send(*member, kind, payload);
        }
    }
}

// The client picks the handle itself, and the handle must carry its client number, so two members
// can't choose the same one. The creator gets no answer on success; only the others are told.
void TalvexWorldServer::OnCreateObject(Connection& c, const TalvexFrame& frame)
{
    WireCreateObject create;
    if (const char* reason = DecodeCreateObject(frame.mPayload.data(), frame.mPayload.size(), create))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    World* world = c.mWorld;
    if (!world)
    {
        Refuse(c, frame.mKind, TalvexRefusedNotInWorld, nullptr);
        return;
    }
    if (TalvexHandleClient(create.mHandle) != c.mClientId)
    {
        Refuse(c, frame.mKind, TalvexRefusedNotYours, "the handle is of another client's numbering");
        return;
    }
    if (create.mClass >= world->mClassSizes.size())
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, "class not in the world's table");
        return;
    }
    if (create.mRecord.size() != world->mClassSizes[create.mClass])
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, "record size differs from its class");
        return;
    }
    if (world->mObjects.count(create.mHandle))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, "handle in use");
        return;
    }
    if (c.mObjectLimit > 0)
    {
        uint32_t made = 0;
        for (const auto& entry : world->mObjects)
        {
            // Adds 1 for each object this client created, whoever owns it now, so giving up
            // ownership doesn't make room under the limit.
            made += entry.second.mCreator == c.mClientId;
        }
        if (made >= c.mObjectLimit)
        {
            Refuse(c, frame.mKind, TalvexRefusedObjectLimit, nullptr);
            return;
        }
    }
    World::Object object;
    object.mCreator = c.mClientId;
    object.mOwner = create.mOwnership == 1 ? static_cast<int32_t>(c.mClientId) : kTalvexNoOwner;
    object.mBody = std::move(create);
    // Read from object.mBody because create has just been moved from. The announcement is likewise
    // encoded before object itself is moved into the map.
    const uint32_t handle = object.mBody.mHandle;
    std::vector<uint8_t> created;
    EncodeObjectCreated(created, WireObjectCreated{object.mCreator, object.mOwner, object.mBody});
    world->mObjects[handle] = std::move(object);
    world->mOrder.push_back(handle);
    SendToOthers(*world, &c, TalvexKindObjectCreated, created);
}

// On null the refusal has already been sent, so the caller just returns. The pointer stays good
// until the object is forgotten, as other entries of a map don't move it.
TalvexWorldServer::WorldObject* TalvexWorldServer::FindObject(Connection& c, uint16_t kind, uint32_t handle)
{
    if (!c.mWorld)
    {
        Refuse(c, kind, TalvexRefusedNotInWorld, nullptr);
        return nullptr;
    }
    auto found = c.mWorld->mObjects.find(handle);
    if (found == c.mWorld->mObjects.end())
    {
        Refuse(c, kind, TalvexRefusedNoSuchObject, nullptr);
        return nullptr;
    }
    return &found->second;
}

// Serves three kinds that carry just a handle; whatever is neither destroy nor request is taken as
// a release, so Dispatch() must send no other kind here.
void TalvexWorldServer::OnObjectRequest(Connection& c, const TalvexFrame& frame)
{
    WireHandle request;
    if (const char* reason = DecodeHandle(frame.mPayload.data(), frame.mPayload.size(), request))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    World::Object* found = FindObject(c, frame.mKind, request.mHandle);
    if (!found)
    {
        return;
    }
    World* world = c.mWorld;
    World::Object& object = *found;
    const int32_t sender = static_cast<int32_t>(c.mClientId);
    std::vector<uint8_t> payload;
    if (frame.mKind == TalvexKindDestroyObject)
    {
        // An owned object can be destroyed by its owner alone, not even by its creator or the
        // host. With no owner, either of those two may do it.
        const bool allowed =
            object.mOwner == sender ||
            (object.mOwner == kTalvexNoOwner && (object.mCreator == c.mClientId || world->mHost == c.mClientId));
        if (!allowed)
        {
            Refuse(c, frame.mKind, TalvexRefusedNotYours,
                   "neither its owner nor, for one without an owner, its creator or the host");
            return;
        }
        world->Forget(request.mHandle);
        EncodeHandle(payload, request);
        SendToOthers(*world, &c, TalvexKindObjectDestroyed, payload);
        return;
    }
    if (frame.mKind == TalvexKindRequestOwnership)
    {
        if (object.mOwner == kTalvexNoOwner)
        {
            object.mOwner = sender;
            EncodeOwnerChanged(payload, WireOwnerChanged{request.mHandle, sender});
            // Goes to everyone, the asker included, as that is how it learns that it won. If two
            // clients ask at once, the frame handled first wins and the second asker is told the
            // winner's number.
            SendToOthers(*world, nullptr, TalvexKindOwnerChanged, payload);
            return;
        }
        // Taken already (perhaps by the asker): the asker hears who has it, and nothing changes.
        EncodeOwnerChanged(payload, WireOwnerChanged{request.mHandle, object.mOwner});
        Send(c, TalvexKindOwnerChanged, payload);
        return;
    }
    if (object.mOwner != sender)
    {
        Refuse(c, frame.mKind, TalvexRefusedNotYours, "not its owner");
        return;
    }
    object.mOwner = kTalvexNoOwner;
    EncodeOwnerChanged(payload, WireOwnerChanged{request.mHandle, kTalvexNoOwner});
    SendToOthers(*world, nullptr, TalvexKindOwnerChanged, payload);
}

void TalvexWorldServer::OnSendMessage(Connection& c, const TalvexFrame& frame)
{
    WireSendMessage message;
    if (const char* reason = DecodeSendMessage(frame.mPayload.data(), frame.mPayload.size(), message))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    if (!c.mWorld)
    {
        Refuse(c, frame.mKind, TalvexRefusedNotInWorld, nullptr);
        return;
    }
    WireMessage relayed;
    // The sender's number comes from the connection and not from the payload, so a client can't
    // speak in another's name.
    relayed.mSender = c.mClientId;
    relayed.mHandler = message.mHandler;
    relayed.mType = message.mType;
    relayed.mBytes = std::move(message.mBytes);
    std::vector<uint8_t> payload;
    EncodeMessage(payload, relayed);
    // A message to all skips its sender, and one aimed at the sender itself is refused as a bad
    // target.
    if (message.mTarget == kTalvexToAll)
    {
        for (Connection* member : c.mWorld->mMembers)
        {
            if (member != &c)
            {
                Send(*member, TalvexKindMessage, payload);
            }
        }
        return;
    }
    Connection* target = FindMember(*c.mWorld, static_cast<uint32_t>(message.mTarget));
    if (!target || target == &c)
    {
        Refuse(c, frame.mKind, TalvexRefusedBadTarget, "target is no other member of the world");
        return;
    }
    Send(*target, TalvexKindMessage, payload);
}

void TalvexWorldServer::OnVoiceData(Connection& c, const TalvexFrame& frame)
{
    WireVoiceData voice;
    if (const char* reason = DecodeVoiceData(frame.mPayload.data(), frame.mPayload.size(), voice))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    if (!c.mWorld)
    {
        Refuse(c, frame.mKind, TalvexRefusedNotInWorld, nullptr);
        return;
    }
    std::vector<uint8_t> payload;
    EncodeVoice(payload, WireVoice{c.mClientId, voice.mStream, std::move(voice.mBytes)});
    SendToOthers(*c.mWorld, &c, TalvexKindVoice, payload);
}

void TalvexWorldServer::OnPing(Connection& c, const TalvexFrame& frame)
{
    WirePing ping;
    if (const char* reason = DecodePing(frame.mPayload.data(), frame.mPayload.size(), ping))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    std::vector<uint8_t> payload;
    EncodePong(payload, WirePong{ping.mToken, ClockMs()});
    Send(c, TalvexKindPong, payload);
}

TalvexWorldServer::Connection* TalvexWorldServer::FindMember(const World& world, uint32_t clientId) const
{
    for (Connection* member : world.mMembers)
    {
        if (member->mClientId == clientId)
        {
            return member;
        }
    }
    return nullptr;
}

// Carries both directions; only relayKind differs. The number coming in names the receiver, the
// one going out names the sender. When client 3 probes 5 with token 77, 5 gets token 77 and number
// 3; it answers to 3, which gets token 77 and number 5.
void TalvexWorldServer::OnProbe(Connection& c, const TalvexFrame& frame, uint16_t relayKind)
{
    WireProbe probe;
    if (const char* reason = DecodeProbe(frame.mPayload.data(), frame.mPayload.size(), probe))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    if (!c.mWorld)
    {
        Refuse(c, frame.mKind, TalvexRefusedNotInWorld, nullptr);
        return;
    }
    Connection* other = FindMember(*c.mWorld, probe.mClientId);
    if (!other || other == &c)
    {
        Refuse(c, frame.mKind, TalvexRefusedBadTarget, "target is no other member of the world");
        return;
    }
    std::vector<uint8_t> payload;
    EncodeProbe(payload, WireProbe{probe.mToken, c.mClientId});
    Send(*other, relayKind, payload);
}

// Used for both a LeaveWorld frame and Close(); it does nothing for a connection in no world. The
// leaver is out of mMembers before anything is sent, so it hears none of the frames below.
void TalvexWorldServer::Leave(Connection& c)
{
    World* world = c.mWorld;
    if (!world)
    {
        return;
    }
    const uint32_t leaver = c.mClientId;
    world->mMembers.erase(std::find(world->mMembers.begin(), world->mMembers.end(), &c));
    c.mWorld = nullptr;
    c.mClientId = kTalvexNoClient;
    Report("client " + std::to_string(leaver) + " left world " + std::to_string(world->mId));
    if (world->mMembers.empty())
    {
        // Nobody is left to tell, so the world goes with all its objects. The world pointer is
        // dead after this line.
        mWorlds.erase(world->mId);
        return;
    }
    // Its objects of kind 2 go with it, told first.
    const std::vector<uint32_t> order = world->mOrder;
    for (uint32_t handle : order)
    {
        const World::Object& object = world->mObjects[handle];
        if (object.mCreator == leaver && object.mBody.mKind == 2)
        {
            world->Forget(handle);
            std::vector<uint8_t> destroyed;
            EncodeHandle(destroyed, WireHandle{handle});
            SendToOthers(*world, nullptr, TalvexKindObjectDestroyed, destroyed);
        }
    }
    std::vector<uint8_t> left;
    EncodeClientId(left, WireClientId{leaver});
    SendToOthers(*world, nullptr, TalvexKindMemberLeft, left);
    if (world->mHost == leaver)
    {
        // Starts from kTalvexNoClient, which therefore has to be larger than any client number.
        // With 4, 2 and 7 left, 2 becomes host. Members work it out from nothing themselves: they
        // are told the old and the new host.
        uint32_t lowest = kTalvexNoClient;
        for (const Connection* member : world->mMembers)
        {
            lowest = std::min(lowest, member->mClientId);
        }
        world->mHost = lowest;
        std::vector<uint8_t> changed;
        EncodeHostChanged(changed, WireHostChanged{leaver, lowest});
        SendToOthers(*world, nullptr, TalvexKindHostChanged, changed);
    }
    // What it owned is nobody's now; the host hears it after it knows it hosts, and may adopt it.
    for (uint32_t handle : world->mOrder)
    {
        World::Object& object = world->mObjects[handle];
        if (object.mOwner == static_cast<int32_t>(leaver))
        {
            object.mOwner = kTalvexNoOwner;
            std::vector<uint8_t> orphaned;
            EncodeOwnerChanged(orphaned, WireOwnerChanged{handle, kTalvexNoOwner});
            SendToOthers(*world, nullptr, TalvexKindOwnerChanged, orphaned);
        }
    }
}

void TalvexWorldServer::OnFieldUpdate(Connection& c, const TalvexFrame& frame)
{
    WireFieldUpdate update;
    if (const char* reason = DecodeFieldUpdate(frame.mPayload.data(), frame.mPayload.size(), update, false))
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, reason);
        return;
    }
    World::Object* found = FindObject(c, frame.mKind, update.mHandle);
    if (!found)
    {
        return;
    }
    World* world = c.mWorld;
    World::Object& object = *found;
    // Only the present owner may write, so an object without an owner takes no updates until
    // someone has requested it.
    if (object.mOwner != static_cast<int32_t>(c.mClientId))
    {
        Refuse(c, frame.mKind, TalvexRefusedNotYours, "not its owner");
        return;
    }
    const auto& fields = world->mClassFields[object.mBody.mClass];
    // Offset 0 and the full record size stand for a whole-record update; a single field narrows
    // both. The value must fill its span exactly, so a field {8, 12} takes 12 bytes and changes
    // bytes 8 to 19 of the record.
    uint32_t offset = 0;
    uint32_t size = static_cast<uint32_t>(object.mBody.mRecord.size());
    if (update.mField != kTalvexWholeRecord)
    {
        if (update.mField >= fields.size())
        {
            Refuse(c, frame.mKind, TalvexRefusedMalformed, "no such field in its class");
            return;
        }
        offset = fields[update.mField].first;
        size = fields[update.mField].second;
    }
    if (update.mBytes.size() != size)
    {
        Refuse(c, frame.mKind, TalvexRefusedMalformed, "value size differs from its field");
        return;
    }
    // The server's copy is changed before the relay, so a client that joins later gets this value
    // with ObjectCreated. The writer isn't sent its own change back.
    std::copy(update.mBytes.begin(), update.mBytes.end(), object.mBody.mRecord.begin() + offset);
    update.mSender = c.mClientId;
    std::vector<uint8_t> payload;
    EncodeFieldUpdate(payload, update, true);
    SendToOthers(*world, &c, TalvexKindFieldChanged, payload);
}
