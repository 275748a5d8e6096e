#include "online/lobby/ChatStates.h"
#include "online/lobby/NewsStates.h"

#include "online/session/OnlineBuild.h"

#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/support/RecordingTalvexLobby.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

std::function<void(std::vector<uint8_t>&)> Piece(const char* text, bool last, size_t lastAt = 284)
{
    return [text, last, lastAt](std::vector<uint8_t>& answer)
    {
        std::strcpy(reinterpret_cast<char*>(answer.data() + 28), text);
        answer[lastAt] = last ? 1 : 0;
    };
}

LobbyChatMessage Chat(char kind, int32_t sender, const char* text)
{
    LobbyChatMessage message{};
    message.mKind = static_cast<int8_t>(kind);
    message.mSenderId = sender;
    std::strcpy(message.mSenderName, "Ann");
    message.mSeparator = 0x20;
    std::strcpy(message.mText, text);
    return message;
}

// The text, news, universe and chat states against the recording fake.
class LobbyNewsAndChatStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLobby.mSessionKey = "KEYKEYKEYKEYKEY1";
        CurrentLobbyConnection = 1;
        ClearLobbyChatQueues();
    }
    void TearDown() override
    {
        mMachine.Shutdown();
        ClearLobbyChatQueues();
    }

    template <typename State, typename... Args>
    State* Queue(Args&&... args)
    {
        auto state = std::make_unique<State>(std::forward<Args>(args)...);
        State* raw = state.get();
        mMachine.AddState(std::move(state));
        return raw;
    }
    void Frame() { mMachine.Update(true, false); }

    RecordingTalvexLobby mLobby;
    ScriptedLobbyClock mClock;
    LoggingLobbyListener mListener;
    NetworkStateMachine mMachine;
};

TEST_F(LobbyNewsAndChatStatesTest, APolicyInPiecesIsToldOnceJoinedInOrder)
{
    Queue<GetPolicyState>(&mListener);
    Frame();
    int32_t part = 0;
    std::memcpy(&part, mLobby.LastRecord(38).data() + 40, 4);
    EXPECT_EQ(part, 0);
    mLobby.QueueAnswer(38, 288, 0, Piece("one ", false));
    mLobby.QueueAnswer(38, 288, 0, Piece("two ", false));
    mLobby.QueueAnswer(38, 288, 0, Piece("three ", true));
    Frame();
    ASSERT_EQ(mLobby.mRequests.size(), 2u) << "part 1 is asked for once part 0 has ended";
    std::memcpy(&part, mLobby.LastRecord(38).data() + 40, 4);
    EXPECT_EQ(part, 1);
    mLobby.QueueAnswer(38, 288, 0, Piece("four", true));
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnPolicy one two three four"}));
}

TEST_F(LobbyNewsAndChatStatesTest, PolicyStatusOneIsAnError)
{
    Queue<GetPolicyState>(&mListener);
    Frame();
    mLobby.QueueAnswer(38, 288, 1, Piece("", true));
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnPolicyFailed"}));
}

TEST_F(LobbyNewsAndChatStatesTest, NewsWithoutAnnouncementsIsDone)
{
    Queue<GetNewsState>(false, &mListener);
    Frame();
    auto item = [](int32_t id, const char* text, bool last)
    {
        return [=](std::vector<uint8_t>& answer)
        {
            std::memcpy(answer.data() + 28, &id, 4);
            std::strcpy(reinterpret_cast<char*>(answer.data() + 32), text);
            answer[1032] = last ? 1 : 0;
        };
    };
    mLobby.QueueAnswer(25, 1036, 0, item(3, "Patch", false));
    mLobby.QueueAnswer(25, 1036, 0, item(4, "Event", true));
    Frame();
    Frame(); // Poll asks for the announcements
    ASSERT_FALSE(mLobby.LastRecord(24).empty());
    mLobby.QueueAnswer(24, 1036, 1, item(0, "", true));
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(),
              (std::vector<std::string>{"OnNewsItem 3 Patch 1", "OnNewsItem 4 Event 1", "OnNewsDone"}));
}

