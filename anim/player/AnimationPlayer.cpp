/*
 * Keeps a binary tree of playing skeletal animations and turns it into one pose. Starts and stops,
 * run at once or from a time-sorted queue, reshape the tree: layers hang in a chain along the
 * second children, and the base, a leaf or a cross-fade, ends it. Update advances the tree in
 * sub-steps that end where a queued command is due, and adds up the root motion. EvaluatePose then
 * walks the same tree and mixes the leaves' poses under bone set masks. Both passes can delete
 * nodes whose fade has settled, so functions that may remove a node take its slot by reference.
 */
#include "anim/player/AnimationPlayer.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/statemachine/AnimationResource.h"
#include "base/system/Assert.h"
#include "base/system/Report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr const char* kReportCategory = "anim";
// Times closer than this count as the same moment.
constexpr double kTimeEpsilon = 1e-12;
// Fades shorter than 2^-19 seconds cannot run: the cross-fade settles at once.
constexpr float kShortestFade = 1.0f / 524288.0f;
// The parent index that ends a bone's chain of ancestors.
constexpr uint8_t kNoParent = 255;

// A bone is named until the first evaluation, when ResolveAlignmentBone turns the name into an
// index with the known flag; either form counts, so the answer is right before and after that
// step.
bool HasAlignmentBone(uint32_t flags, const String& name)
{
    return (flags & kAlignBoneKnown) != 0 || name.GetLength() != 0;
}

bool HasAlignmentBone(const AnimationPlayerNode& node)
{
    return HasAlignmentBone(node.mAlignment, node.mAlignmentBone);
}

// The slot holding the node below the last layer of the chain that starts in slot.
AnimationPlayerNode** BaseSlot(AnimationPlayerNode** slot)
{
    // The result is the address of the pointer, not the node, so a caller can put a new base under
    // the layers without knowing which parent holds it. For an empty tree it is the given slot
    // itself.
    while (*slot != nullptr && (*slot)->IsLayer())
    {
        slot = &(*slot)->mSecond;
    }
    return slot;
}

// Replaces the node in slot by the child kept (taken out of the node first) and destroys the rest.
void ReplaceByChild(AnimationPlayerNode*& slot, AnimationPlayerNode*& child)
{
    // The order matters: child is a reference into the node about to be deleted, and the node's
    // destructor deletes both children. The pointer is therefore read and cleared first. A null
    // child is allowed and leaves the slot empty.
    AnimationPlayerNode* kept = child;
    child = nullptr;
    delete slot;
    slot = kept;
}

// Position in the clip as a share of its duration, so that clips of different lengths can be
// compared: 0.5 s into 2 s is 0.25. A zero duration gives 0 instead of a division by zero.
float TimeFraction(const SkeletonAnimationInstance& instance)
{
    const float duration = instance.GetDuration();
    return duration > 0.0f ? instance.GetTime() / duration : 0.0f;
}

template <typename Visit>
void ForEachInstance(AnimationPlayerNode* node, const Visit& visit)
{
    if (node == nullptr)
    {
        return;
    }
    if (node->mInstance != nullptr)
    {
        visit(*node->mInstance);
    }
    ForEachInstance(node->mFirst, visit);
    ForEachInstance(node->mSecond, visit);
}

// Bone 0 stands for the root here. Without a skeleton or flags the result is 0, which matches no
// mask, so an override layer then leaves the root motion of the chain below it alone.
uint32_t RootBoneSets(const Pose& pose)
{
    const Skeleton* skeleton = pose.GetSkeleton();
    if (skeleton == nullptr || skeleton->GetBoneSetFlags().IsEmpty())
    {
        return 0;
    }
    return skeleton->GetBoneSetFlags()[0];
}

// Moves a fade's progress by dt; it settles at the end its fade time runs towards.
void AdvanceFade(AnimationPlayerNode& node, float dt)
{
    if (node.mSettled)
    {
        return;
    }
    // Without a fade time there is nothing to divide by; the fade jumps to its end.
    if (node.mFadeTime == 0.0f)
    {
        node.mProgress = 1.0f;
        node.mSettled = true;
        return;
    }
    // The sign of the fade time gives the direction: with dt 0.1, a fade time of 0.5 adds 0.2 and
    // one of -0.5 takes 0.2 away.
    node.mProgress += dt / node.mFadeTime;
    if (node.mProgress < 0.0f)
    {
        node.mProgress = 0.0f;
        // Reaching 0 completes only a fade that runs down, and reaching 1 only one that runs up.
        // At the other end the progress is merely clamped and the fade goes on.
        node.mSettled = node.mFadeTime < 0.0f;
    }
    else if (node.mProgress >= 1.0f)
    {
        node.mProgress = 1.0f;
        node.mSettled = node.mFadeTime > 0.0f;
    }
}

