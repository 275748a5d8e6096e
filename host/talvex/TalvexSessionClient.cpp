/*
 * Runs the client end of a framed TCP session: it keeps nonblocking sockets in numbered slots,
 * joins worlds over them and turns the server's frames into callbacks. An outgoing payload is
 * encoded, appended to the connection's outbox by Queue and written by Flush as far as the socket
 * takes it. Pump reads arriving bytes into the connection's reader, and Update takes whole frames
 * out and gives them to Handle. Callers go through Initialize, Connect and JoinWorld in that
 * order, then call Update regularly. Message handlers, latency samples, objects and classes are
 * shared by the connections; members, held frames and the clock offset belong to one.
 */
#include "host/talvex/TalvexSessionClient.h"

#include "host/talvex/TalvexSessionConnection.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// What a reduced update holds for the next full update, at most; a connection past it is lost rather than let grow.
constexpr size_t kMaxHeldBytes = 16u << 20;
// A connection's clock is sampled again after this long.
constexpr uint64_t kClockSampleIntervalNs = 1000000000ull;
// A latency sample's token has this bit set; the clock's own pings have it clear.
constexpr uint32_t kSampleTokenBit = 0x80000000u;
} // namespace

TalvexSessionClient::TalvexSessionClient() = default;

// Close also copes with a client that was not initialized or is closed already, so the destructor
// needs no test of its own.
TalvexSessionClient::~TalvexSessionClient()
{
    Close();
}

// The shared instance is made on the first call and destroyed at program exit, where its
// destructor still closes connections left open.
TalvexSessionClient& TalvexSessionClient::Default()
{
    static TalvexSessionClient sClient;
    return sClient;
}

// Read from the steady clock, so a change of the wall clock cannot upset timeouts or round trips.
// Its zero point is arbitrary: only differences mean anything, and the server's time is reached
// through a connection's mClockOffsetMs.
uint64_t TalvexSessionClient::NowNs() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Formats a line for the text callback given to Initialize; without one the text is dropped before
// any formatting is done.
void TalvexSessionClient::Text(const char* format, ...)
{
    if (!mInit.mTextCallback)
    {
        return;
    }
    // Longer text is cut to 511 characters and the terminator. The buffer lives on this stack
    // frame, so the callback must copy the text if it wants it after returning.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    const TalvexTextRecord record{text, 1};
    mInit.mTextCallback(&record, mInit.mUser);
}

// Takes both functions or neither, so that memory from one allocator is not handed to the free
// function of another. It does not depend on Initialize.
int32_t TalvexSessionClient::SetMemoryCallbacks(TalvexAllocFunction alloc, TalvexFreeFunction free)
{
    if (!alloc || !free)
    {
        return kTalvexBadArgument;
    }
    mAlloc = alloc;
    mFree = free;
    return kTalvexOk;
}

// The parameters are copied, so the caller's block may go away afterwards. A second call without a
// Close between them gets kTalvexLockFailed and leaves the first parameters in force.
int32_t TalvexSessionClient::Initialize(const TalvexSessionInitParams* params)
{
    if (!params)
    {
        return kTalvexBadArgument;
    }
    if (mInitialized)
    {
        return kTalvexLockFailed;
    }
    mInit = *params;
    mInitialized = true;
    return kTalvexOk;
}

int32_t TalvexSessionClient::Close()
{
    // The connections go first, while mInitialized is still set: Disconnect does nothing but
    // return kTalvexNotStarted once it is clear, and the sockets would stay open. Empty slots give
    // an error here that is ignored.
    for (int32_t i = 0; i < kTalvexMaxConnections; ++i)
    {
        Disconnect(i);
    }
    mHandlers.clear();
    mSamples.clear();
    mObjects.clear();
    mGone.clear();
    mClasses.clear();
    mDefining.clear();
    mDefiningOpen = false;
    // Remembered before the flag is cleared, so that the result tells a real close from a call on
    // a client that was not running.
    const bool was = mInitialized;
    mInitialized = false;
    mInit = TalvexSessionInitParams{};
    return was ? kTalvexOk : kTalvexNotStarted;
}

int32_t TalvexSessionClient::GetStatistics(TalvexSessionStatistics* statistics)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!statistics)
    {
        return kTalvexBadArgument;
    }
    *statistics = TalvexSessionStatistics{};
    statistics->mSize = sizeof(TalvexSessionStatistics);
    return kTalvexOk;
}

int32_t TalvexSessionClient::Configure(int32_t sendBufferBytes, int32_t receiveBufferBytes)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    return sendBufferBytes > 0 && receiveBufferBytes > 0 ? kTalvexOk : kTalvexBadArgument;
}

int32_t TalvexSessionClient::IsReady() const
{
    return mInitialized ? kTalvexOk : kTalvexNotStarted;
}

// Gives null both for a number out of range and for an empty slot, so callers need a single test.
// A lost connection is still found; its mState tells that it is gone.
TalvexSessionClient::Connection* TalvexSessionClient::Find(int32_t connection) const
{
    if (connection < 0 || connection >= kTalvexMaxConnections)
    {
        return nullptr;
    }
    return mConnections[connection].get();
}

size_t TalvexSessionClient::HeldBytes(int32_t connection) const
{
    const Connection* c = Find(connection);
    return c ? c->mHeldBytes : 0;
}