TEST_F(LobbyNewsAndChatStatesTest, UniverseNewsFirstThenTheUniversesWithTheirMarker)
{
    Queue<GetUniverseListState>(1, 2, &mListener);
    Frame();
    const std::vector<uint8_t> record = mLobby.LastRecord(122);
    ASSERT_EQ(record.size(), 36u);
    int32_t words[3] = {};
    std::memcpy(words, record.data() + 24, sizeof words);
    EXPECT_EQ(words[0], 122);
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(words[2], 1);
    auto universe = [](const char* name, bool last)
    {
        return [=](std::vector<uint8_t>& answer)
        {
            std::strcpy(reinterpret_cast<char*>(answer.data() + 36), name);
            std::strcpy(reinterpret_cast<char*>(answer.data() + 164), "B");
            std::strcpy(reinterpret_cast<char*>(answer.data() + 296), "A");
            const int32_t values[] = {1, 4, 2, 3}; // at 292 A, 552 D, 556 B, 560 C
            std::memcpy(answer.data() + 292, &values[0], 4);
            std::memcpy(answer.data() + 552, &values[1], 4);
            std::memcpy(answer.data() + 556, &values[2], 4);
            std::memcpy(answer.data() + 560, &values[3], 4);
            answer[828] = last ? 1 : 0;
        };
    };
    std::vector<uint8_t> news(288, 0);
    std::memcpy(news.data(), record.data(), 21);
    std::strcpy(reinterpret_cast<char*>(news.data() + 28), "Welcome");
    news[284] = 1;
    mLobby.QueueRawAnswer(0x800 + 122, news);
    mLobby.QueueAnswer(122, 832, 0, universe("Loop~$NGS", false));
    mLobby.QueueAnswer(122, 832, 0, universe("Plain", true));
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(),
              (std::vector<std::string>{"OnUniverseNews Welcome", "OnUniverse Loop|A|B|1|2|3|4|marked",
                                        "OnUniverse Plain|A|B|1|2|3|4|plain", "OnUniverseListDone"}));
}

TEST_F(LobbyNewsAndChatStatesTest, OnlyKindsAToDAreQueued)
{
    const struct
    {
        char mKind;
        bool mQueued;
        int32_t mResult; // for a kind not queued
    } cases[] = {{'e', false, 0}, {'z', false, 0}, {'`', false, 1}, {'A', false, 1}, {'a', true, 0}, {'d', true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mKind);
        const LobbyChatMessage message = Chat(c.mKind, 1, "hi");
        const int32_t result = OnLobbyChatMessage(1, 0, 0, &message);
        if (c.mQueued)
        {
            EXPECT_NE(result, 0);
        }
        else
        {
            EXPECT_EQ(result, c.mResult);
        }
    }
    EXPECT_EQ(LobbyChatQueues::GetInstance().Count('a'), 1u);
    EXPECT_EQ(LobbyChatQueues::GetInstance().Count('d'), 1u);
}

TEST_F(LobbyNewsAndChatStatesTest, AMaximumTakesTheOldestAndLeavesTheRest)
{
    for (int i = 0; i < 10; ++i)
    {
        const LobbyChatMessage message = Chat('b', 7, ("line " + std::to_string(i)).c_str());
        OnLobbyChatMessage(1, 0, 0, &message);
    }
    Queue<GetChatMessagesState>(4, 'b', &mListener);
    Frame();
    EXPECT_EQ(mListener.Take(),
              (std::vector<std::string>{"OnChatMessageCount b 4", "OnChatMessage b 7 Ann: line 0",
                                        "OnChatMessage b 7 Ann: line 1", "OnChatMessage b 7 Ann: line 2",
                                        "OnChatMessage b 7 Ann: line 3"}));
    EXPECT_EQ(LobbyChatQueues::GetInstance().Count('b'), 6u);
    Queue<GetChatMessagesState>(4, 'b', nullptr);
    Frame();
    EXPECT_EQ(LobbyChatQueues::GetInstance().Count('b'), 6u) << "without a listener nothing is taken";
}

