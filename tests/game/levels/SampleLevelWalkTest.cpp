// The player on the sample level walks the way the move stick points: forward, back, to either side and on the
// diagonals, by the root motion of the hands' clips that the stick's direction picks. Each walk starts at rest in the
// middle of the first room, clear of its walls, the pickups and the doorway, facing +y.

#include "tests/game/levels/SampleLevelFixture.h"

#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

class SampleLevelWalk : public SampleLevelFixture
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

    // Where the walks start: in the first room (x -4..4, y 0..8), beside the box of pistol clips on the way, far enough
    // from every wall for a second's sprint.
    static constexpr float kStartX = -0.5f;
    static constexpr float kStartY = 3.5f;
    // One second of the game's 25 frames.
    static constexpr int kSecond = 25;
};

TEST_F(SampleLevelWalk, TheMoveStickWalksThePlayerTheWayItPoints)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_NE(mView, nullptr);
    ASSERT_TRUE(Run(Idle(), kSecond)) << "the hands drawn and at rest";

    // The pad's left stick: x to the right, y down (towards the player); the player faces +y, his right is +x.
    struct Case
    {
        const char* mWay;
        float mStickX;
        float mStickY;
        Vector3 mExpected;
        const char* mHandsState;
        std::vector<int> mKeys;
    };
    const float diagonal = std::sqrt(0.5f);
    const Case cases[] = {
        {"forward", 0.0f, -1.0f, Vector3(0.0f, 1.0f, 0.0f), "Walk", {}},
        {"back", 0.0f, 1.0f, Vector3(0.0f, -1.0f, 0.0f), "WalkBack", {}},
        {"right", 1.0f, 0.0f, Vector3(1.0f, 0.0f, 0.0f), "Walk", {}},
        {"left", -1.0f, 0.0f, Vector3(-1.0f, 0.0f, 0.0f), "Walk", {}},
        {"back and right", diagonal, diagonal, Vector3(diagonal, -diagonal, 0.0f), "WalkBack", {}},
        {"forward and left", -diagonal, -diagonal, Vector3(-diagonal, diagonal, 0.0f), "Walk", {}},
        {"sprinting right", 1.0f, 0.0f, Vector3(1.0f, 0.0f, 0.0f), "Sprint", {PadKeys::kL3}},
        {"sprinting forward and right",
         diagonal,
         -diagonal,
         Vector3(diagonal, diagonal, 0.0f),
         "Sprint",
         {PadKeys::kL3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWay);
        PutPlayerAt(kStartX, kStartY);
        ASSERT_TRUE(Run(Idle(), kSecond));
        EXPECT_EQ(HandsState(), "Idle");
        const Vector3 from = mPlayer->GetPosition();
        const float yaw = mPlayer->GetYaw();
        ASSERT_TRUE(Run(ScriptedPad::Make(c.mStickX, c.mStickY, 0.0f, 0.0f, c.mKeys), kSecond));
        EXPECT_EQ(HandsState(), c.mHandsState);
        const Vector3 moved = mPlayer->GetPosition() - from;
        const float along = Vector3::Dot(moved, c.mExpected);
        const Vector3 across = moved - c.mExpected * along;
        // A second of the stick, from rest: the stick's slew and the hands' blend out of rest take the first part.
        EXPECT_GT(along, 0.6f) << "moved " << moved.x << ", " << moved.y;
        EXPECT_LT(across.Length(), 0.1f * along) << "moved " << moved.x << ", " << moved.y;
        EXPECT_NEAR(moved.z, 0.0f, 0.05f) << "on the floor";
        EXPECT_NEAR(mPlayer->GetYaw(), yaw, 1e-4f) << "the walk does not turn him";
    }
}

// Pulled back while he walks forward, the stick turns the walk round: he ends going back, and pushed forward again he
// walks on forward.
TEST_F(SampleLevelWalk, TheStickPulledBackTurnsAWalkRound)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_TRUE(Run(Idle(), kSecond));
    PutPlayerAt(kStartX, kStartY);
    ASSERT_TRUE(Run(Idle(), kSecond));
    const PadReading forward = ScriptedPad::Make(0.0f, -1.0f, 0.0f, 0.0f);
    const PadReading back = ScriptedPad::Make(0.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Run(forward, kSecond));
    EXPECT_EQ(HandsState(), "Walk");
    ASSERT_TRUE(Run(back, kSecond / 2));
    Vector3 from = mPlayer->GetPosition();
    ASSERT_TRUE(Run(back, kSecond / 2));
    EXPECT_EQ(HandsState(), "WalkBack");
    EXPECT_LT(mPlayer->GetPosition().y - from.y, -0.3f) << "going back";
    ASSERT_TRUE(Run(forward, kSecond / 2));
    from = mPlayer->GetPosition();
    ASSERT_TRUE(Run(forward, kSecond / 2));
    EXPECT_EQ(HandsState(), "Walk");
    EXPECT_GT(mPlayer->GetPosition().y - from.y, 0.3f) << "going forward again";
}

// The forward walk keeps its pace: 1.5 m a second once under way, as the route through the level was timed for.
TEST_F(SampleLevelWalk, TheForwardWalkKeepsItsPace)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_TRUE(Run(Idle(), kSecond));
    PutPlayerAt(kStartX, 1.0f);
    ASSERT_TRUE(Run(Idle(), kSecond));
    const PadReading forward = ScriptedPad::Make(0.0f, -1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Run(forward, kSecond));
    const Vector3 from = mPlayer->GetPosition();
    ASSERT_TRUE(Run(forward, 2 * kSecond));
    const Vector3 moved = mPlayer->GetPosition() - from;
    EXPECT_NEAR(moved.y, 3.0f, 0.1f);
    EXPECT_NEAR(moved.x, 0.0f, 0.02f);
}

} // namespace
