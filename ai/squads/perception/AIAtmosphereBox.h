#pragma once

#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"

#include <cstdint>

// A volume of fog or smoke that sight does not pass freely: the unit cube [-0.5, 0.5]^3 of the node's own space, so
// the node's transform places, turns and scales it. It keeps the attenuation per metre, the reciprocal of its
// "Visibility Distance"; a distance too small to invert (below 2^-79) means no attenuation. The stimulus manager
// collects the level's boxes at its start. Main thread only.
class AIAtmosphereBox : public WorldNode
{
    DROVMARK_DECLARE_CLASS(AIAtmosphereBox)

public:
    float GetVisibilityDistance() const;
    void SetVisibilityDistance(float distance);
    float GetAttenuationPerMetre() const { return mAttenuation; }

    // The attenuation times the length of the part of segment ab inside the box; 0 when it misses.
    float GetAttenuation(const Vector3& a, const Vector3& b);

private:
    float mAttenuation = 1.0f;
};
