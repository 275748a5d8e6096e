// Destructible and breakable scenery in the running level's checkpoint: what a player did to them between the
// checkpoint and its restore is undone.

#include "game/script/ScriptInterface.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class SceneryCheckpointTest : public LumpWorld
{
};

TEST_F(SceneryCheckpointTest, TheCrateAndTheWindowComeBackAsTheyWere)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level(false, false, false, true);
    ScriptInterface* application = level.GetApplication();
    ASSERT_EQ(level.mCrate->GetHealth(), 30.0f);
    ASSERT_NE(level.mCrate->GetExplosive(), nullptr);
    // The checkpoint has to be taken before Play runs, since the restore brings back the values
    // held at this moment.
    application->TakeCheckpoint(application->GetDeadObject());
    // Play does the damage: the crate falls from 30 to 10 and the window breaks. The entity it
    // returns stays referenced until the test ends, so it is still held while the restore runs.
    Counted<GameTestEntity> latecomer(level.Play());
    // Without these two checks the test would also pass if Play had damaged nothing.
    ASSERT_EQ(level.mCrate->GetHealth(), 10.0f);
    ASSERT_TRUE(level.mWindow->IsBroken());

    ASSERT_TRUE(application->RestoreCheckpoint());
    EXPECT_EQ(level.mCrate->GetHealth(), 30.0f);
    EXPECT_EQ(level.mCrate->GetState(), DestructionState::Normal);
    EXPECT_FALSE(level.mCrate->GetExplosive()->IsActive());
    EXPECT_EQ(level.mWindow->GetHealth(), 20.0f);
    EXPECT_FALSE(level.mWindow->IsBroken());
    EXPECT_TRUE(level.mWindow->IsAlive());
    // Clearing the broken flag is not enough: the window must collide with its unbroken shape
    // again.
    EXPECT_EQ(level.mWindow->GetCollisionResource(), level.mWindow->GetNormalCollision());
}

} // namespace
