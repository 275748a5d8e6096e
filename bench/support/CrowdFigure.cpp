/*
 * Builds in memory what the crowd benchmarks animate: a skeleton, a bone map, packed animations
 * and a small state machine playing three of them. The bone index ties them together: KindOf sets
 * both the skeleton's flags and the channels TrackData keys, and BoneName names the bones in
 * skeleton and map alike. A CrowdStateMachine is built from a finished figure. A track that cannot
 * be packed or loaded prints its reason and aborts.
 */
#include "bench/support/CrowdFigure.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "tools/animpack/KeyTrackWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace
{

constexpr int kBones = CrowdFigure::kBones;

// Bone 0 turns and moves; 9, 19, 29 and 39 carry every channel; the others, such as 10, only turn.
int KindOf(int bone)
{
    return bone == 0 ? kBoneRotTrans : (bone % 10 == 9 ? kBoneFull : kBoneRot);
}

std::string BoneName(int bone)
{
    return "bone" + std::to_string(bone);
}

// Divides by the axis length, so the axis need not be a unit vector but must not be zero.
// TrackData passes z = 0.5, which keeps the length at 0.5 or more.
keytrack::Quat Turn(float x, float y, float z, float angle)
{
    float n = std::sqrt(x * x + y * y + z * z);
    float s = std::sin(angle * 0.5f) / n;
    return keytrack::Quat{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// Smooth motion of every bone, different per animation.
std::string TrackData(int animation, std::mt19937& random)
{
    std::uniform_real_distribution<float> phase(0.0f, 6.28f);
    std::uniform_real_distribution<float> amplitude(0.05f, 0.8f);
    std::string records;
    // 2 s at 24 keys a second is 48 steps; the extra key lands at t = 2.0, where w reaches 6.28,
    // about a full turn, so the last pose meets the first when the animation loops.
    int keys = static_cast<int>(CrowdFigure::kSeconds * CrowdFigure::kRate) + 1;
    for (int b = 0; b < kBones; ++b)
    {
        // Phase, then amplitude, come from the one generator all animations share, so adding or
        // reordering draws changes the motion of every later bone.
        float p = phase(random);
        float a = amplitude(random) * (1.0f + 0.2f * animation);
        keytrack::TransformKeys track;
        for (int k = 0; k < keys; ++k)
        {
            float t = static_cast<float>(k) / CrowdFigure::kRate;
            float w = 6.28f * t / CrowdFigure::kSeconds;
            track.mTimes.push_back(t);
            track.mRotations.push_back(Turn(std::sin(p), std::cos(p + w), 0.5f, a * std::sin(w + p)));
            // Relies on kBoneFull ranking above kBoneRotTrans, so that scaling bones get
            // translations too.
            if (KindOf(b) >= kBoneRotTrans)
            {
                track.mTranslations.push_back(keytrack::Vec3{0.1f * std::sin(w), 0.05f * std::cos(2 * w), 1.0f});
            }
            if (KindOf(b) == kBoneFull)
            {
                float s = 1.0f + 0.1f * std::sin(w + p);
                track.mScales.push_back(keytrack::Vec3{s, s, s});
            }
        }
        keytrack::Result result;
        std::string error;
        if (!keytrack::WriteTransformTrack(track, keytrack::Tolerance{}, keytrack::Forms{}, result, error))
        {
            std::fprintf(stderr, "crowd figure: %s\n", error.c_str());
            std::abort();
        }
        records += result.mBytes;
    }
    // Two 32-bit words lead the data: the bone count and the byte length of the records, which
    // follow in bone order.
    uint32_t header[2] = {static_cast<uint32_t>(kBones), static_cast<uint32_t>(records.size())};
    return std::string(reinterpret_cast<const char*>(header), sizeof(header)) + records;
}

StateSwitch CrowdSwitch(AnimationState* target, int32_t kind, float time, float blend)
{
    StateSwitch made;
    made.SetTarget(target);
    made.mKind = kind;
    made.mTime = time;
    made.mBlend.mBlendTime = blend;
    return made;
}

} // namespace

CrowdFigure::CrowdFigure()
{
    mSkeleton = new Skeleton();
    mSkeleton->AddRef();
    for (int b = 0; b < kBones; ++b)
    {
        // Limb roots 10, 20 and 30 hang off spine bones 3, 6 and 9 (20 / 10 * 3 = 6), other bones
        // off the one before, so a parent is added before its children.
        StaticBone bone;
        bone.mName = BoneName(b).c_str();
        // A spine of ten bones and three limbs of ten hanging off it.
        bone.mParentName = b == 0 ? "" : BoneName(b % 10 == 0 ? b / 10 * 3 : b - 1).c_str();
        bone.mFlags = static_cast<uint32_t>(KindOf(b));
        bone.mRestTranslation = Vector3(0.0f, 0.0f, 0.2f);
        mSkeleton->GetBones().Add(bone);
    }
    mSkeleton->GetBoneSets().Add(String("Upper=bone5 bone6 bone7 bone8 bone9 bone10 bone20"));
    mSkeleton->BuildBoneTables();
    mSkeleton->SetBoxCount(kBones);
    for (int b = 0; b < kBones; ++b)
    {
        mSkeleton->GetBoxes()[b] = BoneBox{Vector3(-0.1f, -0.1f, 0.0f), Vector3(0.1f, 0.1f, 0.2f)};
    }
    mMap = new SkeletonAnimationBoneMap();
    mMap->AddRef();
    for (int b = 0; b < kBones; ++b)
    {
        // Same order as the records of TrackData, which are written without a bone name or index.
        mMap->GetNames().Add(String(BoneName(b).c_str()));
    }
    std::mt19937 random(7);
    for (int a = 0; a < kAnimations; ++a)
    {
        SkeletonAnimationResource* animation = new SkeletonAnimationResource();
        animation->AddRef();
        animation->SetBoneMap(mMap, 0);
        animation->SetDuration(kSeconds);
        animation->SetLoopMode(kLoopModeOn);
        std::string data = TrackData(a, random);
        const char* reason = nullptr;
        if (!animation->LoadTracks(reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, &reason))
        {
            std::fprintf(stderr, "crowd figure: %s\n", reason);
            std::abort();
        }
        mAnimations.push_back(animation);
    }
}

CrowdFigure::~CrowdFigure()
{
    for (SkeletonAnimationResource* animation : mAnimations)
    {
        animation->Release();
    }
    mMap->Release();
    mSkeleton->Release();
}

CrowdStateMachine::CrowdStateMachine(const CrowdFigure& figure)
{
    mManager = new AnimationStateManager();
    mManager->AddRef();
    const char* names[] = {"Idle", "Walk", "Aim"};
    for (int i = 0; i < 3; ++i)
    {
        AnimationState* state = new AnimationState();
        state->SetName(names[i]);
        state->SetAnimation(figure.mAnimations[static_cast<size_t>(i)]);
        state->SetMessages(String("entered"), String(), String());
        mManager->AddState(state);
        mStates.push_back(state);
    }
    constexpr float kFade = 0.25f;
    constexpr float kLayerFade = 0.2f;
    // Needs all three states made first: Idle targets Aim and Walk, Walk targets Aim and Idle (1 -
    // i). Aim gets no switches of its own.
    for (int i = 0; i < 2; ++i)
    {
        Array<StateSwitch> switches;
        switches.Add(CrowdSwitch(mStates[2], StateSwitch::kKindStart, 0.1f, kLayerFade));
        switches.Add(CrowdSwitch(mStates[static_cast<size_t>(1 - i)], StateSwitch::kKindTransition,
                                 i == 0 ? 0.4f : 0.6f, kFade));
        mStates[static_cast<size_t>(i)]->SetSwitches(switches);
    }
}

CrowdStateMachine::~CrowdStateMachine()
{
    for (AnimationState* state : mStates)
    {
        // Idle and Walk target each other, so the switches are emptied while the manager still
        // holds the states; mStates itself adds no references.
        state->SetSwitches(Array<StateSwitch>());
    }
    mManager->Release();
}
