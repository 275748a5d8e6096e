#pragma once

#include "base/system/Timer.h"

#include <cstdint>

// Scaled, pausable game time advanced once per frame from the real millisecond timer. The owner reads and writes the
// fields directly to pause, freeze or change the scale.
struct GameClock
{
    // Starts the timer; returns the real time it starts from.
    uint64_t Init();
    // One frame: returns the new game time in milliseconds.
    uint64_t Update();

    uint32_t mFrameCount = 0;
    uint64_t mLastRealTime = 0;
    uint64_t mTime = 0;
    int32_t mDelta = 0;
    float mTimeScale = 1.0f;
    Timer mTimer;
    // Paused: time stands still, the real time moves on. Frozen: every frame adds the last delta again.
    bool mPaused = false;
    bool mFrozen = false;
};