// Starts a connection and returns without waiting for it. The state stays
// kTalvexConnectionConnecting until a Welcome frame is handled, which takes later calls of Update
// or the wait inside JoinWorld.
int32_t TalvexSessionClient::Connect(const TalvexSessionConnectParams* params, int32_t* connection)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!params || !connection)
    {
        return kTalvexBadArgument;
    }
    // The host bytes must hold a terminator, since inet_pton and the log text read them as a C
    // string. Ports run from 1 to 65535, so the cast to 16 bits below loses nothing.
    if (params->mServer.mAddressKind != 3 ||
        std::memchr(params->mServer.mHost, 0, sizeof params->mServer.mHost) == nullptr || params->mServer.mPort <= 0 ||
        params->mServer.mPort > 65535)
    {
        return kTalvexBadArgument;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(params->mServer.mPort));
    // Only a numeric IPv4 address passes here; a host name has to go through ResolveHost first,
    // whose answer carries the address in this form.
    if (inet_pton(AF_INET, params->mServer.mHost, &address.sin_addr) != 1)
    {
        return kTalvexBadArgument;
    }
    // Takes the lowest free slot. A lost connection still fills its slot until Disconnect empties
    // it, so a caller that reconnects without disconnecting runs out of slots and gets
    // kTalvexLockFailed.
    int32_t slot = 0;
    while (slot < kTalvexMaxConnections && mConnections[slot])
    {
        ++slot;
    }
    if (slot == kTalvexMaxConnections)
    {
        return kTalvexLockFailed;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        return kTalvexNotStarted;
    }
    const int yes = 1;
    // Turns off the delay that gathers small writes: the frames here are often small, and waiting
    // would add to the measured latencies and the clock's round trips.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // On a nonblocking socket EINPROGRESS is the usual result and no failure. If the attempt fails
    // later, Pump finds out from poll and recv and loses the connection.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
    {
        close(fd);
        return kTalvexNotStarted;
    }
    auto c = std::make_unique<Connection>();
    c->mFd = fd;
    c->mState = kTalvexConnectionConnecting;
    c->mParams = *params;
    std::vector<uint8_t> hello;
    EncodeHello(hello, WireHello{});
    // The Hello is first in the outbox, so it goes ahead of whatever the caller queues next. It
    // waits there until a Flush finds the socket ready.
    Queue(*c, TalvexKindHello, hello);
    mConnections[slot] = std::move(c);
    *connection = slot;
    return kTalvexOk;
}

// A number out of range is an error, but an empty slot reads as kTalvexConnectionNone, the same as
// a lost connection.
int32_t TalvexSessionClient::GetConnectionState(int32_t connection, int32_t* state) const
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!state || connection < 0 || connection >= kTalvexMaxConnections)
    {
        return kTalvexBadArgument;
    }
    const Connection* c = Find(connection);
    *state = c ? c->mState : kTalvexConnectionNone;
    return kTalvexOk;
}

int32_t TalvexSessionClient::SetNetworkParams(int32_t connection, int32_t sendIntervalMs, int32_t receiveIntervalMs)
{
    Connection* c = Find(connection);
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!c || sendIntervalMs < 0 || receiveIntervalMs < 0)
    {
        return kTalvexBadArgument;
    }
    c->mSendIntervalMs = sendIntervalMs;
    c->mReceiveIntervalMs = receiveIntervalMs;
    return kTalvexOk;
}

// Only appends the framed payload to the outbox. A caller that wants it sent now follows with
// Flush; otherwise the next Update or Pump sends it.
void TalvexSessionClient::Queue(Connection& c, uint16_t kind, const std::vector<uint8_t>& payload)
{
    AppendFrame(c.mOutbox, kind, 0, payload.data(), payload.size());
}

