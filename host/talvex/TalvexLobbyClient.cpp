/*
 * Speaks the lobby protocol over one non-blocking TCP socket, driven by the caller's calls with no
 * thread of its own. A connection goes from Greeting, through Redeeming when it has a ticket, to
 * Connected; Lose or Disconnect takes it back to None. Outgoing frames gather in mOutbox until
 * Flush sends them, while Update reads bytes into mReader and Handle sorts each whole frame by its
 * kind and the current state. Connection outcomes wait in mOutcomes and a loss in mLost until
 * Update tells the caller.
 */
#include "host/talvex/TalvexLobbyClient.h"

#include "host/talvex/wire/TalvexLobbyWire.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Every byte the client sent is wiped from its buffers once sent: some of the records hold passwords.
void Wipe(void* bytes, size_t size)
{
    // An empty buffer may have no storage at all, and the wipe may not be handed a null pointer.
    if (size != 0)
    {
        // Unlike a memset of memory that is not read again, this call is not optimized away.
        explicit_bzero(bytes, size);
    }
}

} // namespace

TalvexLobbyClient& TalvexLobbyClient::Default()
{
    static TalvexLobbyClient client;
    return client;
}

// Calls no callback: a connection still open here ends without an outcome.
TalvexLobbyClient::~TalvexLobbyClient()
{
    if (mFd >= 0)
    {
        close(mFd);
    }
    Wipe(mOutbox.data(), mOutbox.size());
}

// A second call without a Close between keeps the first call's parameters. Null parameters mean no
// chat callback. The result, when asked for, repeats the return value.
int32_t TalvexLobbyClient::Initialize(const TalvexLobbyInitParams* params, int32_t* result)
{
    if (mStarted)
    {
        if (result)
        {
            *result = kTalvexLobbyAlreadyStarted;
        }
        return kTalvexLobbyAlreadyStarted;
    }
    mStarted = true;
    mInit = params ? *params : TalvexLobbyInitParams{};
    if (result)
    {
        *result = kTalvexLobbyOk;
    }
    return kTalvexLobbyOk;
}

int32_t TalvexLobbyClient::Close()
{
    if (!mStarted)
    {
        return kTalvexLobbyNotStarted;
    }
    // Has to come before mStarted is cleared: Disconnect returns early on a client that is not
    // started and would leave the socket open.
    Disconnect();
    mOutcomes.clear();
    mCallbacks.clear();
    mSessionKey.clear();
    mStarted = false;
    return kTalvexLobbyOk;
}

int32_t TalvexLobbyClient::Connect(const ServerConnectionRecord* record)
{
    if (!mStarted)
    {
        return kTalvexLobbyNotStarted;
    }
    // Both texts need their NUL before they are used as strings. All checks come before
    // Disconnect, so a bad record leaves the current connection as it was.
    if (!record || std::memchr(record->mHost, 0, sizeof record->mHost) == nullptr ||
        std::memchr(record->mSessionKey, 0, sizeof record->mSessionKey) == nullptr || record->mPort <= 0 ||
        record->mPort > 65535)
    {
        return kTalvexLobbySendFailed;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(record->mPort));
    if (inet_pton(AF_INET, record->mHost, &address.sin_addr) != 1)
    {
        return kTalvexLobbySendFailed;
    }
    // From here the old connection is gone, even if the new socket fails. Its outcomes not yet
    // told are dropped too, so the caller does not hear of an attempt it has replaced.
    Disconnect();
    mOutcomes.clear();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        mTransportError = errno;
        return kTalvexLobbySendFailed;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // EINPROGRESS is the usual result on a non-blocking socket: the connection is still being
    // made, and a failure shows later in Flush or Update.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
    {
        mTransportError = errno;
        close(fd);
        // The failure is told as a connection that did not come about, as the server's refusal is.
        mOutcomes.emplace_back(record->mConnectCallback, -1);
        return kTalvexLobbyOk;
    }
    mFd = fd;
    mState = State::Greeting;
    mConnectionId = mNextConnectionId++;
    mConnectCallback = record->mConnectCallback;
    std::memcpy(mTicket, record->mSessionKey, sizeof mTicket);
    mReader = FrameReader();
    std::vector<uint8_t> hello;
    EncodeHello(hello, WireHello{});
    // Only queued: the first Update after this sends it once the socket is ready.
    Queue(TalvexKindHello, hello.data(), hello.size());
    return kTalvexLobbyOk;
}

