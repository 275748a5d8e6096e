#pragma once

// What an agent receives when its turn of a time-sliced cycle comes: the start time of the current cycle, which the
// agent reads as "now", and the cycle's period, its time step. Every agent of one cycle gets the same record.
struct AITimeSlice
{
    float mTime = 0.0f;
    float mPeriod = 0.0f;
};
