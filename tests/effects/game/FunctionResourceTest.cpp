#include "effects/game/FunctionResource.h"

#include "base/containers/Counted.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "effects/EffectsLibrary.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

// A resource as an object file makes it: created by name, so the declared defaults hold.
Counted<FunctionResource> MakeLoaded(int32_t type, float amplitude = 1.0f, float offset = 0.0f, float length = 1.0f)
{
    RegisterEffects();
    SendCreateCallback create(nullptr);
    Counted<FunctionResource> function(
        RttiCast<FunctionResource>(ClassRegistry::CreateObjectByName(String("FunctionResource"), create)));
    if (function)
    {
        function->SetType(type);
        function->mAmplitude = amplitude;
        function->mOffset = offset;
        function->mWaveLength = length;
    }
    return function;
}

struct TimeCase
{
    float mTime;
    float mExpected;
};

void ExpectValues(const FunctionResource& function, const std::vector<TimeCase>& cases)
{
    for (const TimeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "t " << c.mTime);
        EXPECT_NEAR(function.Evaluate(c.mTime), c.mExpected, 1e-6f);
    }
}

} // namespace

TEST(FunctionResource, LoadedDefaultsAreAConstantOneOverEveryTime)
{
    Counted<FunctionResource> function = MakeLoaded(FunctionResource::kConstant);
    ASSERT_TRUE(function);
    EXPECT_EQ(function->mTimeRange, FloatRange(0.0f, FLT_MAX));
    ExpectValues(*function, {{0.0f, 1.0f}, {0.3f, 1.0f}, {1e6f, 1.0f}, {-5.0f, 1.0f}});
}

TEST(FunctionResource, ACodeMadeResourceClampsEveryTimeToItsZeroedRange)
{
    // Made by code the time range is (0, 0) until it is assigned, so every time evaluates at 0.
    Counted<FunctionResource> function(new FunctionResource());
    function->SetType(FunctionResource::kTriangle);
    EXPECT_EQ(function->mTimeRange, FloatRange(0.0f, 0.0f));
    EXPECT_EQ(function->Evaluate(0.25f), 0.0f);
    function->mTimeRange = FloatRange(0.0f, FLT_MAX);
    EXPECT_EQ(function->Evaluate(0.25f), 1.0f);
}

TEST(FunctionResource, EachWaveShapeFollowsItsTable)
{
    struct ShapeCase
    {
        const char* mName;
        int32_t mType;
        float mAmplitude;
        float mOffset;
        float mLength;
        std::vector<TimeCase> mValues;
    };
    const ShapeCase cases[] = {
        // Never below 0, and a time equal to the length is position 1, not 0.
        {"sine", FunctionResource::kSine, 1, 0, 2, {{0.5f, 1}, {1.5f, 0}, {2.0f, 0}, {2.5f, 1}}},
        {"square", FunctionResource::kSquare, 1, 0, 1, {{0.49f, 1}, {0.5f, -1}, {1.0f, -1}, {1.2f, 1}}},
        {"square offset", FunctionResource::kSquare, 2, 3, 1, {{0.25f, 5}, {0.75f, 1}}},
        {"triangle", FunctionResource::kTriangle, 1, 0, 1, {{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, -1}, {1.0f, 0}}},
        {"smooth", FunctionResource::kSmooth, 2, 1, 1, {{0, 1}, {0.25f, 1.3125f}, {0.5f, 2}, {1.0f, 3}}},
        // Negative times evaluate at the range's minimum, 0.
        {"negative time", FunctionResource::kTriangle, 1, 0, 1, {{-0.25f, 0}}},
        // A wave length of 0 holds every wave at position 0.
        {"zero length", FunctionResource::kSquare, 1, 0, 0, {{0.7f, 1}, {3.0f, 1}}},
        // A type without a name behaves as Constant.
        {"unknown type", 9, 2, 0.5f, 1, {{0.3f, 2.5f}}},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Counted<FunctionResource> function = MakeLoaded(c.mType, c.mAmplitude, c.mOffset, c.mLength);
        ASSERT_TRUE(function);
        ExpectValues(*function, c.mValues);
    }
}

TEST(FunctionResource, SamplesPlayAsACurveOverTheirLastTime)
{
    // Amplitude and offset do not touch the sampled value.
    Counted<FunctionResource> function = MakeLoaded(FunctionResource::kSample, 5.0f, 7.0f);
    ASSERT_TRUE(function);
    EXPECT_EQ(function->Evaluate(0.5f), 0.0f); // no samples
    function->mSamples.Add(FunctionSample(0.0f, 0.0f));
    function->mSamples.Add(FunctionSample(0.5f, 1.0f));
    function->mSamples.Add(FunctionSample(1.0f, 0.0f));
    ExpectValues(*function, {{0.25f, 0.5f}, {0.75f, 0.5f}, {1.0f, 0.0f}, {1.25f, 0.5f}});

    // A single sample holds its value at every time.
    function->mSamples.Clear(true);
    function->mSamples.Add(FunctionSample(0.4f, 3.0f));
    ExpectValues(*function, {{0.0f, 3.0f}, {0.2f, 3.0f}, {0.9f, 3.0f}});
}

