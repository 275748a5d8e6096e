#pragma once

#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"
#include "tools/animpack/KeyTrackWriter.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Fixtures of the skeletal animation tests: key-track records written by the tool's writer, resources holding them,
// and comparisons of pose records.

// Track data as resources read it: count, byte size, the records.
inline std::string TrackData(const std::vector<std::string>& records)
{
    std::string bytes;
    for (const std::string& record : records)
    {
        bytes += record;
    }
    uint32_t header[2] = {static_cast<uint32_t>(records.size()), static_cast<uint32_t>(bytes.size())};
    return std::string(reinterpret_cast<const char*>(header), sizeof(header)) + bytes;
}

// One transform record at the writer's default precision.
inline std::string TransformTrack(const keytrack::TransformKeys& keys, const keytrack::Forms& forms = {})
{
    keytrack::Result result;
    std::string error;
    EXPECT_TRUE(keytrack::WriteTransformTrack(keys, keytrack::Tolerance{}, forms, result, error)) << error;
    return result.mBytes;
}

inline std::string FloatTrack(const keytrack::FloatKeys& keys)
{
    keytrack::Result result;
    std::string error;
    EXPECT_TRUE(keytrack::WriteFloatTrack(keys, keytrack::Tolerance{}, keytrack::Forms{}, result, error)) << error;
    return result.mBytes;
}

inline keytrack::Quat TurnAbout(float x, float y, float z, float angle)
{
    float s = std::sin(angle * 0.5f);
    return keytrack::Quat{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

inline Quaternion ToQuaternion(const keytrack::Quat& q)
{
    return Quaternion(q.x, q.y, q.z, q.w);
}

inline keytrack::Quat ToQuat(const Quaternion& q)
{
    return keytrack::Quat{q.x, q.y, q.z, q.w};
}

// A new keyed animation (no reference taken) over the bone map with the given records, its tracks loaded without
// sharing.
inline SkeletonAnimationResource* MakeAnimation(SkeletonAnimationBoneMap* map, const std::vector<std::string>& records,
                                                float duration = 1.0f)
{
    SkeletonAnimationResource* animation = new SkeletonAnimationResource();
    animation->SetBoneMap(map, kAttributeReasonDefault);
    animation->SetDuration(duration);
    std::string data = TrackData(records);
    const char* reason = nullptr;
    EXPECT_TRUE(animation->LoadTracks(reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, &reason))
        << (reason ? reason : "");
    return animation;
}

// A new bone map (no reference taken) naming the tracks.
inline SkeletonAnimationBoneMap* MakeNamedMap(std::initializer_list<const char*> names)
{
    SkeletonAnimationBoneMap* map = new SkeletonAnimationBoneMap();
    for (const char* name : names)
    {
        map->GetNames().Add(String(name));
    }
    return map;
}
