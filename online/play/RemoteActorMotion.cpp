/*
 * Keeps the received headings and positions of a remote actor in two rings and works out from them
 * how far the actor has to move and turn. Samples go in through AddYaw and AddPosition.
 * ComputeWantedMotion derives one render time, reads both rings at it and returns the difference
 * from the current placement. The ring helpers turn a running count into slots, and all but
 * SampleCount need a count of at least 0, so the interpolators test for an empty ring first.
 */
#include "online/play/RemoteActorMotion.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kMinimumSpan = 0.001f;

int SampleCount(int32_t count)
{
    return count < 0 ? 0 : std::min(count + 1, RemoteActorSamples::kRing);
}

int Newest(int32_t count)
{
    return count % RemoteActorSamples::kRing;
}

// Until the ring has wrapped the oldest sample is in slot 0. With count 15 slot 0 has just been
// overwritten, so the oldest is in slot 1.
int Oldest(int32_t count)
{
    return count < RemoteActorSamples::kRing ? 0 : (count + 1) % RemoteActorSamples::kRing;
}

// The slot k samples before the newest: count 17 and k 4 give slot 13. The second modulo keeps the
// slot from being negative.
int Back(int32_t count, int k)
{
    return ((count - k) % RemoteActorSamples::kRing + RemoteActorSamples::kRing) % RemoteActorSamples::kRing;
}

int32_t Advance(int32_t count)
{
    // From 31 on the count steps back by 15: the same slot, and the ring stays full.
    return count + 1 > 2 * RemoteActorSamples::kRing ? count + 1 - RemoteActorSamples::kRing : count + 1;
}

// How many samples back from the newest are later than t; the caller knows t lies inside the ring.
template <typename Sample>
int LaterThan(const Sample* ring, int32_t count, int n, float t)
{
    int k = 0;
    // With t strictly between the oldest and newest stamps the result is from 1 to n - 1, so both
    // k - 1 and k are valid steps back for the callers.
    while (k < n && ring[Back(count, k)].mStamp > t)
    {
        ++k;
    }
    return k;
}

Quaternion Heading(float yaw)
{
    Quaternion rotation;
    rotation.FromEuler(0.0f, 0.0f, yaw);
    return rotation;
}

} // namespace

void RemoteActorSamples::AddYaw(float stamp, float yaw)
{
    // The count moves first, since it names the newest slot: from -1 the first sample lands in
    // slot 0.
    mYawCount = Advance(mYawCount);
    mYawSamples[Newest(mYawCount)] = YawSample{stamp, yaw};
}

void RemoteActorSamples::AddPosition(float stamp, const Vector3& position)
{
    mPositionCount = Advance(mPositionCount);
    mPositionSamples[Newest(mPositionCount)] = PositionSample{stamp, position};
}

float RemoteActorMotion::RenderTime(const RemoteActorSamples& samples, float sessionSeconds)
{
    return sessionSeconds - samples.mDelay - kInterpolationDelay;
}

Quaternion RemoteActorMotion::InterpolateYaw(const RemoteActorSamples& samples, float t, const Quaternion& current)
{
    const int32_t c = samples.mYawCount;
    const int n = SampleCount(c);
    if (n == 0)
    {
        return current;
    }
    const RemoteActorSamples::YawSample* ring = samples.mYawSamples;
    const RemoteActorSamples::YawSample& newest = ring[Newest(c)];
    if (n == 1 || !(t < newest.mStamp && t > ring[Oldest(c)].mStamp))
    {
        return Heading(newest.mYaw);
    }
    const int k = LaterThan(ring, c, n, t);
    // a is the sample just after t and b the one at or before it.
    const RemoteActorSamples::YawSample& a = ring[Back(c, k - 1)];
    const RemoteActorSamples::YawSample& b = ring[Back(c, k)];
    float d = a.mYaw - b.mYaw;
    // Takes the shorter way round: from 6.2 to 0.1 the difference -6.1 becomes about 0.18, so
    // halfway the heading is about 6.29, which the fmod below brings to about 0.01.
    if (d > kPi)
    {
        d -= kTwoPi;
    }
    else if (d < -kPi)
    {
        d += kTwoPi;
    }
    const float span = a.mStamp - b.mStamp;
    float yaw = span > 0.0f ? b.mYaw + d * (t - b.mStamp) / span : a.mYaw;
    yaw = std::fmod(yaw, kTwoPi);
    if (yaw < 0.0f)
    {
        yaw += kTwoPi;
    }
    return Heading(yaw);
}

Vector3 RemoteActorMotion::InterpolatePosition(const RemoteActorSamples& samples, float t, const Vector3& current)
{
    const int32_t c = samples.mPositionCount;
    const int n = SampleCount(c);
    if (n == 0)
    {
        return current;
    }
    const RemoteActorSamples::PositionSample* ring = samples.mPositionSamples;
    const RemoteActorSamples::PositionSample& newest = ring[Newest(c)];
    if (n == 1)
    {
        return newest.mPosition;
    }
    if (t < newest.mStamp && t > ring[Oldest(c)].mStamp)
    {
        const int k = LaterThan(ring, c, n, t);
        const RemoteActorSamples::PositionSample& a = ring[Back(c, k - 1)];
        const RemoteActorSamples::PositionSample& b = ring[Back(c, k)];
        const float span = a.mStamp - b.mStamp;
        if (span < kMinimumSpan)
        {
            return a.mPosition;
        }
        return b.mPosition + (a.mPosition - b.mPosition) * ((t - b.mStamp) / span);
    }
    const RemoteActorSamples::PositionSample& previous = ring[Back(c, 1)];
    const float span = newest.mStamp - previous.mStamp;
    // Two stamps this close, or out of order, give no usable velocity.
    if (span < kMinimumSpan)
    {
        return newest.mPosition;
    }
    // With samples 0.1 s and 0.5 units apart, a time 0.2 s past the newest is cut to 0.05 s and so
    // gives 0.25 units beyond it.
    const float e = std::min(t - newest.mStamp, kExtrapolationLimit);
    const Vector3 velocity = (newest.mPosition - previous.mPosition) * (1.0f / span);
    const Vector3 result = newest.mPosition + velocity * e;
    return (result - current).LengthSquared() > kSnapDistanceSquared ? newest.mPosition : result;
}

void RemoteActorMotion::ComputeWantedMotion(const RemoteActorSamples* samples, float sessionSeconds,
                                            const Vector3& position, const Quaternion& rotation, Vector3& translation,
                                            Quaternion& turn)
{
    if (!samples)
    {
        // No entry: the actor stays as it is rather than being pulled towards some point of the level.
        translation = Vector3(0.0f, 0.0f, 0.0f);
        turn = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const float t = RenderTime(*samples, sessionSeconds);
    const Quaternion target = InterpolateYaw(*samples, t, rotation);
    translation = InterpolatePosition(*samples, t, position) - position;
    // For a unit quaternion the conjugate is the inverse, so turn * rotation gives the target.
    // Dividing by the length afterwards removes any drift from unit length.
    const Quaternion conjugate(-rotation.x, -rotation.y, -rotation.z, rotation.w);
    turn = target * conjugate;
    const float length = std::sqrt(Quaternion::Dot(turn, turn));
    turn = length > 0.0f ? Quaternion(turn.x / length, turn.y / length, turn.z / length, turn.w / length)
                         : Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}
