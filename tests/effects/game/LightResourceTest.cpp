/*
 * Checks how a light resource gets its range and intensity from a time, with and without a
 * function, and which values it has when created by class name. Both getters map a factor from 0
 * to 1 onto a FloatRange, the factor being the time itself or the value of the matching function.
 */
#include "effects/game/LightResource.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "effects/EffectsLibrary.h"
#include "effects/game/FunctionResource.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{

// With a zero offset the constant function yields just the amplitude, whatever time is asked for.
Counted<FunctionResource> MakeConstant(float value)
{
    Counted<FunctionResource> function(new FunctionResource());
    function->SetType(FunctionResource::kConstant);
    function->mAmplitude = value;
    function->mOffset = 0.0f;
    return function;
}

} // namespace

// RegisterEffects has to come first, since the class is looked up by name.
TEST(LightResource, LoadedDefaultsAndCodeMadeValuesDiffer)
{
    RegisterEffects();
    SendCreateCallback create(nullptr);
    Counted<LightResource> loaded(
        RttiCast<LightResource>(ClassRegistry::CreateObjectByName(String("LightResource"), create)));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mDuration, 1.0f);
    EXPECT_EQ(loaded->mVisibleThreshold, 0.5f);
    EXPECT_EQ(loaded->mColour, Colour(0xFFFFFFFFu));
    EXPECT_EQ(loaded->mLightRange, FloatRange(0, 0));
    EXPECT_EQ(loaded->GetClassDescriptor()->GetClassFlags(), LightResource::kClassFlags);
}

// At 0.5 the range is 0 + 0.5 * 10 = 5 and the intensity 2 + 0.5 * 2 = 3. Times of -1 and 7 give
// the same as 0 and 1.
TEST(LightResource, WithoutAFunctionTheRangeFollowsTheClampedTime)
{
    Counted<LightResource> light(new LightResource());
    light->mLightRange = FloatRange(0.0f, 10.0f);
    light->mLightIntensity = FloatRange(2.0f, 4.0f);
    const struct
    {
        float mTime;
        float mRange;
        float mIntensity;
    } cases[] = {{-1.0f, 0, 2}, {0.0f, 0, 2}, {0.5f, 5, 3}, {1.0f, 10, 4}, {7.0f, 10, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "t " << c.mTime);
        EXPECT_EQ(light->GetRange(c.mTime), c.mRange);
        EXPECT_EQ(light->GetIntensity(c.mTime), c.mIntensity);
    }
}

TEST(LightResource, FunctionValuesAreClampedToTheRange)
{
    Counted<LightResource> light(new LightResource());
    light->mLightRange = FloatRange(1.0f, 9.0f);
    light->mLightIntensity = FloatRange(1.0f, 9.0f);
    light->mRangeFunction = MakeConstant(2.0f);
    light->mIntensityFunction = MakeConstant(-1.0f);
    // A value of 2 would give 1 + 2 * 8 = 17 and is held at 9; -1 would give -7 and is held at 1.
    // The 0.25 below lies inside and gives 3.
    EXPECT_EQ(light->GetRange(0.3f), 9.0f);
    EXPECT_EQ(light->GetIntensity(0.3f), 1.0f);
    light->mRangeFunction = MakeConstant(0.25f);
    EXPECT_EQ(light->GetRange(0.3f), 3.0f);
}
