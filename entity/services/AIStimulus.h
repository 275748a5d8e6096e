#pragma once

#include "base/math/Vector.h"

#include <cstdint>

// A perception stimulus of the AI's pool: what the AI sees (kind 1, a visual one with a velocity) or hears (kind 2,
// with an inner and an outer radius) of an object. The AI manager owns the pool and hands records out
// (AIManagerService::PostStimulusKind1 and 2); the poster moves and re-weights its records and gives one back by
// clearing its in-use mark. Plain data; main thread only.
struct AIStimulus
{
    // The three flags.
    static constexpr uint8_t kFlagGunfire = 0x1;
    static constexpr uint8_t kFlagSecond = 0x2;
    static constexpr uint8_t kFlagThird = 0x4;

    int32_t mKind = 0;
    int32_t mType = 0;
    int32_t mSubtype = 0;
    uint8_t mFlags = 0;
    Vector3 mPosition;
    Vector3 mVelocity;
    float mStrength = 0.0f;
    float mInnerRadius = 0.0f;
    float mOuterRadius = 0.0f;
    // Negative for one that does not expire.
    float mLifetime = -1.0f;
    bool mInUse = false;
};
