#pragma once

#include "anim/skeletal/DecodedKeyPair.h"
#include "anim/statemachine/AnimationInstance.h"
#include "base/containers/Array.h"
#include "base/math/Vector.h"

#include <cstdint>

class Pose;
class Skeleton;
class SkeletonAnimationResource;
class SkeletonBaseAnimationResource;

// The playing state of one skeletal animation for one owner: where it stands, how fast it runs, which bone sets it
// drives, and whether its root motion goes to the owner or stays in the pose. A holder calls, each frame,
// UpdateControls, AdvanceWithRootMotion (or Advance) and then Evaluate into the pose it builds, combining the masks
// that several instances wrote. The blend kinds derive from it and override what they do differently.
//
// The instance samples its keyed resource at time x |speed|. Evaluate writes the bones of the bone sets it may drive
// and that no instance of higher priority wrote (channel mask AND NOT exclusion mask): those bones go back to identity,
// then each track the resource's bone map pairs with one of them is sampled into its record. The bone map's list is
// cached per skeleton, exclusion mask and channel mask, so one instance evaluated into poses of two skeletons never
// writes one skeleton's slots into the other's records; a track index past the resource's tracks is skipped. Each track
// keeps the two keys it last decoded (DecodedKeyPair), so that the frames between two keys only interpolate; they are
// kept per instance, since instances of one resource play at different times, and forgotten when the resource or its
// records change (the results are the same bits either way; SetKeepDecodedKeys(false) turns the keeping off).
//
// Root motion: with the compensate-root flag set, the resource's `Total Distance`, spread evenly over the duration,
// is added to the accumulator an advance is given and kept out of the pose; with it clear, the advance adds nothing and
// Evaluate puts the distance covered so far back into the root bone's translation. An additive instance writes the
// difference between its pose and its pose at time 0. Main thread only.
class SkeletonAnimationInstance : public AnimationInstance
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(SkeletonAnimationInstance)

public:
    static constexpr uint32_t kAllBoneSets = 0xffffffffu;
    // Bit of the play state that Stop sets.
    static constexpr int32_t kStopRequested = 128;

    // Built on the resource (a reference is held), playing at time 0, loop mode Hold, every bone set.
    explicit SkeletonAnimationInstance(SkeletonBaseAnimationResource* resource);
    ~SkeletonAnimationInstance() override;

    // As AdvanceWithRootMotion, the root motion discarded.
    void Advance(const AnimationStateContext* owner, float dt) override;
    void ReplaceReference(AnimationResource* oldResource, AnimationResource* replacement) override;

    // Moves the time (firing events through the owner) and adds this step's share of the root motion to the
    // accumulator, which it never clears.
    virtual void AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt);
    // Writes the bones of the bone sets in the channel mask and not in the exclusion mask; returns those sets (0, with
    // the pose untouched, when there are none or the pose has no skeleton).
    virtual uint32_t Evaluate(Pose& pose, uint32_t exclusionMask);
    // Reads the owner's variables that drive a derived kind; nothing here.
    virtual void UpdateControls(const AnimationStateContext* owner);
    virtual void SetChannelMask(uint32_t mask);
    virtual uint32_t GetChannelMask() const;
    // To the start, or to the end when playing backward.
    virtual void Restart(const AnimationStateContext* owner);
    virtual void SetTime(float t);
    // The time at that fraction of the duration, clamped into it.
    virtual void SetTimeFraction(float fraction);
    // Keeps the place in the animation: the time scales by |old speed / new speed| (kept as it is for speed 0).
    virtual void SetSpeed(float speed);
    virtual void SetLoopMode(int32_t mode);
    virtual void Play();
    virtual void Stop();
    virtual Vector3 GetTotalDistance() const;

    bool IsAdditive() const { return mAdditive != 0; }
    void SetAdditive(bool on) { mAdditive = on ? 1 : 0; }
    bool GetCompensateRoot() const { return mCompensateRoot != 0; }
    void SetCompensateRoot(bool on) { mCompensateRoot = on ? 1 : 0; }
    int32_t GetTag() const { return mTag; }
    void SetTag(int32_t tag) { mTag = tag; }
    // The keyed resource played, or null for the blend kinds.
    SkeletonAnimationResource* GetKeyedResource() const { return mKeyed; }
    // Whether instances keep each track's decoded keys between samples (on unless turned off, for comparison).
    static void SetKeepDecodedKeys(bool on);
    static bool GetKeepDecodedKeys();

protected:
    uint32_t mChannelMask = kAllBoneSets;
    uint8_t mAdditive = 0;
    uint8_t mCompensateRoot = 1;
    int32_t mTag = -1;

private:
    // The four section samplers over the cached list, at the resource time t, through the tracks' kept keys or, when
    // `keys` is null, decoding afresh.
    void SampleSections(Pose& pose, const uint8_t* list, float t, DecodedKeyPair* keys) const;
    // One DecodedKeyPair per track of the resource, forgotten if its records changed since they were decoded.
    DecodedKeyPair* GetTrackKeys();

    SkeletonAnimationResource* mKeyed = nullptr;
    // The list the bone map gave for these, reused while they stay the same.
    const Skeleton* mCachedSkeleton = nullptr;
    uint32_t mCachedExclusion = 0xffffffffu;
    uint32_t mCachedChannels = 0;
    const uint8_t* mCachedList = nullptr;
    // The tracks' decoded keys, for these records of this resource.
    Array<DecodedKeyPair> mTrackKeys;
    const SkeletonAnimationResource* mKeysResource = nullptr;
    uint32_t mKeysGeneration = 0;
    // Set while the additive start pose is sampled, which would only push the current keys out.
    bool mSamplingStart = false;
};
