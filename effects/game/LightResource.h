#pragma once

#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FloatRange.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class FunctionResource;

// A pulse of dynamic light that a game effect shows: its colour, and how its radius and intensity run from the
// minimum to the maximum of their ranges over the pulse, each along a wave function clamped to [0, 1] or, without
// one, along the time itself (so the ramp takes the first second). It only describes: the game effect instance keeps
// the pulse time. Main thread only.
class LightResource : public Resource
{
    DROVMARK_DECLARE_CLASS(LightResource)

public:
    static constexpr uint32_t kClassFlags = 0x1004;

    // The two ranges and both functions start empty, not at their declared defaults.
    LightResource() = default;
    ~LightResource() override;

    uint32_t GetMemorySize() override;

    // Radius and intensity at t seconds into the pulse.
    float GetRange(float t) const;
    float GetIntensity(float t) const;

    float mDuration = 1.0f;
    bool mLooping = false;
    Colour mColour = Colour(0xFFFFFFFFu);
    FloatRange mLightIntensity;
    FloatRange mLightRange;
    float mVisibleThreshold = 0.5f;
    // Declared in this order so that the intensity function is let go of first.
    Counted<FunctionResource> mRangeFunction;
    Counted<FunctionResource> mIntensityFunction;
};
