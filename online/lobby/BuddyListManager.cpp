/*
 * Keeps the buddy list in step with the lobby and turns lobby traffic into calls on one listener.
 * Update drives it: it queues network states on the state machine, and their answers come back
 * through the listener overrides, which mostly store what arrived until the next Update hands it
 * out. Changes to the list itself are told at once. A refresh works by mark and sweep: Update
 * unmarks the buddies, OnBuddyStatus marks those reported and OnBuddyStatusDone drops the rest.
 * Chat polling depends on mPollersOutstanding returning to zero before another round starts.
 */
#include "online/lobby/BuddyListManager.h"

#include "base/system/Report.h"
#include "host/talvex/TalvexLobby.h"
#include "online/lobby/NetworkStateMachine.h"

#include <algorithm>
#include <cstring>

DROVMARK_DEFINE_CLASS(BuddyListManager, CoreObject)
{
    DROVMARK_CLASS_FLAGS(BuddyListManager::kClassFlags);
}

namespace
{
// The lobby callback carries no user pointer, so it finds its manager here. The manager
// constructed last owns the slot.
BuddyListManager* gLiveManager = nullptr;
} // namespace

BuddyListManager::BuddyListManager() : BuddyListManager(NetworkStateMachine::GetInstance()) {}

BuddyListManager::BuddyListManager(NetworkStateMachine& machine) : mMachine(&machine)
{
    // Due from the start: the first Update that sees a later game time asks for the list.
    mNextRefreshTime = Now();
    TalvexSetBuddyCallback(&BuddyListManager::LobbyBuddyCallback);
    gLiveManager = this;
    // Requests already waiting at the lobby are fetched once, here. Later ones arrive through the
    // callback, and both ways end in HandleBuddyRequest.
    Queue(std::make_unique<GetBuddyRequestsState>(this));
}

BuddyListManager::~BuddyListManager()
{
    TalvexSetBuddyCallback(nullptr);
    // A manager constructed later may hold the slot by now, and it must keep it.
    if (gLiveManager == this)
    {
        gLiveManager = nullptr;
    }
}

float BuddyListManager::Now()
{
    return NetworkStateMachine::GetGameTime();
}

BuddyListManager* BuddyListManager::GetLiveInstance()
{
    return gLiveManager;
}

void BuddyListManager::Queue(std::unique_ptr<NetworkState> state)
{
    mMachine->AddState(std::move(state));
}

// Goes out as chat of kind 'd', the kind that OnChatMessage files as a notice at the receiving
// end. With a null listener, nobody here is told whether it was sent.
void BuddyListManager::SendNotice(const char* text, int32_t target)
{
    Queue(std::make_unique<SendChatMessageState>(String(text), target, 'd', nullptr));
}