// Advances the subtree in slot by dt and returns the bone sets it drives; nodes whose fade completed are replaced.
uint32_t UpdateNode(AnimationPlayerNode*& slot, const Pose& pose, const AnimationStateContext* owner, float dt)
{
    // Children are updated before their parent combines their root motion, and the slot may hold a
    // different node, or none, afterwards. Callers must read the slot again rather than keep the
    // old node pointer.
    AnimationPlayerNode* node = slot;
    if (node == nullptr)
    {
        return 0;
    }
    // Root motion covers one sub-step only; Update sums it over the steps.
    node->mRootMotion = Vector3::Zero;
    if (node->mKind == AnimationPlayerNode::kLeaf)
    {
        if (node->mInstance == nullptr)
        {
            return 0;
        }
        node->mInstance->AdvanceWithRootMotion(owner, node->mRootMotion, dt);
        return node->mInstance->GetChannelMask();
    }
    AdvanceFade(*node, dt);
    if (node->mKind == AnimationPlayerNode::kCrossFade)
    {
        AnimationPlayerNode* newestA = node->mFirst != nullptr ? node->mFirst->NewestLeaf() : nullptr;
        AnimationPlayerNode* newestB = node->mSecond != nullptr ? node->mSecond->NewestLeaf() : nullptr;
        const bool synchronised = node->mSynchronise && newestA != nullptr && newestB != nullptr &&
                                  newestA->mInstance != nullptr && newestB->mInstance != nullptr;
        float dtA = dt;
        float dtB = dt;
        if (synchronised)
        {
            const float durationA = newestA->mInstance->GetDuration();
            const float durationB = newestB->mInstance->GetDuration();
            // Both sides move through the same share of their cycle. With durations 1 and 2 at
            // progress 0.5 the blended length is 1.5, so a dt of 0.03 becomes 0.02 and 0.04, which
            // is 2% of either clip.
            const float blended = durationA + node->mProgress * (durationB - durationA);
            if (blended > 0.0f)
            {
                dtA = dt * durationA / blended;
                dtB = dt * durationB / blended;
            }
        }
        uint32_t mask = UpdateNode(node->mFirst, pose, owner, dtA);
        mask |= UpdateNode(node->mSecond, pose, owner, dtB);
        // The children are tested again because their updates may have replaced them. Setting the
        // incoming side to the outgoing side's fraction removes any drift the scaled steps leave
        // between the two.
        if (synchronised && node->mFirst != nullptr && node->mSecond != nullptr)
        {
            const float fraction = TimeFraction(*node->mFirst->NewestLeaf()->mInstance);
            ForEachInstance(node->mSecond,
                            [fraction](SkeletonAnimationInstance& instance) { instance.SetTimeFraction(fraction); });
        }
        const Vector3 motionA = node->mFirst != nullptr ? node->mFirst->mRootMotion : Vector3::Zero;
        const Vector3 motionB = node->mSecond != nullptr ? node->mSecond->mRootMotion : Vector3::Zero;
        // With an alignment bone the outgoing side alone moves the root, since the incoming pose
        // is being placed against it.
        node->mRootMotion = HasAlignmentBone(*node)
                                ? motionA
                                : motionA + (motionB - motionA) * EvaluateBlendCurve(node->mCurve, node->mProgress);
        if (node->mSettled)
        {
            // Instances that were held for the length of the fade start to run now that it is
            // complete.
            if (node->mResume)
            {
                ForEachInstance(node->mSecond, [](SkeletonAnimationInstance& instance) { instance.Play(); });
                node->mResume = false;
            }
            // An aligned fade stays in the tree after it settles: EvaluateCrossFade still has to
            // move the alignment offset into the root motion, and removes the node once it has
            // done so.
            if (!HasAlignmentBone(*node))
            {
                // Saved before the node is deleted, then given to the child that takes its place,
                // because the caller reads this step's motion from whatever the slot holds.
                const Vector3 motion = node->mRootMotion;
                ReplaceByChild(slot, node->mSecond);
                if (slot != nullptr)
                {
                    slot->mRootMotion = motion;
                }
            }
        }
        return mask;
    }
    // The layer has faded out. The chain below takes its slot and has not been advanced in this
    // call yet, so it gets the whole dt here.
    if (node->mSettled && node->mFadeTime < 0.0f)
    {
        ReplaceByChild(slot, node->mSecond);
        return UpdateNode(slot, pose, owner, dt);
    }
    const uint32_t contentMask = UpdateNode(node->mFirst, pose, owner, dt);
    UpdateNode(node->mSecond, pose, owner, dt);
    const Vector3 chainMotion = node->mSecond != nullptr ? node->mSecond->mRootMotion : Vector3::Zero;
    node->mRootMotion = chainMotion;
    // Only an override layer whose content drives the root bone's sets takes part in the root
    // motion, in proportion to its progress: at 0.25 it is a quarter of the content's motion and
    // three quarters of the chain's. Otherwise the chain's motion stands.
    if (node->mKind == AnimationPlayerNode::kOverrideLayer && (contentMask & RootBoneSets(pose)) != 0)
    {
        const Vector3 contentMotion = node->mFirst != nullptr ? node->mFirst->mRootMotion : Vector3::Zero;
        node->mRootMotion = chainMotion + (contentMotion - chainMotion) * node->mProgress;
    }
    return contentMask;
}

// Answers for a whole subtree: both children must be finished, and a cross-fade must also have
// settled. A leaf without an instance counts as finished, while an inner node lacking a child does
// not. The node itself must not be null.
bool IsNodeFinished(const AnimationPlayerNode* node)
{
    if (node->mKind == AnimationPlayerNode::kLeaf)
    {
        if (node->mInstance == nullptr)
        {
            return true;
        }
        const int32_t state = node->mInstance->GetPlayState();
        return state == AnimationInstance::kStopped || state == AnimationInstance::kFinished;
    }
    if (node->mFirst == nullptr || node->mSecond == nullptr)
    {
        return false;
    }
    if (node->mKind == AnimationPlayerNode::kCrossFade && !node->mSettled)
    {
        return false;
    }
    return IsNodeFinished(node->mFirst) && IsNodeFinished(node->mSecond);
}

// The second child is searched first, so if a tag occurs twice, the incoming side of a fade wins
// over the outgoing one, and the chain below a layer wins over the layer's own content.
SkeletonAnimationInstance* FindTagged(const AnimationPlayerNode* node, const void* id)
{
    if (node == nullptr)
    {
        return nullptr;
    }
    if (node->mKind == AnimationPlayerNode::kLeaf)
    {
        return node->mTag == id ? node->mInstance.Get() : nullptr;
    }
    if (SkeletonAnimationInstance* found = FindTagged(node->mSecond, id))
    {
        return found;
    }
    return FindTagged(node->mFirst, id);
}

