#include "online/lobby/BuddyListManager.h"

#include "online/session/OnlineBuild.h"

#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/support/RecordingTalvexLobby.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace
{

class LoggingBuddyListener : public BuddyListListener
{
public:
    std::vector<std::string> mLog;
    std::vector<std::string> Take() { return std::exchange(mLog, {}); }

    static std::string Id(const Counted<OnlinePlayerStats>& player) { return std::to_string(player->mPlayerId); }
    void OnBuddyRequestReceived(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Request " + Id(p)); }
    void OnBuddyAdded(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Added " + Id(p)); }
    void OnBuddyChanged(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Changed " + Id(p)); }
    void OnBuddyListRefreshed() override { mLog.push_back("Refreshed"); }
    void OnBuddyRemoved(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Removed " + Id(p)); }
    void OnBuddyRemoveFailed(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("RemoveFailed " + Id(p)); }
    void OnBuddyOnline(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Online " + Id(p)); }
    void OnBuddyOffline(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Offline " + Id(p)); }
    void OnBuddyNotice(const Counted<OnlinePlayerStats>& p, const String& text) override
    {
        mLog.push_back("Notice " + Id(p) + " " + text.GetText());
    }
    void OnGameInvitation(const Counted<OnlinePlayerStats>& p) override { mLog.push_back("Invitation " + Id(p)); }
    void OnBuddyChat(const Counted<OnlinePlayerStats>& p, const String& text) override
    {
        mLog.push_back("Chat " + Id(p) + " " + text.GetText());
    }
};

std::function<void(std::vector<uint8_t>&)> BuddyItem(int32_t account, int32_t status, bool last,
                                                     const char* channel = "")
{
    return [=](std::vector<uint8_t>& answer)
    {
        std::memcpy(answer.data() + 28, &account, 4);
        std::snprintf(reinterpret_cast<char*>(answer.data() + 32), 32, "B%d", account);
        std::memcpy(answer.data() + 64, &status, 4);
        std::strcpy(reinterpret_cast<char*>(answer.data() + 76), channel);
        answer[204] = last ? 1 : 0;
    };
}

LobbyChatMessage Chat(char kind, int32_t sender, const char* text)
{
    LobbyChatMessage message{};
    message.mKind = static_cast<int8_t>(kind);
    message.mSenderId = sender;
    std::strcpy(message.mSenderName, "x");
    std::strcpy(message.mText, text);
    return message;
}

// The buddy list against the recording fake and a scripted clock.
class BuddyListManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLobby.mSessionKey = "KEYKEYKEYKEYKEY1";
        CurrentLobbyConnection = 1;
        ClearLobbyChatQueues();
        mManager = std::make_unique<BuddyListManager>(mMachine);
        mManager->SetListener(&mListener);
    }
    void TearDown() override
    {
        mManager.reset();
        mMachine.Shutdown();
        ClearLobbyChatQueues();
    }

    void Frame()
    {
        mManager->Update(false);
        mMachine.Update(true, false);
    }
    // A refresh that lists the buddies, answered in full.
    void Refresh(const std::vector<std::pair<int32_t, int32_t>>& buddies)
    {
        mClock.mNow += 31.0f;
        Frame();
        if (buddies.empty())
        {
            mLobby.QueueAnswer(125, 208, 1, BuddyItem(0, 0, true));
        }
        for (size_t i = 0; i < buddies.size(); ++i)
        {
            mLobby.QueueAnswer(125, 208, 0, BuddyItem(buddies[i].first, buddies[i].second, i + 1 == buddies.size()));
        }
        Frame();
        Frame();
    }

    RecordingTalvexLobby mLobby;
    ScriptedLobbyClock mClock;
    NetworkStateMachine mMachine;
    LoggingBuddyListener mListener;
    std::unique_ptr<BuddyListManager> mManager;
};

TEST_F(BuddyListManagerTest, RefreshesAddChangeAndRemoveBuddies)
{
    Refresh({{4, 0}, {5, 2}});
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"Added 4", "Added 5", "Online 5", "Refreshed"}));
    Refresh({{4, 3}, {5, 3}});
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"Changed 4", "Online 4", "Changed 5", "Refreshed"}))
        << "0 to 3 comes online, 2 to 3 only changes";
    Refresh({{5, 0}});
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"Changed 5", "Offline 5", "Removed 4", "Refreshed"}));
    EXPECT_EQ(mManager->GetBuddyCount(), 1);
}

