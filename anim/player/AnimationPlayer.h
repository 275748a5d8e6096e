#pragma once

#include "anim/statemachine/AnimationMessages.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

#include <cstdint>

class AnimationStateContext;
class Pose;
class SkeletonAnimationInstance;

// What an animated entity plays: a tree of skeletal animation instances (cross-fades between animations, override and
// additive layers over a base) fed by timed start and stop commands that its state machine's messages carry. Update
// advances the tree in as few sub-steps as the commands' due times require and gathers the root motion; EvaluatePose
// writes the tree into the entity's pose once per frame. Cross-fades may keep one named bone in place across the fade.
//
// Animations are told apart by a tag, the identity of the state that started them (the start record's target state).
// The player holds one reference on each instance in its tree. A command queued while an update runs (the owner
// answering an animation's events) counts its delay from the end of the running sub-step and never changes the tree
// while the update walks it. Main thread only.

// The blend curves a start record's blend mode selects; any other value is linear.
enum AnimationBlendCurve : int32_t
{
    kBlendCurveLinear = 0,
    kBlendCurveSmooth = 1, // 3p^2 - 2p^3
    kBlendCurveEaseIn = 2, // p^2
    kBlendCurveEaseOut = 3 // p(2 - p)
};
float EvaluateBlendCurve(int32_t curve, float progress);

// Bits of a cross-fade's alignment settings (the start record's track value); the low bits hold the bone index.
enum AnimationAlignmentFlags : uint32_t
{
    kAlignBoneIndexMask = 0xff,
    kAlignBoneKnown = 0x100,
    kAlignPositionX = 0x200,
    kAlignPositionY = 0x400,
    kAlignPositionZ = 0x800,
    kAlignRotationX = 0x1000,
    kAlignRotationY = 0x2000,
    kAlignRotationZ = 0x4000,
    kAlignCapture = 0x10000,
    kAlignPositionAll = kAlignPositionX | kAlignPositionY | kAlignPositionZ,
    kAlignRotationAll = kAlignRotationX | kAlignRotationY | kAlignRotationZ
};

// Bits of a start record's start flags.
enum AnimationStartFlags : uint32_t
{
    kStartHeldUntilFaded = 0x1, // the new animation stays stopped until its cross-fade completes
    kStartStopsOld = 0x2        // the old animations stop when the cross-fade starts
};

// A queued command: a start record (or, for a stop, its target state, delay as due time and blend time).
struct AnimationCommand
{
    AnimationStartRecord mStart;
    const AnimationStateContext* mOwner = nullptr; // the track the started instance is created for
    bool mStop = false;
};

// One node of the player's tree. A leaf plays one instance; a cross-fade blends its outgoing (first) side into its
// incoming (second) side; a layer puts its content (first) over the chain below it (second).
struct AnimationPlayerNode
{
    enum Kind : int32_t
    {
        kLeaf = 0,
        kCrossFade = 1,
        kOverrideLayer = 2,
        kAdditiveLayer = 3
    };

    AnimationPlayerNode() = default;
    AnimationPlayerNode(const AnimationPlayerNode&) = delete;
    AnimationPlayerNode& operator=(const AnimationPlayerNode&) = delete;
    // Destroys both children and releases the instance.
    ~AnimationPlayerNode();

    static AnimationPlayerNode* MakeLeaf(const Counted<SkeletonAnimationInstance>& instance, const void* tag);
    // Settled at once, at progress 1, when the fade time is too short to run.
    static AnimationPlayerNode* MakeCrossFade(AnimationPlayerNode* outgoing, AnimationPlayerNode* incoming, float fade);
    // The newest leaf below: second children followed to the end.
    AnimationPlayerNode* NewestLeaf();
    bool IsLayer() const { return mKind == kOverrideLayer || mKind == kAdditiveLayer; }

    Counted<SkeletonAnimationInstance> mInstance; // leaves only
    const void* mTag = nullptr;                   // leaves only
    AnimationPlayerNode* mFirst = nullptr;
    AnimationPlayerNode* mSecond = nullptr;
    Vector3 mRootMotion;
    int32_t mKind = kLeaf;
    bool mSynchronise = false;
    bool mResume = false;
    float mFadeTime = 0.0f; // negative runs the progress backwards
    float mProgress = 1.0f;
    bool mSettled = true;
    int32_t mCurve = kBlendCurveLinear;
    uint32_t mAlignment = 0;
    String mAlignmentBone; // emptied once turned into an index
    Vector3 mCapturedPosition;
    Quaternion mCapturedRotation = {0.0f, 0.0f, 0.0f, 0.0f}; // all zero: nothing captured yet
};

class AnimationPlayer
{
public:
    // Commands due within this of the previous sub-step run without a tree step in between.
    static constexpr float kMinStep = 0.001f;
    // Stops due within this run at once.
    static constexpr float kImmediateStop = 0.001f;
    // Starts that fade for less than this (and keep no bone aligned) cut at once.
    static constexpr float kHardCutFade = 0.01f;

    AnimationPlayer() = default;
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;
    ~AnimationPlayer() { Clear(); }

    // Destroys the tree and drops every command.
    void Clear();
    // Starts the record's animation once its delay has passed (at once when due now); nothing without an animation.
    // The owner is the track the instance is created for (the record's track, as its state context).
    void QueueStart(const AnimationStartRecord& record, const AnimationStateContext* owner);
    // Fades out the animation tagged id over fadeTime once delay has passed.
    void QueueStop(const void* id, float delay, float fadeTime);
    // The first leaf instance tagged id, second children searched before first; null when none.
    SkeletonAnimationInstance* FindInstance(const void* id) const;
    bool IsFinished() const;
    // Advances the tree by dt, running the commands that fall due in order, and sets rootMotion to what the root
    // moved. The pose's skeleton names the root's bone sets.
    void Update(Pose& pose, const AnimationStateContext* owner, Vector3& rootMotion, float dt);
    // Writes the tree into the pose, leaving the bone sets in the exclusion mask alone.
    void EvaluatePose(Pose& pose, uint32_t exclusionMask);

    AnimationPlayerNode* GetRoot() const { return mRoot; }
    int GetCommandCount() const { return mCommands.GetCount(); }
    const AnimationCommand& GetCommand(int index) const { return mCommands[index]; }
    float GetPendingTime() const { return mPendingTime; }

private:
    void InsertCommand(const AnimationCommand& command);
    void RemoveCommands(int count, float elapsed);
    void Execute(const AnimationCommand& command);
    void StartCommand(const AnimationCommand& command);
    void StartNow(const AnimationCommand& command);
    Counted<SkeletonAnimationInstance> CreateInstance(const AnimationCommand& command, bool play);
    // The instance is played with the caller's reference; one that is not played is given back on return.
    void Play(const AnimationCommand& command, Counted<SkeletonAnimationInstance> instance);
    void PlayOnBase(const AnimationCommand& command, Counted<SkeletonAnimationInstance> instance);
    void PlayOnLayer(const AnimationCommand& command, Counted<SkeletonAnimationInstance> instance);
    void StopById(const void* id, float fade);
    SkeletonAnimationInstance* ReverseFade(const void* id, bool layered, float fade);

    // Sorted by due time (the start record's delay); same-time commands in queue order.
    Array<AnimationCommand> mCommands;
    // While an update runs: how many commands at the front it has executed, and where its running sub-step ends.
    bool mUpdating = false;
    int32_t mExecuted = 0;
    float mUpdateTime = 0.0f;
    float mPendingTime = 0.0f;
    AnimationPlayerNode* mRoot = nullptr;
};