bool IsLeafTagged(const AnimationPlayerNode* node, const void* id)
{
    return node != nullptr && node->mKind == AnimationPlayerNode::kLeaf && node->mTag == id;
}

bool NewestTagged(AnimationPlayerNode* node, const void* id)
{
    return node != nullptr && IsLeafTagged(node->NewestLeaf(), id);
}

// The leaf tagged id on the chain of second children that starts at node, or null.
AnimationPlayerNode* TaggedAlongChain(AnimationPlayerNode* node, const void* id)
{
    for (; node != nullptr; node = node->mSecond)
    {
        if (IsLeafTagged(node, id))
        {
            return node;
        }
    }
    return nullptr;
}

// Walks down the layers and then treats the base. A layer matches by the newest leaf of its
// content; in the base only a leaf or a direct child of a cross-fade matches. The fade time is
// used for layers alone: a match in the base is removed at once.
void StopInChain(AnimationPlayerNode*& slot, const void* id, float fade)
{
    AnimationPlayerNode* node = slot;
    if (node == nullptr)
    {
        return;
    }
    if (node->IsLayer())
    {
        if (NewestTagged(node->mFirst, id))
        {
            if (fade > AnimationPlayer::kImmediateStop)
            {
                // A negative fade time makes AdvanceFade run the progress down from where it
                // stands; UpdateNode takes the layer out when it settles.
                node->mFadeTime = -fade;
                node->mSettled = false;
            }
            else
            {
                ReplaceByChild(slot, node->mSecond);
                // The slot now holds the next node of the chain, which may carry the same tag, so
                // the search repeats from this slot.
                StopInChain(slot, id, fade);
                return;
            }
        }
        StopInChain(node->mSecond, id, fade);
        return;
    }
    if (IsLeafTagged(node, id))
    {
        delete node;
        slot = nullptr;
    }
    else if (node->mKind == AnimationPlayerNode::kCrossFade)
    {
        if (IsLeafTagged(node->mFirst, id))
        {
            // The fade ends early and the side that remains takes its place at full weight.
            ReplaceByChild(slot, node->mSecond);
        }
        else if (IsLeafTagged(node->mSecond, id))
        {
            ReplaceByChild(slot, node->mFirst);
        }
    }
}

} // namespace

// Each curve maps 0 to 0 and 1 to 1, so a fade starts and ends without a jump whichever is used.
// At p = 0.25 smooth gives 0.15625, ease-in 0.0625 and ease-out 0.4375; an unknown curve is linear
// and gives 0.25.
float EvaluateBlendCurve(int32_t curve, float p)
{
    switch (curve)
    {
        case kBlendCurveSmooth:
            return p * p * (3.0f - 2.0f * p);
        case kBlendCurveEaseIn:
            return p * p;
        case kBlendCurveEaseOut:
            return p * (2.0f - p);
        default:
            return p;
    }
}

// A node owns both children. Code that wants to keep one must clear the pointer before deleting
// the node, as ReplaceByChild does.
AnimationPlayerNode::~AnimationPlayerNode()
{
    // The children go first; the instance's reference follows with the members.
    delete mFirst;
    delete mSecond;
}

AnimationPlayerNode* AnimationPlayerNode::MakeLeaf(const Counted<SkeletonAnimationInstance>& instance, const void* tag)
{
    auto* leaf = new AnimationPlayerNode;
    leaf->mInstance = instance;
    leaf->mTag = tag;
    return leaf;
}

// Takes ownership of both subtrees. A fade that is too short is born settled at progress 1; the
// node still goes into the tree, and the next update or evaluation removes it.
AnimationPlayerNode* AnimationPlayerNode::MakeCrossFade(AnimationPlayerNode* outgoing, AnimationPlayerNode* incoming,
                                                        float fade)
{
    auto* node = new AnimationPlayerNode;
    node->mKind = kCrossFade;
    node->mFirst = outgoing;
    node->mSecond = incoming;
    node->mFadeTime = fade;
    const bool tooShort = std::fabs(fade) < kShortestFade;
    node->mProgress = tooShort ? 1.0f : 0.0f;
    node->mSettled = tooShort;
    return node;
}

// Follows the second children, which means the incoming side of a cross-fade but the chain below a
// layer, so from a layer this reaches the base and not the layer's content. Null if the walk ends
// on a node that is not a leaf.
AnimationPlayerNode* AnimationPlayerNode::NewestLeaf()
{
    AnimationPlayerNode* node = this;
    while (node->mSecond != nullptr)
    {
        node = node->mSecond;
    }
    return node->mKind == kLeaf ? node : nullptr;
}

void AnimationPlayer::Clear()
{
    delete mRoot;
    mRoot = nullptr;
    mCommands.Clear(false);
    mPendingTime = 0.0f;
}

// A delay counts from the moment of the call, whereas queued times count from the last Update, so
// the pending time is added: 0.02 pending and a delay of 0.1 make it due at 0.12. With time
// pending, even a delay of 0 is queued, and a start without an animation is ignored.
void AnimationPlayer::QueueStart(const AnimationStartRecord& record, const AnimationStateContext* owner)
{
    if (record.mAnimation == nullptr)
    {
        return;
    }
    AnimationCommand command;
    command.mStart = record;
    command.mOwner = owner;
    command.mStart.mDelay = record.mDelay + mPendingTime;
    // While Update runs the tree is being walked, so the command is only queued. Clamping the
    // delay at 0 keeps it from falling due before time that has already been played.
    if (mUpdating)
    {
        // Counted from the end of the sub-step that is running.
        command.mStart.mDelay = mUpdateTime + std::max(record.mDelay, 0.0f);
        InsertCommand(command);
        return;
    }
    if (command.mStart.mDelay <= 0.0f)
    {
        StartCommand(command);
        return;
    }
    InsertCommand(command);
}