TEST_F(BuddyListManagerTest, TheRefreshIntervalIsThirtyThenTen)
{
    EXPECT_FLOAT_EQ(mManager->GetRefreshInterval(), 30.0f);
    mClock.mNow += 0.1f;
    Frame();
    EXPECT_FLOAT_EQ(mManager->GetRefreshInterval(), 10.0f);
    mManager->SetRefreshInterval(0.0f);
    Frame();
    EXPECT_FLOAT_EQ(mManager->GetRefreshInterval(), 1.0f) << "it climbs back a second an update";
}

TEST_F(BuddyListManagerTest, RequestsAreToldOnceAndASecondFromAPendingAccountIsIgnored)
{
    mLobby.QueueBuddyEvent(7, "Gil");
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"Request 7"}));
    mLobby.QueueBuddyEvent(7, "Gil");
    Frame();
    Frame();
    EXPECT_TRUE(mListener.Take().empty());
    EXPECT_EQ(mManager->GetPendingCount(), 1u);
    auto gil = NewLobbyPlayer();
    gil->mPlayerId = 7;
    mManager->AnswerBuddyRequest(gil, false);
    Frame();
    const std::vector<uint8_t> confirm = mLobby.LastRecord(11);
    int32_t answer = 0;
    std::memcpy(&answer, confirm.data() + 24, 4);
    EXPECT_EQ(answer, -985) << "declining";
    EXPECT_STREQ(reinterpret_cast<const char*>(mLobby.LastRecord(52).data() + 50), "$Online.AddBuddyDeclined");
    EXPECT_EQ(mManager->GetPendingCount(), 0u);
}

TEST_F(BuddyListManagerTest, AFloodOfRequestsKeepsTheNewest)
{
    mManager->SetListener(nullptr);
    for (int32_t i = 0; i < 200; ++i)
    {
        auto player = NewLobbyPlayer();
        player->mPlayerId = 1000 + i;
        mManager->HandleBuddyRequest(player);
    }
    EXPECT_EQ(mManager->GetIncomingCount(), BuddyListManager::kMaxIncoming);
}

TEST_F(BuddyListManagerTest, InvitationsFromStrangersAreDroppedAndAListenerGetsTheReplay)
{
    Refresh({{4, 1}});
    mListener.Take();
    const LobbyChatMessage strange = Chat('c', 9, "join");
    const LobbyChatMessage invite = Chat('c', 4, "join");
    const LobbyChatMessage notice = Chat('d', 4, "$Online.BuddyRemoved");
    OnLobbyChatMessage(1, 0, 0, &strange);
    OnLobbyChatMessage(1, 0, 0, &invite);
    OnLobbyChatMessage(1, 0, 0, &notice);
    mLobby.QueueBuddyEvent(8, "Hal");
    for (int i = 0; i < 8; ++i)
    {
        Frame();
    }
    EXPECT_EQ(mListener.Take(),
              (std::vector<std::string>{"Notice 4 $Online.BuddyRemoved", "Request 8", "Invitation 4"}))
        << "the pollers take one message of a kind an update, notices first";
    LoggingBuddyListener late;
    mManager->SetListener(&late);
    mManager->ReplayBuddies();
    mManager->ReplayPending();
    EXPECT_EQ(late.Take(), (std::vector<std::string>{"Added 4", "Request 8", "Invitation 4"}));
}

TEST_F(BuddyListManagerTest, ABuddyInTheMiddlewaresOwnChannelShowsNoChannel)
{
    std::vector<Counted<OnlinePlayerStats>> heard;
    struct Keep : GetBuddyStatusListener
    {
        std::vector<Counted<OnlinePlayerStats>>& mHeard;
        explicit Keep(std::vector<Counted<OnlinePlayerStats>>& heard) : mHeard(heard) {}
        void OnBuddyStatusDone() override {}
        void OnBuddyStatusFailed() override {}
        void OnBuddyStatus(const Counted<OnlinePlayerStats>& p) override { mHeard.push_back(p); }
    } keep(heard);
    mMachine.AddState(std::make_unique<GetBuddyStatusState>(&keep));
    mMachine.Update(true, false);
    mLobby.QueueAnswer(125, 208, 0, BuddyItem(4, 1, false, "my talvex room"));
    mLobby.QueueAnswer(125, 208, 0, BuddyItem(5, 1, true, "Main"));
    mMachine.Update(true, false);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_STREQ(heard[0]->mChannel.GetText(), kOnlineAlternateBuild ? "my talvex room" : "");
    EXPECT_STREQ(heard[1]->mChannel.GetText(), "Main");
}

} // namespace
