/*
 * Runs the blended skeletal animations: each instance drives one or more child instances and
 * merges their poses and root motion. In a frame, the advance reads the owner's variables, steps
 * the children and adds their travel to the caller's root motion; Evaluate then builds the pose
 * from the state this left. Bits set in an exclusion mask name channels to leave alone, and
 * Evaluate returns a mask of the channels written. Steps handed to children are multiplied by the
 * instance's speed, while times reported upwards are divided by its size. Children that must stay
 * in phase are aligned by fraction of their length.
 */
#include "anim/blend/SkeletonBlendInstances.h"

#include "anim/blend/SkeletonBlendResources.h"
#include "anim/skeletal/Pose.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The share of its length a child has played: time 0.5 of 2 gives 0.25. Clips of different lengths
// can be aligned by it. A missing child or one of no length gives 0, which also avoids the
// division.
float TimeFractionOf(const SkeletonAnimationInstance* child)
{
    if (child == nullptr)
    {
        return 0.0f;
    }
    const float duration = child->GetDuration();
    return duration > 0.0f ? child->GetTime() / duration : 0.0f;
}

float DurationOf(const SkeletonAnimationInstance* child)
{
    return child != nullptr ? child->GetDuration() : 0.0f;
}

// A value of the children's time base seen at the instance's speed.
float PerSpeed(float value, float speed)
{
    // A child 2 long reports 1 at speed 2 or -2, because it is stepped twice as fast. Speed 0 has
    // no such quotient, so the value passes unscaled.
    return speed != 0.0f ? value / std::fabs(speed) : value;
}

// A pose on the same skeleton for a combining step, at identity; it may take its records from the scratchpad stack.
void MakeTemporary(Pose& temporary, const Pose& pose)
{
    temporary.SetSkeleton(pose.GetSkeleton(), false);
    temporary.Reset();
}

// Skips empty slots, which are normal in a directional instance, where children are made when
// first needed.
template <typename Visit>
void ForEachChild(Array<Counted<SkeletonAnimationInstance>>& children, const Visit& visit)
{
    for (const Counted<SkeletonAnimationInstance>& child : children)
    {
        if (child != nullptr)
        {
            visit(*child);
        }
    }
}
} // namespace

// Single child.

SingleChildBlendInstance::~SingleChildBlendInstance() = default;

void SingleChildBlendInstance::SetLoopMode(int32_t mode)
{
    SkeletonAnimationInstance::SetLoopMode(mode);
    // The child has a clock of its own, so mode, play and stop must reach it as well as this
    // instance.
    if (mChild != nullptr)
    {
        mChild->SetLoopMode(mode);
    }
}

void SingleChildBlendInstance::Play()
{
    SkeletonAnimationInstance::Play();
    if (mChild != nullptr)
    {
        mChild->Play();
    }
}

void SingleChildBlendInstance::Stop()
{
    SkeletonAnimationInstance::Stop();
    if (mChild != nullptr)
    {
        mChild->Stop();
    }
}

// Speed is left out, as it changes how long the travel takes and not how far it goes.
Vector3 SingleChildBlendInstance::GetTotalDistance() const
{
    return mChild != nullptr ? mChild->GetTotalDistance() : Vector3::Zero;
}

// Partial.

PartialSkeletonAnimationInstance::PartialSkeletonAnimationInstance(PartialSkeletonAnimationResource* resource)
    : SingleChildBlendInstance(resource)
{
}

float PartialSkeletonAnimationInstance::GetDuration() const
{
    return PerSpeed(DurationOf(mChild.Get()), mSpeed);
}

// Scaled by the same factor as GetDuration, so the fraction a parent works out from the two is the
// child's own.
float PartialSkeletonAnimationInstance::GetTime() const
{
    return mChild != nullptr ? PerSpeed(mChild->GetTime(), mSpeed) : 0.0f;
}

void PartialSkeletonAnimationInstance::AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion,
                                                             float dt)
{
    UpdateControls(owner);
    AnimationInstance::Advance(owner, dt);
    if (mChild != nullptr)
    {
        // The child's step carries the speed: dt 0.1 at speed 2 moves it by 0.2. Its root motion
        // goes through whole, without regard to the blend amount.
        mChild->AdvanceWithRootMotion(owner, rootMotion, dt * mSpeed);
    }
}

uint32_t PartialSkeletonAnimationInstance::Evaluate(Pose& pose, uint32_t exclusionMask)
{
    const uint32_t written = mChild != nullptr ? mChild->Evaluate(pose, exclusionMask) : 0;
    // With no variable bound, the child's pose is used at full strength.
    if (mBlendVariable < 0)
    {
        return written;
    }
    Pose identity;
    MakeTemporary(identity, pose);
    // The weight is the share of identity: a blend amount of 0.25 leaves a quarter of the child's
    // pose, 1 leaves all of it and 0 leaves identity. The amount is not clamped here.
    pose.BlendExcluding(identity, exclusionMask, 1.0f - mBlendAmount);
    return written;
}

