#pragma once

#include "base/math/Vector.h"

#include <cstdint>

// Points at which a finite particle system bursts in its next update, in the instance's own frame: each a position and
// a direction (the w of both 0). Filled by the instance (ActivateAt, StartEmitting) and by collision modifiers,
// consumed by the emitters' point emission and emptied by the instance's update. A full queue drops further points.
struct ParticleBurstQueue
{
    static constexpr int32_t kCapacity = 32;

    bool IsFull() const { return mCount >= kCapacity; }
    // False (and nothing queued) when the queue is full.
    bool Add(const Vector3& position, const Vector3& direction)
    {
        if (IsFull())
        {
            return false;
        }
        mPositions[mCount] = Vector4(position.x, position.y, position.z, 0.0f);
        mDirections[mCount] = Vector4(direction.x, direction.y, direction.z, 0.0f);
        ++mCount;
        return true;
    }

    int32_t mCount = 0;
    Vector4 mPositions[kCapacity];
    Vector4 mDirections[kCapacity];
};
