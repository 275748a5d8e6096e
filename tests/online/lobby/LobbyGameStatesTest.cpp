#include "online/lobby/GameStates.h"

#include "tests/online/lobby/LobbyTestSupport.h"
#include "tests/support/RecordingTalvexLobby.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

Counted<GameSettings> NewGame(const char* name, const char* password = "")
{
    Counted<GameSettings> game(new GameSettings());
    game->SetGameName(String(name));
    game->SetPassword(String(password));
    game->SetMinPlayers(2);
    game->SetMaxPlayers(8);
    return game;
}

// The game states against the recording fake.
class LobbyGameStatesTest : public ::testing::Test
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

TEST_F(LobbyGameStatesTest, AGameWithAnEmptySettingsTextIsNotTold)
{
    Queue<GetGameListState>(0, 20, &mListener);
    Frame();
    auto item = [](int32_t world, const char* name, const char* settings, bool last)
    {
        return [=](std::vector<uint8_t>& answer)
        {
            std::memcpy(answer.data() + 28, &world, 4);
            std::strcpy(reinterpret_cast<char*>(answer.data() + 76), name);
            std::strcpy(reinterpret_cast<char*>(answer.data() + 140), settings);
            answer[396] = last ? 1 : 0;
        };
    };
    mLobby.QueueAnswer(33, 400, 0, item(1, "One", "s=1", false));
    mLobby.QueueAnswer(33, 400, 0, item(2, "Two", "", false));
    mLobby.QueueAnswer(33, 400, 0, item(3, "Three~x", "s=3", true));
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnGame 1 s=1", "OnGame 3 s=3", "OnGameListDone"}));
    ASSERT_EQ(mListener.mGames.size(), 2u);
    EXPECT_STREQ(mListener.mGames[1]->GetGameName().GetText(), "Three");
}

TEST_F(LobbyGameStatesTest, CreateSendsTheGamesOwnRecordAndMapsItsRefusals)
{
    const struct
    {
        int32_t mStatus;
        std::string mHeard;
        int32_t mWorld;
    } cases[] = {{0, "OnGameCreated", 1234},
                 {-967, "OnCreateGameFailed 1", -1},
                 {-975, "OnCreateGameFailed 0", -1},
                 {-1000, "OnCreateGameFailed 2", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mStatus);
        auto game = NewGame("Arena", "pw");
        Queue<CreateGameState>(game, &mListener);
        Frame();
        const std::vector<uint8_t> record = mLobby.LastRecord(17);
        ASSERT_EQ(record.size(), 208u);
        EXPECT_EQ(std::memcmp(record.data(), game->GetGameRecord().mBytes, 208), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 21), "KEYKEYKEYKEYKEY1");
        EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 56), "Arena");
        EXPECT_EQ(game->GetGameRecord().GetWord(LobbyGameRecord::kWorldKindOffset), 4);
        mLobby.QueueAnswer(17, 32, c.mStatus,
                           [](std::vector<uint8_t>& answer)
                           {
                               const int32_t world = 1234;
                               std::memcpy(answer.data() + 28, &world, 4);
                           });
        Frame();
        Frame();
        EXPECT_EQ(mListener.Take(), (std::vector<std::string>{c.mHeard}));
        EXPECT_EQ(game->GetWorldId(), c.mWorld);
    }
}

TEST_F(LobbyGameStatesTest, OfTwoCreatesTheLaterHearsTheAnswerAndTheEarlierTimesOut)
{
    Queue<CreateGameState>(NewGame("A"), &mListener);
    Queue<CreateGameState>(NewGame("B"), &mListener);
    Frame();
    mLobby.QueueAnswer(17, 32, 0);
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnGameCreated"}));
    mClock.mNow += 31.0f;
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnCreateGameFailed 3"}));
}

