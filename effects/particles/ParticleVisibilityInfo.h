#pragma once

#include "base/containers/Array.h"
#include "base/math/ConvexVolume.h"

#include <cfloat>

class Material;

// Where a particle system's material can be seen at all: the distances its layers fade in and out at, and the view
// volume of every camera of the level, refreshed by each emission pass while the information is enabled. Emitters use
// it to emit only where a camera could see their particles (ParticleEmitterInstance::IsNearCamera). Main thread only.
class ParticleVisibilityInfo
{
public:
    // The fade distances from the material's distance-tested layers: enabled when every layer fades out (modes 2, 3)
    // or every layer fades in (modes 1, 3); a material without layers is enabled with no limits; no material leaves
    // the information disabled.
    static void Build(ParticleVisibilityInfo& info, Material* material);
    // Replaces the view volumes with those of the level's cameras, in their manager's order (none without cameras).
    void RefreshVolumes();

    bool mEnabled = false;
    Array<ConvexVolume> mVolumes;
    float mFadeIn = 0.0f;
    float mFadeOut = FLT_MAX;
};
