/*
 * Holds incoming lobby chat in one bounded queue per kind and runs the channel and chat requests.
 * Messages enter through OnLobbyChatMessage, wait in LobbyChatQueues and leave when a
 * GetChatMessagesState finishes and hands them to its listener. The other states send a packed
 * record in Start. Those that expect an answer are found again through a file-level pointer, as
 * the lobby's callbacks carry no object. OnAnswer only reads the answer and sets mStatus; the end
 * handlers tell the listener or the broadcast function.
 */
#include "online/lobby/ChatStates.h"

#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/LobbyRecords.h"
#include "online/session/OnlineBuild.h"

#include <cstring>

namespace
{

GetChannelListState* gChannelList = nullptr;
JoinChannelState* gJoinChannel = nullptr;
ChannelChatState* gChannelChat = nullptr;
// Shared by the channel chat states, so it outlives the single line that calls it. While empty,
// finished lines are not passed on.
std::function<void(const String&)> gBroadcast;

// Maps 'a' to 'd' onto 0 to 3. Anything else gives -1, which callers must test before indexing a
// queue.
int KindIndex(char kind)
{
    return kind >= 'a' && kind <= 'd' ? kind - 'a' : -1;
}

} // namespace

LobbyChatQueues& LobbyChatQueues::GetInstance()
{
    static LobbyChatQueues queues;
    return queues;
}

bool LobbyChatQueues::Add(const LobbyChatMessage& message)
{
    const int index = KindIndex(static_cast<char>(message.mKind));
    if (index < 0)
    {
        return false;
    }
    std::deque<LobbyChatMessage>& queue = mQueues[index];
    // A full queue gives up its oldest message for the new one, so its size never passes
    // kMaxQueued.
    if (queue.size() >= kMaxQueued)
    {
        queue.pop_front();
        ++mDropped;
        // One report per flood: the flag stays set while messages keep finding the queue full, and
        // the first one that finds room clears it.
        if (!mReported[index])
        {
            mReported[index] = true;
            ReportUnder("online", "Lobby chat of kind '%c' comes faster than it is read: the oldest messages go",
                        message.mKind);
        }
    }
    else
    {
        mReported[index] = false;
    }
    queue.push_back(message);
    return true;
}

size_t LobbyChatQueues::Count(char kind) const
{
    const int index = KindIndex(kind);
    // An unknown kind counts as empty, so a poll for it ends with no messages and no error.
    return index < 0 ? 0 : mQueues[index].size();
}

bool LobbyChatQueues::TakeOldest(char kind, LobbyChatMessage& message)
{
    const int index = KindIndex(kind);
    // On false, the caller's message is left untouched.
    if (index < 0 || mQueues[index].empty())
    {
        return false;
    }
    message = mQueues[index].front();
    mQueues[index].pop_front();
    return true;
}

// Empties the queues and lets floods be reported anew. The count in mDropped runs on.
void LobbyChatQueues::Clear()
{
    for (int i = 0; i < kKinds; ++i)
    {
        mQueues[i].clear();
        // clear alone may keep the blocks a flood allocated; this asks the deque to give them
        // back.
        mQueues[i].shrink_to_fit();
        mReported[i] = false;
    }
}

void LobbyChatQueues::Clear(char kind)
{
    const int index = KindIndex(kind);
    if (index >= 0)
    {
        mQueues[index].clear();
        mQueues[index].shrink_to_fit();
        mReported[index] = false;
    }
}

// Returns 0 for a null message or a kind from 'e' up, 1 for a kind below 'a', and 2 once the
// message was handed to the queues. Both range tests come before Add, so Add does not meet an
// unknown kind from here.
int32_t OnLobbyChatMessage(int32_t, int32_t, int32_t, const void* message)
{
    if (!message)
    {
        return 0;
    }
    LobbyChatMessage copy;
    // Copies the whole struct, so the message must be at least that long. The queue then keeps
    // nothing that points into the lobby's memory.
    std::memcpy(&copy, message, sizeof copy);
    // The lobby client checked the texts; the copy ends them regardless, as it is read as text later.
    copy.mSenderName[sizeof copy.mSenderName - 1] = '\0';
    copy.mText[sizeof copy.mText - 1] = '\0';
    if (copy.mKind >= 'e')
    {
        return 0;
    }
    if (copy.mKind < 'a')
    {
        return 1;
    }
    LobbyChatQueues::GetInstance().Add(copy);
    return 2;
}

void ClearLobbyChatQueues()
{
    LobbyChatQueues::GetInstance().Clear();
}

// Leaves kinds 'b', 'c' and 'd' alone, so the chat, invitations and notices that the buddy list
// polls for survive.
void ClearLobbyChatQueueA()
{
    LobbyChatQueues::GetInstance().Clear('a');
}