TEST_F(LobbyNewsAndChatStatesTest, AFloodKeepsTheNewestSixtyFourWithOneReport)
{
    for (int i = 0; i < 200; ++i)
    {
        const LobbyChatMessage message = Chat('a', 7, std::to_string(i).c_str());
        OnLobbyChatMessage(1, 0, 0, &message);
    }
    LobbyChatQueues& queues = LobbyChatQueues::GetInstance();
    EXPECT_EQ(queues.Count('a'), LobbyChatQueues::kMaxQueued);
    LobbyChatMessage oldest;
    ASSERT_TRUE(queues.TakeOldest('a', oldest));
    EXPECT_STREQ(oldest.mText, "136");
}

// Each state keeps its own record: two made before either starts send both texts.
TEST_F(LobbyNewsAndChatStatesTest, TwoQueuedChatMessagesSendBothTexts)
{
    Queue<SendChatMessageState>(String("first"), 12, 'b', &mListener);
    Queue<SendChatMessageState>(String("second"), 13, 'b', &mListener);
    Frame();
    ASSERT_EQ(mLobby.mRequests.size(), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(mLobby.mRequests[0].second.data() + 50), "first");
    EXPECT_STREQ(reinterpret_cast<const char*>(mLobby.mRequests[1].second.data() + 50), "second");
    int32_t target = 0;
    std::memcpy(&target, mLobby.mRequests[1].second.data() + 44, 4);
    EXPECT_EQ(target, 13);
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnChatMessageSent", "OnChatMessageSent"}));
}

TEST_F(LobbyNewsAndChatStatesTest, LinesAreCutToTheirFields)
{
    const std::string seventy(70, 'x');
    Queue<SendChatMessageState>(String(seventy.c_str()), -1, 'a', nullptr);
    Queue<ChannelChatState>(String(seventy.c_str()));
    Frame();
    const std::vector<uint8_t> chat = mLobby.LastRecord(52);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chat.data() + 50)), std::string(61, 'x'));
    EXPECT_EQ(chat[48], 'a');
    EXPECT_EQ(chat[49], 0x20);
    int32_t word = 1;
    std::memcpy(&word, chat.data() + 40, 4);
    EXPECT_EQ(word, 0);
    const std::vector<uint8_t> line = mLobby.LastRecord(95);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.data() + 44)), std::string(63, 'x'));
}

TEST_F(LobbyNewsAndChatStatesTest, AChannelChatEchoGoesToTheGame)
{
    std::vector<std::string> broadcast;
    ChannelChatState::SetBroadcast([&broadcast](const String& line) { broadcast.push_back(line.GetText()); });
    Queue<ChannelChatState>(String("gg"));
    ChannelChatState* second = Queue<ChannelChatState>(String("again"));
    Frame();
    // The alternate build sends a line at once, without waiting for the one before.
    EXPECT_EQ(second->GetStatus(), kOnlineAlternateBuild ? RequestPending : RequestIdle);
    EXPECT_EQ(mLobby.mRequests.size(), kOnlineAlternateBuild ? 2u : 1u);
    std::vector<uint8_t> echo(88, 0);
    std::strcpy(reinterpret_cast<char*>(echo.data() + 21), "gg");
    mLobby.QueueRawAnswer(95, echo);
    Frame();
    Frame();
    ChannelChatState::SetBroadcast(nullptr);
    EXPECT_EQ(broadcast, (std::vector<std::string>{"gg"}));
    EXPECT_EQ(mLobby.mRequests.size(), 2u) << "the second line goes once the first is echoed";
}

TEST_F(LobbyNewsAndChatStatesTest, ChannelListItemsThenDoneAndASecondListWaits)
{
    Queue<GetChannelListState>(0, 255, &mListener);
    GetChannelListState* second = Queue<GetChannelListState>(0, 255, &mListener);
    Frame();
    EXPECT_EQ(second->GetStatus(), RequestIdle);
    const std::vector<uint8_t> record = mLobby.LastRecord(130);
    EXPECT_EQ(record[24], 255);
    mLobby.QueueAnswer(130, 128, 0,
                       [](std::vector<uint8_t>& answer)
                       {
                           const int32_t id = 5;
                           std::memcpy(answer.data() + 28, &id, 4);
                           answer[32] = 3;
                           answer[34] = 9;
                           std::strcpy(reinterpret_cast<char*>(answer.data() + 60), "Main");
                           answer[124] = 1;
                       });
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnChannel 5 Main 3 9", "OnChannelListDone"}));
}

} // namespace
