// A crowd's skeletal animation frame: 64 characters sharing a skeleton of 40 bones (a root that moves, a few bones
// that scale, the rest turning), each playing two animations compressed as the packer compresses them (2 s keyed 24
// times a second), the second as a layer blended over the first. Per character and frame: both instances advance,
// both are sampled into poses, the layer is blended in, and the bone matrices and bounds are built. One iteration is
// one frame of the whole crowd, on one thread; the target is under 0.4 ms. The same crowd decoding its keys afresh at
// every sample (the instances keeping no decoded keys) runs beside it, as the peer of the same run.
//
// The same crowd driven by a shared animation state machine: idle and walk cross-fade into each other every half
// second or so, and an aiming layer started beside them is carried over each change. Per character and frame: the
// machine's update, the player's update with its commands, and the evaluation of its two layers and fade into the
// pose with its bone matrices. The target is under 0.8 ms.

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/system/ScratchpadStack.h"
#include "tools/animpack/KeyTrackWriter.h"
#include "tools/animview/AnimatedFigure.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kCharacters = 64;
constexpr int kBones = 40;
constexpr int kAnimations = 4;
constexpr float kSeconds = 2.0f;
constexpr float kRate = 24.0f;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLayerWeight = 0.4f;

int KindOf(int bone)
{
    return bone == 0 ? kBoneRotTrans : (bone % 10 == 9 ? kBoneFull : kBoneRot);
}

std::string BoneName(int bone)
{
    return "bone" + std::to_string(bone);
}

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
    int keys = static_cast<int>(kSeconds * kRate) + 1;
    for (int b = 0; b < kBones; ++b)
    {
        float p = phase(random);
        float a = amplitude(random) * (1.0f + 0.2f * animation);
        keytrack::TransformKeys track;
        for (int k = 0; k < keys; ++k)
        {
            float t = static_cast<float>(k) / kRate;
            float w = 6.28f * t / kSeconds;
            track.mTimes.push_back(t);
            track.mRotations.push_back(Turn(std::sin(p), std::cos(p + w), 0.5f, a * std::sin(w + p)));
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
            std::fprintf(stderr, "bench_anim: %s\n", error.c_str());
            std::abort();
        }
        records += result.mBytes;
    }
    uint32_t header[2] = {static_cast<uint32_t>(kBones), static_cast<uint32_t>(records.size())};
    return std::string(reinterpret_cast<const char*>(header), sizeof(header)) + records;
}

struct Character
{
    SkeletonAnimationInstance* mBase = nullptr;
    SkeletonAnimationInstance* mLayer = nullptr;
    Pose mPose;
    Pose mLayerPose;
    Vector3 mRootMotion;
};

struct Crowd
{
    Crowd()
    {
        ScratchpadStack::Reset();
        skeleton = new Skeleton();
        skeleton->AddRef();
        for (int b = 0; b < kBones; ++b)
        {
            StaticBone bone;
            bone.mName = BoneName(b).c_str();
            // A spine of ten bones and three limbs of ten hanging off it.
            bone.mParentName = b == 0 ? "" : BoneName(b % 10 == 0 ? b / 10 * 3 : b - 1).c_str();
            bone.mFlags = static_cast<uint32_t>(KindOf(b));
            bone.mRestTranslation = Vector3(0.0f, 0.0f, 0.2f);
            skeleton->GetBones().Add(bone);
        }
        skeleton->GetBoneSets().Add(String("Upper=bone5 bone6 bone7 bone8 bone9 bone10 bone20"));
        skeleton->BuildBoneTables();
        skeleton->SetBoxCount(kBones);
        for (int b = 0; b < kBones; ++b)
        {
            skeleton->GetBoxes()[b] = BoneBox{Vector3(-0.1f, -0.1f, 0.0f), Vector3(0.1f, 0.1f, 0.2f)};
        }
        map = new SkeletonAnimationBoneMap();
        map->AddRef();
        for (int b = 0; b < kBones; ++b)
        {
            map->GetNames().Add(String(BoneName(b).c_str()));
        }
        std::mt19937 random(7);
        for (int a = 0; a < kAnimations; ++a)
        {
            SkeletonAnimationResource* animation = new SkeletonAnimationResource();
            animation->AddRef();
            animation->SetBoneMap(map, 0);
            animation->SetDuration(kSeconds);
            animation->SetLoopMode(kLoopModeOn);
            std::string data = TrackData(a, random);
            const char* reason = nullptr;
            if (!animation->LoadTracks(reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, &reason))
            {
                std::fprintf(stderr, "bench_anim: %s\n", reason);
                std::abort();
            }
            animations.push_back(animation);
        }
        std::uniform_real_distribution<float> start(0.0f, 1.0f);
        for (int c = 0; c < kCharacters; ++c)
        {
            auto character = std::make_unique<Character>();
            character->mBase =
                static_cast<SkeletonAnimationInstance*>(animations[c % kAnimations]->CreateInstance(nullptr));
            character->mLayer =
                static_cast<SkeletonAnimationInstance*>(animations[(c + 1) % kAnimations]->CreateInstance(nullptr));
            character->mBase->AddRef();
            character->mLayer->AddRef();
            character->mBase->SetTimeFraction(start(random));
            character->mLayer->SetTimeFraction(start(random));
            character->mPose.SetSkeleton(skeleton, true);
            character->mLayerPose.SetSkeleton(skeleton, true);
            characters.push_back(std::move(character));
        }
    }