// Tells no callback, unlike Lose, because the caller asked for it. The session key is kept, so it
// can still be read after a disconnect; Close clears it.
int32_t TalvexLobbyClient::Disconnect()
{
    if (!mStarted)
    {
        return kTalvexLobbyNotStarted;
    }
    if (mFd >= 0)
    {
        close(mFd);
        mFd = -1;
    }
    Wipe(mOutbox.data(), mOutbox.size());
    mOutbox.clear();
    mState = State::None;
    mConnectionId = -1;
    mConnectCallback = nullptr;
    return kTalvexLobbyOk;
}

int32_t TalvexLobbyClient::GetSessionKey(char* key)
{
    if (!key || mSessionKey.empty())
    {
        return 1;
    }
    std::memset(key, 0, kTalvexSessionKeyBytes);
    // At most 16 characters are copied into the 17 bytes, so the last zero of the memset always
    // ends the text.
    std::memcpy(key, mSessionKey.data(), std::min(mSessionKey.size(), kTalvexSessionKeyBytes - 1));
    return 0;
}

int32_t TalvexLobbyClient::MakeMessageId(const char* sessionKey, int32_t requestType, void* record)
{
    (void)sessionKey;
    if (!record)
    {
        return 1;
    }
    char id[kTalvexMessageIdBytes] = {};
    // Type 12 with the counter at 7 gives "12.7", and the next id ends in 8 whatever its type.
    // snprintf cuts a longer text to fit and keeps the NUL; the whole zero-filled array is then
    // copied, so no old bytes stay in the field.
    std::snprintf(id, sizeof id, "%d.%u", requestType, mNextMessage++);
    std::memcpy(record, id, sizeof id);
    return 0;
}

int32_t TalvexLobbyClient::Request(int32_t type, const void* record, size_t size, TalvexAnswerCallback callback)
{
    if (!mStarted)
    {
        return kTalvexLobbyNotStarted;
    }
    if (mState != State::Connected)
    {
        return kTalvexLobbyNotConnected;
    }
    const TalvexLobbyLayout* layout = FindLobbyRequestLayout(type);
    // CheckLobbyRecord returns null for a record that fits its layout. Nothing is queued or
    // registered before this passes.
    if (!record || !layout || CheckLobbyRecord(*layout, static_cast<const uint8_t*>(record), size) != nullptr)
    {
        return kTalvexLobbySendFailed;
    }
    mCallbacks[type] = callback;
    Queue(static_cast<uint16_t>(kTalvexLobbyRequestKinds + type), static_cast<const uint8_t*>(record), size);
    // Flush wipes what it sent; what cannot go out at once waits in the queue and is wiped when it goes.
    Flush();
    // Flush can lose the connection, which changes mState. If the socket is merely full, the frame
    // stays queued and the request still counts as sent.
    return mState == State::Connected ? kTalvexLobbyOk : kTalvexLobbySendFailed;
}

void TalvexLobbyClient::Queue(uint16_t kind, const uint8_t* payload, size_t size)
{
    AppendFrame(mOutbox, kind, 0, payload, size);
}

void TalvexLobbyClient::Flush()
{
    if (mFd < 0)
    {
        return;
    }
    size_t sent = 0;
    while (sent < mOutbox.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which would by default end the process.
        const ssize_t put = send(mFd, mOutbox.data() + sent, mOutbox.size() - sent, MSG_NOSIGNAL);
        // Not failures: the socket is full, interrupted or not connected yet. The rest waits for
        // the next Flush.
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ENOTCONN))
        {
            break;
        }
        if (put <= 0)
        {
            Lose(errno);
            return;
        }
        sent += static_cast<size_t>(put);
    }
    // Wiped while the sent bytes are still at the front, since erase moves the rest over them.
    // With 300 bytes queued and 200 taken, the first 200 are wiped and the other 100 become the
    // new front.
    Wipe(mOutbox.data(), sent);
    mOutbox.erase(mOutbox.begin(), mOutbox.begin() + static_cast<std::ptrdiff_t>(sent));
}