void PartialSkeletonAnimationInstance::UpdateControls(const AnimationStateContext* owner)
{
    if (mChild != nullptr)
    {
        mChild->UpdateControls(owner);
    }
    // Evaluate is given no owner, so the variable's value has to be kept from here until then.
    mBlendAmount = GetOwnerVariable(owner, mBlendVariable);
}

void PartialSkeletonAnimationInstance::Restart(const AnimationStateContext* owner)
{
    UpdateControls(owner);
    if (mChild != nullptr)
    {
        mChild->Restart(owner);
    }
}

void PartialSkeletonAnimationInstance::SetTime(float t)
{
    if (mChild != nullptr)
    {
        mChild->SetTime(t);
    }
}

void PartialSkeletonAnimationInstance::SetTimeFraction(float fraction)
{
    if (mChild != nullptr)
    {
        mChild->SetTimeFraction(fraction);
    }
}

// Time-mapped.

TimeMappedSkeletonAnimationInstance::TimeMappedSkeletonAnimationInstance(TimeMappedSkeletonAnimationResource* resource)
    : SingleChildBlendInstance(resource)
{
}

// The length comes from the resource and not from the child, whose position is set by the mapping.
float TimeMappedSkeletonAnimationInstance::GetDuration() const
{
    return PerSpeed(static_cast<const TimeMappedSkeletonAnimationResource*>(mResource.Get())->mDuration, mSpeed);
}

// The child is placed, not stepped, so no travel comes out here and the caller's root motion stays
// as it is. Evaluate puts the travel into the pose instead.
void TimeMappedSkeletonAnimationInstance::AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3&, float dt)
{
    UpdateControls(owner);
    AnimationInstance::Advance(owner, dt);
    if (mChild != nullptr)
    {
        mChild->SetTimeFraction(mMappedFraction);
    }
}

uint32_t TimeMappedSkeletonAnimationInstance::Evaluate(Pose& pose, uint32_t exclusionMask)
{
    if (mChild == nullptr)
    {
        return 0;
    }
    // Placed again because UpdateControls may have changed the fraction since the last advance.
    mChild->SetTimeFraction(mMappedFraction);
    const uint32_t written = mChild->Evaluate(pose, exclusionMask);
    if (mCompensateRoot == 0)
    {
        if (PoseRotTransRecord* root = pose.GetRootRecord())
        {
            // Travel up to the mapped point: a clip that covers 4 units, seen at fraction 0.25,
            // moves the root by 1. With mCompensateRoot set, the root stays where the child put
            // it.
            root->mTranslation += mChild->GetTotalDistance() * mMappedFraction;
        }
    }
    return written;
}

void TimeMappedSkeletonAnimationInstance::UpdateControls(const AnimationStateContext* owner)
{
    if (mChild != nullptr)
    {
        mChild->UpdateControls(owner);
    }
    // Set first, so that a missing owner or an unbound variable leaves the default fraction and
    // not a stale one.
    mMappedFraction = kUnmappedFraction;
    if (owner == nullptr || mMappingVariable < 0)
    {
        return;
    }
    const auto* resource = static_cast<const TimeMappedSkeletonAnimationResource*>(mResource.Get());
    const float time = resource->MapToTime(GetOwnerVariable(owner, mMappingVariable));
    const float length = resource->mAnimation != nullptr ? resource->mAnimation->GetLength() : 0.0f;
    // The mapped time becomes a share of the animation's length: 1.5 of 2 gives 0.75, and 3 of 2
    // is held at 1. No animation, or one of no length, gives 0.
    mMappedFraction = length > 0.0f ? std::clamp(time / length, 0.0f, 1.0f) : 0.0f;
}

// The child needs no restart, since the advance and Evaluate both place it from the mapped
// fraction.
void TimeMappedSkeletonAnimationInstance::Restart(const AnimationStateContext* owner)
{
    UpdateControls(owner);
    Rewind();
}

// Difference.

DifferenceAnimationInstance::DifferenceAnimationInstance(DifferenceAnimationResource* resource)
    : SkeletonAnimationInstance(resource)
{
}

DifferenceAnimationInstance::~DifferenceAnimationInstance() = default;

// The first child leads: duration and time are its own, and the second is made to follow it.
float DifferenceAnimationInstance::GetDuration() const
{
    return PerSpeed(DurationOf(mFirst.Get()), mSpeed);
}