// Writes until the outbox is empty or the socket takes no more. An error is not reported here: the
// bytes stay queued and the receive in Pump is what detects a broken connection.
void TalvexSessionClient::Flush(Connection& c)
{
    size_t sent = 0;
    while (sent < c.mOutbox.size())
    {
        // MSG_NOSIGNAL makes a write to a closed connection return an error; without it the
        // process would get SIGPIPE, which ends it by default.
        const ssize_t put = send(c.mFd, c.mOutbox.data() + sent, c.mOutbox.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
        {
            break;
        }
        sent += static_cast<size_t>(put);
    }
    // Drops only what was taken, so the next call goes on in the middle of a frame if need be. Of
    // 1000 bytes with 600 sent, the last 400 move to the front.
    c.mOutbox.erase(c.mOutbox.begin(), c.mOutbox.begin() + static_cast<std::ptrdiff_t>(sent));
}

// Keeps a frame for the next full update, in order of arrival. On false the connection has already
// been lost, so the caller only has to stop.
bool TalvexSessionClient::Hold(Connection& c, const TalvexFrame& frame)
{
    // Counts payload bytes only. Exactly 16 MiB may be held; one byte more loses the connection,
    // because skipping a single world frame would leave the members or objects out of step with
    // the server.
    if (c.mHeldBytes + frame.mPayload.size() > kMaxHeldBytes)
    {
        Lose(c, "too much arrived while the world's callbacks were held");
        return false;
    }
    c.mHeld.push_back(frame);
    c.mHeldBytes += frame.mPayload.size();
    return true;
}

// Ends a connection from this side but leaves it in its slot, so that its state can still be read
// until Disconnect. A second call does nothing, so the samples are failed and the loss is logged
// once.
void TalvexSessionClient::Lose(Connection& c, const char* why)
{
    if (c.mState == kTalvexConnectionNone)
    {
        return;
    }
    // The samples waiting for an answer get none: each is answered with the error, so that none waits for ever.
    std::map<uint32_t, PendingSample> samples;
    for (auto it = mSamples.begin(); it != mSamples.end();)
    {
        if (it->second.mConnection == &c)
        {
            // Moved out of mSamples before any callback runs, so a callback that starts or drops
            // samples cannot disturb this walk.
            samples.insert(*it);
            it = mSamples.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (const auto& [token, sample] : samples)
    {
        if (sample.mCallback)
        {
            sample.mCallback(kTalvexNotStarted, 0, sample.mUser);
        }
    }
    Text("Talvex: connection to %s:%d lost: %s", c.mParams.mServer.mHost, c.mParams.mServer.mPort, why);
    c.mState = kTalvexConnectionNone;
    c.mInWorld = false;
    if (c.mFd >= 0)
    {
        close(c.mFd);
        // The -1 tells Disconnect that the descriptor is closed. Closing it twice could hit
        // another socket that was given the same number since.
        c.mFd = -1;
    }
}

// Sends what is queued, then reads what arrived, waiting at most waitMs for the first bytes. The frames read are
// handed on by the caller; this returns 0, or kTalvexNotStarted when the connection is (or was just) lost.
int32_t TalvexSessionClient::Pump(Connection& c, int waitMs)
{
    if (c.mState == kTalvexConnectionNone)
    {
        return kTalvexNotStarted;
    }
    Flush(c);
    // Asks for POLLOUT only while something is queued. A connected socket is nearly always
    // writable, so asking with an empty outbox would end the wait at once and turn the loop in
    // JoinWorld into a busy one.
    pollfd fd{c.mFd, static_cast<short>(POLLIN | (c.mOutbox.empty() ? 0 : POLLOUT)), 0};
    if (poll(&fd, 1, waitMs) <= 0)
    {
        // A timeout is no failure: it just means that nothing came within waitMs. A wait may also
        // end early because the socket became writable, so callers must not take a return as proof
        // of new frames.
        return kTalvexOk;
    }
    if (fd.revents & POLLOUT)
    {
        Flush(c);
    }
    if (fd.revents & (POLLIN | POLLHUP | POLLERR))
    {
        uint8_t buffer[65536];
        // At most 16 reads of 64 KiB, so 1 MiB in one call. A server that sends without a pause
        // thus cannot keep the caller here; the rest waits in the socket for the next call.
        for (int round = 0; round < 16; ++round)
        {
            const ssize_t got = recv(c.mFd, buffer, sizeof buffer, 0);
            if (got > 0)
            {
                c.mReader.Append(buffer, static_cast<size_t>(got));
                continue;
            }
            // Nothing more to read for now. An interrupted call is treated the same way, and the
            // next Pump picks up the bytes.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            {
                break;
            }
            Lose(c, got == 0 ? "the server closed it" : std::strerror(errno));
            return kTalvexNotStarted;
        }
    }
    return kTalvexOk;
}

// Looks the name up at once, which blocks the caller while getaddrinfo works, but hands the answer
// over in the next Update. A failed lookup also returns kTalvexOk; the error is in the answer.
int32_t TalvexSessionClient::ResolveHost(const TalvexResolveHostRecord* record)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!record || !record->mCallback || std::memchr(record->mHostName, 0, sizeof record->mHostName) == nullptr ||
        record->mHostName[0] == '\0')
    {
        return kTalvexBadArgument;
    }
    TalvexResolveAnswer answer{};
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below correct, and
    // Connect takes no other kind of address.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(record->mHostName, nullptr, &hints, &found);
    if (error != 0 || !found)
    {
        answer.mError = error != 0 ? error : EAI_NONAME;
    }
    else
    {
        // Only the first address of the list is used, even if the name has several.
        const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        inet_ntop(AF_INET, &address->sin_addr, answer.mAddress, sizeof answer.mAddress);
        answer.mFound = 1;
    }
    if (found)
    {
        freeaddrinfo(found);
    }
    mResolved.emplace_back(record->mCallback, answer);
    return kTalvexOk;
}