    ~Crowd()
    {
        for (auto& character : characters)
        {
            character->mBase->Release();
            character->mLayer->Release();
        }
        characters.clear();
        for (SkeletonAnimationResource* animation : animations)
        {
            animation->Release();
        }
        map->Release();
        skeleton->Release();
    }

    // Kept out of line, so that instruction counts (callgrind) can name one frame.
    [[gnu::noinline]] void Frame()
    {
        for (auto& character : characters)
        {
            character->mBase->AdvanceWithRootMotion(nullptr, character->mRootMotion, kFrame);
            character->mLayer->AdvanceWithRootMotion(nullptr, character->mRootMotion, kFrame);
            Pose& pose = character->mPose;
            pose.Reset();
            character->mBase->Evaluate(pose, 0);
            character->mLayerPose.Reset();
            character->mLayer->Evaluate(character->mLayerPose, 0);
            pose.Blend(character->mLayerPose, kLayerWeight);
            pose.SetState(Pose::kStateEvaluated);
            pose.ComputeBoneMatrices(true);
        }
    }

    Skeleton* skeleton = nullptr;
    SkeletonAnimationBoneMap* map = nullptr;
    std::vector<SkeletonAnimationResource*> animations;
    std::vector<std::unique_ptr<Character>> characters;
};

void BM_CrowdFrame(benchmark::State& state)
{
    bool keep = state.range(0) != 0;
    SkeletonAnimationInstance::SetKeepDecodedKeys(keep);
    Crowd crowd;
    for (auto _ : state)
    {
        crowd.Frame();
        benchmark::DoNotOptimize(crowd.characters[0]->mPose.GetMatrices());
    }
    SkeletonAnimationInstance::SetKeepDecodedKeys(true);
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.SetLabel(keep ? "one frame of 64 characters; items: characters"
                        : "the same, keys decoded afresh at every sample");
}
BENCHMARK(BM_CrowdFrame)->ArgName("keep")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

StateSwitch BenchSwitch(AnimationState* target, int32_t kind, float time, float blend)
{
    StateSwitch made;
    made.SetTarget(target);
    made.mKind = kind;
    made.mTime = time;
    made.mBlend.mBlendTime = blend;
    return made;
}

// The crowd's skeleton and animations, each character with a machine of the shared manager and a player.
struct MachineCrowd
{
    MachineCrowd()
    {
        manager = new AnimationStateManager();
        manager->AddRef();
        const char* names[] = {"Idle", "Walk", "Aim"};
        for (int i = 0; i < 3; ++i)
        {
            AnimationState* state = new AnimationState();
            state->SetName(names[i]);
            state->SetAnimation(crowd.animations[static_cast<size_t>(i)]);
            state->SetMessages(String("entered"), String(), String());
            manager->AddState(state);
            states.push_back(state);
        }
        constexpr float kFade = 0.25f;
        constexpr float kLayerFade = 0.2f;
        for (int i = 0; i < 2; ++i)
        {
            Array<StateSwitch> switches;
            switches.Add(BenchSwitch(states[2], StateSwitch::kKindStart, 0.1f, kLayerFade));
            switches.Add(BenchSwitch(states[static_cast<size_t>(1 - i)], StateSwitch::kKindTransition,
                                     i == 0 ? 0.4f : 0.6f, kFade));
            states[static_cast<size_t>(i)]->SetSwitches(switches);
        }
        std::mt19937 random(11);
        std::uniform_int_distribution<int> warmUp(0, 60);
        for (int c = 0; c < kCharacters; ++c)
        {
            auto character = std::make_unique<Driven>();
            character->mBinding = std::make_unique<AnimatedFigure>(crowd.skeleton, manager);
            // Spread over the cycle, so that the fades of the crowd do not all fall in the same frames.
            for (int f = warmUp(random); f >= 0; --f)
            {
                character->mBinding->Frame(kFrame);
            }
            driven.push_back(std::move(character));
        }
    }

    ~MachineCrowd()
    {
        driven.clear();
        for (AnimationState* state : states)
        {
            state->SetSwitches(Array<StateSwitch>());
        }
        manager->Release();
    }

    int CountStateChanges() const
    {
        int changes = 0;
        for (const auto& character : driven)
        {
            changes += character->mBinding->GetStateChanges();
        }
        return changes;
    }

    [[gnu::noinline]] void Frame()
    {
        for (auto& character : driven)
        {
            // The frame evaluates the pose and builds its bone matrices.
            character->mBinding->Frame(kFrame);
        }
    }

    struct Driven
    {
        std::unique_ptr<AnimatedFigure> mBinding;
    };

    Crowd crowd;
    AnimationStateManager* manager = nullptr;
    std::vector<AnimationState*> states;
    std::vector<std::unique_ptr<Driven>> driven;
};

void BM_StateMachineCrowdFrame(benchmark::State& state)
{
    MachineCrowd crowd;
    int warmUpChanges = crowd.CountStateChanges();
    for (auto _ : state)
    {
        crowd.Frame();
        benchmark::DoNotOptimize(crowd.driven[0]->mBinding->GetPose().GetMatrices());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    // States entered per frame of the crowd: shows the fades are running, not only the cycles.
    state.counters["states entered"] = benchmark::Counter(
        static_cast<double>(crowd.CountStateChanges() - warmUpChanges), benchmark::Counter::kAvgIterations);
    state.SetLabel("one frame of 64 machines and players; items: characters");
}
BENCHMARK(BM_StateMachineCrowdFrame)->Unit(benchmark::kMicrosecond);

} // namespace