float DifferenceAnimationInstance::GetTime() const
{
    return mFirst != nullptr ? PerSpeed(mFirst->GetTime(), mSpeed) : 0.0f;
}

void DifferenceAnimationInstance::AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion,
                                                        float dt)
{
    AnimationInstance::Advance(owner, dt);
    const float step = dt * mSpeed;
    Vector3 first;
    if (mFirst != nullptr)
    {
        mFirst->AdvanceWithRootMotion(owner, first, step);
    }
    Vector3 second;
    if (mSecond != nullptr)
    {
        // Before its duration is read, because a child's duration can depend on its controls, as a
        // directional child's does.
        mSecond->UpdateControls(owner);
        const float firstDuration = DurationOf(mFirst.Get());
        // The second child covers the same share of its length as the first. With lengths 2 and 3,
        // a step of 0.1 becomes 0.15, and both move by 5%.
        const float ratio = firstDuration > 0.0f ? mSecond->GetDuration() / firstDuration : 1.0f;
        mSecond->AdvanceWithRootMotion(owner, second, step * ratio);
        // Removes the drift that rounding and looping could build up. It must follow both
        // advances, and it can't replace the second one, which yields the motion to subtract.
        mSecond->SetTimeFraction(TimeFractionOf(mFirst.Get()));
    }
    rootMotion += first - second;
}

uint32_t DifferenceAnimationInstance::Evaluate(Pose& pose, uint32_t exclusionMask)
{
    const uint32_t first = mFirst != nullptr ? mFirst->Evaluate(pose, exclusionMask) : 0;
    Pose subtracted;
    MakeTemporary(subtracted, pose);
    const uint32_t second = mSecond != nullptr ? mSecond->Evaluate(subtracted, exclusionMask) : 0;
    pose.Subtract(subtracted, exclusionMask);
    // A channel counts as written when both children wrote it: 011 and 110 give 010. If either
    // child is missing, the result is 0.
    return first & second;
}

void DifferenceAnimationInstance::UpdateControls(const AnimationStateContext* owner)
{
    for (SkeletonAnimationInstance* child : {mFirst.Get(), mSecond.Get()})
    {
        if (child != nullptr)
        {
            child->UpdateControls(owner);
        }
    }
}

void DifferenceAnimationInstance::Restart(const AnimationStateContext* owner)
{
    UpdateControls(owner);
    for (SkeletonAnimationInstance* child : {mFirst.Get(), mSecond.Get()})
    {
        if (child != nullptr)
        {
            child->Restart(owner);
        }
    }
}

// The first child takes the time and the second takes the fraction this leaves the first at, as
// their lengths may differ. The order matters.
void DifferenceAnimationInstance::SetTime(float t)
{
    if (mFirst != nullptr)
    {
        mFirst->SetTime(t);
    }
    if (mSecond != nullptr)
    {
        mSecond->SetTimeFraction(TimeFractionOf(mFirst.Get()));
    }
}

void DifferenceAnimationInstance::SetTimeFraction(float fraction)
{
    for (SkeletonAnimationInstance* child : {mFirst.Get(), mSecond.Get()})
    {
        if (child != nullptr)
        {
            child->SetTimeFraction(fraction);
        }
    }
}

void DifferenceAnimationInstance::SetLoopMode(int32_t mode)
{
    SkeletonAnimationInstance::SetLoopMode(mode);
    for (SkeletonAnimationInstance* child : {mFirst.Get(), mSecond.Get()})
    {
        if (child != nullptr)
        {
            child->SetLoopMode(mode);
        }
    }
}

void DifferenceAnimationInstance::Play()
{
    SkeletonAnimationInstance::Play();
    for (SkeletonAnimationInstance* child : {mFirst.Get(), mSecond.Get()})
    {
        if (child != nullptr)
        {
            child->Play();
        }
    }
}

void DifferenceAnimationInstance::Stop()
{
    SkeletonAnimationInstance::Stop();
    for (SkeletonAnimationInstance* child : {mFirst.Get(), mSecond.Get()})
    {
        if (child != nullptr)
        {
            child->Stop();
        }
    }
}

Vector3 DifferenceAnimationInstance::GetTotalDistance() const
{
    return mFirst != nullptr ? mFirst->GetTotalDistance() : Vector3::Zero;
}

// Directional.

DirectionalAnimationInstance::DirectionalAnimationInstance(DirectionalAnimationResource* resource)
    : SkeletonAnimationInstance(resource), mLastDirection(FLT_MAX)
{
}

DirectionalAnimationInstance::~DirectionalAnimationInstance() = default;

const DirectionalAnimationResource& DirectionalAnimationInstance::Resource() const
{
    return *static_cast<const DirectionalAnimationResource*>(mResource.Get());
}

