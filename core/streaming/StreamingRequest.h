#pragma once

#include "base/math/Vector.h"

#include <cstdint>

struct Box;
class Resource;
class StreamingManager;

// What the game hands down its object hierarchy during a request pass: where the viewer stands, how to turn a
// distance into a priority (milliseconds until the resource is needed) and the importance to submit with each
// resource. A caller that descends into child objects saves the importance, spare importance and priority, computes
// them for the child and restores them for the next sibling.
struct StreamingRequest
{
    // The viewer's record; its first three floats are the viewing position.
    const Vector3* mViewer = nullptr;
    // The radius the viewer sees around itself: level-of-detail priorities count only the distance beyond it.
    float mViewerRadius = 0.0f;
    // A vector the game keeps with the request; the manager does not read it.
    Vector3 mVector;
    // Submitted with each resource (its low 16 bits); 0 submits nothing.
    uint32_t mImportance = 0;
    // Set to 16384 by every priority operation; not read by the manager.
    uint32_t mSpareImportance = 0;
    // Milliseconds of priority per unit of distance.
    float mFactor = 0.0f;
    // The reciprocal of the view's zoom, for objects that scale their own distances; not read by the manager.
    float mZoom = 1.0f;
    uint16_t mPriority = 0;
    StreamingManager* mManager = nullptr;

    // Importance 61440 (needed unconditionally), spare importance 16384, priority 0.
    void Reset();
    // distance * factor, truncated, at most 60000.
    uint16_t DistanceToPriority(float distance) const;
    // Priority from the distance between the viewer and the box, less the radius; importance 16384. True when the
    // priority is below 4000.
    bool SetPriorityFromDistance(const Box& bounds, float radius);
    // Inside the radius: priority 0 and importance 32775 at the viewer down to 32768 at the radius, true. Outside:
    // SetPriorityFromDistance.
    bool SetPriorityWithinRadius(const Box& bounds, float radius);
    // Requests the resource from the manager, unless the importance is 0.
    void Submit(Resource* resource);

private:
    float DistanceTo(const Box& bounds) const;
};
