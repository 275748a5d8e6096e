#pragma once

#include <cstdint>

class AIBodyInterface;
class AIBodyZor;

// The record with which the on-the-spot skills turn their actor in place: it writes a turn request into the body's
// control state, re-sent each frame until the actor starts turning, and follows the actor's turn until it ends. A
// request made while a turn runs is dropped, not queued. Embedded by value in the skill. Main thread only.
struct AITurnOnSpot
{
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRequested = 1;
    static constexpr int32_t kTurning = 2;

    int32_t mState = kIdle;
    float mTargetYaw = 0.0f;

    // Back to idle; the target and the control state are left as they are.
    void Reset() { mState = kIdle; }
    bool IsTurning() const { return mState != kIdle; }
    // Starts a turn when idle and the actor is in none of its on-the-spot movements (turning, gesturing,
    // reloading).
    void RequestTurn(AIBodyZor& body, float yaw);
    void Update(AIBodyZor& body);
    // Whether the yaw can be aimed at without moving the feet: within the weapon facet's heading range around the
    // body's heading, bounds included; a range of equal ends or one covering the whole circle holds every yaw.
    static bool IsHeadingAimable(const AIBodyInterface& body, float yaw);
};
