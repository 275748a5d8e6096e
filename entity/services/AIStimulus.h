#pragma once

#include "base/math/Vector.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

// A perception stimulus of the AI's pool: what the AI sees (kind 1, a visual one with a velocity) or hears (kind 2,
// with an inner and an outer radius) of an object. The AI manager owns the pool and hands records out
// (AIManagerService::PostStimulusKind1 and 2); the poster moves and re-weights its records and gives one back by
// clearing its in-use mark, which the pool's next update frees. A hit on a character is kind 3, with its victim.
// Plain data; main thread only.
struct AIStimulus
{
    // The three flags.
    static constexpr uint8_t kFlagGunfire = 0x1;
    static constexpr uint8_t kFlagSecond = 0x2;
    static constexpr uint8_t kFlagThird = 0x4;

    // The links of the pool's free or live list.
    AIStimulus* mPrev = nullptr;
    AIStimulus* mNext = nullptr;
    int32_t mKind = 0;
    // The alert levels it raises a perceiver to: one the source is not hostile to, and one it is hostile to.
    int32_t mType = 0;
    int32_t mSubtype = 0;
    uint8_t mFlags = 0;
    Vector3 mPosition;
    Vector3 mVelocity;
    float mStrength = 0.0f;
    float mInnerRadius = 0.0f;
    float mOuterRadius = 0.0f;
    // Seconds left; negative for one that does not expire.
    float mLifetime = -1.0f;
    bool mInUse = false;
    // The object it comes from (none allowed), and for a hit the character hit.
    AIObjectRef mSource;
    AIObjectRef mVictim;
    // The AI manager's game time when it was posted.
    float mPostTime = 0.0f;
    // Sight: the light level of the source, 0 to 1.
    float mLight = 0.0f;
};