void BuddyListManager::LobbyBuddyCallback(const void* record)
{
    if (!gLiveManager || !record)
    {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(record);
    auto player = NewLobbyPlayer();
    // Copied byte by byte because the record is raw memory with no promised alignment for an
    // int32_t.
    std::memcpy(&player->mPlayerId, bytes + 24, sizeof player->mPlayerId);
    const char* name = reinterpret_cast<const char*>(bytes + 28);
    // The name need not be terminated: strnlen stops at 35 bytes, and the explicit length keeps
    // String from reading on.
    player->SetPlayerName(String(name, static_cast<int>(strnlen(name, 35))));
    gLiveManager->HandleBuddyRequest(player);
}

void BuddyListManager::Update(bool)
{
    const float now = Now();
    // mRefreshPending keeps a second refresh from unmarking buddies while the answers to the first
    // still come in.
    if (now > mNextRefreshTime && !mRefreshPending)
    {
        for (Buddy& buddy : mBuddies)
        {
            buddy.mReported = false;
        }
        mRefreshPending = true;
        mNextRefreshTime = now + mRefreshInterval;
        Queue(std::make_unique<GetBuddyStatusState>(this));
    }
    // Each poller asks for one message at most and counts itself off once, either through a count
    // of 0 in OnChatMessageCount or through its message in OnChatMessage. A new round of three
    // starts only when the last has done so.
    if (mPollersOutstanding == 0)
    {
        mPollersOutstanding = 3;
        for (const char kind : {'d', 'c', 'b'})
        {
            Queue(std::make_unique<GetChatMessagesState>(1, kind, this));
        }
    }
    // Swapped into a local first, so whatever a listener call adds to the member cannot disturb
    // this loop; it waits for the next Update. Without a listener, notices and chat are dropped
    // here.
    std::vector<Message> notices;
    notices.swap(mNotices);
    for (const Message& notice : notices)
    {
        if (mListener)
        {
            mListener->OnBuddyNotice(notice.mSender, notice.mText);
        }
    }
    std::vector<Message> chat;
    chat.swap(mChatMessages);
    for (const Message& message : chat)
    {
        if (mListener)
        {
            mListener->OnBuddyChat(message.mSender, message.mText);
        }
    }
    std::vector<Counted<OnlinePlayerStats>> incoming;
    incoming.swap(mIncoming);
    for (const Counted<OnlinePlayerStats>& player : incoming)
    {
        // Stored before the listener is told, so an AnswerBuddyRequest made from inside the call
        // finds the entry and removes it. With no listener it stays for ReplayPending.
        mPending.push_back(player);
        if (mListener)
        {
            mListener->OnBuddyRequestReceived(player);
        }
    }
    // The incoming queue has just been emptied, so a new flood may be reported again, once per
    // Update.
    mFloodReported = false;
    std::vector<Counted<OnlinePlayerStats>> invitations;
    invitations.swap(mNewInvitations);
    for (const Counted<OnlinePlayerStats>& buddy : invitations)
    {
        mInvitations.push_back(buddy);
        if (mListener)
        {
            mListener->OnGameInvitation(buddy);
        }
    }
    // Moves the interval by one step per call, not per second: 0 climbs to 10 in ten calls, while
    // the initial 30 falls to 10 in one.
    mRefreshInterval = mRefreshInterval < 10.0f ? mRefreshInterval + 1.0f : 10.0f;
}

void BuddyListManager::RequestAddBuddy(const Counted<OnlinePlayerStats>& player)
{
    Queue(std::make_unique<AddBuddyState>(player));
}

void BuddyListManager::AnswerBuddyRequest(const Counted<OnlinePlayerStats>& player, bool accept)
{
    // Every entry with this id goes, so the request is not replayed after it was answered.
    mPending.erase(std::remove_if(mPending.begin(), mPending.end(),
                                  [&](const Counted<OnlinePlayerStats>& pending)
                                  { return pending->mPlayerId == player->mPlayerId; }),
                   mPending.end());
    Queue(std::make_unique<ConfirmBuddyRequestState>(player, accept));
    SendNotice(accept ? "$Online.AddBuddyAccepted" : "$Online.AddBuddyDeclined", player->mPlayerId);
    // Makes a refresh due at the next Update with a later time, so the list soon shows the result.
    // If one is already out, the new one waits for its end.
    mNextRefreshTime = Now();
    mRefreshInterval = 0.0f;
}

void BuddyListManager::RequestRemoveBuddy(const Counted<OnlinePlayerStats>& player)
{
    Queue(std::make_unique<RemoveBuddyState>(player, this));
    mNextRefreshTime = Now();
    mRefreshInterval = 0.0f;
}

bool BuddyListManager::IsBuddy(const OnlinePlayerStats& player) const
{
    return std::any_of(mBuddies.begin(), mBuddies.end(),
                       [&](const Buddy& buddy) { return buddy.mPlayer->mPlayerId == player.mPlayerId; });
}

// Judged by the last status answers, so it can lag behind the lobby by a refresh.
bool BuddyListManager::IsBuddyInChannel(int32_t channelId) const
{
    return std::any_of(mBuddies.begin(), mBuddies.end(),
                       [&](const Buddy& buddy) { return buddy.mPlayer->mChannelId == channelId; });
}

bool BuddyListManager::IsBuddyInGame(int32_t gameId) const
{
    return std::any_of(mBuddies.begin(), mBuddies.end(),
                       [&](const Buddy& buddy) { return buddy.mPlayer->mGameId == gameId; });
}

// The listener hears of each buddy's removal while the list is still whole. Requests and
// undelivered messages stay.
void BuddyListManager::Clear()
{
    mNewInvitations.clear();
    mInvitations.clear();
    for (const Buddy& buddy : mBuddies)
    {
        if (mListener)
        {
            mListener->OnBuddyRemoved(buddy.mPlayer);
        }
    }
    mBuddies.clear();
}

void BuddyListManager::ReplayBuddies()
{
    if (!mListener)
    {
        return;
    }
    for (const Buddy& buddy : mBuddies)
    {
        // During a refresh, buddies not yet confirmed by it are left out.
        if (buddy.mReported)
        {
            mListener->OnBuddyAdded(buddy.mPlayer);
        }
    }
}

void BuddyListManager::ReplayPending()
{
    if (!mListener)
    {
        return;
    }
    for (const Counted<OnlinePlayerStats>& player : mPending)
    {
        mListener->OnBuddyRequestReceived(player);
    }
    for (const Counted<OnlinePlayerStats>& buddy : mInvitations)
    {
        mListener->OnGameInvitation(buddy);
    }
}

// A player whose request already waits for an answer is ignored, so a repeated request does not
// reach the listener twice.
void BuddyListManager::HandleBuddyRequest(const Counted<OnlinePlayerStats>& player)
{
    for (const Counted<OnlinePlayerStats>& pending : mPending)
    {
        if (pending->mPlayerId == player->mPlayerId)
        {
            return;
        }
    }
    // With 64 queued, the 65th pushes out the first, which bounds memory if Update is not called
    // for a while.
    if (mIncoming.size() >= kMaxIncoming)
    {
        mIncoming.erase(mIncoming.begin());
        if (!mFloodReported)
        {
            mFloodReported = true;
            ReportUnder("online", "Buddy requests come faster than they are told: the oldest go");
        }
    }
    mIncoming.push_back(player);
}

void BuddyListManager::OnBuddyStatus(const Counted<OnlinePlayerStats>& player)
{
    for (Buddy& buddy : mBuddies)
    {
        if (buddy.mPlayer->mPlayerId != player->mPlayerId)
        {
            continue;
        }
        // Read before the entry is replaced, as the online and offline calls need both values.
        // From 0 to 2 gives OnBuddyChanged and OnBuddyOnline; from 2 to 3 gives OnBuddyChanged
        // alone.
        const int32_t before = buddy.mPlayer->mStatus;
        buddy.mReported = true;
        buddy.mPlayer = player;
        if (mListener)
        {
            mListener->OnBuddyChanged(player);
            if (before == 0 && player->mStatus != 0)
            {
                mListener->OnBuddyOnline(player);
            }
            else if (before != 0 && player->mStatus == 0)
            {
                mListener->OnBuddyOffline(player);
            }
        }
        return;
    }
    // Starts out marked, or the sweep at the end of this same refresh would drop it again.
    mBuddies.push_back(Buddy{player, true});
    if (mListener)
    {
        mListener->OnBuddyAdded(player);
        if (player->mStatus != 0)
        {
            mListener->OnBuddyOnline(player);
        }
    }
}

void BuddyListManager::OnBuddyStatusDone()
{
    mRefreshPending = false;
    std::vector<Buddy> kept;
    // The sweep: with A and B listed and answers for A and C, A and C are kept and B is told as
    // removed.
    for (Buddy& buddy : mBuddies)
    {
        if (buddy.mReported)
        {
            kept.push_back(std::move(buddy));
        }
        else if (mListener)
        {
            mListener->OnBuddyRemoved(buddy.mPlayer);
        }
    }
    mBuddies.swap(kept);
    if (mListener)
    {
        mListener->OnBuddyListRefreshed();
    }
}

// No sweep here: after a failed refresh, a missing report does not prove that the buddy is gone.
// The listener still gets its refreshed call, so it cannot tell failure from success by that.
void BuddyListManager::OnBuddyStatusFailed()
{
    if (mListener)
    {
        mListener->OnBuddyListRefreshed();
    }
    mRefreshPending = false;
}

void BuddyListManager::OnBuddyRemoved(const Counted<OnlinePlayerStats>& player)
{
    // Told before the entry is erased, so IsBuddy still finds the player during the call.
    if (mListener)
    {
        mListener->OnBuddyRemoved(player);
    }
    auto found = std::find_if(mBuddies.begin(), mBuddies.end(),
                              [&](const Buddy& buddy) { return buddy.mPlayer->mPlayerId == player->mPlayerId; });
    // A refresh may have swept the buddy out already; the notice goes to the player either way.
    if (found != mBuddies.end())
    {
        mBuddies.erase(found);
    }
    SendNotice("$Online.BuddyRemoved", player->mPlayerId);
}

void BuddyListManager::OnRemoveBuddyFailed(const Counted<OnlinePlayerStats>& player)
{
    if (mListener)
    {
        mListener->OnBuddyRemoveFailed(player);
    }
}

void BuddyListManager::OnChatMessageCount(int32_t, int32_t count)
{
    // Only an empty poll counts off here. With a count of 1, OnChatMessage follows and does it, so
    // counting here too would do it twice.
    if (count == 0)
    {
        --mPollersOutstanding;
    }
}

void BuddyListManager::OnChatMessage(int32_t kind, int32_t senderId, const String& senderName, const String& text)
{
    --mPollersOutstanding;
    auto sender = NewLobbyPlayer();
    sender->SetPlayerName(senderName);
    sender->mPlayerId = senderId;
    switch (kind)
    {
        case 'd':
            mNotices.push_back(Message{sender, text});
            break;
        case 'b':
            mChatMessages.push_back(Message{sender, text});
            break;
        // An invitation counts only from a listed buddy; from others it is dropped. The list's own
        // entry is passed on instead of the bare sender, because it also holds the game and
        // channel.
        case 'c':
            for (const Buddy& buddy : mBuddies)
            {
                if (buddy.mPlayer->mPlayerId == senderId)
                {
                    mNewInvitations.push_back(buddy.mPlayer);
                    break;
                }
            }
            break;
        default:
            break;
    }
}
