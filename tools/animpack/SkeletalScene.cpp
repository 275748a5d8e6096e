/*
 * Reads a bone's pose value out of key tracks at a given time. A sampler returns the bone's rest
 * value when its track is empty; otherwise Locate picks two neighbouring keys and the fraction
 * between them, and Slerp or Lerp blends those. Times must ascend, and a track needs a value for
 * each of its times, because indexes found in the times are used on the values.
 */
#include "tools/animpack/SkeletalScene.h"

#include <algorithm>
#include <cmath>

namespace animpack
{

namespace
{

// The interval of t among the times: keys i and i + 1 and the fraction between them (i + 1 = i at either end).
void Locate(const std::vector<float>& times, float t, size_t& i, size_t& j, float& f)
{
    if (t <= times.front())
    {
        i = j = 0;
        f = 0.0f;
        return;
    }
    if (t >= times.back())
    {
        i = j = times.size() - 1;
        f = 0.0f;
        return;
    }
    // With the ends handled above, upper_bound gives a j of at least 1. A t on a key yields that
    // key: times 0, 1, 2 and t = 1 give i = 1, j = 2, f = 0.
    j = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    i = j - 1;
    float span = times[j] - times[i];
    f = span > 0.0f ? (t - times[i]) / span : 0.0f;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float f)
{
    return Vec3{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

Vec3 SampleVector(const std::vector<float>& times, const std::vector<Vec3>& values, const Vec3& rest, float t)
{
    if (times.empty())
    {
        return rest;
    }
    size_t i = 0;
    size_t j = 0;
    float f = 0.0f;
    Locate(times, t, i, j, f);
    return Lerp(values[i], values[j], f);
}

} // namespace

Quat Slerp(const Quat& a, const Quat& b, float t)
{
    double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    // q and -q are the same rotation, so negating b's weight takes the shorter arc.
    double sign = d < 0.0 ? -1.0 : 1.0;
    d = std::fabs(d);
    double w0 = 1.0 - t;
    double w1 = t;
    // For nearly equal rotations sin(theta) approaches 0; the linear weights avoid dividing by it.
    if (d < 0.9999999)
    {
        double theta = std::acos(d);
        double s = std::sin(theta);
        w0 = std::sin((1.0 - t) * theta) / s;
        w1 = std::sin(t * theta) / s;
    }
    w1 *= sign;
    return Quat{float(w0 * a.x + w1 * b.x), float(w0 * a.y + w1 * b.y), float(w0 * a.z + w1 * b.z),
                float(w0 * a.w + w1 * b.w)};
}

Quat SampleRotation(const SceneChannel& channel, const SceneBone& bone, float t)
{
    if (channel.mRotationTimes.empty())
    {
        return bone.mRotation;
    }
    size_t i = 0;
    size_t j = 0;
    float f = 0.0f;
    Locate(channel.mRotationTimes, t, i, j, f);
    return Slerp(channel.mRotations[i], channel.mRotations[j], f);
}

Vec3 SampleTranslation(const SceneChannel& channel, const SceneBone& bone, float t)
{
    return SampleVector(channel.mTranslationTimes, channel.mTranslations, bone.mTranslation, t);
}

Vec3 SampleScale(const SceneChannel& channel, const SceneBone& bone, float t)
{
    return SampleVector(channel.mScaleTimes, channel.mScales, bone.mScale, t);
}

} // namespace animpack