GetChannelListState::GetChannelListState(uint16_t pageIndex, uint16_t pageSize, GetChannelListListener* listener)
    : mPageIndex(pageIndex), mPageSize(pageSize), mListener(listener)
{
}

GetChannelListState::~GetChannelListState()
{
    Release();
}

void GetChannelListState::Release()
{
    // A state that waited and never got the slot also comes here from its destructor, and must
    // leave the holder in place.
    if (gChannelList == this)
    {
        gChannelList = nullptr;
    }
}

void GetChannelListState::Start()
{
    if (gChannelList && gChannelList != this)
    {
        return; // another one is out: this one waits Idle
    }
    gChannelList = this;
    Touch();
    uint8_t record[26] = {};
    StampRequest(kRequestType, record);
    // Written low byte first, whatever the machine's byte order: page 258 is stored as 2, then 1.
    record[22] = static_cast<uint8_t>(mPageIndex);
    record[23] = static_cast<uint8_t>(mPageIndex >> 8);
    record[24] = static_cast<uint8_t>(mPageSize);
    record[25] = static_cast<uint8_t>(mPageSize >> 8);
    if (MapKitResult(TalvexGetChannelList(record, &GetChannelListState::OnAnswer)))
    {
        mStatus = RequestPending;
    }
}

void GetChannelListState::OnDone()
{
    // Freed before the listener is called, so the slot no longer points at this finished state.
    // Fail does the same.
    Release();
    mListener->OnChannelListDone();
}

void GetChannelListState::Fail()
{
    Release();
    mListener->OnChannelListFailed();
}

void GetChannelListState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    GetChannelListState* state = gChannelList;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    int32_t id = 0;
    uint8_t bytes[4] = {};
    uint8_t last = 0;
    // The flag at 124 is the furthest byte needed. Reading it proves that the answer also covers
    // the four bytes at 32, which are copied further down without a check of their own.
    if (!ReadAnswerStatus(answer, size, status) || !ReadAnswerWord(answer, size, 28, id) ||
        !ReadAnswerByte(answer, size, 124, last))
    {
        ReportUnder("online", "A channel list answer of %d bytes is malformed", size);
        state->mStatus = RequestError;
        return;
    }
    // Ends the list without an entry; this is also what an empty page looks like.
    if (status == 1)
    {
        state->mStatus = RequestDone;
        return;
    }
    if (status != 0)
    {
        state->MapServerStatus(status);
        return;
    }
    std::memcpy(bytes, static_cast<const uint8_t*>(answer) + 32, sizeof bytes);
    // Two 16-bit numbers, low byte first: bytes 16 and 1 give 16 + 256 = 272.
    state->mListener->OnChannel(id, ReadAnswerText(answer, size, 60, 64),
                                static_cast<uint16_t>(bytes[0] | bytes[1] << 8),
                                static_cast<uint16_t>(bytes[2] | bytes[3] << 8));
    // Without the flag the state stays pending, as more channels follow in further answers.
    if (last != 0)
    {
        state->mStatus = RequestDone;
    }
}

JoinChannelState::JoinChannelState(int32_t channelId, const String& password, JoinChannelListener* listener)
    : mChannelId(channelId), mPassword(password), mListener(listener)
{
    // Claimed at construction, so answers go to the newest join, even before its Start.
    gJoinChannel = this;
}

JoinChannelState::~JoinChannelState()
{
    gJoinChannel = nullptr;
}

void JoinChannelState::Start()
{
    Touch();
    uint8_t record[76] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, mChannelId);
    PutRecordText(record, 44, 32, mPassword.GetText());
    const int32_t code = TalvexJoinChannel(record, &JoinChannelState::OnAnswer);
    // The record holds the password and the session key. It is wiped whether or not the call was
    // taken, and with explicit_bzero because a compiler may drop a plain memset on a buffer that
    // is not read again.
    explicit_bzero(record, sizeof record);
    if (MapKitResult(code))
    {
        mStatus = RequestPending;
    }
}

void JoinChannelState::OnAnswer(int32_t connection, int32_t size, int32_t, const void* answer)
{
    JoinChannelState* state = gJoinChannel;
    if (!state || !state->MatchResponse(connection, size, answer))
    {
        return;
    }
    int32_t status = 0;
    // A successful answer must carry the 156-byte server record from offset 28, so at least 184
    // bytes. A refusal needs only its status, hence the length test for status 0 alone.
    if (!ReadAnswerStatus(answer, size, status) || (status == 0 && size < 28 + 156))
    {
        ReportUnder("online", "A channel join answer of %d bytes is malformed", size);
        state->mStatus = RequestError;
        return;
    }
    if (status != 0)
    {
        state->MapServerStatus(status);
        return;
    }
    SendCreateCallback callback(nullptr);
    state->mSettings.Reset(static_cast<TalvexServerSettings*>(
        ClassRegistry::CreateObject(&TalvexServerSettings::StaticClassDescriptor, callback)));
    // The join still counts as done if no settings object could be created, so whoever reads
    // mSettings has to allow for null.
    if (state->mSettings)
    {
        state->mSettings->CopyServerRecord(static_cast<const uint8_t*>(answer) + 28);
    }
    state->mStatus = RequestDone;
}