// Drives the whole client and runs the callbacks on the calling thread. A reduced update still
// reads, answers probes and samples the clock, but holds world frames and skips voice and fields.
// One lost connection does not stop the others from being served.
int32_t TalvexSessionClient::Update(bool full)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    std::vector<std::pair<TalvexResolveCallback, TalvexResolveAnswer>> resolved;
    // The list is emptied before the callbacks run, so a callback may call ResolveHost again: its
    // answer joins the new list and comes with the following update.
    resolved.swap(mResolved);
    for (const auto& [callback, answer] : resolved)
    {
        callback(&answer);
    }
    int32_t result = kTalvexOk;
    for (auto& slot : mConnections)
    {
        if (!slot)
        {
            continue;
        }
        Connection& c = *slot;
        if (full)
        {
            // Held frames go first because they arrived first. Reading new ones ahead of them
            // could, for example, deliver a member's message before that member's join.
            while (!c.mHeld.empty())
            {
                TalvexFrame frame = std::move(c.mHeld.front());
                c.mHeld.pop_front();
                // The frame leaves both the queue and the count before it is handled. A callback
                // may call LeaveWorld, which clears the queue and sets the count to zero;
                // subtracting afterwards would wrap the unsigned count.
                c.mHeldBytes -= frame.mPayload.size();
                Handle(c, frame, true);
            }
        }
        // Noted before Pump, which may lose the connection.
        const bool wasUp = c.mState != kTalvexConnectionNone;
        const int32_t pumped = Pump(c, 0);
        TalvexFrame frame;
        for (;;)
        {
            const FrameReadResult read = c.mReader.Next(frame);
            if (read == FrameReadResult::NeedMore)
            {
                break;
            }
            if (read == FrameReadResult::TooLong)
            {
                Lose(c, "the server sent a frame over the limit");
                break;
            }
            Handle(c, frame, full);
        }
        // Runs after the arrived frames are handled, so a change of owner among them already
        // decides whose fields are sent. Only objects owned by the local client are sent from
        // here.
        if (full && c.mInWorld)
        {
            CaptureVoice(c);
            for (auto& entry : mObjects)
            {
                if (entry.second->mInfo.mOwner == c.mLocalId)
                {
                    SendFields(c, *entry.second, true);
                }
            }
        }
        if (c.mState == kTalvexConnectionConnected && NowNs() - c.mLastClockSampleNs > kClockSampleIntervalNs)
        {
            // Clock pings and latency samples draw from one counter and differ in the top bit. A
            // counter of 5 gives a ping the token 5; the next value used for a sample gives
            // 0x80000006.
            const uint32_t token = mNextToken++ & ~kSampleTokenBit;
            c.mClockPings[token] = NowNs();
            c.mLastClockSampleNs = NowNs();
            std::vector<uint8_t> ping;
            EncodePing(ping, WirePing{token});
            Queue(c, TalvexKindPing, ping);
        }
        if (c.mState != kTalvexConnectionNone)
        {
            Flush(c);
        }
        // A connection that is lost gives kTalvexNotStarted, and goes on doing so in each later
        // update until it is disconnected.
        if (pumped != kTalvexOk && wasUp)
        {
            result = pumped;
        }
        else if (c.mState == kTalvexConnectionNone && result == kTalvexOk)
        {
            result = kTalvexNotStarted;
        }
    }
    return result;
}

// Sorts one frame by kind. With full false no world callback may run: world frames go to Hold and
// voice is dropped uncounted, being of no use when late. Pongs and probes are handled either way,
// as holding them would falsify the latencies.
void TalvexSessionClient::Handle(Connection& c, const TalvexFrame& frame, bool full)
{
    const uint8_t* p = frame.mPayload.data();
    const size_t n = frame.mPayload.size();
    switch (frame.mKind)
    {
        case TalvexKindWelcome:
        {
            WireWelcome welcome;
            if (const char* reason = DecodeWelcome(p, n, welcome))
            {
                ++mDroppedFrames;
                Text("Talvex: dropped a Welcome of the server: %s", reason);
                return;
            }
            // The only place here that marks a connection connected; until then MeasureLatency
            // refuses it and Update sends no clock pings.
            c.mState = kTalvexConnectionConnected;
            return;
        }
        case TalvexKindPong:
            OnPong(c, frame);
            return;
        case TalvexKindProbeRelay:
            OnProbe(c, frame, false);
            return;
        case TalvexKindProbeReply:
            OnProbe(c, frame, true);
            return;
        case TalvexKindRefused:
        {
            WireRefused refused;
            if (DecodeRefused(p, n, refused) == nullptr)
            {
                // A refusal is only logged. The request it answers has already returned to its
                // caller, so there is no result left to change.
                Text("Talvex: the server refused %s: %s", TalvexKindName(refused.mKind),
                     TalvexRefusalName(refused.mReason));
            }
            return;
        }
        case TalvexKindVoice:
            if (full && !OnVoice(c, frame))
            {
                ++mDroppedFrames;
            }
            return;
        case TalvexKindMemberJoined:
        case TalvexKindMemberLeft:
        case TalvexKindHostChanged:
        case TalvexKindMessage:
        case TalvexKindObjectCreated:
        case TalvexKindObjectDestroyed:
        case TalvexKindOwnerChanged:
        case TalvexKindFieldChanged:
            if (!full)
            {
                // The result can be ignored: when there is no room, Hold has already lost the
                // connection.
                Hold(c, frame);
                return;
            }
            if (!HandleWorldFrame(c, frame))
            {
                ++mDroppedFrames;
            }
            return;
        default:
            ++mDroppedFrames;
            Text("Talvex: dropped a frame of the unknown kind %u", frame.mKind);
            return;
    }
}