// Returns null for an index out of range, so callers may pass a negative mCurrent or one past the
// last child.
SkeletonAnimationInstance* DirectionalAnimationInstance::Child(int index) const
{
    return index >= 0 && index < mChildren.GetCount() ? mChildren[index].Get() : nullptr;
}

// The upper neighbour of the current child while the direction lies between the two. At fraction
// 0, or on the last child, there is none.
SkeletonAnimationInstance* DirectionalAnimationInstance::NextInPlay() const
{
    return mCurrent >= 0 && mCurrent < mChildren.GetCount() - 1 && mFraction != 0.0f ? Child(mCurrent + 1) : nullptr;
}

void DirectionalAnimationInstance::SetDirectionVariable(int32_t index)
{
    mDirectionVariable = index;
    // Forces the next UpdateControls to do its work; otherwise a new variable that happens to hold
    // the old value would be taken as no change.
    mLastDirection = FLT_MAX;
}

// Fills the slots the blend needs: index 2 with fraction 0.3 needs 2 and 3, with fraction 0 just
// 2. Children already made are kept along with their time, and slots outside the array are passed
// over.
void DirectionalAnimationInstance::EnsureChildren(const AnimationStateContext* owner, int index, float fraction)
{
    const int last = fraction > 0.0f ? index + 1 : index;
    for (int i = index; i <= last; ++i)
    {
        if (i >= 0 && i < mChildren.GetCount() && mChildren[i] == nullptr)
        {
            mChildren[i] = Resource().CreateSegmentInstance(owner, i);
        }
    }
}

void DirectionalAnimationInstance::Resegment(const AnimationStateContext* owner)
{
    if (mChildren.IsEmpty())
    {
        return;
    }
    int index = 0;
    float fraction = 0.0f;
    Resource().FindSegment(mDirection, index, fraction);
    // Stored before the early return, since the direction can move within a segment and change the
    // fraction alone.
    mFraction = fraction;
    if (index == mCurrent)
    {
        return;
    }
    EnsureChildren(owner, index, fraction);
    SkeletonAnimationInstance* old = Child(mCurrent);
    // With speed sync the new child takes over at the old one's fraction, so the motion carries on
    // in phase. This has to happen while mCurrent still names the old child.
    if (old != nullptr && Resource().mSpeedSync && Child(index) != nullptr)
    {
        Child(index)->SetTimeFraction(TimeFractionOf(old));
    }
    mCurrent = index;
}

void DirectionalAnimationInstance::UpdateControls(const AnimationStateContext* owner)
{
    const float value = GetOwnerVariable(owner, mDirectionVariable);
    mDirection = value;
    // An unchanged value skips the children's controls too; when two children are blended, the
    // advance updates them itself.
    if (value == mLastDirection)
    {
        return;
    }
    mLastDirection = value;
    Resegment(owner);
    // Needed even after Resegment, which returns early when the index is the same: going from
    // fraction 0 to 0.3 in one segment calls for the upper child for the first time.
    EnsureChildren(owner, mCurrent, mFraction);
    if (SkeletonAnimationInstance* current = Child(mCurrent))
    {
        current->UpdateControls(owner);
    }
    if (SkeletonAnimationInstance* next = NextInPlay())
    {
        next->UpdateControls(owner);
    }
}

uint32_t DirectionalAnimationInstance::GetChannelMask() const
{
    // Before a segment has been picked there are no children to ask, so the instance's own mask
    // stands.
    if (mCurrent < 0)
    {
        return mChannelMask;
    }
    uint32_t mask = Child(mCurrent) != nullptr ? Child(mCurrent)->GetChannelMask() : 0;
    // Uses the same threshold as Evaluate, so the mask covers the children that reach the pose. A
    // composite relies on it to decide which channels a layer hides.
    if (mFraction >= kMinFraction && Child(mCurrent + 1) != nullptr)
    {
        mask |= Child(mCurrent + 1)->GetChannelMask();
    }
    return mask & mChannelMask;
}

float DirectionalAnimationInstance::GetDuration() const
{
    const float current = DurationOf(Child(mCurrent));
    // Falling back to the current length makes the mix below return it unchanged. With lengths 1
    // and 2 at fraction 0.25 the mix is 1.25, and speed 2 reports 0.625.
    const float next = NextInPlay() != nullptr ? NextInPlay()->GetDuration() : current;
    return PerSpeed(current + (next - current) * mFraction, mSpeed);
}

float DirectionalAnimationInstance::GetTime() const
{
    const SkeletonAnimationInstance* child = Child(mCurrent);
    const float current = child != nullptr ? child->GetTime() : 0.0f;
    const float next = NextInPlay() != nullptr ? NextInPlay()->GetTime() : current;
    return PerSpeed(current + (next - current) * mFraction, mSpeed);
}

