#pragma once

#include <vector>

class AnimationState;
class AnimationStateManager;
class Skeleton;
class SkeletonAnimationBoneMap;
class SkeletonAnimationResource;

// The figure of the crowd benchmarks, built in memory with fixed seeds (the same on every run): a skeleton of 40 bones
// (a spine of ten and three limbs of ten hanging off it; a root that moves, every tenth bone scaling, the rest
// turning; one bone set "Upper"), with a box per bone, and four looping animations of 2 s keyed 24 times a second,
// compressed as the packer compresses them, each moving every bone smoothly and differently. Holds one reference on
// each object it made and gives them back when it goes.
struct CrowdFigure
{
    static constexpr int kBones = 40;
    static constexpr int kAnimations = 4;
    static constexpr float kSeconds = 2.0f;
    static constexpr float kRate = 24.0f;

    CrowdFigure();
    ~CrowdFigure();
    CrowdFigure(const CrowdFigure&) = delete;
    CrowdFigure& operator=(const CrowdFigure&) = delete;

    Skeleton* mSkeleton = nullptr;
    SkeletonAnimationBoneMap* mMap = nullptr;
    std::vector<SkeletonAnimationResource*> mAnimations;
};

// A state machine over the figure's first three animations: "Idle" and "Walk" cross-fade into each other (after 0.4 s
// and 0.6 s, fading over 0.25 s), and each starts "Aim" beside it 0.1 s in, as a layer carried over each change.
// Holds one reference on the manager; its states' switches are cleared when it goes, so that the states let go of
// each other.
struct CrowdStateMachine
{
    explicit CrowdStateMachine(const CrowdFigure& figure);
    ~CrowdStateMachine();
    CrowdStateMachine(const CrowdStateMachine&) = delete;
    CrowdStateMachine& operator=(const CrowdStateMachine&) = delete;

    AnimationStateManager* mManager = nullptr;
    std::vector<AnimationState*> mStates;
};
