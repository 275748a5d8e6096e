// The player's movement under the scripted pad on the test level: the right stick turns him once per frame by his
// turn speed (his view's root motion turns the body, and the body does not turn a second time), and he walks with
// empty hands as he does with a weapon.

#include "tests/game/PlayerOnTestLevel.h"

#include "entity/animated/ModelSetBinding.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/view/FirstPerson.h"

#include <cmath>
#include <vector>

namespace
{

using PlayerMovement = PlayerOnTestLevel;

constexpr float kTwoPi = 6.28318531f;

// The turn from one heading to the next, the short way round.
float TurnBetween(float from, float to)
{
    float turn = std::fmod(to - from, kTwoPi);
    if (turn > kTwoPi * 0.5f)
    {
        turn -= kTwoPi;
    }
    if (turn < -kTwoPi * 0.5f)
    {
        turn += kTwoPi;
    }
    return turn;
}

} // namespace

TEST_F(PlayerMovement, AFullStickTurnStartsAtTheTurnSpeedAndAtMostDoublesWithTheHold)
{
    MakePlayer({"Rifle"}, false);
    ASSERT_FALSE(HasFatalFailure());
    Run(Idle(), 10);
    // A frame is a 25th of a second; the sensitivities give at most twice the turn speed, and the hold at most doubles
    // that again.
    const float mostPerFrame = mPlayer->GetMaxTurnSpeed() * 2.0f * 2.0f / 25.0f;
    std::vector<float> turns;
    for (int frame = 0; frame < 12; ++frame)
    {
        const float before = mPlayer->GetYaw();
        Run(ScriptedPad::Make(0.0f, 0.0f, 1.0f, 0.0f), 1);
        turns.push_back(std::fabs(TurnBetween(before, mPlayer->GetYaw())));
    }
    ASSERT_GT(turns[0], 0.01f) << "the stick turns him";
    for (size_t frame = 0; frame < turns.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_LE(turns[frame], mostPerFrame);
        // The hold speeds the turn up smoothly over a second: never a jump to double from one frame to the next.
        EXPECT_GE(turns[frame], turns[0] * 0.99f);
        EXPECT_LE(turns[frame], turns[0] * 1.5f);
        if (frame > 0)
        {
            EXPECT_LE(turns[frame], turns[frame - 1] * 1.15f);
        }
    }
    // The view turns with the body: its heading is the body's.
    const Vector3 look = mView->GetCameraWorldMatrix().GetRow3(1);
    const Vector3 ahead = mPlayer->GetWorldTransform().GetRow3(1);
    EXPECT_GT(look.x * ahead.x + look.y * ahead.y, 0.9f);
}

TEST_F(PlayerMovement, ThePlayerWalksWithEmptyHandsAsHeDoesWithAWeapon)
{
    MakePlayer({}, false);
    ASSERT_FALSE(HasFatalFailure());
    Run(Idle(), 25);
    const Vector3 start = mPlayer->GetPosition();
    Run(Forward(), 25);
    const Vector3 end = mPlayer->GetPosition();
    const float walked = std::sqrt((end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y));
    EXPECT_GT(walked, 1.0f) << "a second of the stick walks him about 1.5 m";
    // The hands take the body's model set, so they leave their draw and walk.
    const ModelSetBinding* hands = mView->GetBinding();
    const ModelSetBinding* body = mPlayer->GetBinding();
    ASSERT_NE(hands, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(hands->GetCurrentSet().mName.EqualsNoCase(body->GetCurrentSet().mName));
}
