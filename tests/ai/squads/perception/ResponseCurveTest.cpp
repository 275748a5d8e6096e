/*
 * Checks a sampled curve on its own and as part of a perception object read from a file. The first
 * tests evaluate curves built in memory, then copy and compare them. The fixture writes a
 * one-object file around a hand-made curve block and loads it, so the same type is also tested
 * through the object reader, for good and refused blocks. The last test tries to set a curve from
 * text.
 */
#include "ai/squads/perception/ResponseCurve.h"

#include "ai/squads/perception/AIPerception.h"
#include "core/object/AttributeRecord.h"
#include "tests/ai/AITestObjectFile.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{

ResponseCurve Curve(float start, float length, std::initializer_list<float> values)
{
    // The samples are evenly spread over the length, so n values make n - 1 gaps: three values
    // over a length of 4 lie at 0, 2 and 4.
    Array<float> samples;
    for (float value : values)
    {
        samples.Add(value);
    }
    return ResponseCurve(start, length, samples);
}

} // namespace

// Between samples the curve interpolates; before its start and past its end it holds the end samples.
TEST(ResponseCurve, InterpolatesBetweenSamplesAndHoldsTheEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        ResponseCurve mCurve;
        float mX;
        float mExpected;
    };
    // With start 20 and length 100, x = 70 is (70 - 20) / 100 = 0.5 of the way from 1 to 0. With
    // three samples over 4, x = 3 is halfway through the second gap, between 2 and 1, hence 1.5. A
    // curve of no samples answers 1. A NaN position or length gives the first sample, so NaN never
    // reaches the result.
    const Case cases[] = {
        {Curve(20.0f, 100.0f, {1.0f, 0.0f}), 10.0f, 1.0f},
        {Curve(20.0f, 100.0f, {1.0f, 0.0f}), 70.0f, 0.5f},
        {Curve(20.0f, 100.0f, {1.0f, 0.0f}), 150.0f, 0.0f},
        {Curve(20.0f, 100.0f, {1.0f, 0.0f}), 20.0f, 1.0f},
        {Curve(20.0f, 100.0f, {1.0f, 0.0f}), 120.0f, 0.0f},
        {Curve(0.0f, 90.0f, {1.0f, 0.3f}), 45.0f, 0.65f},
        {Curve(0.0f, 4.0f, {0.0f, 2.0f, 1.0f}), 1.0f, 1.0f},
        {Curve(0.0f, 4.0f, {0.0f, 2.0f, 1.0f}), 3.0f, 1.5f},
        {Curve(0.0f, 1.0f, {}), 0.5f, 1.0f},
        // One sample or no length: that sample everywhere, never a division by no gaps.
        {Curve(0.0f, 10.0f, {0.25f}), 5.0f, 0.25f},
        {Curve(0.0f, 10.0f, {0.25f}), 50.0f, 0.25f},
        {Curve(5.0f, 0.0f, {0.5f, 0.9f}), 7.0f, 0.5f},
        {Curve(5.0f, -3.0f, {0.5f, 0.9f}), 7.0f, 0.5f},
        {Curve(5.0f, nan, {0.5f, 0.9f}), 7.0f, 0.5f},
        {Curve(0.0f, 10.0f, {0.5f, 0.9f}), nan, 0.5f},
    };
    for (const Case& c : cases)
    {
        // The rows have no names, so the trace spells out the curve and the position of the one
        // that failed.
        SCOPED_TRACE(testing::Message() << "start " << c.mCurve.GetStart() << " length " << c.mCurve.GetLength()
                                        << " values " << c.mCurve.GetValues().GetCount() << " at " << c.mX);
        EXPECT_NEAR(c.mCurve.Evaluate(c.mX), c.mExpected, 1e-6f);
    }
}

TEST(ResponseCurve, CopiesAreValuesAndEqualityComparesEverySample)
{
    ResponseCurve a = Curve(1.0f, 2.0f, {1.0f, 2.0f});
    ResponseCurve b = a;
    EXPECT_TRUE(a == b);
    // Emptying the source must leave the copy's two samples alone, which shows that the two share
    // no storage.
    a.Set(1.0f, 2.0f, Array<float>());
    EXPECT_EQ(b.GetValues().GetCount(), 2);
    EXPECT_FALSE(a == b);
    // These differ only in the last sample, and the next pair only in length, so a comparison that
    // stops early or skips the length fails here.
    EXPECT_FALSE(Curve(1.0f, 2.0f, {1.0f, 2.0f}) == Curve(1.0f, 2.0f, {1.0f, 3.0f}));
    EXPECT_FALSE(Curve(1.0f, 2.0f, {1.0f}) == Curve(1.0f, 3.0f, {1.0f}));
}

