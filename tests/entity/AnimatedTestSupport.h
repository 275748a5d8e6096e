#pragma once

#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/containers/Counted.h"
#include "entity/animated/AnimatedEntity.h"
#include "entity/animated/EntityResource.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/entity/EntityTestSupport.h"

#include <initializer_list>

// A looping skeletal animation whose instances write bone 1's translation as (time, 0, 0): what a pose shows tells
// when it was evaluated.
class RampAnimation : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(RampAnimation)

public:
    static constexpr float kLength = 100.0f;

    float GetLength() const override { return kLength; }
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;
};

// A skeleton built in memory: bone 0 the root, bone 1 (translated by the ramp) its child, the other bones children of
// bone 1; bones 0 and 1 carry translations, the others rotations only. The root's channel kind can be another.
Counted<Skeleton> MakeTestSkeleton(const char* name, std::initializer_list<const char*> bones,
                                   std::initializer_list<const char*> boneSets, uint32_t rootKind = 2);

// The entity world with an animated model: a skeleton of named bones (with bone sets), a skinned mesh on it, a state
// machine "Soldierly" (an "Idle" state playing a ramp, a "Moving" one entered while the action "Move" is set), and a
// resource "Trooper" with the model sets "Walk" (mesh, skeleton, machine), "Run" (the same), "Still" (a second
// machine), "Bare" (no machine) and "Tall" (another mesh on another skeleton).
class AnimatedWorld : public EntityWorld
{
protected:
    AnimatedWorld();
    ~AnimatedWorld() override;

    // A new animated entity of the resource, in the database, placed (MsgInit).
    AnimatedEntity* MakeAnimated(const char* name);
    Counted<AnimationStateManager> MakeMachine(const char* name, std::initializer_list<const char*> variables);
    static ModelSet MakeSet(const char* name, SkinnedMeshResource* mesh, AnimationStateManager* machine);
    // Bone 1's translation along x in the entity's current pose.
    static float RampOf(const ModelSetBinding& binding);

    Counted<Skeleton> mSkeleton;
    Counted<Skeleton> mTallSkeleton;
    Counted<SkinnedMeshResource> mMesh;
    Counted<SkinnedMeshResource> mTallMesh;
    Counted<AnimationStateManager> mMachine;
    Counted<AnimationStateManager> mStillMachine;
    Counted<RampAnimation> mRamp;
    Counted<EntityResource> mResource;
    Array<AnimationState*> mStates;
    // Every machine MakeMachine made, so that their states outlive the destructor's walk over mStates even when a
    // derived fixture's own reference to a machine went first.
    Array<Counted<AnimationStateManager>> mMachines;
};
