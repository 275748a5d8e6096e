#pragma once

#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "entity/services/AIObjectRef.h"

// A named danger area of the AI manager's list that its maker places and moves itself: the individuals keep away
// from the sphere while it is listed. The AI manager makes it (AIManagerService::AddDangerArea) and frees it when
// the maker takes it out (AIManagerService::RemoveDangerArea), or with the level. Plain data; main thread only.
struct AIDangerArea
{
    String mName;
    Vector3 mPosition;
    float mRadius = 0.0f;
    // Whose presence the area stands for.
    AIObjectRef mSource;
};