void DirectionalAnimationInstance::AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion,
                                                         float dt)
{
    UpdateControls(owner);
    AnimationInstance::Advance(owner, dt);
    SkeletonAnimationInstance* a = Child(mCurrent);
    if (a == nullptr)
    {
        return;
    }
    const float step = dt * mSpeed;
    const float durationA = a->GetDuration();
    SkeletonAnimationInstance* b = NextInPlay();
    SkeletonAnimationInstance* reference =
        mReferenceIndex != mCurrent && (b == nullptr || mReferenceIndex != mCurrent + 1) ? Child(mReferenceIndex)
                                                                                         : nullptr;
    if (b != nullptr)
    {
        a->UpdateControls(owner);
        b->UpdateControls(owner);
        const float durationB = b->GetDuration();
        // Both children are stepped by the same share of their lengths. With lengths 1 and 2 at
        // fraction 0.5 the blended length is 1.5, so a step of 0.3 becomes 0.2 and 0.4, and each
        // moves by 20%.
        const float blended = durationA + mFraction * (durationB - durationA);
        const float stepA = blended > 0.0f ? step * durationA / blended : step;
        const float stepB = blended > 0.0f ? step * durationB / blended : step;
        Vector3 motionA;
        Vector3 motionB;
        a->AdvanceWithRootMotion(owner, motionA, stepA);
        b->AdvanceWithRootMotion(owner, motionB, stepB);
        rootMotion += motionA + (motionB - motionA) * mFraction;
        // Holds the upper child to the current one's phase, after its own step has given its
        // motion.
        b->SetTimeFraction(TimeFractionOf(a));
        if (reference != nullptr)
        {
            reference->UpdateControls(owner);
        }
    }
    else
    {
        a->AdvanceWithRootMotion(owner, rootMotion, step);
    }
    if (reference != nullptr)
    {
        // Scales the step by the reference's length over the current child's. Its travel is taken
        // off the result, and its phase is then set to the current child's.
        const float ratio = durationA > 0.0f ? reference->GetDuration() / durationA : 1.0f;
        Vector3 motion;
        reference->AdvanceWithRootMotion(owner, motion, step * ratio);
        rootMotion -= motion;
        reference->SetTimeFraction(TimeFractionOf(a));
    }
}

uint32_t DirectionalAnimationInstance::Evaluate(Pose& pose, uint32_t exclusionMask)
{
    SkeletonAnimationInstance* current = Child(mCurrent);
    uint32_t written = current != nullptr ? current->Evaluate(pose, exclusionMask) : 0;
    // The reference pose is taken off for an additive instance that has a child at
    // mReferenceIndex; otherwise the blend is the result.
    const bool referenceActive = IsAdditive() && Child(mReferenceIndex) != nullptr;
    Pose reference;
    bool referenceFilled = false;
    if (referenceActive && mReferenceIndex == mCurrent)
    {
        // Copied now because the blend below overwrites pose, and the reference must be the
        // current child's pose alone.
        reference.CopyFrom(pose);
        referenceFilled = true;
    }
    SkeletonAnimationInstance* next = Child(mCurrent + 1);
    // A fraction above 0 but below kMinFraction still steps the upper child in the advance, yet
    // leaves the pose to the current child.
    if (mFraction >= kMinFraction && next != nullptr)
    {
        Pose blended;
        MakeTemporary(blended, pose);
        // Narrowed to the channels both children wrote.
        written &= next->Evaluate(blended, exclusionMask);
        if (referenceActive && mReferenceIndex == mCurrent + 1)
        {
            // The upper child's pose is at hand before blending, so the reference need not be
            // evaluated a second time.
            reference.CopyFrom(blended);
            referenceFilled = true;
        }
        pose.BlendExcluding(blended, exclusionMask, mFraction);
    }
    // The reference is neither of the blended children, so it gets an evaluation of its own.
    if (referenceActive && !referenceFilled)
    {
        MakeTemporary(reference, pose);
        Child(mReferenceIndex)->Evaluate(reference, exclusionMask);
        referenceFilled = true;
    }
    if (referenceFilled)
    {
        pose.Subtract(reference, exclusionMask);
    }
    return written;
}

void DirectionalAnimationInstance::Restart(const AnimationStateContext* owner)
{
    // Comes first so that the children for the present direction exist before the restart goes
    // round. The restart reaches all children made so far, in play or not.
    UpdateControls(owner);
    Rewind();
    ForEachChild(mChildren, [owner](SkeletonAnimationInstance& child) { child.Restart(owner); });
}

