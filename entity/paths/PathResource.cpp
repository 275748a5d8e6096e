/*
 * Reads a path's timed samples, checks them and interpolates between them. The attribute fills
 * mSamples and OnPostLoad runs the check; SetSamples leaves it to the next lookup. The lookups go
 * through IsUsable, whose verdict is kept in two mutable members, so a refused list behaves like
 * an empty one. Sample asks FindSamples for the two neighbours of a time and blends them.
 */
#include "entity/paths/PathResource.h"

#include "base/system/Report.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/CoreStreamReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

DROVMARK_DEFINE_TYPE_RECORD(PathElement, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

// Eight floats of 4 bytes make up the 32 of kFileWidth; the order of these reads is the file's
// layout and must stay.
void PathElement::ReadBinary(CoreStreamReader& reader)
{
    mTime = reader.ReadAlignedFloat();
    mPosition.x = reader.ReadAlignedFloat();
    mPosition.y = reader.ReadAlignedFloat();
    mPosition.z = reader.ReadAlignedFloat();
    mRotation.x = reader.ReadAlignedFloat();
    mRotation.y = reader.ReadAlignedFloat();
    mRotation.z = reader.ReadAlignedFloat();
    mRotation.w = reader.ReadAlignedFloat();
}

DROVMARK_DEFINE_CLASS(PathResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Samples", PathElement, PathElement::kFileWidth, DROVMARK_MEMBER(mSamples));
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

PathResource::~PathResource() = default;

uint32_t PathResource::GetMemorySize()
{
    // Counts the array's capacity, not its count, as reserved room takes memory too.
    return uint32_t(sizeof(*this)) + uint32_t(mSamples.GetCapacity()) * uint32_t(sizeof(PathElement));
}

// Stops at the first bad sample. Equal times pass: 0, 1, 1, 2 is a path with a jump at 1, while 0,
// 2, 1 is refused at sample 2.
String ValidatePathSamples(const Array<PathElement>& samples)
{
    char why[96];
    for (int i = 0; i < samples.GetCount(); ++i)
    {
        const PathElement& e = samples[i];
        const float values[] = {e.mTime,       e.mPosition.x, e.mPosition.y, e.mPosition.z,
                                e.mRotation.x, e.mRotation.y, e.mRotation.z, e.mRotation.w};
        for (float value : values)
        {
            if (!std::isfinite(value))
            {
                std::snprintf(why, sizeof(why), "sample %d holds a value that is not a number", i);
                return String(why);
            }
        }
        if (i > 0 && e.mTime < samples[i - 1].mTime)
        {
            std::snprintf(why, sizeof(why), "sample %d at %g comes before the time %g of the one before it", i,
                          double(e.mTime), double(samples[i - 1].mTime));
            return String(why);
        }
    }
    return String();
}

bool PathResource::IsUsable() const
{
    // The verdict belongs to a count: the list is walked, and a refusal reported, once until the
    // count changes or mCheckedCount is set back to -1, which no list has.
    if (mCheckedCount != mSamples.GetCount())
    {
        mCheckedCount = mSamples.GetCount();
        const String why = ValidatePathSamples(mSamples);
        mUsable = why.GetLength() == 0;
        if (!mUsable)
        {
            ReportUnder("Entity", "Path \"%s\": the samples are refused (%s); the path is empty", GetName().GetText(),
                        why.GetText());
        }
    }
    // An empty list passes the check but has no sample to answer with.
    return mUsable && mSamples.GetCount() > 0;
}

void PathResource::OnPostLoad(MsgPostLoad&)
{
    mCheckedCount = -1;
    (void)IsUsable();
}

void PathResource::SetSamples(const Array<PathElement>& samples)
{
    mSamples = samples;
    mCheckedCount = -1;
}

int PathResource::GetUsableCount() const
{
    return IsUsable() ? mSamples.GetCount() : 0;
}

float PathResource::GetLastTime() const
{
    return IsUsable() ? mSamples[mSamples.GetCount() - 1].mTime : 0.0f;
}

bool PathResource::FindSamples(float t, int& previous, int& next, float& fraction) const
{
    if (!IsUsable())
    {
        return false;
    }
    const int count = mSamples.GetCount();
    // The first sample after t. Usable samples are in time order, so a binary search finds it; a time that is not a
    // number is after no sample and finds the end, as a walk along them would.
    const PathElement* first = mSamples.GetData();
    const int i = int(std::upper_bound(first, first + count, t,
                                       [](float time, const PathElement& sample) { return time < sample.mTime; }) -
                      first);
    // For times 0, 1, 3: t = 2 gives i = 2, so samples 1 and 2 with fraction 0.5; t = -1 gives i =
    // 0 and sample 0 twice; t = 3 gives i = 3 and sample 2 twice.
    previous = i - 1 < 0 ? 0 : (i - 1 > count - 1 ? count - 1 : i - 1);
    next = i > count - 1 ? count - 1 : i;
    fraction = 0.0f;
    // Here previous's time is at or before t and next's is after it, so the span is above 0 even
    // where the list has equal times.
    if (previous < next)
    {
        // A quotient, not a product with the reciprocal: the reciprocal of a tiny span overflows and 0 times it is no
        // number. Times so far apart that their difference overflows give no number either: such a fraction is 0.
        const float f = (t - mSamples[previous].mTime) / (mSamples[next].mTime - mSamples[previous].mTime);
        fraction = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
    }
    return true;
}

void PathResource::Sample(float t, Vector3& position, Quaternion& rotation) const
{
    position = Vector3::Zero;
    rotation = Quaternion::Identity;
    int previous = 0;
    int next = 0;
    float fraction = 0.0f;
    if (!FindSamples(t, previous, next, fraction))
    {
        return;
    }
    const PathElement& a = mSamples[previous];
    // Before the first sample, or from the last one on, the end sample is held as it is.
    if (previous == next)
    {
        position = a.mPosition;
        rotation = a.mRotation;
        return;
    }
    const PathElement& b = mSamples[next];
    rotation.Slerp(a.mRotation, b.mRotation, fraction, 0.0f);
    // Rotations far from unit length can take the blend's angle outside its range: the nearer sample's then holds.
    if (!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
        !std::isfinite(rotation.w))
    {
        rotation = fraction < 0.5f ? a.mRotation : b.mRotation;
    }
    position = a.mPosition * (1.0f - fraction) + b.mPosition * fraction;
}
