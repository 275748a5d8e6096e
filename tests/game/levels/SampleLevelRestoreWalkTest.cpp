// A checkpoint restored while the player walks on the sample level: the view's load chooses the weapon's animations
// afresh with no set wanted, which the hands answer as a weapon taken up ("Grab", then "Draw"), so he stands for the
// draw and then walks on by the hands' root motion as before. The walk runs forward in the first room, clear of its
// walls and the pickups, facing +y.

#include "tests/game/levels/SampleLevelFixture.h"

#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"

#include <string>

namespace
{

class SampleLevelRestoreWalk : public SampleLevelFixture
{
protected:
    // The state the hands' machine is in.
    std::string HandsState()
    {
        ModelSetBinding* hands = mView != nullptr ? mView->GetBinding() : nullptr;
        const AnimationStateMachine* machine = hands != nullptr ? hands->GetStateMachine() : nullptr;
        const AnimationState* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
        return state != nullptr ? std::string(state->GetName().GetText()) : std::string();
    }

    // How far one frame of the stick moves him.
    float Step(const PadReading& reading)
    {
        const Vector3 from = mPlayer->GetPosition();
        EXPECT_TRUE(Run(reading, 1));
        return (mPlayer->GetPosition() - from).Length();
    }

    // One second of the game's 25 frames.
    static constexpr int kSecond = 25;
    // The forward walk's pace in one frame: 1.5 m a second.
    static constexpr float kWalkStep = 0.06f;
};

TEST_F(SampleLevelRestoreWalk, ARestoreTakesTheWeaponUpAgainAndTheWalkGoesOnAfterTheDraw)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_NE(mView, nullptr);
    ASSERT_TRUE(Run(Idle(), kSecond)) << "the hands drawn and at rest";
    PutPlayerAt(-0.5f, 1.0f);
    ASSERT_TRUE(Run(Idle(), kSecond));
    const PadReading forward = ScriptedPad::Make(0.0f, -1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Run(forward, kSecond));
    ASSERT_EQ(HandsState(), "Walk");
    ASSERT_NEAR(Step(forward), kWalkStep, 1e-3f) << "under way";

    // The level names no classes for its checkpoints; the player's is entered as the headless round trip enters it.
    mApplication->AddCheckpointClass(mPlayer->GetClassDescriptor());
    mApplication->TakeCheckpoint(mApplication->GetDeadObject());
    const Vector3 kept = mPlayer->GetPosition();
    ASSERT_TRUE(Run(forward, 5));
    ASSERT_TRUE(mApplication->RestoreCheckpoint());
    EXPECT_EQ(mPlayer->GetPosition(), kept);
    const int weapon = mPlayer->GetCurrentWeaponIndex();

    // The first frame after the load takes the weapon up again; the hands leave the walk for the draw.
    (void)Step(forward);
    EXPECT_EQ(HandsState(), "Draw");
    EXPECT_EQ(mPlayer->GetCurrentWeaponIndex(), weapon) << "the restored weapon, not another";

    // The draw ends within a second, the stick still held, and the walk comes back to its pace.
    int standing = 0;
    int frames = 1;
    while (HandsState() != "Walk" && frames < kSecond)
    {
        standing += Step(forward) < 1e-4f ? 1 : 0;
        ++frames;
    }
    EXPECT_EQ(HandsState(), "Walk") << "after " << frames << " frames";
    EXPECT_GT(standing, 0) << "he stands while the weapon comes up";
    ASSERT_TRUE(Run(forward, kSecond / 2));
    EXPECT_NEAR(Step(forward), kWalkStep, 1e-3f) << "the walk at its pace again";
    EXPECT_EQ(mPlayer->GetCurrentWeaponIndex(), weapon);
}

} // namespace