// Uses the same time base as QueueStart, but a stop due no later than kImmediateStop runs right
// away unless an update is in progress.
void AnimationPlayer::QueueStop(const void* id, float delay, float fadeTime)
{
    float due = delay + mPendingTime;
    if (mUpdating)
    {
        due = mUpdateTime + std::max(delay, 0.0f);
    }
    else if (due <= kImmediateStop)
    {
        StopById(id, fadeTime);
        return;
    }
    AnimationCommand command;
    command.mStop = true;
    // A stop borrows the fields of a start record: the id travels as the target state and the fade
    // as the blend time. Execute unpacks them, and the pointer serves only for comparison with
    // leaf tags.
    command.mStart.mTargetState = static_cast<AnimationState*>(const_cast<void*>(id));
    command.mStart.mDelay = due;
    command.mStart.mBlendTime = fadeTime;
    InsertCommand(command);
}

void AnimationPlayer::InsertCommand(const AnimationCommand& command)
{
    // After every command due at the same time or earlier, so that same-time commands keep their queue order.
    int low = mExecuted;
    int high = mCommands.GetCount();
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (mCommands[middle].mStart.mDelay <= command.mStart.mDelay)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    mCommands.Insert(low, command);
}

void AnimationPlayer::RemoveCommands(int count, float elapsed)
{
    mCommands.RemoveRange(0, count);
    if (mCommands.IsEmpty())
    {
        mCommands.Clear(false);
        return;
    }
    // Shifts the waiting commands to the new time base: after an update that covered 0.1, a
    // command due at 0.25 is due at 0.15. Taking the same amount from each keeps the order sorted.
    for (AnimationCommand& command : mCommands)
    {
        command.mStart.mDelay -= elapsed;
    }
}

// The pointer is borrowed from the tree, so a caller that keeps it beyond the next change of the
// tree needs a reference of its own.
SkeletonAnimationInstance* AnimationPlayer::FindInstance(const void* id) const
{
    return FindTagged(mRoot, id);
}

// Looks at the tree alone: commands still waiting in the queue do not count, and an empty player
// is finished.
bool AnimationPlayer::IsFinished() const
{
    return mRoot == nullptr || IsNodeFinished(mRoot);
}

// Splits the time into sub-steps so that each command acts at its own moment. With dt 0.1 and a
// start due at 0.04, the old tree advances 0.04, the start runs, and the new tree advances the
// remaining 0.06.
void AnimationPlayer::Update(Pose& pose, const AnimationStateContext* owner, Vector3& rootMotion, float dt)
{
    const float end = mPendingTime + dt;
    mPendingTime = 0.0f;
    rootMotion = Vector3::Zero;
    float t = 0.0f;
    mUpdating = true;
    mExecuted = 0;
    mUpdateTime = 0.0f;
    if (std::fabs(end) > kTimeEpsilon)
    {
        for (;;)
        {
            // A command due exactly at the end is left for the next update, where its time has
            // become 0 and it runs before anything advances.
            const bool due = mExecuted < mCommands.GetCount() && mCommands[mExecuted].mStart.mDelay < end;
            const float step = (due ? mCommands[mExecuted].mStart.mDelay : end) - t;
            // A tiny step in front of a command is skipped, but no time is lost: t stays where it
            // is, so the next step covers that stretch as well.
            if (!(due && step < kMinStep))
            {
                // Set before the tree advances, so that commands queued from within this step are
                // timed from its end.
                mUpdateTime = t + step;
                UpdateNode(mRoot, pose, owner, step);
                t += step;
                if (mRoot != nullptr)
                {
                    rootMotion += mRoot->mRootMotion;
                }
            }
            if (!due)
            {
                break;
            }
            // A copy: running the command may queue others, which moves the array.
            const AnimationCommand command = mCommands[mExecuted];
            // Counted before it runs, so that whatever it queues is inserted behind it.
            ++mExecuted;
            Execute(command);
            if (!(std::fabs(t - end) > kTimeEpsilon))
            {
                break;
            }
        }
    }
    mUpdating = false;
    // Drops the commands that ran and rebases the rest. This also covers a due command that the
    // loop left unrun because the time was used up.
    RemoveCommands(mExecuted, end);
    mExecuted = 0;
}

void AnimationPlayer::Execute(const AnimationCommand& command)
{
    if (command.mStop)
    {
        StopById(command.mStart.mTargetState, command.mStart.mBlendTime);
    }
    else
    {
        StartCommand(command);
    }
}

// Builds an instance ready to go into the tree. Null if the animation yields no instance or one of
// another kind. With play set, the flag that holds a start until its fade is over has no effect.
Counted<SkeletonAnimationInstance> AnimationPlayer::CreateInstance(const AnimationCommand& command, bool play)
{
    const AnimationStartRecord& record = command.mStart;
    Counted<AnimationInstance> created(record.mAnimation->CreateInstance(command.mOwner));
    if (!created)
    {
        return nullptr;
    }
    Counted<SkeletonAnimationInstance> instance(RttiCast<SkeletonAnimationInstance>(created.Get()));
    if (!instance)
    {
        ReportUnder(kReportCategory, "The animation player plays skeletal animations only; a start was dropped");
        return nullptr;
    }
    // Every mode other than looping becomes holding, whatever the resource asks for.
    instance->SetLoopMode(record.mAnimation->GetLoopMode() == kLoopModeOn ? kLoopModeOn : kLoopModeHold);
    instance->SetSpeed(1.0f);
    instance->SetTime(record.mStartTime);
    if (!play && (record.mStartFlags & kStartHeldUntilFaded) != 0)
    {
        instance->Stop();
    }
    else
    {
        instance->Play();
    }
    return instance;
}