void DirectionalAnimationInstance::SetTime(float t)
{
    ForEachChild(mChildren, [t](SkeletonAnimationInstance& child) { child.SetTime(t); });
}

void DirectionalAnimationInstance::SetTimeFraction(float fraction)
{
    ForEachChild(mChildren, [fraction](SkeletonAnimationInstance& child) { child.SetTimeFraction(fraction); });
}

void DirectionalAnimationInstance::SetLoopMode(int32_t mode)
{
    SkeletonAnimationInstance::SetLoopMode(mode);
    ForEachChild(mChildren, [mode](SkeletonAnimationInstance& child) { child.SetLoopMode(mode); });
}

void DirectionalAnimationInstance::Play()
{
    SkeletonAnimationInstance::Play();
    ForEachChild(mChildren, [](SkeletonAnimationInstance& child) { child.Play(); });
}

void DirectionalAnimationInstance::Stop()
{
    SkeletonAnimationInstance::Stop();
    ForEachChild(mChildren, [](SkeletonAnimationInstance& child) { child.Stop(); });
}

Vector3 DirectionalAnimationInstance::GetTotalDistance() const
{
    const SkeletonAnimationInstance* child = Child(mCurrent);
    const Vector3 current = child != nullptr ? child->GetTotalDistance() : Vector3::Zero;
    const Vector3 next = NextInPlay() != nullptr ? NextInPlay()->GetTotalDistance() : current;
    return current + (next - current) * mFraction;
}

// Composite.

CompositeSkeletonAnimationInstance::CompositeSkeletonAnimationInstance(CompositeSkeletonAnimationResource* resource)
    : SkeletonAnimationInstance(resource)
{
}

CompositeSkeletonAnimationInstance::~CompositeSkeletonAnimationInstance() = default;

const CompositeSkeletonAnimationResource& CompositeSkeletonAnimationInstance::Resource() const
{
    return *static_cast<const CompositeSkeletonAnimationResource*>(mResource.Get());
}

// Picks the child that stands for the composite's duration, time and distance: the one the
// resource names, or entry 0 when that index is out of range or its child is missing. The advance
// and Evaluate start from entry 0 whatever the index.
SkeletonAnimationInstance* CompositeSkeletonAnimationInstance::BaseChild() const
{
    const int index = Resource().mBaseAnimationIndex;
    if (index >= 0 && index < mEntries.GetCount() && mEntries[index].mChild != nullptr)
    {
        return mEntries[index].mChild.Get();
    }
    return mEntries.IsEmpty() ? nullptr : mEntries[0].mChild.Get();
}

Counted<SkeletonAnimationInstance>
CompositeSkeletonAnimationInstance::MakeLayerChild(int index, const AnimationStateContext* owner) const
{
    // Entries and the resource's records run in parallel, so one index serves both.
    const CompositeSkeletonAnimationResource::AnimationInfo& record = Resource().mAnimationInfo[index];
    Counted<SkeletonAnimationInstance> child = CreateChildInstance(record.GetAnimation(), owner);
    if (child == nullptr)
    {
        return nullptr;
    }
    // The layer's record sets these on the fresh child, so the same animation can be additive in
    // one layer and replacing in another.
    child->SetAdditive(record.mAdditive);
    child->SetSpeed(record.mSpeed);
    child->SetCompensateRoot(record.mCompensateRoot);
    return child;
}

float CompositeSkeletonAnimationInstance::GetDuration() const
{
    return PerSpeed(DurationOf(BaseChild()), mSpeed);
}

float CompositeSkeletonAnimationInstance::GetTime() const
{
    const SkeletonAnimationInstance* base = BaseChild();
    return base != nullptr ? PerSpeed(base->GetTime(), mSpeed) : 0.0f;
}

