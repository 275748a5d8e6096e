/*
 * Checks how a rumble resource adds its two motor curves to running totals, how distance weakens
 * them and how the location type is read and written as text. The motor methods add to the values
 * passed in and do not set them, so several rumbles can share one pair of totals that the caller
 * clears beforehand.
 */
#include "effects/game/RumbleResource.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "effects/EffectsLibrary.h"
#include "effects/game/FunctionResource.h"

#include <gtest/gtest.h>

namespace
{

Counted<FunctionResource> MakeConstant(float value)
{
    Counted<FunctionResource> function(new FunctionResource());
    function->SetType(FunctionResource::kConstant);
    function->mAmplitude = value;
    function->mOffset = 0.0f;
    return function;
}

} // namespace

// Between the two distances the value falls in a straight line: at 4 in (2, 6) it is 8 * (6 - 4) /
// (6 - 2) = 4. The minimum itself still gives the full value and the maximum already gives 0.
TEST(RumbleResource, DistanceFadeIsFullThenLinearThenSilent)
{
    const struct
    {
        float mDistance;
        float mMinimum;
        float mMaximum;
        float mExpected;
    } cases[] = {
        {1.0f, 2.0f, 6.0f, 8.0f},
        {2.0f, 2.0f, 6.0f, 8.0f},
        {4.0f, 2.0f, 6.0f, 4.0f},
        {6.0f, 2.0f, 6.0f, 0.0f},
        {60.0f, 2.0f, 6.0f, 0.0f},
        {3.0f, 3.0f, 3.0f, 8.0f},
        // Equal ends: full up to the distance and silent past it, never dividing by zero.
        {3.5f, 3.0f, 3.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "d " << c.mDistance << " in (" << c.mMinimum << ", " << c.mMaximum << ")");
        EXPECT_EQ(DistanceFade(8.0f, c.mDistance, c.mMinimum, c.mMaximum), c.mExpected);
    }
}

// The first call has neither curve set and must leave both totals as they were.
TEST(RumbleResource, MotorsAddTheirScaledCurvesAndMissingCurvesAddNothing)
{
    Counted<RumbleResource> rumble(new RumbleResource());
    float big = 1.0f;
    float small = 1.0f;
    rumble->AddMotors(big, small, 0.5f);
    EXPECT_EQ(big, 1.0f);
    EXPECT_EQ(small, 1.0f);

    rumble->mBigMotor = MakeConstant(0.5f);
    rumble->mBigMotorMultiplier = 2.0f;
    // A negative curve subtracts: motor values are not clamped.
    rumble->mSmallMotor = MakeConstant(-0.25f);
    rumble->AddMotors(big, small, 0.5f);
    // 1 + 0.5 * 2 for the big motor; the small one has no multiplier set here and gets 1 - 0.25.
    EXPECT_EQ(big, 2.0f);
    EXPECT_EQ(small, 0.75f);

    // Two Global rumbles on one pad add up, at any distance.
    big = small = 0.0f;
    // No location type has been set, so the distance of 100 takes nothing away. Each call adds 1
    // and -0.25.
    rumble->AddMotorsAt(big, small, 0.0f, 100.0f);
    rumble->AddMotorsAt(big, small, 0.0f, 100.0f);
    EXPECT_EQ(big, 2.0f);
    EXPECT_EQ(small, -0.5f);
}

TEST(RumbleResource, ALocalRumbleFadesWithDistance)
{
    Counted<RumbleResource> rumble(new RumbleResource());
    rumble->mBigMotor = MakeConstant(1.0f);
    rumble->mSmallMotor = MakeConstant(0.5f);
    rumble->SetLocationType(RumbleResource::kLocal);
    rumble->mMinDistance = 2.0f;
    rumble->mMaxDistance = 6.0f;
    const struct
    {
        float mDistance;
        float mFactor;
    } cases[] = {{1.0f, 1.0f}, {4.0f, 0.5f}, {6.0f, 0.0f}, {9.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "d " << c.mDistance);
        // Starting at 0.25 shows that the faded curve is added to the total: at distance 4 the
        // factor is 0.5, giving 0.75.
        float big = 0.25f;
        float small = 0.0f;
        rumble->AddMotorsAt(big, small, 0.0f, c.mDistance);
        EXPECT_EQ(big, 0.25f + c.mFactor);
        EXPECT_EQ(small, 0.5f * c.mFactor);
    }
}

TEST(RumbleResource, LocationTypeTextReadsWithoutCase)
{
    RegisterEffects();
    SendCreateCallback create(nullptr);
    Counted<RumbleResource> rumble(
        RttiCast<RumbleResource>(ClassRegistry::CreateObjectByName(String("RumbleResource"), create)));
    ASSERT_TRUE(rumble);
    EXPECT_EQ(rumble->mMaxDistance, 1.0f);
    EXPECT_TRUE(rumble->SetAttributeText("General.Location Type", String("LOCAL")));
    EXPECT_EQ(rumble->mLocationType, RumbleResource::kLocal);
    // Text that names no known type is refused through the return value.
    EXPECT_FALSE(rumble->SetAttributeText("General.Location Type", String("Nearby")));
    rumble->mLocationType = 7;
    String text;
    // The number 7 set above matches no text that was read in, yet the call succeeds and answers
    // "Local", so the result does not reveal an out of range value.
    EXPECT_TRUE(rumble->GetAttributeText("General.Location Type", text));
    EXPECT_STREQ(text.GetText(), "Local");
}