// Applies a world frame and runs its callbacks, so it is called only in a full update. It returns
// true also for a frame that is ignored because the world was left; false means that it was logged
// as dropped and Handle must count it.
bool TalvexSessionClient::HandleWorldFrame(Connection& c, const TalvexFrame& frame)
{
    const uint8_t* p = frame.mPayload.data();
    const size_t n = frame.mPayload.size();
    const char* reason = nullptr;
    int32_t index = 0;
    // The callbacks identify a connection by its slot number, which the Connection does not carry,
    // so it is looked up by address.
    while (index < kTalvexMaxConnections && mConnections[index].get() != &c)
    {
        ++index;
    }
    switch (frame.mKind)
    {
        case TalvexKindMemberJoined:
        case TalvexKindMemberLeft:
        {
            WireClientId id;
            if ((reason = DecodeClientId(p, n, id)) != nullptr)
            {
                break;
            }
            if (!c.mInWorld)
            {
                return true;
            }
            const int32_t client = static_cast<int32_t>(id.mClientId);
            auto found = std::find(c.mMembers.begin(), c.mMembers.end(), client);
            const bool joined = frame.mKind == TalvexKindMemberJoined;
            // Both sides equal means a contradiction: a join of a client already listed, or a
            // leave of one that is not. The local client is refused too, since it is kept in
            // mLocalId and not in mMembers.
            if (joined == (found != c.mMembers.end()) || client == c.mLocalId)
            {
                reason = joined ? "a member joined twice" : "a member left that was not in the world";
                break;
            }
            if (joined)
            {
                // The list changes before the callbacks run, so a callback can already call
                // MeasureLatency for the new member.
                c.mMembers.push_back(client);
                if (c.mParams.mClientJoined)
                {
                    c.mParams.mClientJoined(index, client, c.mParams.mUser);
                }
            }
            else
            {
                c.mMembers.erase(found);
                // The probes to this client can get no reply any more, so they are failed before
                // the caller hears that it left.
                FailSamplesOf(c, client);
                if (c.mParams.mClientLeft)
                {
                    c.mParams.mClientLeft(index, client, c.mParams.mUser);
                }
            }
            if (c.mJoin.mWorldCallback)
            {
                const TalvexMembershipRecord record{joined ? 0 : 1, 0, client};
                c.mJoin.mWorldCallback(&record, c.mJoin.mUser);
            }
            return true;
        }
        case TalvexKindHostChanged:
        {
            WireHostChanged changed;
            if ((reason = DecodeHostChanged(p, n, changed)) != nullptr)
            {
                break;
            }
            if (!c.mInWorld)
            {
                return true;
            }
            c.mHostId = static_cast<int32_t>(changed.mNewHost);
            if (c.mJoin.mHostCallback)
            {
                c.mJoin.mHostCallback(c.mHostId, c.mJoin.mUser);
            }
            return true;
        }
        case TalvexKindMessage:
        {
            WireMessage message;
            if ((reason = DecodeMessage(p, n, message)) != nullptr)
            {
                break;
            }
            if (!c.mInWorld)
            {
                return true;
            }
            if (message.mHandler == 0 || message.mHandler > mHandlers.size())
            {
                reason = "a message for no handler";
                break;
            }
            // Copied, because the callback may register another handler, and the growth of
            // mHandlers could move the entry while it is in use.
            const Handler handler = mHandlers[message.mHandler - 1];
            const int32_t size = static_cast<int32_t>(message.mBytes.size());
            int32_t at = 0;
            // The handler says how much it took; the rest is offered again, as the next message in the bytes.
            while (at < size)
            {
                // With 10 bytes and a handler that takes 4, the next call offers the remaining 6.
                // A result of zero, below zero or above what was offered ends the loop and the
                // rest of the message is discarded.
                const int32_t taken = handler.mCallback(static_cast<int32_t>(message.mSender),
                                                        message.mBytes.data() + at, size - at, handler.mUser);
                if (taken <= 0 || taken > size - at)
                {
                    break;
                }
                at += taken;
            }
            // The loop above does not run for an empty message, so it is delivered here with one
            // call, whose result does not matter.
            if (size == 0)
            {
                handler.mCallback(static_cast<int32_t>(message.mSender), message.mBytes.data(), 0, handler.mUser);
            }
            return true;
        }
        default:
            if (HandleObjectFrame(c, frame, reason))
            {
                return true;
            }
            break;
    }
    Text("Talvex: dropped a %s of the server: %s", TalvexKindName(frame.mKind), reason ? reason : "unexpected");
    return false;
}

// Gives the first connection in slot order that is in a world, or null when none is.
TalvexSessionClient::Connection* TalvexSessionClient::WorldConnection() const
{
    for (const auto& slot : mConnections)
    {
        if (slot && slot->mInWorld)
        {
            return slot.get();
        }
    }
    return nullptr;
}

