#pragma once

// STAND-IN: the progress of long loads, reduced to what streaming calls, until the load-progress work is merged; that
// version replaces this file whole.

#include <cstdint>

class LoadProgress
{
public:
    // `done` out of `total` of the current stage.
    void Update(float done, float total)
    {
        mDone = done;
        mTotal = total;
        ++mUpdates;
    }

    float mDone = 0.0f;
    float mTotal = 0.0f;
    uint32_t mUpdates = 0;
};