// Tries the cheapest way first. An empty tree or a hard cut without alignment starts directly; an
// animation still fading out is brought back by reversing its fade; otherwise a new instance is
// created and faded in.
void AnimationPlayer::StartCommand(const AnimationCommand& command)
{
    const AnimationStartRecord& record = command.mStart;
    const bool aligned = HasAlignmentBone(record.mTrackDescription.mValue, record.mTrackDescription.mName);
    if (mRoot == nullptr || (record.mBlendTime < kHardCutFade && !aligned))
    {
        StartNow(command);
        return;
    }
    if (record.mAnimation == nullptr)
    {
        return;
    }
    if (SkeletonAnimationInstance* reused = ReverseFade(record.mTargetState, record.mConcurrent, record.mBlendTime))
    {
        // A revived animation goes on from where it was. Only one that has already reached its end
        // is sent back to the start time.
        if (reused->GetDuration() <= reused->GetTime())
        {
            reused->SetTime(record.mStartTime);
        }
        if (record.mConcurrent)
        {
            StopById(record.mPreviousState, record.mBlendTime);
        }
        return;
    }
    Counted<SkeletonAnimationInstance> instance = CreateInstance(command, false);
    if (instance)
    {
        Play(command, std::move(instance));
    }
}

void AnimationPlayer::StartNow(const AnimationCommand& command)
{
    if (command.mStart.mAnimation == nullptr)
    {
        return;
    }
    Counted<SkeletonAnimationInstance> instance = CreateInstance(command, true);
    if (!instance)
    {
        return;
    }
    // A layered start must not throw away the tree below it, so it goes through Play even for a
    // hard cut. Matching the phase of the running animation is switched off, and it begins at its
    // own start time.
    if (command.mStart.mConcurrent && mRoot != nullptr)
    {
        AnimationCommand unsynchronised = command;
        unsynchronised.mStart.mAtBlendStart = false;
        Play(unsynchronised, std::move(instance));
        return;
    }
    // Without a tree a layered start plays as the base: there is nothing to lay it over, and dropping it would lose it.
    delete mRoot;
    mRoot = AnimationPlayerNode::MakeLeaf(instance, command.mStart.mTargetState);
}

void AnimationPlayer::Play(const AnimationCommand& command, Counted<SkeletonAnimationInstance> instance)
{
    // The layer has to be played before the previous state is stopped: PlayOnLayer finds the layer
    // to reuse by the previous state's tag, which the stop would remove.
    if (command.mStart.mConcurrent)
    {
        PlayOnLayer(command, std::move(instance));
        StopById(command.mStart.mPreviousState, command.mStart.mBlendTime);
    }
    else
    {
        PlayOnBase(command, std::move(instance));
    }
}

void AnimationPlayer::PlayOnBase(const AnimationCommand& command, Counted<SkeletonAnimationInstance> instance)
{
    const AnimationStartRecord& record = command.mStart;
    AnimationPlayerNode* leaf = AnimationPlayerNode::MakeLeaf(instance, record.mTargetState);
    AnimationPlayerNode** base = BaseSlot(&mRoot);
    const bool aligned = HasAlignmentBone(record.mTrackDescription.mValue, record.mTrackDescription.mName);
    if (*base == nullptr)
    {
        *base = leaf;
        return;
    }
    // Without a fade or an alignment the whole base subtree is replaced, including a cross-fade
    // that is still running. Layers above it are untouched.
    if (record.mBlendTime <= 0.0f && !aligned)
    {
        delete *base;
        *base = leaf;
        return;
    }
    // The old base goes in as the outgoing side as it is, so a start during a running fade nests
    // that fade inside the new one.
    AnimationPlayerNode* fade = AnimationPlayerNode::MakeCrossFade(*base, leaf, record.mBlendTime);
    if (record.mAtBlendStart)
    {
        fade->mSynchronise = true;
    }
    else
    {
        if ((record.mStartFlags & kStartHeldUntilFaded) != 0)
        {
            instance->Stop();
            // UpdateNode sets the held instance playing again when this fade settles.
            fade->mResume = true;
        }
        if ((record.mStartFlags & kStartStopsOld) != 0)
        {
            ForEachInstance(fade->mFirst, [](SkeletonAnimationInstance& old) { old.Stop(); });
        }
    }
    fade->mCurve = record.mBlendMode;
    fade->mAlignment = record.mTrackDescription.mValue;
    fade->mAlignmentBone = record.mTrackDescription.mName;
    *base = fade;
}