TEST_F(LobbyGameStatesTest, JoinSendsThePasswordAndTakesTheWorldBlock)
{
    const std::pair<int32_t, std::string> cases[] = {{0, "OnGameJoined"},
                                                     {-985, "OnJoinGameFailed 1"},
                                                     {-978, "OnJoinGameFailed 2"},
                                                     {-972, "OnJoinGameFailed 3"},
                                                     {-1000, "OnJoinGameFailed 0"}};
    for (const auto& [status, heard] : cases)
    {
        SCOPED_TRACE(status);
        auto game = NewGame("Arena", "pw");
        game->SetWorldId(77);
        Queue<JoinGameState>(game, &mListener);
        Frame();
        const std::vector<uint8_t> record = mLobby.LastRecord(44);
        ASSERT_EQ(record.size(), 196u);
        int32_t world = 0;
        int32_t kind = 0;
        std::memcpy(&world, record.data() + 40, 4);
        std::memcpy(&kind, record.data() + 80, 4);
        EXPECT_EQ(world, 77);
        EXPECT_EQ(kind, 4);
        EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 48), "pw");
        mLobby.QueueAnswer(44, 188, status,
                           [](std::vector<uint8_t>& answer)
                           { std::strcpy(reinterpret_cast<char*>(answer.data() + 32 + 8), "127.0.0.1"); });
        Frame();
        Frame();
        EXPECT_EQ(mListener.Take(), (std::vector<std::string>{heard}));
        EXPECT_STREQ(reinterpret_cast<const char*>(game->GetConnectionBlock().mBytes + 8),
                     status == 0 ? "127.0.0.1" : "");
    }
    Queue<JoinGameState>(NewGame("Arena"), &mListener);
    Frame();
    mClock.mNow += 31.0f;
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnJoinGameFailed 4"}));
}

TEST_F(LobbyGameStatesTest, GameInformationFillsTheGameOrFails)
{
    auto game = NewGame("Arena");
    Queue<GetGameInfoState>(game, &mListener);
    GetGameInfoState* second = Queue<GetGameInfoState>(game, &mListener);
    Frame();
    EXPECT_EQ(second->GetStatus(), RequestIdle);
    mLobby.QueueAnswer(29, 392, 0,
                       [](std::vector<uint8_t>& answer)
                       {
                           std::strcpy(reinterpret_cast<char*>(answer.data() + 52), "mode=ctf");
                           const int32_t players = 5;
                           std::memcpy(answer.data() + 48, &players, 4);
                       });
    Frame();
    Frame();
    mLobby.QueueAnswer(29, 392, -987);
    Frame();
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnGameInfo mode=ctf", "OnGameInfoFailed"}));
    EXPECT_EQ(game->GetPlayerCount(), 5);
    mLobby.Script("Request", {-16});
    Queue<GetGameInfoState>(game, &mListener);
    Frame();
    EXPECT_EQ(mListener.Take(), (std::vector<std::string>{"OnGameInfoFailed"})) << "a refused request";
}

TEST_F(LobbyGameStatesTest, TheWorldUpdateCarriesTheKeyAndTheGame)
{
    Counted<DrovmarkGameSettings> game(new DrovmarkGameSettings());
    game->SetGameName(String("Arena"));
    game->SetMinPlayers(2);
    game->SetWorldId(91);
    game->SetWorldStatus(2);
    Queue<UpdateGameWorldState>(Counted<GameSettings>(game));
    Frame();
    const std::vector<uint8_t> record = mLobby.LastRecord(0x700);
    ASSERT_EQ(record.size(), 384u);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data()), "KEYKEYKEYKEYKEY1");
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 28), "Arena");
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 92), game->EncodeSettingsText().GetText());
    EXPECT_EQ(record[347], '0');
    int32_t words[3] = {};
    std::memcpy(&words[0], record.data() + 20, 4);
    std::memcpy(&words[1], record.data() + 348, 4);
    std::memcpy(&words[2], record.data() + 380, 4);
    EXPECT_EQ(words[0], 91);
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(words[2], 2);
}

TEST_F(LobbyGameStatesTest, APlainGameSendsOnlyTheKeyInItsWorldUpdate)
{
    Queue<UpdateGameWorldState>(NewGame("Arena"));
    Frame();
    const std::vector<uint8_t> record = mLobby.LastRecord(0x700);
    ASSERT_EQ(record.size(), 384u);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data()), "KEYKEYKEYKEYKEY1");
    for (size_t i = 17; i < record.size(); ++i)
    {
        ASSERT_EQ(record[i], 0) << "byte " << i;
    }
}

TEST_F(LobbyGameStatesTest, GameListEntriesAreTheTitlesOwnSettings)
{
    Queue<GetGameListState>(0, 20, &mListener);
    Frame();
    mLobby.QueueAnswer(33, 400, 0,
                       [](std::vector<uint8_t>& answer)
                       {
                           std::strcpy(reinterpret_cast<char*>(answer.data() + 140), "0000000000|1.0|");
                           answer[396] = 1;
                       });
    Frame();
    ASSERT_EQ(mListener.mGames.size(), 1u);
    EXPECT_NE(mListener.mGames[0]->Cast(&DrovmarkGameSettings::StaticRttiNode), nullptr);
}

} // namespace
