/*
 * Evaluates wave functions and converts their two enumerations to and from text. Evaluate clamps
 * the time to the resource's range, then picks a shape: the periodic ones go through Phase01, the
 * table through EvaluateSamples and FindSegment, and the random one through DrawRandom. Nothing is
 * cached between calls, so apart from the random shape the result depends only on the time and the
 * attributes.
 */
#include "effects/game/FunctionResource.h"

#include "base/math/Random.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ListAttributes.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cfloat>
#include <cmath>

namespace
{

constexpr float kTwoPi = 6.2831855f;

// The position in each table is the enumeration's value, so the order has to match Shape and
// RandomType.
constexpr const char* kTypeNames[] = {"Smooth", "Sine", "Square", "Triangle", "Constant", "Sample", "Random"};
constexpr const char* kRandomTypeNames[] = {"Uniform", "Normal"};

// On a match the value is the index, so "sine" gives 1; without one the value is left as it was
// and the result is false.
template <size_t N>
bool NameFromText(const char* const (&names)[N], const String& text, int32_t& value)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (text.EqualsNoCase(names[i]))
        {
            value = int32_t(i);
            return true;
        }
    }
    return false;
}

} // namespace

bool FunctionTypeFromText(const String& text, int32_t& value)
{
    return NameFromText(kTypeNames, text, value);
}

bool FunctionTypeToText(int32_t value, String& text)
{
    // A value without a name leaves the text as it was.
    if (value >= 0 && value < int32_t(std::size(kTypeNames)))
    {
        text = String(kTypeNames[value]);
    }
    return true;
}

bool RandomTypeFromText(const String& text, int32_t& value)
{
    return NameFromText(kRandomTypeNames, text, value);
}

bool RandomTypeToText(int32_t value, String& text)
{
    // Unlike the shape's text, every value gets a name here: 0 is "Uniform", and 1 or any other
    // value is "Normal".
    text = String(kRandomTypeNames[value != 0 ? 1 : 0]);
    return true;
}

DROVMARK_DEFINE_TYPE_RECORD(FunctionSample, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void FunctionSample::ReadBinary(CoreStreamReader& reader)
{
    // Time comes before value in the file; swapping the reads would swap the fields.
    mTime = reader.ReadAlignedFloat();
    mValue = reader.ReadAlignedFloat();
}

DROVMARK_DEFINE_CLASS(FunctionResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ENUM_ATTRIBUTE("Type", DROVMARK_MEMBER_SETTER(mType, SetType), "FNCT", kConstant, FunctionTypeFromText,
                            FunctionTypeToText);
    DROVMARK_FLOAT_ATTRIBUTE("Wave Length", mWaveLength, 1.0f);
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "TimeRange", DROVMARK_MEMBER(mTimeRange), FloatRange(0.0f, FLT_MAX));
    DROVMARK_FLOAT_ATTRIBUTE("Phase", mPhase, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Amplitude", mAmplitude, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Offset", mOffset, 0.0f);
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Samples", FunctionSample, FunctionSample::kFileWidth, DROVMARK_MEMBER(mSamples));
    DROVMARK_ENUM_ATTRIBUTE("Random Type", DROVMARK_MEMBER_SETTER(mRandomType, SetRandomType), "RNDT", kUniform,
                            RandomTypeFromText, RandomTypeToText);
}

FunctionResource::~FunctionResource() = default;

uint32_t FunctionResource::GetMemorySize()
{
    // Capacity, not count: the array's spare room is allocated too.
    return uint32_t(sizeof(*this)) + uint32_t(mSamples.GetCapacity()) * uint32_t(sizeof(FunctionSample));
}

float FunctionResource::Phase01(float t, float length)
{
    // Written as a negated test so that a NaN length also ends here instead of reaching the
    // division.
    if (!(length > 0.0f))
    {
        return 0.0f;
    }
    if (t > length)
    {
        // With length 1, t = 2.5 gives 0.5 and t = 2 gives 0, while t = 1 takes the other path and
        // gives 1. A negative t stays negative: -0.25 gives -0.25.
        return std::fmod(t, length) / length;
    }
    return t / length;
}