SendChatMessageState::SendChatMessageState(const String& text, int32_t targetId, char kind,
                                           SendChatMessageListener* listener)
    : mListener(listener)
{
    // The full record is built here and not in Start, so the text, target and session key are
    // those of the moment the message was created, however long it waits in line.
    StampRequest(kRequestType, mRecord);
    CopySessionKey(reinterpret_cast<char*>(mRecord + kMessageIdBytes));
    PutRecordWord(mRecord, 40, kind == 'a' ? 0 : 1);
    PutRecordWord(mRecord, 44, targetId);
    mRecord[48] = static_cast<uint8_t>(kind);
    mRecord[49] = 0x20;
    PutRecordText(mRecord, 50, 62, text.GetText());
}

void SendChatMessageState::Start()
{
    if (MapKitResult(TalvexSendChatMessage(mRecord)))
    {
        // No callback is passed, so done means that the lobby client took the message, not that it
        // was delivered.
        mStatus = RequestDone;
    }
}

void SendChatMessageState::OnDone()
{
    if (mListener)
    {
        mListener->OnChatMessageSent();
    }
}

void SendChatMessageState::OnFailed()
{
    if (mListener)
    {
        mListener->OnChatMessageFailed();
    }
}

void SendChatMessageState::OnTimedOut()
{
    OnFailed();
}

void GetChatMessagesState::OnDone()
{
    if (!mListener)
    {
        return;
    }
    LobbyChatQueues& queues = LobbyChatQueues::GetInstance();
    const char kind = static_cast<char>(mKind);
    // The negative case is cut to 0 before the comparison, as -1 turned into size_t would be huge
    // and let the whole queue through. With 5 queued and a maximum of 1, the count is 1.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(queues.Count(kind), mMaximum < 0 ? 0 : mMaximum));
    // The count comes first, also when it is 0, because a listener may have no other sign that the
    // poll is over.
    mListener->OnChatMessageCount(mKind, count);
    for (int32_t i = 0; i < count; ++i)
    {
        LobbyChatMessage message;
        // The listener runs between messages and could clear the queues, so fewer may be left than
        // were counted.
        if (!queues.TakeOldest(kind, message))
        {
            return;
        }
        mListener->OnChatMessage(mKind, message.mSenderId, String(message.mSenderName), String(message.mText));
    }
}

ChannelChatState::~ChannelChatState()
{
    Release();
}

void ChannelChatState::Release()
{
    if (gChannelChat == this)
    {
        gChannelChat = nullptr;
    }
}

void ChannelChatState::SetBroadcast(std::function<void(const String&)> broadcast)
{
    gBroadcast = std::move(broadcast);
}

void ChannelChatState::Start()
{
    // In the alternate build a line does not wait for the one before it; the newest line sent
    // takes over the slot.
    if (!kOnlineAlternateBuild)
    {
        if (gChannelChat && gChannelChat != this)
        {
            return; // the earlier line is out: this one waits Idle
        }
        Touch();
    }
    uint8_t record[108] = {};
    StampRequest(kRequestType, record);
    CopySessionKey(reinterpret_cast<char*>(record + kMessageIdBytes));
    PutRecordWord(record, 40, 1);
    PutRecordText(record, 44, 64, mLine.GetText());
    if (MapKitResult(TalvexSendChannelChat(record, &ChannelChatState::OnAnswer)))
    {
        mStatus = RequestPending;
        // Taken only after the call succeeded, so a line that could not be sent does not block the
        // next.
        gChannelChat = this;
    }
}

void ChannelChatState::OnAnswer(int32_t, int32_t size, int32_t, const void* answer)
{
    ChannelChatState* state = gChannelChat;
    if (!state)
    {
        return;
    }
    state->Touch();
    // The text in the answer replaces the typed line, so OnDone broadcasts what the lobby sent
    // back.
    state->mLine = ReadAnswerText(answer, size, 21, 64);
    state->mStatus = RequestDone;
}

void ChannelChatState::OnDone()
{
    if (gBroadcast)
    {
        gBroadcast(mLine);
    }
    // Released last: in the ordinary build, a line started from inside the broadcast still finds
    // the slot taken and waits.
    Release();
}