void AnimationPlayer::PlayOnLayer(const AnimationCommand& command, Counted<SkeletonAnimationInstance> instance)
{
    const AnimationStartRecord& record = command.mStart;
    if (mRoot == nullptr)
    {
        mRoot = AnimationPlayerNode::MakeLeaf(instance, record.mTargetState);
        return;
    }
    const float fade = record.mBlendTime;
    AnimationPlayerNode* layer = mRoot;
    // Looks from the top for the layer whose newest content belongs to the state being replaced.
    while (layer != nullptr && layer->IsLayer() && !NewestTagged(layer->mFirst, record.mPreviousState))
    {
        layer = layer->mSecond;
    }
    // No layer belongs to the previous state, so a new one goes on top of the whole tree.
    if (layer == nullptr || !layer->IsLayer())
    {
        auto* added = new AnimationPlayerNode;
        added->mKind =
            instance->IsAdditive() ? AnimationPlayerNode::kAdditiveLayer : AnimationPlayerNode::kOverrideLayer;
        added->mFirst = AnimationPlayerNode::MakeLeaf(instance, record.mTargetState);
        added->mSecond = mRoot;
        added->mCurve = record.mBlendMode;
        AnimationPlayerNode* newest = mRoot->NewestLeaf();
        if (record.mAtBlendStart && newest != nullptr && newest->mInstance != nullptr)
        {
            instance->SetTimeFraction(TimeFraction(*newest->mInstance));
        }
        if (fade > 0.0f)
        {
            added->mProgress = 0.0f;
            added->mSettled = false;
            added->mFadeTime = fade;
        }
        mRoot = added;
        return;
    }
    // Cannot be null: the search above stopped at this layer because its newest leaf carries the
    // previous state's tag.
    AnimationPlayerNode* newest = layer->mFirst->NewestLeaf();
    // The same animation is already playing here, so it runs on without a restart and only changes
    // its tag. The new tag also keeps it from being matched by the caller's stop of the previous
    // state.
    if (newest->mInstance != nullptr && newest->mInstance->GetResource() == instance->GetResource())
    {
        newest->mTag = record.mTargetState;
        // Not played: the reference goes now, before the caller stops what the start replaces.
        instance = nullptr;
        return;
    }
    if (record.mAtBlendStart && newest->mInstance != nullptr)
    {
        instance->SetTimeFraction(TimeFraction(*newest->mInstance));
    }
    AnimationPlayerNode* leaf = AnimationPlayerNode::MakeLeaf(instance, record.mTargetState);
    if (fade <= 0.0f)
    {
        delete layer->mFirst;
        layer->mFirst = leaf;
        return;
    }
    const bool additive = layer->mKind == AnimationPlayerNode::kAdditiveLayer;
    // The kind belongs to the layer, so additive and override content cannot share one. The new
    // content gets a layer of its own on top, and the old layer receives a negative fade time that
    // runs it down until UpdateNode drops it.
    if (additive != instance->IsAdditive())
    {
        auto* added = new AnimationPlayerNode;
        added->mKind =
            instance->IsAdditive() ? AnimationPlayerNode::kAdditiveLayer : AnimationPlayerNode::kOverrideLayer;
        added->mFirst = leaf;
        added->mSecond = mRoot;
        added->mCurve = record.mBlendMode;
        added->mProgress = layer->mProgress;
        added->mSettled = false;
        added->mFadeTime = fade;
        layer->mFadeTime = -fade;
        layer->mSettled = false;
        layer->mCurve = record.mBlendMode;
        mRoot = added;
        return;
    }
    // The change happens inside the layer: its content becomes a cross-fade, while the layer's own
    // progress over the chain below stays as it is.
    layer->mFirst = AnimationPlayerNode::MakeCrossFade(layer->mFirst, leaf, fade);
    layer->mCurve = record.mBlendMode;
}

void AnimationPlayer::StopById(const void* id, float fade)
{
    StopInChain(mRoot, id, fade);
}

// Turns a running fade round if the wanted animation is on its outgoing side, which avoids a
// second instance of it. Layered starts search the layers' contents, others only the base. Null if
// nothing fits, and then nothing has changed.
SkeletonAnimationInstance* AnimationPlayer::ReverseFade(const void* id, bool layered, float fade)
{
    auto tryReverse = [id, fade](AnimationPlayerNode* candidate) -> SkeletonAnimationInstance*
    {
        // A fade with an alignment bone is not reversed, as its offsets place the incoming side
        // against the outgoing one.
        if (candidate == nullptr || candidate->mKind != AnimationPlayerNode::kCrossFade || HasAlignmentBone(*candidate))
        {
            return nullptr;
        }
        AnimationPlayerNode* tagged = TaggedAlongChain(candidate->mFirst, id);
        if (tagged == nullptr)
        {
            return nullptr;
        }
        // Mirroring the progress together with the swap keeps the mixture: at 0.3 the old
        // animation still has 70% on a linear curve, and after the swap it is the incoming side at
        // 0.7. Only the remaining 0.3 of the new fade time is left to run.
        candidate->mProgress = 1.0f - candidate->mProgress;
        std::swap(candidate->mFirst, candidate->mSecond);
        candidate->mFadeTime = fade;
        candidate->mSettled = false;
        return tagged->mInstance.Get();
    };
    if (!layered)
    {
        return tryReverse(*BaseSlot(&mRoot));
    }
    for (AnimationPlayerNode* layer = mRoot; layer != nullptr && layer->IsLayer(); layer = layer->mSecond)
    {
        if (SkeletonAnimationInstance* found = tryReverse(layer->mFirst))
        {
            return found;
        }
    }
    return nullptr;
}

