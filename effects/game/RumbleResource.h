#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class FunctionResource;

// A pulse of controller vibration that a game effect plays: the strength of the big and the small motor over time,
// each a wave function times a multiplier, and for a Local rumble a fall-off with the distance to the listener.
// Motor values are not clamped (a negative curve subtracts from a pad's sum); a missing curve adds nothing. The rumble
// player keeps the playing state. Main thread only.
class RumbleResource : public Resource
{
    DROVMARK_DECLARE_CLASS(RumbleResource)

public:
    static constexpr uint32_t kClassFlags = 0x1003;

    enum LocationType : int32_t
    {
        kGlobal = 0,
        kLocal = 1,
    };

    // Both motor curves start empty.
    RumbleResource() = default;
    ~RumbleResource() override;

    uint32_t GetMemorySize() override;

    // Adds the two motor strengths at t seconds to big and small.
    void AddMotors(float& big, float& small, float t) const;
    // The same, faded by the distance d for a Local rumble.
    void AddMotorsAt(float& big, float& small, float t, float d) const;

    void SetLocationType(int32_t type) { mLocationType = type; }

    float mDuration = 1.0f;
    bool mLoopingMode = false;
    int32_t mLocationType = kGlobal;
    float mMinDistance = 0.0f;
    float mMaxDistance = 1.0f;
    // Declared in this order so that the small motor's curve is let go of first.
    Counted<FunctionResource> mBigMotor;
    float mBigMotorMultiplier = 1.0f;
    Counted<FunctionResource> mSmallMotor;
    float mSmallMotorMultiplier = 1.0f;
};

// v up to the minimum distance, 0 from the maximum, linear between; equal ends switch at that distance.
float DistanceFade(float v, float d, float minimum, float maximum);

[[nodiscard]] bool LocationTypeFromText(const String& text, int32_t& value);
bool LocationTypeToText(int32_t value, String& text);
