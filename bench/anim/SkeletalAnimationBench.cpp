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
#include "bench/support/CrowdFigure.h"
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
constexpr int kAnimations = CrowdFigure::kAnimations;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLayerWeight = 0.4f;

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
        std::mt19937 random(7);
        std::uniform_real_distribution<float> start(0.0f, 1.0f);
        for (int c = 0; c < kCharacters; ++c)
        {
            auto character = std::make_unique<Character>();
            character->mBase =
                static_cast<SkeletonAnimationInstance*>(figure.mAnimations[c % kAnimations]->CreateInstance(nullptr));
            character->mLayer = static_cast<SkeletonAnimationInstance*>(
                figure.mAnimations[(c + 1) % kAnimations]->CreateInstance(nullptr));
            character->mBase->AddRef();
            character->mLayer->AddRef();
            character->mBase->SetTimeFraction(start(random));
            character->mLayer->SetTimeFraction(start(random));
            character->mPose.SetSkeleton(figure.mSkeleton, true);
            character->mLayerPose.SetSkeleton(figure.mSkeleton, true);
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

    CrowdFigure figure;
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

// The crowd's skeleton and animations, each character with a machine of the shared manager and a player.
struct MachineCrowd
{
    MachineCrowd() : machine(crowd.figure)
    {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> warmUp(0, 60);
        for (int c = 0; c < kCharacters; ++c)
        {
            auto character = std::make_unique<Driven>();
            character->mBinding = std::make_unique<AnimatedFigure>(crowd.figure.mSkeleton, machine.mManager);
            // Spread over the cycle, so that the fades of the crowd do not all fall in the same frames.
            for (int f = warmUp(random); f >= 0; --f)
            {
                character->mBinding->Frame(kFrame);
            }
            driven.push_back(std::move(character));
        }
    }

    ~MachineCrowd() { driven.clear(); }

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
    CrowdStateMachine machine;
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