namespace
{
// The bone's transform in model space: its own composed with each ancestor's up to the root.
void BoneModelTransform(const Pose& pose, int bone, Vector3& position, Quaternion& rotation)
{
    // The pose must have a skeleton. The walk goes from the bone to the root, turning and shifting
    // the position gathered so far by each ancestor: unrotated offsets of (0, 1, 0) under (0, 2,
    // 0) give (0, 3, 0). Scale is read but takes no part.
    const Skeleton& skeleton = *pose.GetSkeleton();
    const Array<uint8_t>& parents = skeleton.GetParentIndices();
    const int count = skeleton.GetBoneCount();
    position = Vector3::Zero;
    rotation = Quaternion::Identity;
    // Bounded by the bone count so that a cycle in the parent table cannot loop for ever.
    for (int steps = 0; bone >= 0 && bone < count && steps < count; ++steps)
    {
        Quaternion boneRotation;
        Vector3 scale;
        Vector3 translation;
        Pose::GetBoneTransform(skeleton, pose.GetChannels(), bone, boneRotation, scale, translation);
        Vector3 turned;
        Quaternion::Rotate(turned, boneRotation, position);
        position = turned + translation;
        rotation = boneRotation * rotation;
        bone = bone < parents.GetCount() && parents[bone] != kNoParent ? parents[bone] : -1;
    }
}

// The conjugate equals the inverse only for a unit quaternion, so the argument must be normalised.
Quaternion Inverse(const Quaternion& q)
{
    Quaternion inverse;
    inverse.Conjugate(q);
    return inverse;
}

// Turns the alignment bone's name into its index the first time round; an unknown name is dropped for good.
void ResolveAlignmentBone(AnimationPlayerNode& node, const Skeleton& skeleton)
{
    if (node.mAlignmentBone.GetLength() == 0)
    {
        return;
    }
    const int bone = skeleton.FindBone(node.mAlignmentBone);
    // The old index and flag are cleared first, so for an unknown name the fade no longer counts
    // as aligned and goes on as a plain cross-fade.
    node.mAlignment &= ~(kAlignBoneIndexMask | kAlignBoneKnown);
    if (bone >= 0 && bone <= static_cast<int>(kAlignBoneIndexMask))
    {
        node.mAlignment |= static_cast<uint32_t>(bone) | kAlignBoneKnown;
    }
    node.mAlignmentBone = String();
}

// Placement gathered while the tree is evaluated, which EvaluatePose adds to the pose's root
// motion. Only the outgoing side of fades and the chain below layers pass it on; incoming sides
// and layer contents are given one that is thrown away.
struct PoseOffsets
{
    Vector3 mPosition;
    Quaternion mRotation = Quaternion::Identity;
};

uint32_t EvaluateNode(AnimationPlayerNode*& slot, Pose& pose, uint32_t exclusion, PoseOffsets& offsets);

// A pose on the same skeleton as the given one, at identity; it may take its records from the scratchpad stack.
void MakeTemporary(Pose& temporary, const Pose& pose)
{
    temporary.SetSkeleton(pose.GetSkeleton(), false);
    temporary.Reset();
}

uint32_t EvaluateCrossFade(AnimationPlayerNode*& slot, Pose& pose, uint32_t exclusion, PoseOffsets& offsets)
{
    AnimationPlayerNode* node = slot;
    const Skeleton& skeleton = *pose.GetSkeleton();
    ResolveAlignmentBone(*node, skeleton);
    const int bone = static_cast<int>(node->mAlignment & kAlignBoneIndexMask);
    // The bone must lie within the skeleton and its flag table, and its sets must not be excluded,
    // because an excluded bone is not evaluated and has no placement to align to.
    const bool aligned = (node->mAlignment & kAlignBoneKnown) != 0 && bone < skeleton.GetBoneCount() &&
                         bone < skeleton.GetBoneSetFlags().GetCount() &&
                         (skeleton.GetBoneSetFlags()[bone] & exclusion) == 0;

    const uint32_t maskA = EvaluateNode(node->mFirst, pose, exclusion, offsets);
    Vector3 positionA;
    Quaternion rotationA = Quaternion::Identity;
    if (aligned)
    {
        if ((node->mAlignment & kAlignCapture) != 0)
        {
            const Quaternion& captured = node->mCapturedRotation;
            // All zeros marks a capture that has not been made, a value no unit rotation can have.
            // The bone's placement is thus taken and added to the offsets once, while the root
            // record below is corrected by it at every evaluation.
            if (captured.x == 0.0f && captured.y == 0.0f && captured.z == 0.0f && captured.w == 0.0f)
            {
                BoneModelTransform(pose, bone, node->mCapturedPosition, node->mCapturedRotation);
                offsets.mPosition += node->mCapturedPosition;
                offsets.mRotation = offsets.mRotation * node->mCapturedRotation;
            }
            if (PoseRotTransRecord* root = pose.GetRootRecord())
            {
                root->mTranslation -= node->mCapturedPosition;
                root->mRotation = Inverse(node->mCapturedRotation) * root->mRotation;
            }
        }
        // Measured after the capture has changed the root, so that the incoming side is aligned to
        // the pose as it will be blended.
        BoneModelTransform(pose, bone, positionA, rotationA);
    }

    Pose incoming;
    MakeTemporary(incoming, pose);
    PoseOffsets ignored;
    const uint32_t maskB = EvaluateNode(node->mSecond, incoming, exclusion, ignored);
    if (aligned)
    {
        Vector3 positionB;
        Quaternion rotationB;
        BoneModelTransform(incoming, bone, positionB, rotationB);
        PoseRotTransRecord* rootB = incoming.GetRootRecord();
        if ((node->mAlignment & kAlignRotationAll) != 0)
        {
            // The turn that brings the incoming bone's orientation to the outgoing one's. If only
            // some axes are wanted, it is split into angles and the others are set to zero.
            Quaternion difference = rotationA * Inverse(rotationB);
            if ((node->mAlignment & kAlignRotationAll) != kAlignRotationAll)
            {
                float angles[3];
                difference.ToEuler(angles[0], angles[1], angles[2]);
                const uint32_t axisFlags[3] = {kAlignRotationX, kAlignRotationY, kAlignRotationZ};
                for (int axis = 0; axis < 3; ++axis)
                {
                    if ((node->mAlignment & axisFlags[axis]) == 0)
                    {
                        angles[axis] = 0.0f;
                    }
                }
                difference.FromEuler(angles[0], angles[1], angles[2]);
            }
            Vector3 turned;
            // Turning the incoming pose also moves its bone, so the position is turned too before
            // the shift is measured from it.
            Quaternion::Rotate(turned, difference, positionB);
            positionB = turned;
            // While the fade runs, the correction goes into the incoming pose's root. At the
            // settled evaluation it goes into the offsets instead, because this node is about to
            // disappear and the incoming animation will then play uncorrected.
            if (node->mSettled)
            {
                offsets.mRotation = offsets.mRotation * difference;
            }
            else if (rootB != nullptr)
            {
                rootB->mRotation = rootB->mRotation * difference;
            }
        }
        if ((node->mAlignment & kAlignPositionAll) != 0)
        {
            const uint32_t axisFlags[3] = {kAlignPositionX, kAlignPositionY, kAlignPositionZ};
            Vector3 shift;
            for (int axis = 0; axis < 3; ++axis)
            {
                if ((node->mAlignment & axisFlags[axis]) != 0)
                {
                    // Only the chosen axes are shifted: with the outgoing bone at x = 2 and the
                    // incoming one at 0.5, the incoming side moves by 1.5 along x.
                    shift[axis] = positionA[axis] - positionB[axis];
                }
            }
            if (node->mSettled)
            {
                offsets.mPosition += shift;
            }
            else if (rootB != nullptr)
            {
                rootB->mTranslation += shift;
            }
        }
    }
    // Only bone sets that both sides drive are blended and reported to the parent.
    const uint32_t both = maskA & maskB;
    pose.BlendIncluding(incoming, both, EvaluateBlendCurve(node->mCurve, node->mProgress));
    if (node->mSettled)
    {
        // Must come last, since it deletes the node whose curve and progress the blend has just
        // used.
        ReplaceByChild(slot, node->mSecond);
    }
    return both;
}

uint32_t EvaluateNode(AnimationPlayerNode*& slot, Pose& pose, uint32_t exclusion, PoseOffsets& offsets)
{
    AnimationPlayerNode* node = slot;
    if (node == nullptr)
    {
        return 0;
    }
    switch (node->mKind)
    {
        case AnimationPlayerNode::kLeaf:
            return node->mInstance != nullptr ? node->mInstance->Evaluate(pose, exclusion) & ~exclusion : 0;
        case AnimationPlayerNode::kCrossFade:
            return EvaluateCrossFade(slot, pose, exclusion, offsets);
        default:
            break;
    }
    // A layer's content needs a pose of its own, because the chain below writes into the caller's
    // pose and the two are combined afterwards.
    Pose content;
    MakeTemporary(content, pose);
    PoseOffsets ignored;
    const uint32_t contentMask = EvaluateNode(node->mFirst, content, exclusion, ignored);
    const float weight = EvaluateBlendCurve(node->mCurve, node->mProgress);
    uint32_t chainMask = 0;
    if (node->mKind == AnimationPlayerNode::kOverrideLayer)
    {
        // At full weight the content replaces the sets it drives, so the chain need not evaluate
        // them. During the fade both values are needed for the blend, and the chain keeps those
        // sets.
        const uint32_t chainExclusion = node->mSettled ? exclusion | contentMask : exclusion;
        chainMask = EvaluateNode(node->mSecond, pose, chainExclusion, offsets);
        if (node->mSettled)
        {
            // The complement of the content's mask is excluded, so just the sets the content
            // drives are copied over the chain's result.
            pose.CopyExcluding(content, exclusion | ~contentMask);
        }
        else
        {
            pose.BlendIncluding(content, contentMask, weight);
        }
    }
    else
    {
        chainMask = EvaluateNode(node->mSecond, pose, exclusion, offsets);
        if (node->mSettled)
        {
            // Add is given the sets to leave out, while AddWeighted is given the sets to include,
            // hence the complement in one call and the plain mask in the other.
            pose.Add(content, ~contentMask);
        }
        else
        {
            pose.AddWeighted(content, contentMask, weight);
        }
    }
    return chainMask | contentMask;
}
} // namespace

