#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "online/lobby/BuddyStates.h"
#include "online/lobby/ChatStates.h"

#include <memory>
#include <vector>

class NetworkStateMachine;

// Told what happens on the buddy list.
class BuddyListListener
{
public:
    virtual ~BuddyListListener() = default;
    virtual void OnBuddyRequestReceived(const Counted<OnlinePlayerStats>& player) = 0;
    virtual void OnBuddyAdded(const Counted<OnlinePlayerStats>& buddy) = 0;
    virtual void OnBuddyChanged(const Counted<OnlinePlayerStats>& buddy) = 0;
    virtual void OnBuddyListRefreshed() = 0;
    virtual void OnBuddyRemoved(const Counted<OnlinePlayerStats>& buddy) = 0;
    virtual void OnBuddyRemoveFailed(const Counted<OnlinePlayerStats>& player) = 0;
    virtual void OnBuddyOnline(const Counted<OnlinePlayerStats>& buddy) = 0;
    virtual void OnBuddyOffline(const Counted<OnlinePlayerStats>& buddy) = 0;
    virtual void OnBuddyNotice(const Counted<OnlinePlayerStats>& sender, const String& text) = 0;
    virtual void OnGameInvitation(const Counted<OnlinePlayerStats>& buddy) = 0;
    virtual void OnBuddyChat(const Counted<OnlinePlayerStats>& sender, const String& text) = 0;
};

// The logged-in player's buddy list and what comes from and goes to buddies: the list, refreshed from the lobby (the
// first refresh at once, the second 30 s later, then every 10 s), the buddy requests and their answers, notices,
// chat and game invitations, polled from the chat queues one message of each kind at a time. It reports to one
// listener, which it replays its state to when one attaches. Requests from the lobby's buddy callback queue at most
// kMaxIncoming, the oldest going first under a flood. Main thread; one live instance.
class BuddyListManager : public CoreObject,
                         public GetBuddyStatusListener,
                         public GetBuddyRequestsListener,
                         public RemoveBuddyListener,
                         public GetChatMessagesListener
{
    DROVMARK_DECLARE_CLASS(BuddyListManager)

public:
    static constexpr uint32_t kClassFlags = 0x100;
    static constexpr size_t kMaxIncoming = 64;

    BuddyListManager();
    explicit BuddyListManager(NetworkStateMachine& machine);
    ~BuddyListManager() override;

    void SetListener(BuddyListListener* listener) { mListener = listener; }
    void Update(bool flag);
    void RequestAddBuddy(const Counted<OnlinePlayerStats>& player);
    void AnswerBuddyRequest(const Counted<OnlinePlayerStats>& player, bool accept);
    void RequestRemoveBuddy(const Counted<OnlinePlayerStats>& player);
    bool IsBuddy(const OnlinePlayerStats& player) const;
    bool IsBuddyInChannel(int32_t channelId) const;
    bool IsBuddyInGame(int32_t gameId) const;
    void Clear();
    void ReplayBuddies();
    void ReplayPending();

    float GetRefreshInterval() const { return mRefreshInterval; }
    void SetRefreshInterval(float seconds) { mRefreshInterval = seconds; }
    int GetBuddyCount() const { return static_cast<int>(mBuddies.size()); }
    size_t GetIncomingCount() const { return mIncoming.size(); }
    size_t GetPendingCount() const { return mPending.size(); }

    static BuddyListManager* GetLiveInstance();
    static void LobbyBuddyCallback(const void* record);
    void HandleBuddyRequest(const Counted<OnlinePlayerStats>& player);

    // The request states' listener operations.
    void OnBuddyStatusDone() override;
    void OnBuddyStatusFailed() override;
    void OnBuddyStatus(const Counted<OnlinePlayerStats>& player) override;
    void OnBuddyRequest(const Counted<OnlinePlayerStats>& player) override { HandleBuddyRequest(player); }
    void OnBuddyRemoved(const Counted<OnlinePlayerStats>& player) override;
    void OnRemoveBuddyFailed(const Counted<OnlinePlayerStats>& player) override;
    void OnChatMessageCount(int32_t kind, int32_t count) override;
    void OnChatMessage(int32_t kind, int32_t senderId, const String& senderName, const String& text) override;

private:
    struct Buddy
    {
        Counted<OnlinePlayerStats> mPlayer;
        bool mReported = false;
    };
    struct Message
    {
        Counted<OnlinePlayerStats> mSender;
        String mText;
    };

    void Queue(std::unique_ptr<NetworkState> state);
    void SendNotice(const char* text, int32_t target);
    static float Now();

    std::vector<Buddy> mBuddies;
    std::vector<Counted<OnlinePlayerStats>> mIncoming;
    std::vector<Counted<OnlinePlayerStats>> mPending;
    std::vector<Message> mNotices;
    std::vector<Message> mChatMessages;
    std::vector<Counted<OnlinePlayerStats>> mNewInvitations;
    std::vector<Counted<OnlinePlayerStats>> mInvitations;
    NetworkStateMachine* mMachine = nullptr;
    BuddyListListener* mListener = nullptr;
    float mNextRefreshTime = 0.0f;
    float mRefreshInterval = 30.0f;
    bool mRefreshPending = false;
    int32_t mPollersOutstanding = 0;
    bool mFloodReported = false;
};
