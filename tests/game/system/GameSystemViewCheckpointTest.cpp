#include "game/system/GameSystem.h"

#include "core/object/CheckpointStream.h"
#include "entity/view/FirstPerson.h"
#include "game/description/ActorStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/script/ScriptInterface.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The checkpoint level with a player whose first-person view the checkpoint holds.
class GameSystemViewCheckpointTest : public LumpWorld
{
protected:
    GameSystemViewCheckpointTest()
    {
        std::string error;
        EXPECT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
        mLevel = std::make_unique<CheckpointLevel>(true, false);
        mView = mLevel->AddPlayerView();
        mApplication = mLevel->GetApplication();
    }

    std::unique_ptr<CheckpointLevel> mLevel;
    ScriptInterface* mApplication = nullptr;
    FirstPerson* mView = nullptr;
};

// The player's view is written into the checkpoint's player-views section and read back by the restore: the stance
// pair, stamina and counters it had come back over what the player did since, and so do the player's statistics.
TEST_F(GameSystemViewCheckpointTest, ARestoreBringsThePlayersViewBack)
{
    ActorStatistics* statistics = mApplication->GetGamePlayInfo()->GetPlayer(0)->mStatistics.Get();
    ASSERT_NE(statistics, nullptr);
    int32_t* counters[] = {&statistics->mDeaths,           &statistics->mKills,     &statistics->mBulletsFired,
                           &statistics->mProjectilesFired, &statistics->mEnemyHits, &statistics->mFriendlyHits,
                           &statistics->mHeadShots,        &statistics->mPoints};
    for (int i = 0; i < 8; ++i)
    {
        *counters[i] = 10 + i;
    }
    mApplication->TakeCheckpoint(mApplication->GetDeadObject());
    const CheckpointStream* stream = mApplication->GetCheckpointStream();
    ASSERT_TRUE(stream->ContainsObject(mView));
    mView->SetStamina(5.0f);
    mView->SetStance(FirstPerson::kStanceProne);
    mView->SetGrenadesThrown(9);
    for (int32_t* counter : counters)
    {
        *counter = 99;
    }
    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    EXPECT_EQ(mView->GetStamina(), 60.0f);
    EXPECT_EQ(mView->GetStance(), FirstPerson::kStanceCrouched);
    EXPECT_EQ(mView->GetTargetStance(), FirstPerson::kStanceCrouched);
    EXPECT_EQ(mView->GetGrenadesThrown(), 3);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(*counters[i], 10 + i) << "counter " << i;
    }
}

// A view record holding a stance that is none refuses the whole restore with the stream's report.
TEST_F(GameSystemViewCheckpointTest, ASpoiltViewRecordRefusesTheRestore)
{
    mApplication->TakeCheckpoint(mApplication->GetDeadObject());
    const CheckpointStream* stream = mApplication->GetCheckpointStream();
    std::vector<uint8_t> bytes(stream->GetBytes(), stream->GetBytes() + stream->GetSize());
    // The view's record starts with its stamina (60.0), sprint blend (0.0) and view flags (16); its stance follows.
    const uint8_t start[] = {0x00, 0x00, 0x70, 0x42, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x02, 0, 0, 0};
    size_t at = 0;
    while (at + sizeof start <= bytes.size() && std::memcmp(&bytes[at], start, sizeof start) != 0)
    {
        ++at;
    }
    ASSERT_LE(at + sizeof start, bytes.size());
    const int32_t notAStance = 7;
    std::memcpy(&bytes[at + 12], &notAStance, 4);
    std::unique_ptr<CheckpointStream> spoilt = stream->CopyWithBytes(bytes.data(), int(bytes.size()));
    mView->SetStamina(5.0f);
    EXPECT_FALSE(mApplication->RestoreCheckpoint(*spoilt));
    EXPECT_TRUE(spoilt->HasReadFailed());
    EXPECT_EQ(mView->GetStamina(), 5.0f);
}

} // namespace