// Evaluates into a temporary pose and transfers the result at the end, so that excluded sets in
// the caller's pose survive. Without a skeleton the pose is left unchanged. Settled fades are
// removed on the way, so this changes the tree as well as the pose.
void AnimationPlayer::EvaluatePose(Pose& pose, uint32_t exclusionMask)
{
    if (pose.GetSkeleton() == nullptr)
    {
        return;
    }
    Pose evaluated;
    MakeTemporary(evaluated, pose);
    PoseOffsets offsets;
    EvaluateNode(mRoot, evaluated, exclusionMask, offsets);
    evaluated.mRootMotionTranslation += offsets.mPosition;
    evaluated.mRootMotionRotation = evaluated.mRootMotionRotation * offsets.mRotation;
    // The bone sets others drive keep what they hold; records never written before have nothing worth keeping.
    const PoseChannelBlock& from = evaluated.GetChannels();
    PoseChannelBlock& to = pose.GetChannels();
    // A pose that was only constructed has nothing to preserve, so the whole block is copied
    // without regard to the exclusion mask. The size test keeps the copy inside the target block.
    if (pose.GetState() == Pose::kStateConstructed && !from.IsEmpty() && from.GetSize() == to.GetSize())
    {
        std::memcpy(to.GetBlock(), from.GetBlock(), from.GetSize());
    }
    else
    {
        pose.CopyExcluding(evaluated, exclusionMask);
    }
    // The root motion is taken over whatever the exclusion mask says.
    pose.mRootMotionTranslation = evaluated.mRootMotionTranslation;
    pose.mRootMotionRotation = evaluated.mRootMotionRotation;
    pose.SetState(Pose::kStateEvaluated);
}
