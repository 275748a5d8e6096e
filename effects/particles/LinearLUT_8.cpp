/*
 * Evaluates and edits a curve of eight points whose segment slopes are worked out ahead of time.
 * Evaluate finds a segment and needs just one multiplication, so it relies on the stored slopes
 * being up to date. The constructor and SetPoint refresh them through RecomputeSlopes, while
 * ReadBinary and copying take them over unchanged. Code that writes mPoints directly has to call
 * RecomputeSlopes itself.
 */
#include "effects/particles/LinearLUT_8.h"

#include "core/objectfile/CoreStreamReader.h"

#include <cmath>
#include <cstring>

namespace
{

// A segment shorter than this (binary exponent below -79) has no usable slope.
bool IsVanishing(float length)
{
    return std::fabs(length) < 0x1p-79f;
}

} // namespace

DROVMARK_DEFINE_TYPE_RECORD(LinearLUT_8, false)
{
    DROVMARK_TYPE_RECORD_BASE(EditableCurve);
}

LinearLUT_8::LinearLUT_8()
{
    constexpr float kStep = 0.14285715f;
    for (int i = 0; i < kPoints; ++i)
    {
        mPoints[i] = Point{float(i) * kStep, 1.0f, 0.0f};
    }
    // The editor's words are not set by construction; they are kept zero here so that copies compare alike.
    std::memset(mDisplay, 0, sizeof(mDisplay));
    RecomputeSlopes();
}

LinearLUT_8::LinearLUT_8(const LinearLUT_8& other) : EditableCurve(other)
{
    std::memcpy(mDisplay, other.mDisplay, sizeof(mDisplay));
    std::memcpy(mPoints, other.mPoints, sizeof(mPoints));
}

LinearLUT_8& LinearLUT_8::operator=(const LinearLUT_8& other)
{
    // Assigning a curve to itself makes source and destination overlap, which memmove permits and
    // memcpy does not.
    std::memmove(mDisplay, other.mDisplay, sizeof(mDisplay));
    std::memmove(mPoints, other.mPoints, sizeof(mPoints));
    return *this;
}

LinearLUT_8::~LinearLUT_8() = default;

void LinearLUT_8::ReadBinary(CoreStreamReader& reader)
{
    for (Point& point : mPoints)
    {
        point.x = reader.ReadAlignedFloat();
        point.y = reader.ReadAlignedFloat();
        point.slope = reader.ReadAlignedFloat();
    }
}

bool LinearLUT_8::operator==(const LinearLUT_8& other) const
{
    // Slopes count as well, and 0.0 differs from -0.0 because the bytes differ. The display words
    // are left out.
    return std::memcmp(mPoints, other.mPoints, sizeof(mPoints)) == 0;
}

void LinearLUT_8::RecomputeSlopes()
{
    // The last point starts no segment, so its slope is left alone.
    for (int i = 0; i < kPoints - 1; ++i)
    {
        const float dx = mPoints[i + 1].x - mPoints[i].x;
        // Two points at the same x would otherwise divide by zero; the segment is treated as flat
        // instead.
        mPoints[i].slope = IsVanishing(dx) ? 0.0f : (mPoints[i + 1].y - mPoints[i].y) / dx;
    }
}

float LinearLUT_8::Evaluate(float x) const
{
    int i = 1;
    if (mPoints[1].x < x)
    {
        // Stops at the first point not below x, or at the last one, and uses the segment that ends
        // there. On a new curve x = 0.5 stops at point 4 (about 0.571) and uses the slope of point
        // 3. The points must be in ascending x.
        while (i < kPoints - 1 && mPoints[i].x < x)
        {
            ++i;
        }
    }
    const int k = i - 1;
    return mPoints[k].y + (x - mPoints[k].x) * mPoints[k].slope;
}

void LinearLUT_8::GetXRange(float& low, float& high) const
{
    low = 0.0f;
    high = 1.0f;
}

void LinearLUT_8::GetYRange(float& low, float& high) const
{
    low = -0.1f;
    high = 1.1f;
}

EditableCurve::DisplayRecord LinearLUT_8::GetDisplayRecord() const
{
    DisplayRecord record{{0, 255, 128, 3}, {}};
    std::memcpy(record.mWords, mDisplay, sizeof(mDisplay));
    return record;
}

bool LinearLUT_8::GetPointInfo(int curve, int index, float& x, float& y, bool& fixed) const
{
    if (curve != 0 || index < 0 || index >= kPoints)
    {
        return false;
    }
    x = mPoints[index].x;
    y = mPoints[index].y;
    fixed = index == 0 || index == kPoints - 1;
    return true;
}

bool LinearLUT_8::SetPoint(int curve, int index, float x, float y)
{
    if (curve != 0 || index < 0 || index >= kPoints)
    {
        return false;
    }
    mPoints[index] = Point{x, y, 0.0f};
    if (index < kPoints - 1)
    {
        const float dx = mPoints[index + 1].x - x;
        mPoints[index].slope = IsVanishing(dx) ? 0.0f : (mPoints[index + 1].y - y) / dx;
    }
    // Moving a point also changes the segment that ends at it, whose slope is stored in the point
    // before.
    RecomputeSlopes();
    return true;
}
