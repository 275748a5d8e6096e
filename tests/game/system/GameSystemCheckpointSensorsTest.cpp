/*
 * Checks that a mine, a trip wire and a proximity mine survive a checkpoint round trip, and that
 * one bad sensor state makes the restore fail. Both tests write the level scripts, build the
 * level, take a checkpoint, then change the live sensors so that restored values can be told from
 * leftover ones. The second test also searches the saved bytes for the mine's record and
 * overwrites its state in copies of the stream.
 */
#include "core/object/CheckpointStream.h"
#include "core/object/ObjectDatabase.h"
#include "game/script/ScriptInterface.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"
#include "weapons/damage/ExplosionBlast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

using GameSystemCheckpointSensors = LumpWorld;

// Where the set-off mine's state lies in the checkpoint: its state (3) followed by its charge's record (a material,
// armed, 9 s left, not exploded).
int FindMineState(const CheckpointStream& stream)
{
    const int32_t state = 3;
    const float fuse = 9.0f;
    uint8_t charge[6] = {1};
    std::memcpy(charge + 1, &fuse, 4);
    charge[5] = 0;
    int found = -1;
    // A match spans 14 bytes: the state at 0 to 3, the material at 4 to 7, which is not compared,
    // and the six charge bytes at 8 to 13. A stream shorter than that skips the loop and gives -1.
    for (int i = 0; i + 14 <= stream.GetSize(); ++i)
    {
        const uint8_t* at = stream.GetBytes() + i;
        if (std::memcmp(at, &state, 4) == 0 && std::memcmp(at + 8, charge, sizeof(charge)) == 0)
        {
            if (found >= 0)
            {
                // A second match makes the offset ambiguous, so it gives -2, which callers can
                // reject together with -1 by testing for a negative result.
                return -2;
            }
            found = i;
        }
    }
    return found;
}

} // namespace

// A mine whose fuse burns, an armed trip wire with its measured beam and an armed proximity mine come back as they were
// at the checkpoint.
TEST_F(GameSystemCheckpointSensors, SensorsComeBackInTheirStatesWithFuseAndBeam)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level(false, false, true);
    ScriptInterface* application = level.GetApplication();
    ASSERT_EQ(level.mMine->GetState(), SensorInstance::kSetOff);
    ASSERT_EQ(level.mMine->GetExplosive()->GetFuseRemaining(), 9.0f);
    ASSERT_EQ(level.mTripwire->GetState(), SensorInstance::kArmed);
    ASSERT_EQ(level.mProximity->GetState(), SensorInstance::kArmed);
    application->TakeCheckpoint(application->GetDeadObject());
    // The counted reference keeps the entity alive after the restore takes it out of the world, so
    // its pointer can still be looked up at the end.
    Counted<GameTestEntity> latecomer(level.Play());
    level.mMine->SwitchOn(false);
    level.mMine->GetExplosive()->Update(2.0f);
    level.mTripwire->SwitchOn(false);
    // Differs from the 7.5 expected after the restore, so a beam length left untouched would fail
    // the test.
    level.mTripwire->SetBeamLength(50.0f);
    level.mProximity->SwitchOn(false);

    ASSERT_TRUE(application->RestoreCheckpoint());
    EXPECT_EQ(level.mMine->GetState(), SensorInstance::kSetOff);
    EXPECT_EQ(level.mMine->GetExplosive()->GetFuseRemaining(), 9.0f);
    EXPECT_TRUE(level.mMine->GetExplosive()->IsActive());
    EXPECT_EQ(level.mTripwire->GetState(), SensorInstance::kArmed);
    EXPECT_EQ(level.mTripwire->GetBeamLength(), 7.5f);
    EXPECT_EQ(level.mProximity->GetState(), SensorInstance::kArmed);
    EXPECT_FALSE(application->GetWorldDatabase()->Contains(latecomer.Get()));
    EXPECT_EQ(GetExplosionBlastCount(), 0);
}

// A sensor state outside 0 to 4 spoils the whole checkpoint: the restore is refused and removes nothing.
TEST_F(GameSystemCheckpointSensors, ASensorStateOutOfRangeRefusesTheRestore)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level(false, false, true);
    ScriptInterface* application = level.GetApplication();
    application->TakeCheckpoint(application->GetDeadObject());
    const CheckpointStream* taken = application->GetCheckpointStream();
    const int at = FindMineState(*taken);
    // Stops before a negative offset could be used to write into the byte copy below.
    ASSERT_GE(at, 0);
    Counted<GameTestEntity> latecomer(level.Play());
    // Switched off is neither the saved state nor one of the spoilt ones, so finding it again
    // after each refusal shows the mine was not written to.
    level.mMine->SwitchOn(false);
    // 5 and -1 lie just outside the two ends of the range, and 1000 needs more than one byte.
    for (int32_t state : {5, -1, 1000})
    {
        SCOPED_TRACE(state);
        // Each round starts from the untouched checkpoint, so the state is the only thing wrong in
        // it.
        std::vector<uint8_t> bytes(taken->GetBytes(), taken->GetBytes() + taken->GetSize());
        std::memcpy(bytes.data() + at, &state, 4);
        std::unique_ptr<CheckpointStream> spoilt = taken->CopyWithBytes(bytes.data(), int(bytes.size()));
        EXPECT_FALSE(application->RestoreCheckpoint(*spoilt));
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_EQ(level.mMine->GetState(), SensorInstance::kSwitchedOff);
        EXPECT_TRUE(application->GetWorldDatabase()->Contains(latecomer.Get()));
    }
}