// Looks for the first sample later than p. With times 0, 0.5 and 1, p = 0.75 stops at index 2,
// giving samples 1 and 2 and f = 0.25 * (1 / 0.5) = 0.5. Before the first sample or from the last
// one on, both indices name the same end sample and f is 0.
bool FunctionResource::FindSegment(float p, int& i0, int& i1, float& f) const
{
    const int count = mSamples.GetCount();
    if (count == 0)
    {
        return false;
    }
    f = 0.0f;
    int i = 0;
    if (!(p < mSamples[0].mTime))
    {
        i = 1;
        while (i < count && !(p < mSamples[i].mTime))
        {
            ++i;
        }
    }
    if (i == 0)
    {
        i0 = i1 = 0;
    }
    else if (i == count)
    {
        i0 = i1 = count - 1;
    }
    else
    {
        i0 = i - 1;
        i1 = i;
        // The search passed i0 because p is not before it and stopped at i1 because p is, so the
        // times differ and the divisor is above 0, even when samples share a time.
        f = (p - mSamples[i0].mTime) * (1.0f / (mSamples[i1].mTime - mSamples[i0].mTime));
    }
    return true;
}

float FunctionResource::EvaluateSamples(float t) const
{
    if (mSamples.IsEmpty())
    {
        return 0.0f;
    }
    const float p = Phase01(t, mSamples[mSamples.GetCount() - 1].mTime);
    int i0 = 0;
    int i1 = 0;
    float f = 0.0f;
    (void)FindSegment(p, i0, i1, f); // cannot fail: the table is not empty
    if (i0 != i1)
    {
        return mSamples[i0].mValue + (mSamples[i1].mValue - mSamples[i0].mValue) * f;
    }
    return mSamples[i1].mValue;
}

float FunctionResource::DrawRandom() const
{
    if (mRandomType == kUniform)
    {
        return RandomFloat();
    }
    if (mRandomType != kNormal)
    {
        // An unknown random type draws nothing, and Evaluate then returns the offset alone.
        return 0.0f;
    }
    return NormalRandom01(RandomFloat);
}

float FunctionResource::Evaluate(float t) const
{
    // The time is held at the ends of the range, not wrapped, so outside it a wave freezes at its
    // value there.
    if (t < mTimeRange.mMinimum)
    {
        t = mTimeRange.mMinimum;
    }
    else if (t > mTimeRange.mMaximum)
    {
        t = mTimeRange.mMaximum;
    }
    const float a = mAmplitude;
    const float o = mOffset;
    switch (mType)
    {
        case kSmooth:
        {
            const float p = Phase01(t, mWaveLength);
            // Smoothstep: p = 0.5 gives 0.25 * 2 = 0.5. The outer tests hold the ramp flat for a
            // phase outside 0 to 1.
            const float x = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p * p * (3.0f - 2.0f * p));
            return x * a + o;
        }
        case kSine:
            // The floor at 0 comes after the offset: with amplitude 1 and offset 0 the second half
            // of the wave is flat 0, with offset 1 the whole wave shows.
            return std::fmax(0.0f, std::sin(kTwoPi * Phase01(t, mWaveLength)) * a + o);
        case kSquare:
            // With amplitude 1 and offset 0, phase 0.25 gives 1 and phase 0.5 already gives -1.
            return Phase01(t, mWaveLength) < 0.5f ? a + o : o - a;
        case kTriangle:
        {
            // Three straight pieces that meet at their ends: for amplitude 1 and offset 0 the
            // value is 0 at phase 0, 1 at 0.25, 0 at 0.5, -1 at 0.75 and 0 again at 1.
            const float p = Phase01(t, mWaveLength);
            if (p <= 0.25f)
            {
                return 4.0f * a * p + o;
            }
            if (p <= 0.75f)
            {
                return 4.0f * a * (0.5f - p) + o;
            }
            return 4.0f * a * (p - 1.0f) + o;
        }
        case kSample:
            // Sample values are returned as stored, without amplitude or offset.
            return EvaluateSamples(t);
        case kRandom:
            return DrawRandom() * a + o;
        default:
            return a + o;
    }
}