void CompositeSkeletonAnimationInstance::AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion,
                                                               float dt)
{
    AnimationInstance::Advance(owner, dt);
    if (mEntries.IsEmpty())
    {
        return;
    }
    const float step = dt * mSpeed;
    SkeletonAnimationInstance* base = mEntries[0].mChild.Get();
    if (base != nullptr)
    {
        base->AdvanceWithRootMotion(owner, rootMotion, step);
    }
    // Read after the base has moved, so that synced layers land on its new position and not the
    // last one.
    const float fraction = TimeFractionOf(base);
    const float baseDuration = DurationOf(base);
    const CompositeSkeletonAnimationResource& resource = Resource();
    for (int i = 1; i < mEntries.GetCount(); ++i)
    {
        Entry& entry = mEntries[i];
        const CompositeSkeletonAnimationResource::AnimationInfo& record = resource.mAnimationInfo[i];
        // A layer tied to a variable is off while that variable is exactly 0; an unbound layer is
        // not switched here.
        const bool switchedOff = entry.mVariable >= 0 && GetOwnerVariable(owner, entry.mVariable) == 0.0f;
        if (entry.mChild != nullptr && switchedOff)
        {
            // Dropped, not paused: when the variable turns non-zero again, a new child is made and
            // the old one's time is gone.
            entry.mChild = nullptr;
            continue;
        }
        if (entry.mChild == nullptr)
        {
            // A missing child is made here just for a layer with a condition, not marked as always
            // on, whose bound variable is non-zero. Other empty layers stay empty.
            if (record.mCondition.GetLength() == 0 || record.IsAlways() || entry.mVariable < 0 || switchedOff)
            {
                continue;
            }
            entry.mChild = MakeLayerChild(i, owner);
            if (entry.mChild == nullptr)
            {
                continue;
            }
        }
        if (record.mSync)
        {
            // The layer's duration can depend on its controls, so they are refreshed before the
            // ratio is taken.
            entry.mChild->UpdateControls(owner);
            // With a base length of 2 and a layer length of 1, a step of 0.1 becomes 0.05, so both
            // move by 5%. A base of no length leaves the step as it is.
            const float ratio = baseDuration > 0.0f ? entry.mChild->GetDuration() / baseDuration : 1.0f;
            entry.mChild->AdvanceWithRootMotion(owner, rootMotion, step * ratio);
            entry.mChild->SetTimeFraction(fraction);
        }
        else
        {
            entry.mChild->AdvanceWithRootMotion(owner, rootMotion, step);
        }
    }
}

uint32_t CompositeSkeletonAnimationInstance::Evaluate(Pose& pose, uint32_t exclusionMask)
{
    const int count = mEntries.GetCount();
    if (count == 0)
    {
        return 0;
    }
    SkeletonAnimationInstance* base = mEntries[0].mChild.Get();
    if (count == 1)
    {
        return base != nullptr ? base->Evaluate(pose, exclusionMask) : 0;
    }
    // Each entry gets its own mask of channels it need not produce. The top one starts with the
    // caller's mask, and the walk goes down from there.
    Array<uint32_t> exclusions(count, exclusionMask);
    for (int i = count - 1; i > 0; --i)
    {
        const SkeletonAnimationInstance* child = mEntries[i].mChild.Get();
        exclusions[i - 1] = exclusions[i];
        // A replacing layer hides its channels from all entries below it. If layer 2 replaces 100
        // and layer 1 replaces 010, the masks from the top are 000, 100 and 110. An additive layer
        // hides nothing, because it needs the pose beneath to add to.
        if (child != nullptr && !child->IsAdditive())
        {
            exclusions[i - 1] |= child->GetChannelMask();
        }
    }
    uint32_t written = base != nullptr ? base->Evaluate(pose, exclusions[0]) : 0;
    Pose layer;
    for (int i = 1; i < count; ++i)
    {
        SkeletonAnimationInstance* child = mEntries[i].mChild.Get();
        if (child == nullptr)
        {
            continue;
        }
        // The one layer pose is reused, so it must be put back to identity or the last layer's
        // channels would linger.
        MakeTemporary(layer, pose);
        written |= child->Evaluate(layer, exclusions[i]);
        // Channels to keep from the pose so far: those excluded for this layer, and those the
        // layer does not drive.
        const uint32_t keep = exclusions[i] | ~child->GetChannelMask();
        if (child->IsAdditive())
        {
            pose.Add(layer, keep);
        }
        else
        {
            pose.CopyExcluding(layer, keep);
        }
    }
    return written;
}

void CompositeSkeletonAnimationInstance::UpdateControls(const AnimationStateContext* owner)
{
    for (Entry& entry : mEntries)
    {
        if (entry.mChild != nullptr)
        {
            entry.mChild->UpdateControls(owner);
        }
    }
}

void CompositeSkeletonAnimationInstance::Restart(const AnimationStateContext* owner)
{
    UpdateControls(owner);
    // Just the base restarts. Synced layers take up its fraction at the next advance, while the
    // others keep their own time.
    if (!mEntries.IsEmpty() && mEntries[0].mChild != nullptr)
    {
        mEntries[0].mChild->Restart(owner);
    }
}

void CompositeSkeletonAnimationInstance::SetTime(float t)
{
    if (!mEntries.IsEmpty() && mEntries[0].mChild != nullptr)
    {
        mEntries[0].mChild->SetTime(t);
    }
}

void CompositeSkeletonAnimationInstance::SetTimeFraction(float fraction)
{
    for (Entry& entry : mEntries)
    {
        if (entry.mChild != nullptr)
        {
            entry.mChild->SetTimeFraction(fraction);
        }
    }
}

