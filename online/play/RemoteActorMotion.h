#pragma once

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

#include <cstdint>

// The received headings and positions of a remote actor, each in a ring of the 15 newest samples: with count c the
// newest is at c mod 15, there are min(c + 1, 15) of them, and c is -1 before the first. The count cycles between
// 15 and 30 once the ring has filled, so that it never overflows.
struct RemoteActorSamples
{
    static constexpr int kRing = 15;

    struct YawSample
    {
        float mStamp = 0.0f;
        float mYaw = 0.0f;
    };
    struct PositionSample
    {
        float mStamp = 0.0f;
        Vector3 mPosition;
    };

    float mDelay = 0.0f;
    int32_t mYawCount = -1;
    YawSample mYawSamples[kRing];
    int32_t mPositionCount = -1;
    PositionSample mPositionSamples[kRing];

    void AddYaw(float stamp, float yaw);
    void AddPosition(float stamp, const Vector3& position);
};

// Where a remote actor is shown: behind the owner by the estimated delay and a further 0.1 s, so that the shown
// time nearly always falls between two received samples.
struct RemoteActorMotion
{
    static constexpr float kInterpolationDelay = 0.1f;
    static constexpr float kExtrapolationLimit = 0.05f;
    static constexpr float kSnapDistanceSquared = 4.0f;

    // The time shown for a session time.
    static float RenderTime(const RemoteActorSamples& samples, float sessionSeconds);
    // The heading at the render time about the vertical axis: between two samples along the shorter arc, else the
    // newest; without a sample the current rotation, so that the actor keeps facing where it faces.
    static Quaternion InterpolateYaw(const RemoteActorSamples& samples, float renderTime, const Quaternion& current);
    // The position at the render time: between two samples, else at most 0.05 s beyond the newest along the last
    // two's velocity, or the newest itself when that strays more than 2 units from the current position. Without a
    // sample the current position: the actor stays where it is.
    static Vector3 InterpolatePosition(const RemoteActorSamples& samples, float renderTime, const Vector3& current);
    // The frame's wanted translation and rotation from the current placement to the targets (null samples: none).
    static void ComputeWantedMotion(const RemoteActorSamples* samples, float sessionSeconds, const Vector3& position,
                                    const Quaternion& rotation, Vector3& translation, Quaternion& turn);
};
