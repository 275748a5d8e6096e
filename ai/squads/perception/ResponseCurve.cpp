/*
 * Evaluates, compares and loads a sampled curve. Evaluate settles the empty, single-sample and
 * out-of-range cases first, so the interpolation below them has a positive gap width and two
 * neighbours to read. ReadBinary checks the stored count before it builds anything and hands over
 * through Set at the end.
 */
#include "ai/squads/perception/ResponseCurve.h"

#include "core/objectfile/CoreStreamReader.h"

#include <bit>
#include <cmath>

DROVMARK_DEFINE_TYPE_RECORD(ResponseCurve, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void ResponseCurve::Set(float start, float length, const Array<float>& values)
{
    mStart = start;
    mLength = length;
    mValues = values;
}

float ResponseCurve::Evaluate(float x) const
{
    const int32_t count = mValues.GetCount();
    if (count == 0)
    {
        return 1.0f;
    }
    // One sample has no gap to share the length among, and a length of 0 or less (or none at all) no span.
    if (count == 1 || !(mLength > 0.0f))
    {
        return mValues[0];
    }
    const float d = x - mStart;
    // Written as a negation so that a NaN x also lands on the first sample.
    if (!(d > 0.0f))
    {
        return mValues[0];
    }
    if (d >= mLength)
    {
        return mValues[count - 1];
    }
    // t counts gaps from the start. With start 0, length 10 and samples 0, 1, 4 the gaps are 5
    // wide; x = 7.5 gives t = 1.5, so i = 1, f = 0.5 and the result is 2.5.
    const float t = d / (mLength / static_cast<float>(count - 1));
    int32_t i = static_cast<int32_t>(std::floor(t));
    // Rounding of the step can put t a hair past the last gap.
    if (i >= count - 1)
    {
        return mValues[count - 1];
    }
    if (i < 0)
    {
        i = 0;
    }
    const float f = t - static_cast<float>(i);
    return (1.0f - f) * mValues[i] + f * mValues[i + 1];
}

bool ResponseCurve::operator==(const ResponseCurve& other) const
{
    if (mStart != other.mStart || mLength != other.mLength || mValues.GetCount() != other.mValues.GetCount())
    {
        return false;
    }
    for (int32_t i = 0; i < mValues.GetCount(); ++i)
    {
        if (mValues[i] != other.mValues[i])
        {
            return false;
        }
    }
    return true;
}

void ResponseCurve::ReadBinary(CoreStreamReader& reader)
{
    uint32_t startBits = 0;
    uint32_t lengthBits = 0;
    uint32_t count = 0;
    if (!reader.ReadAlignedWord(startBits) || !reader.ReadWord(lengthBits) || !reader.ReadWord(count))
    {
        return;
    }
    if (count == 0)
    {
        reader.Fail("ResponseCurve: a curve of no values");
        return;
    }
    // Multiplied in 64 bits, as a count of 0x40000000 would wrap to 0 bytes in 32.
    if (static_cast<uint64_t>(count) * sizeof(uint32_t) > reader.GetRemaining())
    {
        reader.Fail("ResponseCurve: %u values run past the end of the block (%llu bytes left)", count,
                    static_cast<unsigned long long>(reader.GetRemaining()));
        return;
    }
    // Filled aside, so a read that fails midway leaves the curve as it was.
    Array<float> values;
    values.Reserve(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t bits = 0;
        if (!reader.ReadWord(bits))
        {
            return;
        }
        values.Add(std::bit_cast<float>(bits));
    }
    Set(std::bit_cast<float>(startBits), std::bit_cast<float>(lengthBits), values);
}

bool ResponseCurve::ToText(String& text) const
{
    text.Clear();
    return true;
}