// A pong ends either a latency sample or a clock ping, and both can improve the clock estimate. A
// token that is not waiting, such as a repeated one, is ignored.
void TalvexSessionClient::OnPong(Connection& c, const TalvexFrame& frame)
{
    WirePong pong;
    if (const char* reason = DecodePong(frame.mPayload.data(), frame.mPayload.size(), pong))
    {
        ++mDroppedFrames;
        Text("Talvex: dropped a Pong of the server: %s", reason);
        return;
    }
    const uint64_t now = NowNs();
    uint64_t sent = 0;
    if (pong.mToken & kSampleTokenBit)
    {
        auto found = mSamples.find(pong.mToken);
        // A sample aimed at a member must be ended by a probe reply, so a pong with its token
        // leaves it waiting.
        if (found == mSamples.end() || found->second.mTarget != kTalvexServerLatencyTarget)
        {
            return;
        }
        PendingSample sample = found->second;
        // Removed before the callback, which may start a new sample.
        mSamples.erase(found);
        sent = sample.mSentNs;
        if (sample.mCallback)
        {
            sample.mCallback(kTalvexOk, static_cast<int32_t>((now - sent) / 1000000u), sample.mUser);
        }
    }
    else
    {
        auto found = c.mClockPings.find(pong.mToken);
        if (found == c.mClockPings.end())
        {
            return;
        }
        sent = found->second;
        c.mClockPings.erase(found);
    }
    const uint64_t roundTrip = now - sent;
    // The quicker the round trip, the less the halfway guess can be off, so a slower sample does
    // not replace a better one. An equal one does, which keeps the offset recent.
    if (roundTrip <= c.mBestRoundTripNs)
    {
        c.mBestRoundTripNs = roundTrip;
        // Takes the server to have read its clock halfway. Sent at 1000 ms and answered at 1040
        // ms, the midpoint is 1020; a server clock of 5020 then gives an offset of 4000.
        const int64_t localMs = static_cast<int64_t>((sent + roundTrip / 2) / 1000000u);
        c.mClockOffsetMs = static_cast<int64_t>(pong.mClockMs) - localMs;
        c.mClockKnown = true;
    }
}

// With reply false another client's probe is answered by echoing its token, which is how the asker
// finds its sample again. With reply true one of the local samples is finished.
void TalvexSessionClient::OnProbe(Connection& c, const TalvexFrame& frame, bool reply)
{
    WireProbe probe;
    if (const char* reason = DecodeProbe(frame.mPayload.data(), frame.mPayload.size(), probe))
    {
        ++mDroppedFrames;
        Text("Talvex: dropped a %s of the server: %s", TalvexKindName(frame.mKind), reason);
        return;
    }
    if (!reply)
    {
        std::vector<uint8_t> answer;
        EncodeProbe(answer, WireProbe{probe.mToken, probe.mClientId});
        Queue(c, TalvexKindProbeAnswer, answer);
        return;
    }
    auto found = mSamples.find(probe.mToken);
    // The reply must name the client that the sample was aimed at; otherwise it is ignored and the
    // sample keeps waiting.
    if (found == mSamples.end() || found->second.mTarget != static_cast<int32_t>(probe.mClientId))
    {
        return;
    }
    const PendingSample sample = found->second;
    mSamples.erase(found);
    if (sample.mCallback)
    {
        sample.mCallback(kTalvexOk, static_cast<int32_t>((NowNs() - sample.mSentNs) / 1000000u), sample.mUser);
    }
}

// Ends the samples aimed at one member of this connection with kTalvexBadArgument, whereas Lose
// reports kTalvexNotStarted. The connection is compared too, since client ids are told apart only
// within one connection.
void TalvexSessionClient::FailSamplesOf(Connection& c, int32_t target)
{
    for (auto it = mSamples.begin(); it != mSamples.end();)
    {
        if (it->second.mTarget == target && it->second.mConnection == &c)
        {
            const PendingSample sample = it->second;
            it = mSamples.erase(it);
            if (sample.mCallback)
            {
                sample.mCallback(kTalvexBadArgument, 0, sample.mUser);
            }
        }
        else
        {
            ++it;
        }
    }
}