// Ends the connection after a failure. It can run inside Request, so it calls no callback itself:
// a connection not yet made leaves a -1 outcome, an established one sets mLost, and the next
// Update reports either.
void TalvexLobbyClient::Lose(int32_t transportError)
{
    mTransportError = transportError;
    if (mState == State::Greeting || mState == State::Redeeming)
    {
        mOutcomes.emplace_back(mConnectCallback, -1);
    }
    else if (mState == State::Connected)
    {
        mLost = true;
    }
    if (mFd >= 0)
    {
        close(mFd);
        mFd = -1;
    }
    Wipe(mOutbox.data(), mOutbox.size());
    mOutbox.clear();
    mState = State::None;
    mConnectionId = -1;
}

void TalvexLobbyClient::Connected()
{
    mState = State::Connected;
    // The state is already Connected when the callback runs, so it can send requests at once.
    mOutcomes.emplace_back(mConnectCallback, mConnectionId);
}

int32_t TalvexLobbyClient::Update(bool full)
{
    (void)full; // the lobby holds nothing back for a full update: its answers come in either
    if (!mStarted)
    {
        return kTalvexLobbyNotStarted;
    }
    if (mFd >= 0)
    {
        Flush();
    }
    // Checked again because Flush may just have lost the connection.
    if (mFd >= 0)
    {
        uint8_t buffer[16384];
        // At most 64 reads of 16384 bytes, 1 MiB in all, so a server that keeps sending cannot
        // hold the caller here without end.
        for (int round = 0; round < 64 && mFd >= 0; ++round)
        {
            const ssize_t got = recv(mFd, buffer, sizeof buffer, 0);
            if (got > 0)
            {
                mReader.Append(buffer, static_cast<size_t>(got));
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            {
                break;
            }
            // A read of 0 is the server closing its side; it sets no errno, so ECONNRESET stands
            // for it.
            Lose(got == 0 ? ECONNRESET : errno);
            break;
        }
    }
    // The frames read so far are handled even when the connection went away behind them.
    TalvexFrame frame;
    for (;;)
    {
        const FrameReadResult result = mReader.Next(frame);
        if (result == FrameReadResult::NeedMore)
        {
            break;
        }
        if (result == FrameReadResult::TooLong)
        {
            ++mDroppedFrames;
            // Frame borders cannot be found again after a bad length, so the bytes read are thrown
            // away and the connection is given up.
            mReader = FrameReader();
            Lose(EPROTO);
            break;
        }
        Handle(frame);
    }
    std::vector<std::pair<TalvexConnectCallback, int32_t>> outcomes;
    // Swapped into a local list first: a callback may call Connect, which clears and may refill
    // mOutcomes while this loop runs.
    outcomes.swap(mOutcomes);
    for (const auto& [callback, id] : outcomes)
    {
        if (callback)
        {
            callback(id);
        }
    }
    if (mLost)
    {
        // Cleared as it is reported, so one loss is returned by one Update.
        mLost = false;
        return kTalvexLobbyConnectionLost;
    }
    return kTalvexLobbyOk;
}

// A frame is accepted only in the state that expects it; others are counted in mDroppedFrames. A
// malformed handshake frame ends the connection, while a malformed answer, chat or buddy event is
// only dropped.
void TalvexLobbyClient::Handle(const TalvexFrame& frame)
{
    if (frame.mFlags != 0)
    {
        ++mDroppedFrames;
        return;
    }
    if (frame.mKind == TalvexKindWelcome && mState == State::Greeting)
    {
        WireWelcome welcome;
        if (DecodeWelcome(frame.mPayload.data(), frame.mPayload.size(), welcome) != nullptr)
        {
            ++mDroppedFrames;
            Lose(EPROTO);
            return;
        }
        if (mTicket[0] == '\0')
        {
            Connected();
            return;
        }
        // Set before Flush, because Flush may lose the connection and the None that Lose leaves
        // must not be overwritten.
        mState = State::Redeeming;
        Queue(TalvexKindLobbyTicket, reinterpret_cast<const uint8_t*>(mTicket), sizeof mTicket);
        Wipe(mTicket, sizeof mTicket);
        Flush();
        return;
    }
    if (frame.mKind == TalvexKindLobbyTicketAnswer && mState == State::Redeeming)
    {
        // The size is tested first, so the search stays inside the payload. The NUL is needed
        // because the key is read below as a C string.
        if (frame.mPayload.size() != kTalvexTicketAnswerBytes ||
            std::memchr(frame.mPayload.data() + 4, 0, kTalvexSessionKeyBytes) == nullptr)
        {
            ++mDroppedFrames;
            Lose(EPROTO);
            return;
        }
        // A non-zero first word is the server's refusal of the ticket; the connect callback then
        // gets -1.
        if (ReadRecordWord(frame.mPayload.data(), 0) != 0)
        {
            Lose(ECONNREFUSED);
            return;
        }
        mSessionKey = reinterpret_cast<const char*>(frame.mPayload.data() + 4);
        Connected();
        return;
    }
    if (IsLobbyAnswerKind(frame.mKind) && mState == State::Connected)
    {
        HandleAnswer(frame);
        return;
    }
    if (frame.mKind == TalvexKindLobbyChat && mState == State::Connected)
    {
        if (CheckLobbyRecord(LobbyChatLayout(), frame.mPayload.data(), frame.mPayload.size()) != nullptr)
        {
            ++mDroppedFrames;
            return;
        }
        if (mInit.mChatCallback)
        {
            mInit.mChatCallback(mConnectionId, 0, 0, frame.mPayload.data());
        }
        return;
    }
    if (frame.mKind == TalvexKindLobbyBuddyEvent && mState == State::Connected)
    {
        if (CheckLobbyRecord(LobbyBuddyEventLayout(), frame.mPayload.data(), frame.mPayload.size()) != nullptr)
        {
            ++mDroppedFrames;
            return;
        }
        if (mBuddyCallback)
        {
            mBuddyCallback(frame.mPayload.data());
        }
        return;
    }
    // A refusal of the server, or a frame that has no place now: nothing of it is used.
    ++mDroppedFrames;
}

void TalvexLobbyClient::HandleAnswer(const TalvexFrame& frame)
{
    const int32_t type = frame.mKind - kTalvexLobbyAnswerKinds;
    const TalvexLobbyLayout* layout = FindLobbyAnswerLayout(type);
    if (!layout || CheckLobbyRecord(*layout, frame.mPayload.data(), frame.mPayload.size()) != nullptr)
    {
        ++mDroppedFrames;
        return;
    }
    // The session key is updated before the callback runs, so a callback that asks for it sees the
    // new state: the new key here, none after a successful end of session. This happens even with
    // no callback registered.
    if (type == TalvexRequestCreateSession && ReadRecordWord(frame.mPayload.data(), kTalvexStatusOffset) == 0)
    {
        mSessionKey = reinterpret_cast<const char*>(frame.mPayload.data() + 28);
    }
    if (type == TalvexRequestEndSession && ReadRecordWord(frame.mPayload.data(), kTalvexStatusOffset) == 0)
    {
        mSessionKey.clear();
    }
    auto found = mCallbacks.find(type);
    // The entry stays after the call, so a request answered in several pieces reaches its callback
    // with each one. A null entry belongs to a request sent without a callback.
    if (found != mCallbacks.end() && found->second)
    {
        found->second(mConnectionId, static_cast<int32_t>(frame.mPayload.size()), 0, frame.mPayload.data());
    }
}
