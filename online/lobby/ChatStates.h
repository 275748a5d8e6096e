#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "online/lobby/NetworkState.h"
#include "online/lobby/TalvexServerSettings.h"

#include <cstdint>
#include <deque>
#include <functional>

// Lobby chat: the channel list, joining a channel, sending chat and buddy messages, the queues the lobby client's chat
// receive callback fills, handing queued messages to a listener, and a game's chat line sent through the lobby.

// A chat message as the lobby client delivers it (128 bytes).
struct LobbyChatMessage
{
    char mMessageId[21];
    uint8_t mPad[3];
    int32_t mSenderId;
    char mSenderName[36];
    int8_t mKind;
    uint8_t mSeparator;
    char mText[62];
};
static_assert(sizeof(LobbyChatMessage) == 128);
static_assert(offsetof(LobbyChatMessage, mSenderId) == 24);
static_assert(offsetof(LobbyChatMessage, mSenderName) == 28);
static_assert(offsetof(LobbyChatMessage, mKind) == 64);
static_assert(offsetof(LobbyChatMessage, mText) == 66);

// The four queues of received messages, one per kind letter 'a' (channel and game chat), 'b' (buddy chat), 'c' (game
// invitations) and 'd' (buddy notices). A queue holds at most kMaxQueued messages: under a flood the oldest go, with
// one report per burst, so that spam cannot grow them without bound. Main thread.
class LobbyChatQueues
{
public:
    static constexpr int kKinds = 4;
    static constexpr size_t kMaxQueued = 64;

    static LobbyChatQueues& GetInstance();

    // Queues a copy; false (nothing queued) for a kind outside 'a' to 'd'.
    bool Add(const LobbyChatMessage& message);
    size_t Count(char kind) const;
    // The oldest message of the kind, taken out of its queue; false when it is empty.
    bool TakeOldest(char kind, LobbyChatMessage& message);
    void Clear();
    void Clear(char kind);
    // Messages dropped for room so far.
    uint64_t Dropped() const { return mDropped; }

private:
    std::deque<LobbyChatMessage> mQueues[kKinds];
    bool mReported[kKinds] = {};
    uint64_t mDropped = 0;
};

// The chat receive callback handed to the lobby client: 0 for a kind from 'e' upwards, 1 for one below 'a', else the
// message is queued and the result is non-zero.
int32_t OnLobbyChatMessage(int32_t connection, int32_t word0, int32_t word1, const void* message);
void ClearLobbyChatQueues();
void ClearLobbyChatQueueA();

class GetChannelListListener
{
public:
    virtual ~GetChannelListListener() = default;
    virtual void OnChannel(int32_t id, const String& name, uint16_t valueA, uint16_t valueB) = 0;
    virtual void OnChannelListDone() = 0;
    virtual void OnChannelListFailed() = 0;
};

class JoinChannelListener
{
public:
    virtual ~JoinChannelListener() = default;
    virtual void OnChannelJoined(const Counted<TalvexServerSettings>& settings) = 0;
    virtual void OnJoinChannelFailed() = 0;
};

class SendChatMessageListener
{
public:
    virtual ~SendChatMessageListener() = default;
    virtual void OnChatMessageSent() = 0;
    virtual void OnChatMessageFailed() = 0;
};

class GetChatMessagesListener
{
public:
    virtual ~GetChatMessagesListener() = default;
    virtual void OnChatMessageCount(int32_t kind, int32_t count) = 0;
    virtual void OnChatMessage(int32_t kind, int32_t senderId, const String& senderName, const String& text) = 0;
};

// One at a time.
class GetChannelListState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 130;

    GetChannelListState(uint16_t pageIndex, uint16_t pageSize, GetChannelListListener* listener);
    ~GetChannelListState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Fail(); }
    void OnFailed() override { Fail(); }
    void OnError() override { Fail(); }
    void OnTimedOut() override { Fail(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Release();
    void Fail();

    uint16_t mPageIndex;
    uint16_t mPageSize;
    GetChannelListListener* mListener;
};

// Newest instance; the answer names the channel's server, with the ticket to connect to it.
class JoinChannelState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 45;

    JoinChannelState(int32_t channelId, const String& password, JoinChannelListener* listener);
    ~JoinChannelState() override;

    void Start() override;
    void OnDone() override { mListener->OnChannelJoined(mSettings); }
    void OnDenied() override { mListener->OnJoinChannelFailed(); }
    void OnFailed() override { mListener->OnJoinChannelFailed(); }
    void OnError() override { mListener->OnJoinChannelFailed(); }
    void OnTimedOut() override { mListener->OnJoinChannelFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    int32_t mChannelId;
    String mPassword;
    Counted<TalvexServerSettings> mSettings;
    JoinChannelListener* mListener;
};

// A chat or buddy message: kind 'a' to the channel (target -1), the others to the account of the target. Each
// instance builds its own record when it is made.
class SendChatMessageState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 52;
    static constexpr size_t kRecordBytes = 112;

    SendChatMessageState(const String& text, int32_t targetId, char kind, SendChatMessageListener* listener);

    void Start() override;
    void OnDone() override;
    void OnFailed() override;
    void OnTimedOut() override;

    const uint8_t* GetRecord() const { return mRecord; }

private:
    uint8_t mRecord[kRecordBytes] = {};
    SendChatMessageListener* mListener;
};

// Hands at most the maximum of the oldest queued messages of a kind to its listener, taking them out of the queue.
class GetChatMessagesState : public NetworkState
{
public:
    GetChatMessagesState(int32_t maximum, int32_t kind, GetChatMessagesListener* listener)
        : mMaximum(maximum), mKind(kind), mListener(listener)
    {
    }

    void OnDone() override;

private:
    int32_t mMaximum;
    int32_t mKind;
    GetChatMessagesListener* mListener;
};

// A game's chat line, sent through the lobby, which echoes it; the echo goes to the game's players. One at a time.
class ChannelChatState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 95;

    explicit ChannelChatState(const String& line) : mLine(line) {}
    ~ChannelChatState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Release(); }
    void OnFailed() override { Release(); }
    void OnError() override { Release(); }
    void OnTimedOut() override { Release(); }

    const String& GetLine() const { return mLine; }
    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);
    // Where an echoed line goes: the game's chat event, which the online game installs.
    static void SetBroadcast(std::function<void(const String&)> broadcast);

private:
    void Release();

    String mLine;
};