void CompositeSkeletonAnimationInstance::Play()
{
    SkeletonAnimationInstance::Play();
    for (Entry& entry : mEntries)
    {
        if (entry.mChild != nullptr)
        {
            entry.mChild->Play();
        }
    }
}

void CompositeSkeletonAnimationInstance::Stop()
{
    SkeletonAnimationInstance::Stop();
    for (Entry& entry : mEntries)
    {
        if (entry.mChild != nullptr)
        {
            entry.mChild->Stop();
        }
    }
}

Vector3 CompositeSkeletonAnimationInstance::GetTotalDistance() const
{
    const SkeletonAnimationInstance* base = BaseChild();
    return base != nullptr ? base->GetTotalDistance() : Vector3::Zero;
}

// Sequential.

SequentialSkeletonAnimationInstance::SequentialSkeletonAnimationInstance(SequentialSkeletonAnimationResource* resource)
    : SkeletonAnimationInstance(resource)
{
}

SequentialSkeletonAnimationInstance::~SequentialSkeletonAnimationInstance() = default;

float SequentialSkeletonAnimationInstance::GetDuration() const
{
    float sum = 0.0f;
    for (const Counted<SkeletonAnimationInstance>& child : mChildren)
    {
        // Children are used without a null test here and in Segment, so the list must hold no
        // empty entries.
        sum += child->GetDuration();
    }
    return PerSpeed(sum, mSpeed);
}

// Finds the child that plays at t, given in the children's time, that is, with the speed already
// applied. With lengths 1, 2 and 3, t = 0.5 gives 0, t = 2.5 gives 1 and t = 3.5 gives 2; a t
// exactly on a boundary belongs to the later child.
int SequentialSkeletonAnimationInstance::Segment(float t) const
{
    const int count = mChildren.GetCount();
    // A looping first child does not end, so nothing after it can be reached.
    if (count < 2 || mChildren[0]->GetLoopMode() == kLoopModeOn)
    {
        return 0;
    }
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        sum += mChildren[i]->GetDuration();
        if (t < sum)
        {
            return i;
        }
        // The next child holds from here on if it is the last or loops, so its length is not asked
        // for. This is why a t past the total still gives a valid index.
        if (i + 1 == count - 1 || mChildren[i + 1]->GetLoopMode() == kLoopModeOn)
        {
            return i + 1;
        }
    }
    return count - 1;
}

void SequentialSkeletonAnimationInstance::AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion,
                                                                float dt)
{
    UpdateControls(owner);
    AnimationInstance::Advance(owner, dt);
    if (mChildren.IsEmpty())
    {
        return;
    }
    // Picked after the instance's own clock has moved. mTime runs without the speed, which is why
    // it is multiplied in here.
    mCurrent = Segment(mSpeed * mTime);
    // The whole step goes to the child just picked, even if the step crossed a boundary.
    mChildren[mCurrent]->AdvanceWithRootMotion(owner, rootMotion, dt * mSpeed);
}

uint32_t SequentialSkeletonAnimationInstance::Evaluate(Pose& pose, uint32_t exclusionMask)
{
    // Uses the child chosen by the last advance or SetTime; this call does not pick again.
    return mChildren.IsEmpty() ? 0 : mChildren[mCurrent]->Evaluate(pose, exclusionMask);
}

void SequentialSkeletonAnimationInstance::UpdateControls(const AnimationStateContext* owner)
{
    ForEachChild(mChildren, [owner](SkeletonAnimationInstance& child) { child.UpdateControls(owner); });
}

void SequentialSkeletonAnimationInstance::Restart(const AnimationStateContext* owner)
{
    UpdateControls(owner);
    Rewind();
}

void SequentialSkeletonAnimationInstance::SetTime(float t)
{
    SkeletonAnimationInstance::SetTime(t);
    if (!mChildren.IsEmpty())
    {
        // Picked again at once, so an Evaluate with no advance between uses the child for the new
        // time.
        mCurrent = Segment(mSpeed * t);
    }
}

void SequentialSkeletonAnimationInstance::Play()
{
    SkeletonAnimationInstance::Play();
    ForEachChild(mChildren, [](SkeletonAnimationInstance& child) { child.Play(); });
}

void SequentialSkeletonAnimationInstance::Stop()
{
    SkeletonAnimationInstance::Stop();
    ForEachChild(mChildren, [](SkeletonAnimationInstance& child) { child.Stop(); });
}

// The distance of the current child alone, not the sum over the sequence.
Vector3 SequentialSkeletonAnimationInstance::GetTotalDistance() const
{
    return mChildren.IsEmpty() ? Vector3::Zero : mChildren[mCurrent]->GetTotalDistance();
}
