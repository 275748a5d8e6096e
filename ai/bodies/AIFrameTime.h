#pragma once

// The time record the AI scheduler hands an individual's body update: its clock in seconds and its period. Skills
// run on it alone; bursts and aim errors use the AI manager's game time, which is a different clock.
struct AIFrameTime
{
    static constexpr float kDefaultStep = 1.0f / 30.0f;

    float mTime = 0.0f;
    float mStep = kDefaultStep;
};