// Sends the join and blocks until it is answered, the connection is lost or the time is up. It may
// be called right after Connect, because the Welcome is handled during the wait.
int32_t TalvexSessionClient::JoinWorld(const TalvexSessionJoinParams* params)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    Connection* c = params ? Find(params->mConnection) : nullptr;
    if (!c || params->mObjectLimit < 0)
    {
        return kTalvexBadArgument;
    }
    if (c->mInWorld || c->mJoining || c->mState == kTalvexConnectionNone)
    {
        return kTalvexLockFailed;
    }
    WireJoinWorld join;
    join.mWorldId = static_cast<uint32_t>(c->mParams.mServer.mWorldId);
    // The name is copied at its full fixed length and ended here, so the caller's field may use
    // every character without a terminator.
    std::memcpy(join.mName, params->mWorldName, kTalvexWorldNameCharacters);
    join.mName[kTalvexWorldNameCharacters] = '\0';
    join.mObjectLimit = static_cast<uint32_t>(params->mObjectLimit);
    join.mClientLimit = static_cast<uint32_t>(std::clamp(c->mParams.mClientLimit, 0, 256));
    // A world the lobby made admits its members by the ticket of their join answer, kept in the block's lobby bytes.
    std::memcpy(join.mTicket, c->mParams.mServer.mZero2, kTalvexWorldTicketBytes - 1);
    // The classes travel with the join, so they must be defined before it; one defined later is
    // not in this message.
    for (const ClassDefinition& cls : mClasses)
    {
        WireClass wire;
        std::strncpy(wire.mName, cls.mName.c_str(), kTalvexClassNameBytes - 1);
        wire.mRecordSize = cls.mRecordSize;
        wire.mFields = cls.mFields;
        join.mClasses.push_back(wire);
    }
    std::vector<uint8_t> payload;
    EncodeJoinWorld(payload, join);
    Queue(*c, TalvexKindJoinWorld, payload);

    // The answer is waited for here, at most mJoinTimeoutMs, so that the ids can be read at once. Frames of other
    // kinds that come first are kept for the next update.
    c->mJoining = true;
    const uint64_t end = NowNs() + static_cast<uint64_t>(mJoinTimeoutMs) * 1000000u;
    int32_t result = kTalvexNotStarted;
    while (c->mState != kTalvexConnectionNone)
    {
        const uint64_t now = NowNs();
        if (now >= end)
        {
            Text("Talvex: the world %u did not answer the join within %d ms", join.mWorldId, mJoinTimeoutMs);
            break;
        }
        // At least 1 ms: with 400000 ns left the division gives 0, and poll would return at once,
        // over and over, until the deadline.
        Pump(*c, static_cast<int>(std::max<uint64_t>(1, (end - now) / 1000000u)));
        TalvexFrame frame;
        bool answered = false;
        for (;;)
        {
            const FrameReadResult read = c->mReader.Next(frame);
            if (read == FrameReadResult::NeedMore)
            {
                break;
            }
            if (read == FrameReadResult::TooLong)
            {
                Lose(*c, "the server sent a frame over the limit");
                break;
            }
            if (frame.mKind != TalvexKindJoinAnswer || answered)
            {
                // A Welcome sets the connected state and a Pong measures time, so neither can
                // wait. They run no world callbacks, which must not start inside this call.
                if (frame.mKind == TalvexKindWelcome || frame.mKind == TalvexKindPong)
                {
                    Handle(*c, frame, false);
                }
                else if (!Hold(*c, frame))
                {
                    break;
                }
                continue;
            }
            // Set even if the answer is unreadable or a refusal, as either one ends the wait.
            // Frames read after it in the same batch are still taken out and held.
            answered = true;
            WireJoinAnswer answer;
            if (const char* reason = DecodeJoinAnswer(frame.mPayload.data(), frame.mPayload.size(), answer))
            {
                ++mDroppedFrames;
                Text("Talvex: dropped a JoinAnswer of the server: %s", reason);
                result = kTalvexBadArgument;
                continue;
            }
            if (answer.mStatus != 0)
            {
                Text("Talvex: the server refused the join of world %u: %s", join.mWorldId,
                     TalvexRefusalName(answer.mStatus));
                result = kTalvexBadArgument;
                continue;
            }
            // From here on the ids can be read. The caller's parameters are copied, because their
            // callbacks are used in later updates.
            c->mInWorld = true;
            c->mJoin = *params;
            mNextSequence = 1;
            c->mLocalId = static_cast<int32_t>(answer.mClientId);
            c->mHostId = static_cast<int32_t>(answer.mHostId);
            c->mMembers.clear();
            // The members already there are told through the callbacks of the next update, as later ones are.
            for (uint8_t member : answer.mMembers)
            {
                TalvexFrame joined;
                joined.mKind = TalvexKindMemberJoined;
                EncodeClientId(joined.mPayload, WireClientId{member});
                // With members 3 and 5 and a held frame X, the queue becomes 3 X, then 5 3 X, and
                // the reversal below makes it 3 5 X. The members are thus known before X is
                // handled.
                c->mHeld.push_front(joined);
                // Must be counted although Hold is bypassed, since Update subtracts the size of
                // each frame it takes out.
                c->mHeldBytes += joined.mPayload.size();
            }
            // Pushed to the front one by one: put them back in join order ahead of what followed.
            std::reverse(c->mHeld.begin(), c->mHeld.begin() + static_cast<std::ptrdiff_t>(answer.mMembers.size()));
            result = kTalvexOk;
        }
        if (answered)
        {
            break;
        }
    }
    // While it was set, a callback run during the wait, such as that of a latency sample, could
    // not start a second join.
    c->mJoining = false;
    return result;
}

int32_t TalvexSessionClient::GetLocalClientId(int32_t connection, int32_t* clientId) const
{
    const Connection* c = Find(connection);
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!c || !clientId || !c->mInWorld)
    {
        return kTalvexBadArgument;
    }
    *clientId = c->mLocalId;
    return kTalvexOk;
}

// Unlike the local id, the host can be asked for outside a world; the answer is then kTalvexNoHost
// with kTalvexOk.
int32_t TalvexSessionClient::GetHostClientId(int32_t connection, int32_t* clientId) const
{
    const Connection* c = Find(connection);
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!c || !clientId)
    {
        return kTalvexBadArgument;
    }
    *clientId = c->mInWorld ? c->mHostId : kTalvexNoHost;
    return kTalvexOk;
}

// Leaves at once without waiting for an answer and without telling the members' leave callbacks.
// The connection stays up and can join again.
int32_t TalvexSessionClient::LeaveWorld(int32_t connection)
{
    Connection* c = Find(connection);
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!c || !c->mInWorld)
    {
        return kTalvexBadArgument;
    }
    Queue(*c, TalvexKindLeaveWorld, {});
    Flush(*c);
    c->mInWorld = false;
    c->mMembers.clear();
    c->mLocalId = kTalvexNoHost;
    c->mHostId = kTalvexNoHost;
    // Held frames belong to the world just left and would otherwise be applied to the next one.
    c->mHeld.clear();
    c->mHeldBytes = 0;
    // Objects are kept for the client as a whole and not for each connection, so the table is
    // emptied entirely.
    mObjects.clear();
    mGone.clear();
    return kTalvexOk;
}

