/*
 * Compares a viewer's distance with ascending switch distances, once to pick the level to draw and
 * once to rate every level for streaming. The first search runs from the fine end, the second from
 * the coarse end. They differ on a tie: exactly at a switch distance drawing keeps the finer
 * level, while streaming already wants the coarser one.
 */
#include "mesh/static/LodSelection.h"

#include "core/streaming/StreamingRequest.h"

#include <cmath>

int32_t SelectLodLevel(const Array<float>& lodInfo, const Vector3* viewpoint, const Box& box, float distanceScale)
{
    if (!viewpoint)
    {
        return 0;
    }
    float distance = std::sqrt(box.DistanceSquared(*viewpoint));
    const int count = lodInfo.GetCount();
    if (count < 2)
    {
        return 0;
    }
    // A scale of 2 halves the distance, so each level holds twice as far out.
    distance *= 1.0f / distanceScale;
    for (int i = 1; i < count; ++i)
    {
        // With entries 0, 10, 30 a distance of 20 passes 10, stops at 30 and gives level 1; 50
        // passes both and gives level 2.
        if (distance <= lodInfo[i])
        {
            return i - 1;
        }
    }
    return count - 1;
}

int32_t ComputeLodPriorities(const StreamingRequest& request, const Array<float>& lodInfo, const Box& box,
                             uint16_t* priorities)
{
    const int count = lodInfo.GetCount();
    if (!request.mViewer)
    {
        for (int i = 0; i < count; ++i)
        {
            priorities[i] = 0;
        }
        return 0;
    }
    const float distance = std::sqrt(box.DistanceSquared(*request.mViewer));
    const float lodDistance = distance * request.mZoom;
    const float radius = request.mViewerRadius;
    // DistanceToPriority scales by the request's priority factor and clamps, so a list out of order (which makes
    // the differences negative) gives priority 0 rather than a wrapped value.
    int32_t wanted = -1;
    // With entries 0, 10, 30, distance 20, zoom 1 and radius 5, level 2 is rated by 10, level 1 is
    // wanted and rated by 15, and level 0 is rated by 10.
    for (int i = count - 1; i >= 0; --i)
    {
        if (lodInfo[i] <= lodDistance)
        {
            // The zoom shifts the choice of level but not this urgency, which uses the plain
            // distance.
            priorities[i] = distance > radius ? request.DistanceToPriority(distance - radius) : 0;
            wanted = i;
            break;
        }
        priorities[i] = request.DistanceToPriority(lodInfo[i] - lodDistance);
    }
    for (int j = wanted - 1; j >= 0; --j)
    {
        priorities[j] = request.DistanceToPriority(lodDistance - lodInfo[j + 1]);
    }
    return wanted;
}
