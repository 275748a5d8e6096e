/*
 * Turns raw bytes into keyed animation tracks and samples whatever the loader accepts. The first
 * 16 bytes become four float times and the rest goes to LoadTracks, with a bone map that names the
 * eight bones of a skeleton built here. An accepted animation is evaluated into a pose through an
 * instance and then sampled track by track; a refused one must give a reason.
 */
#include "fuzz/KeyTrackFuzz.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"

#include "anim/skeletal/KeyTrack.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kSampleTimes = 4;

// One bone of each channel kind, twice, so that every track index the map names lands on some section.
Skeleton* MakeSkeleton()
{
    static const char* const kNames[] = {"a0", "r0", "t0", "f0", "a1", "r1", "t1", "f1"};
    Skeleton* skeleton = new Skeleton();
    for (int i = 0; i < 8; ++i)
    {
        StaticBone bone;
        bone.mName = kNames[i];
        bone.mParentName = i == 0 ? "" : kNames[0];
        bone.mFlags = static_cast<uint32_t>(i % kBoneKindCount);
        skeleton->GetBones().Add(bone);
    }
    skeleton->BuildBoneTables();
    return skeleton;
}

// Copies the bits, since the input may be unaligned, and keeps every pattern: NaN, infinities and
// negative times all reach the samplers.
float TimeFrom(const uint8_t* bytes)
{
    uint32_t bits = 0;
    std::memcpy(&bits, bytes, sizeof(bits));
    float t = 0.0f;
    std::memcpy(&t, &bits, sizeof(t));
    return t;
}
} // namespace

int FuzzKeyTracks(const uint8_t* data, size_t size)
{
    // The first bytes give the sample times; the rest is the track data.
    if (size < kSampleTimes * sizeof(float))
    {
        return 0;
    }
    float times[kSampleTimes];
    for (int i = 0; i < kSampleTimes; ++i)
    {
        times[i] = TimeFrom(data + i * sizeof(float));
    }
    data += kSampleTimes * sizeof(float);
    size -= kSampleTimes * sizeof(float);

    Skeleton* skeleton = MakeSkeleton();
    skeleton->AddRef();
    SkeletonAnimationBoneMap* map = new SkeletonAnimationBoneMap();
    // The map takes its names from the skeleton itself, so each map entry has a bone to match.
    for (const StaticBone& bone : skeleton->GetBones())
    {
        map->GetNames().Add(bone.mName);
    }
    SkeletonAnimationResource* animation = new SkeletonAnimationResource();
    animation->AddRef();
    animation->SetBoneMap(map, 0);
    const char* reason = nullptr;
    if (animation->LoadTracks(data, size, nullptr, &reason))
    {
        AnimationInstance* instance = animation->CreateInstance(nullptr);
        instance->AddRef();
        SkeletonAnimationInstance* skeletal = static_cast<SkeletonAnimationInstance*>(instance);
        Pose pose;
        pose.SetSkeleton(skeleton, true);
        for (float t : times)
        {
            pose.Reset();
            skeletal->SetSpeed(1.0f);
            // NaN fails t == t, so it falls back to a duration of 1, as do zero and negative
            // times: 2.5 gives 2.5, -3 gives 1. Positive infinity passes through.
            animation->SetDuration(t == t && t > 0.0f ? t : 1.0f);
            skeletal->SetTimeFraction(1.0f);
            skeletal->Evaluate(pose, 0);
            // The raw time too, outside the animation's range.
            for (int track = 0; track < animation->GetTrackCount(); ++track)
            {
                Quaternion rotation;
                Vector3 translation;
                Vector3 scale;
                float value = 0.0f;
                // Both samplers run on every track, whichever kind of channel it holds.
                KeyTrack::SampleTransform(animation->GetTrack(track), t, &rotation, &translation, &scale);
                KeyTrack::SampleFloat(animation->GetTrack(track), t, &value);
            }
        }
        instance->Release();
    }
    else if (reason == nullptr)
    {
        // A refusal that leaves the reason null counts as a failure, so it is turned into a crash
        // the fuzzer reports.
        std::abort();
    }
    animation->Release();
    skeleton->Release();
    return 0;
}