TEST(FunctionResource, FindSegmentFailsWithoutSamplesAndHoldsTheEnds)
{
    Counted<FunctionResource> function = MakeLoaded(FunctionResource::kSample);
    ASSERT_TRUE(function);
    int i0 = -1;
    int i1 = -1;
    float f = -1.0f;
    EXPECT_FALSE(function->FindSegment(0.5f, i0, i1, f));
    function->mSamples.Add(FunctionSample(0.2f, 0.0f));
    function->mSamples.Add(FunctionSample(0.6f, 1.0f));
    struct SegmentCase
    {
        float mPosition;
        int mI0;
        int mI1;
        float mFraction;
    };
    const SegmentCase cases[] = {{0.1f, 0, 0, 0.0f}, {0.4f, 0, 1, 0.5f}, {0.6f, 1, 1, 0.0f}, {0.9f, 1, 1, 0.0f}};
    for (const SegmentCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "p " << c.mPosition);
        ASSERT_TRUE(function->FindSegment(c.mPosition, i0, i1, f));
        EXPECT_EQ(i0, c.mI0);
        EXPECT_EQ(i1, c.mI1);
        EXPECT_NEAR(f, c.mFraction, 1e-6f);
    }
}

TEST(FunctionResource, PhaseOfATimeEqualToTheLengthIsOne)
{
    EXPECT_EQ(FunctionResource::Phase01(2.0f, 2.0f), 1.0f);
    EXPECT_EQ(FunctionResource::Phase01(2.5f, 2.0f), 0.25f);
    EXPECT_EQ(FunctionResource::Phase01(-1.0f, 2.0f), -0.5f);
    EXPECT_EQ(FunctionResource::Phase01(1.0f, 0.0f), 0.0f);
    EXPECT_EQ(FunctionResource::Phase01(1.0f, NAN), 0.0f);
}

TEST(FunctionResource, NormalRandomStaysWithinOffsetAndOffsetPlusAmplitude)
{
    Counted<FunctionResource> function = MakeLoaded(FunctionResource::kRandom, 2.0f, 3.0f);
    ASSERT_TRUE(function);
    function->SetRandomType(FunctionResource::kNormal);
    SetRandomSeed(12345);
    float sum = 0.0f;
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i)
    {
        const float value = function->Evaluate(float(i));
        ASSERT_GE(value, 3.0f);
        ASSERT_LE(value, 5.0f);
        sum += value;
    }
    // The mean of the clamped variate is 0.5 of the amplitude above the offset.
    EXPECT_NEAR(sum / kDraws, 4.0f, 0.05f);
}

TEST(FunctionResource, NormalRandomDrawsAgainWhenBothDrawsHitTheCentre)
{
    // Draws of 0.5 give u = v = 0, so w = 0: the pair is drawn again instead of making NaN.
    const float draws[] = {0.5f, 0.5f, 0.75f, 0.5f};
    int next = 0;
    const float x = NormalRandom01([&] { return draws[next++]; });
    EXPECT_EQ(next, 4);
    // u = 0.5, v = 0, w = 0.25: the variate lies above 1 and is clamped.
    EXPECT_EQ(x, 1.0f);
}

TEST(FunctionResource, UniformRandomScalesOneGeneratorDrawPerEvaluation)
{
    Counted<FunctionResource> function = MakeLoaded(FunctionResource::kRandom, 2.0f, 1.0f);
    ASSERT_TRUE(function);
    SetRandomSeed(77);
    const float first = RandomFloat();
    const float second = RandomFloat();
    SetRandomSeed(77);
    EXPECT_EQ(function->Evaluate(0.0f), first * 2.0f + 1.0f);
    EXPECT_EQ(function->Evaluate(0.0f), second * 2.0f + 1.0f);
    // Another random type draws nothing and gives the offset.
    function->SetRandomType(5);
    EXPECT_EQ(function->Evaluate(0.0f), 1.0f);
}

TEST(FunctionResource, EnumerationTextsReadWithoutCaseAndWriteTheirNames)
{
    Counted<FunctionResource> function = MakeLoaded(FunctionResource::kConstant);
    ASSERT_TRUE(function);
    EXPECT_TRUE(function->SetAttributeText("General.Type", String("tRiAnGlE")));
    EXPECT_EQ(function->mType, FunctionResource::kTriangle);
    EXPECT_FALSE(function->SetAttributeText("General.Type", String("Triangles")));
    EXPECT_EQ(function->mType, FunctionResource::kTriangle);
    // A name matches over its whole length: a leading part is no name.
    EXPECT_FALSE(function->SetAttributeText("General.Type", String("Sin")));
    EXPECT_EQ(function->mType, FunctionResource::kTriangle);
    String text;
    EXPECT_TRUE(function->GetAttributeText("General.Type", text));
    EXPECT_STREQ(text.GetText(), "Triangle");

    EXPECT_TRUE(function->SetAttributeText("General.Random Type", String("NORMAL")));
    EXPECT_EQ(function->mRandomType, FunctionResource::kNormal);
    EXPECT_FALSE(function->SetAttributeText("General.Random Type", String("Gauss")));
    function->mRandomType = 3;
    EXPECT_TRUE(function->GetAttributeText("General.Random Type", text));
    EXPECT_STREQ(text.GetText(), "Normal");

    // Samples have no text form: a non-empty text is refused whole, an empty one empties the table.
    function->mSamples.Add(FunctionSample(0.0f, 1.0f));
    EXPECT_FALSE(function->SetAttributeText("General.Samples", String("0 1\n")));
    EXPECT_TRUE(function->SetAttributeText("General.Samples", String("")));
    EXPECT_EQ(function->mSamples.GetCount(), 0);
}
