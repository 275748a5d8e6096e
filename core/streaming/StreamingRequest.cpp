/*
 * Turns the distance from a viewer to a box into a priority, where lower means sooner, and an
 * importance, then hands both to the streaming manager. A setter or Reset fills the fields before
 * Submit sends them. Without a viewer, distances count as zero.
 */
#include "core/streaming/StreamingRequest.h"

#include "base/math/Box.h"
#include "core/streaming/StreamingManager.h"

#include <cmath>

void StreamingRequest::Reset()
{
    mImportance = StreamingManager::kImportanceUnconditional;
    mSpareImportance = StreamingManager::kImportanceSoon;
    mPriority = 0;
}

uint16_t StreamingRequest::DistanceToPriority(float distance) const
{
    // With a factor of 100, distance 50 gives 5000, while 700 would give 70000 and is capped at
    // 60000.
    float priority = distance * mFactor;
    if (priority >= float(StreamingManager::kMaxPriority))
    {
        return StreamingManager::kMaxPriority;
    }
    // Negative and not-a-number products (a bad factor) give "now" rather than an undefined conversion.
    if (!(priority > 0.0f))
    {
        return 0;
    }
    return static_cast<uint16_t>(priority);
}

float StreamingRequest::DistanceTo(const Box& bounds) const
{
    return mViewer ? std::sqrt(bounds.DistanceSquared(*mViewer)) : 0.0f;
}

bool StreamingRequest::SetPriorityFromDistance(const Box& bounds, float radius)
{
    float distance = DistanceTo(bounds) - radius;
    mImportance = StreamingManager::kImportanceSoon;
    mSpareImportance = StreamingManager::kImportanceSoon;
    mPriority = DistanceToPriority(distance > 0.0f ? distance : 0.0f);
    return mPriority < 4000;
}

bool StreamingRequest::SetPriorityWithinRadius(const Box& bounds, float radius)
{
    float distance = DistanceTo(bounds);
    // The negated test also sends not-a-number distances and a zero radius outward, away from the
    // division below.
    if (!(distance < radius))
    {
        return SetPriorityFromDistance(bounds, radius);
    }
    mSpareImportance = StreamingManager::kImportanceSoon;
    mPriority = 0;
    // Importance falls from 32775 at the box to 32768 near the radius: distance 4 of 16 gives
    // 32773.
    mImportance = 32775u - static_cast<uint32_t>(distance * 8.0f / radius);
    return true;
}

void StreamingRequest::Submit(Resource* resource)
{
    // Zero importance means no request.
    if (mImportance != 0 && mManager)
    {
        mManager->AddRequest(resource, mPriority, static_cast<uint16_t>(mImportance & 0xFFFF));
    }
}