// Destroys the Connection and frees its slot for the next Connect; pointers and references to it
// are invalid afterwards. Flush makes one last attempt, and what the socket does not take then is
// lost.
int32_t TalvexSessionClient::Disconnect(int32_t connection)
{
    Connection* c = Find(connection);
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!c)
    {
        return kTalvexBadArgument;
    }
    if (c->mFd >= 0)
    {
        Flush(*c);
        close(c->mFd);
    }
    // Its samples are forgotten unanswered: their caller gave the connection up.
    std::erase_if(mSamples, [c](const auto& entry) { return entry.second.mConnection == c; });
    mConnections[connection].reset();
    return kTalvexOk;
}

// Starts one measurement and returns; the callback gets the whole milliseconds, rounded down, from
// a later update. The server can be measured outside a world, a client only while it is a listed
// member.
int32_t TalvexSessionClient::MeasureLatency(int32_t connection, int32_t client, TalvexLatencyCallback callback,
                                            void* user)
{
    Connection* c = Find(connection);
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!c || c->mState != kTalvexConnectionConnected)
    {
        return kTalvexBadArgument;
    }
    const bool toServer = client == kTalvexServerLatencyTarget;
    if (!toServer && (!c->mInWorld || std::find(c->mMembers.begin(), c->mMembers.end(), client) == c->mMembers.end()))
    {
        return kTalvexBadArgument;
    }
    const uint32_t token = mNextToken++ | kSampleTokenBit;
    // The entry refers to the Connection by pointer, so Lose and Disconnect must remove it. A null
    // callback is allowed; a sample to the server then still serves the clock.
    mSamples[token] = PendingSample{NowNs(), client, callback, user, c};
    std::vector<uint8_t> payload;
    if (toServer)
    {
        EncodePing(payload, WirePing{token});
        Queue(*c, TalvexKindPing, payload);
    }
    else
    {
        EncodeProbe(payload, WireProbe{token, static_cast<uint32_t>(client)});
        Queue(*c, TalvexKindProbe, payload);
    }
    Flush(*c);
    return kTalvexOk;
}

// Gives the server's time as estimated by the first connection in slot order that has a clock
// sample. Before the first usable pong there is none, and the call returns kTalvexNotStarted.
int32_t TalvexSessionClient::GetClockMs(uint32_t* milliseconds)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!milliseconds)
    {
        return kTalvexBadArgument;
    }
    const Connection* clock = nullptr;
    for (const auto& slot : mConnections)
    {
        if (slot && slot->mClockKnown)
        {
            clock = slot.get();
            break;
        }
    }
    if (!clock)
    {
        return kTalvexNotStarted;
    }
    const int64_t now = static_cast<int64_t>(NowNs() / 1000000u) + clock->mClockOffsetMs;
    // A better sample may move the estimate back by a little: the clock holds instead of running backwards.
    const uint32_t value = static_cast<uint32_t>(now);
    // The signed difference keeps the order right across the 32-bit wrap: from 0xFFFFFFF0 to 0x10
    // it is 32, so the clock moves on, where a plain comparison would stop it. Zero stands for no
    // value given yet.
    if (static_cast<int32_t>(value - mLastClock) > 0 || mLastClock == 0)
    {
        mLastClock = value;
    }
    *milliseconds = mLastClock;
    return kTalvexOk;
}

int32_t TalvexSessionClient::SetMessageHandler(TalvexMessageCallback callback, void* user, int32_t* handlerId)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!callback || !handlerId || mHandlers.size() >= 0xFFFF)
    {
        return kTalvexBadArgument;
    }
    // Handlers are numbered from 1 in the order of registration, and 0 means none. Messages carry
    // this number, so sender and receiver must register theirs in the same order. The limit of
    // 0xFFFF keeps it within the 16 bits of the message.
    mHandlers.push_back(Handler{callback, user});
    *handlerId = static_cast<int32_t>(mHandlers.size());
    return kTalvexOk;
}

// Sends at once to one client or to all. The target is checked only for its range, not against the
// members, and handlerId is not checked against the handlers registered here, because it is looked
// up where the message arrives.
int32_t TalvexSessionClient::SendMessage(uint8_t type, int32_t connection, int32_t target, int32_t handlerId,
                                         int32_t size, const void* bytes)
{
    Connection* c = Find(connection);
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!c || !c->mInWorld || handlerId <= 0 || handlerId > 0xFFFF || size < 0 || (size > 0 && !bytes) ||
        (target != kTalvexToAll && (target < 0 || target >= kTalvexMaxClients)) ||
        static_cast<uint32_t>(size) > kMaxFramePayloadBytes - 8)
    {
        return kTalvexBadArgument;
    }
    WireSendMessage message;
    message.mTarget = target;
    message.mHandler = static_cast<uint16_t>(handlerId);
    message.mType = type;
    const auto* p = static_cast<const uint8_t*>(bytes);
    message.mBytes.assign(p, p + size);
    std::vector<uint8_t> payload;
    EncodeSendMessage(payload, message);
    Queue(*c, TalvexKindSendMessage, payload);
    Flush(*c);
    return kTalvexOk;
}
