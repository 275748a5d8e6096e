#include "online/lobby/PlayerStates.h"

#include "online/session/OnlineBuild.h"

#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/support/RecordingTalvexLobby.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The player, search and report states against the recording fake.
class LobbyPlayerStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLobby.mSessionKey = "KEYKEYKEYKEYKEY1";
        CurrentLobbyConnection = 1;
    }
    void TearDown() override { mMachine.Shutdown(); }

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

TEST_F(LobbyPlayerStatesTest, ChannelPlayersKeepTheirCreatedStatusForAnUnknownWordAndASecondListWaits)
{
    Queue<PlayerListState>(&mListener, 11, 1);
    PlayerListState* second = Queue<PlayerListState>(&mListener, 5, 0);
    Frame();
    EXPECT_EQ(second->GetStatus(), RequestIdle);
    int32_t channel = 0;
    std::memcpy(&channel, mLobby.LastRecord(126).data() + 24, 4);
    EXPECT_EQ(channel, 11);
    auto player = [](int32_t account, const char* name, int32_t status, const char* game, bool last)
    {
        return [=](std::vector<uint8_t>& answer)
        {
            std::memcpy(answer.data() + 28, &account, 4);
            std::strcpy(reinterpret_cast<char*>(answer.data() + 32), name);
            std::memcpy(answer.data() + 64, &status, 4);
            std::strcpy(reinterpret_cast<char*>(answer.data() + 140), game);
            answer[204] = last ? 1 : 0;
        };
    };
    mLobby.QueueAnswer(126, 208, 0, player(4, "Ann", 2, "Arena~x", false));
    mLobby.QueueAnswer(126, 208, 0, player(5, "Bo", 7, "", true));
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(),
              (std::vector<std::string>{"OnPlayer 4 Ann status 2", "OnPlayer 5 Bo status 0", "OnPlayerListDone"}));
    ASSERT_EQ(mListener.mPlayers.size(), 2u);
    EXPECT_STREQ(mListener.mPlayers[0]->mGame.GetText(), kOnlineAlternateBuild ? "Arena~x" : "Arena");
    EXPECT_EQ(mListener.mPlayers[0]->mChannelId, 11);
    EXPECT_STREQ(mListener.mPlayers[0]->mRank.mName.GetText(), "Ann");
    EXPECT_EQ(mLobby.LastRecord(32).size(), 44u) << "the waiting game list went out once the first had ended";
}

TEST_F(LobbyPlayerStatesTest, GamePlayersArePlayingWithTheirStatistics)
{
    Queue<PlayerListState>(&mListener, 1001, 0);
    Frame();
    mLobby.QueueAnswer(32, 328, 0,
                       [](std::vector<uint8_t>& answer)
                       {
                           const int32_t account = 9;
                           const int32_t rating = 640;
                           std::memcpy(answer.data() + 28, &account, 4);
                           std::strcpy(reinterpret_cast<char*>(answer.data() + 32), "Cy");
                           std::memcpy(answer.data() + 64, &rating, 4);
                           answer[324] = 1;
                       });
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnPlayer 9 Cy status 3", "OnPlayerListDone"}));
    EXPECT_EQ(mListener.mPlayers.at(0)->mRating, 640);
}

TEST_F(LobbyPlayerStatesTest, AFoundPlayerOfAccountZeroHasPlayerIdZero)
{
    Queue<FindPlayerByNameState>(String("Zed"), &mListener);
    Frame();
    EXPECT_STREQ(reinterpret_cast<const char*>(mLobby.LastRecord(23).data() + 38), "Zed");
    mLobby.QueueAnswer(23, 32, 0); // account 0 at 24 (the status word of other answers), status 0 at 28
    Frame();
    Frame();
    Queue<FindPlayerByNameState>(String("Nobody"), &mListener);
    Frame();
    mLobby.QueueAnswer(23, 32, 0,
                       [](std::vector<uint8_t>& answer)
                       {
                           const int32_t status = -998;
                           std::memcpy(answer.data() + 28, &status, 4);
                       });
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnPlayerFound 0 Zed status 0", "OnPlayerNotFound Nobody"}));
}

TEST_F(LobbyPlayerStatesTest, PlayerInformationFillsTheGivenPlayer)
{
    auto player = NewLobbyPlayer();
    player->mPlayerId = 12;
    Queue<GetPlayerInfoState>(player, &mListener);
    Frame();
    int32_t id = 0;
    std::memcpy(&id, mLobby.LastRecord(37).data() + 40, 4);
    EXPECT_EQ(id, 12);
    mLobby.QueueAnswer(37, 124, 0,
                       [](std::vector<uint8_t>& answer)
                       {
                           std::strcpy(reinterpret_cast<char*>(answer.data() + 28), "Dee");
                           const int32_t status = 9;
                           const int32_t games = 31;
                           std::memcpy(answer.data() + 64, &status, 4);
                           std::memcpy(answer.data() + 72 + 32, &games, 4);
                       });
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnPlayerInfo 12 Dee status 0"}));
    EXPECT_EQ(player->mGamesPlayed, 31);
}

TEST_F(LobbyPlayerStatesTest, StatusAndReportsGoOutAsBuilt)
{
    auto player = NewLobbyPlayer();
    player->mGameId = 1001;
    player->mRating = 512;
    Queue<UpdatePlayerStatusState>(3);
    Queue<GameReportState>(player, true);
    Queue<PlayerReportState>(1001, String(std::string(70, 'a').c_str()), String("none"), 0);
    Frame();
    int32_t word = -1;
    std::memcpy(&word, mLobby.LastRecord(0x701).data() + 20, 4);
    EXPECT_EQ(word, 0) << "a status of 3 goes as 0";
    const std::vector<uint8_t> report = mLobby.LastRecord(0x702);
    const std::vector<uint8_t> end = mLobby.LastRecord(8);
    ASSERT_EQ(report.size(), 280u);
    ASSERT_EQ(end.size(), 294u);
    EXPECT_STREQ(reinterpret_cast<const char*>(report.data()), "KEYKEYKEYKEYKEY1");
    std::memcpy(&word, report.data() + 24, 4);
    EXPECT_EQ(word, 512);
    EXPECT_EQ(std::memcmp(report.data() + 24, end.data() + 38, 256), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mLobby.LastRecord(0x703).data() + 24)), std::string(63, 'a'));
}

TEST_F(LobbyPlayerStatesTest, ARefusedGameReportSendsNoEndOfGameReport)
{
    mLobby.Script("Request", {-16});
    GameReportState* state = Queue<GameReportState>(NewLobbyPlayer(), true);
    state->Start();
    EXPECT_EQ(state->GetStatus(), RequestDenied);
    EXPECT_TRUE(mLobby.LastRecord(8).empty());
}

} // namespace