namespace
{

class PerceptionFile : public AIObjectFileTest
{
protected:
    // Writes one AIPerception record whose only entries are the distance, fixed at 40, and the
    // given curve block. Returns null when the file is refused, which the refusal test relies on.
    AIPerception* LoadPerception(const CoreFileData& curve)
    {
        CoreFileWriter writer;
        writer.AddRecord("AIPerception")
            .AddEntry("Vision.Direct Distance", kTypeCodeFloat, MakeBinaryForm(4, 4))
            .AddEntry("Vision.Direct Sensitivity", kTypeCodeStructure, MakeBinaryForm(1, ResponseCurve::kFileWidth))
            .AddObject(1)
            .Set("Vision.Direct Distance", CoreFileValue::Floats({40.0f}))
            .Set("Vision.Direct Sensitivity", CoreFileValue::Structs({curve}));
        return Load(writer) ? Find<AIPerception>() : nullptr;
    }
};

} // namespace

TEST_F(PerceptionFile, TheCurveAndSettingsReadFromTheFileOverTheDefaults)
{
    CoreFileData curve;
    // The block is the start, the length, a 32-bit count and then that many floats.
    curve.F32(10.0f).F32(20.0f).U32(3).F32(1.0f).F32(0.5f).F32(0.0f);
    AIPerception* perception = LoadPerception(curve);
    ASSERT_NE(perception, nullptr);
    EXPECT_EQ(perception->mDirectDistance, 40.0f);
    // The file has no entry for this or the next two settings, so they must keep the values the
    // object was made with.
    EXPECT_EQ(perception->GetDirectAngle(), 50.0f);
    EXPECT_EQ(perception->mPeripheralRadius, 5.0f);
    EXPECT_EQ(perception->mRange, 0.5f);
    EXPECT_TRUE(perception->mDirectSensitivity == Curve(10.0f, 20.0f, {1.0f, 0.5f, 0.0f}));
    // The file names only the direct curve, so the peripheral one stays a default curve.
    EXPECT_TRUE(perception->mPeripheralSensitivity == ResponseCurve());
}

// A count the block cannot hold, and a curve of no values, refuse the file with a report.
TEST_F(PerceptionFile, ACurveOfNoValuesOrMoreThanTheBlockHoldsIsRefused)
{
    struct Case
    {
        uint32_t mCount;
        int mValuesWritten;
        const char* mReport;
    };
    // The third count is chosen for overflow: 0x40000001 values of 4 bytes are 0x100000004 bytes,
    // which wraps to 4 in 32 bits and would match the single float written. The last count would
    // be -1 as a signed 32-bit number.
    const Case cases[] = {
        {0, 0, "ResponseCurve: a curve of no values"},
        {0x1000, 2, "ResponseCurve: 4096 values run past"},
        {0x40000001u, 1, "ResponseCurve: 1073741825 values"},
        {0xffffffffu, 0, "ResponseCurve: 4294967295 values"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mCount);
        SystemReportCapture reports;
        CoreFileData curve;
        curve.F32(0.0f).F32(1.0f).U32(c.mCount);
        for (int i = 0; i < c.mValuesWritten; ++i)
        {
            curve.F32(1.0f);
        }
        EXPECT_EQ(LoadPerception(curve), nullptr);
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport));
        // A refused file must not leave a half-read perception behind in the database.
        EXPECT_EQ(mDatabase->FindFirstObjectOfClass(&AIPerception::StaticClassDescriptor), nullptr);
    }
}

TEST(ResponseCurve, HasNoTextForm)
{
    Counted<AIPerception> perception(new AIPerception());
    // Gives the peripheral curve two samples, so the final check can tell that the failed text
    // read left them in place.
    AIPerception::ApplyBuiltInCurves(*perception);
    AttributeRecord* attribute = perception->FindAttribute("Vision.Peripheral Sensitivity");
    ASSERT_NE(attribute, nullptr);
    EXPECT_FALSE(attribute->FromText(perception.Get(), String("0 1 2"), kAttributeReasonChange));
    EXPECT_EQ(perception->mPeripheralSensitivity.GetValues().GetCount(), 2);
}
