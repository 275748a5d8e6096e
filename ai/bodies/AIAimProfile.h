#pragma once

#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AIRandom;

// How far off an AI soldier's aim is at first, how it tightens with every shot at the same target and when the
// improvement is lost again: a designer's resource, named by an individual's resource and handed to its body's
// weapon facet. Values come from object files: a NaN or negative distance, a NaN angle or time and a negative count
// are refused with a report and the previous value stays. Main thread only.
class AIAimProfile : public Resource
{
    DROVMARK_DECLARE_CLASS(AIAimProfile)

public:
    uint32_t GetMemorySize() override { return sizeof(*this); }

    float GetMaximumDistance() const { return mMaximumDistance; }
    void SetMaximumDistance(float value);
    float GetMinimumDistance() const { return mMinimumDistance; }
    void SetMinimumDistance(float value);
    float GetBestMaximumDistance() const { return mBestMaximumDistance; }
    void SetBestMaximumDistance(float value);
    float GetBestMinimumDistance() const { return mBestMinimumDistance; }
    void SetBestMinimumDistance(float value);
    // Degrees.
    float GetMaximumAngle() const { return mMaximumAngle; }
    void SetMaximumAngle(float value);
    int32_t GetImproveCount() const { return mImproveCount; }
    void SetImproveCount(int32_t value);
    float GetLoseAimTime() const { return mLoseAimTime; }
    void SetLoseAimTime(float value);
    float GetLoseAimDistance() const { return mLoseAimDistance; }
    void SetLoseAimDistance(float value);

private:
    float mMaximumDistance = 0.0f;
    float mMinimumDistance = 0.0f;
    float mBestMaximumDistance = 0.0f;
    float mBestMinimumDistance = 0.0f;
    float mMaximumAngle = 15.0f;
    int32_t mImproveCount = 1;
    float mLoseAimTime = 6.0f;
    float mLoseAimDistance = 1.0f;
};

// One body's aim error: the profile it follows (none: no error), the improvements counted since the last reset and
// the two draws that fix the miss distance within the current band and its direction. The draws change only on a
// reset or a re-roll, so consecutive shots miss the same way while the band narrows.
struct AIAimState
{
    const AIAimProfile* mProfile = nullptr;
    Vector3 mLastAimPoint;
    Vector3 mSecondVector;
    int32_t mImproveCount = 0;
    float mLastTime = -1.0f;
    float mRandomA = -1.0f;
    float mRandomB = -1.0f;

    void Init();
    // Moves the aim point by the error seen from the origin at the game time; the first call, and one after a long
    // pause with a moved target, resets the state first.
    void Apply(float time, const Vector3& origin, Vector3& aimPoint, const Vector3& secondVector, AIRandom& random);
    void Improve() { ++mImproveCount; }
    void Reset(AIRandom& random);
    void Reroll(AIRandom& random);
};
