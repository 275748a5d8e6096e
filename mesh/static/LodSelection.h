#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"

#include <cstdint>

struct StreamingRequest;

// The choice of a level of detail from a list of switch distances, shared by the static and the skinned level-of-detail
// meshes. Entry i (i >= 1) of the list is the distance from which level i takes over from level i - 1, in ascending
// order; entry 0 takes part only in the streaming priorities. Pure functions of their arguments; any thread.

// The level for a viewer at `viewpoint` looking at `box`, distances divided by `distanceScale` first. A null viewpoint
// or fewer than two entries give level 0; a distance equal to a switch distance keeps the finer level; an invalid box
// is infinitely far, so it gets the coarsest level.
int32_t SelectLodLevel(const Array<float>& lodInfo, const Vector3* viewpoint, const Box& box, float distanceScale);

// One streaming priority per entry of `lodInfo`, written to `priorities`, for a mesh whose levels sit in `box`: the
// level the request's viewer wants is as urgent as the distance beyond its radius, a coarser level as far as the
// viewer still is from that level's switch distance, a finer one as far as the viewer is past the switch distance of
// the level above it. Answers the wanted level, or -1 when the viewer is nearer than every entry; a request without
// a viewer writes zeros and answers level 0.
int32_t ComputeLodPriorities(const StreamingRequest& request, const Array<float>& lodInfo, const Box& box,
                             uint16_t* priorities);
