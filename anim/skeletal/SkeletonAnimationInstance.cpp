/*
 * Plays one keyed skeletal animation into a pose: advancing moves the time and hands out root
 * motion, and Evaluate resets the bones it may drive and samples their tracks. Evaluate takes the
 * bone map's pair list for the pose's skeleton and masks, and SampleSections walks it, decoding
 * through key pairs kept per track. The list and the kept keys are caches, each with the values it
 * was made for beside it, so a change of skeleton, mask, resource or track records renews them on
 * the next use. An additive instance runs Evaluate a second time on itself at time 0.
 */
#include "anim/skeletal/SkeletonAnimationInstance.h"

#include "anim/skeletal/KeyTrack.h"
#include "anim/skeletal/Pose.h"
#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationResource.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_TYPE_RECORD(SkeletonAnimationInstance, true)
{
    DROVMARK_TYPE_RECORD_BASE(AnimationInstance);
}

namespace
{
// One switch for all instances, read at each Evaluate, so a change takes effect from the next one.
bool gKeepDecodedKeys = true;

SkeletonAnimationResource* AsKeyed(AnimationResource* resource)
{
    if (resource == nullptr)
    {
        return nullptr;
    }
    return static_cast<SkeletonAnimationResource*>(resource->Cast(&SkeletonAnimationResource::StaticRttiNode));
}
} // namespace

SkeletonAnimationInstance::SkeletonAnimationInstance(SkeletonBaseAnimationResource* resource)
    : AnimationInstance(resource), mKeyed(AsKeyed(resource))
{
}

SkeletonAnimationInstance::~SkeletonAnimationInstance() = default;

// The base call comes first because mKeyed is derived again from the resource it leaves in place.
// Dropping the list and the keys' resource makes the next Evaluate fetch both anew, even if the
// new resource has the same address or generation.
void SkeletonAnimationInstance::ReplaceReference(AnimationResource* oldResource, AnimationResource* replacement)
{
    AnimationInstance::ReplaceReference(oldResource, replacement);
    mKeyed = AsKeyed(mResource.Get());
    mCachedList = nullptr;
    mKeysResource = nullptr;
}

void SkeletonAnimationInstance::SetKeepDecodedKeys(bool on)
{
    gKeepDecodedKeys = on;
}

bool SkeletonAnimationInstance::GetKeepDecodedKeys()
{
    return gKeepDecodedKeys;
}

DecodedKeyPair* SkeletonAnimationInstance::GetTrackKeys()
{
    int count = mKeyed->GetTrackCount();
    // The generation catches records replaced within the same resource. All pairs are reset
    // together, because keys decoded from old records would otherwise be interpolated as if they
    // were current.
    if (mKeysResource != mKeyed || mKeysGeneration != mKeyed->GetTrackGeneration() || mTrackKeys.GetCount() != count)
    {
        mTrackKeys.Resize(count);
        for (DecodedKeyPair& keys : mTrackKeys)
        {
            keys.Reset();
        }
        mKeysResource = mKeyed;
        mKeysGeneration = mKeyed->GetTrackGeneration();
    }
    return mTrackKeys.GetData();
}

void SkeletonAnimationInstance::Advance(const AnimationStateContext* owner, float dt)
{
    Vector3 discarded;
    AdvanceWithRootMotion(owner, discarded, dt);
}

void SkeletonAnimationInstance::AdvanceWithRootMotion(const AnimationStateContext* owner, Vector3& rootMotion, float dt)
{
    AnimationInstance::Advance(owner, dt);
    if (mCompensateRoot == 0)
    {
        return;
    }
    float duration = GetDuration();
    if (duration > 0.0f)
    {
        // This step's share of the distance: a step of 0.1 in a duration of 2 with a distance of 4
        // adds 0.2. The duration test above keeps the division from running on zero.
        rootMotion = rootMotion + GetTotalDistance() * (mLastStep / duration);
    }
}

// Relies on the list holding one end pair per kind, in kind order; the cursor runs through all
// four sections without a length to stop it. When given, `keys` must have an entry for each track
// of the resource, as it is indexed by track and not by slot.
void SkeletonAnimationInstance::SampleSections(Pose& pose, const uint8_t* list, float t, DecodedKeyPair* keys) const
{
    DecodedKeyPair fresh;
    const PoseChannelBlock& channels = pose.GetChannels();
    const Skeleton& skeleton = *pose.GetSkeleton();
    int trackCount = mKeyed->GetTrackCount();
    const uint8_t* cursor = list;
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        int sectionCount = skeleton.GetSection(kind).mCount;
        // Only the slot byte marks the end, so a pair with track 255 is still an ordinary one. The
        // step is in the loop header so that a skipped pair moves on too.
        for (; cursor[0] != SkeletonAnimationBoneMap::kSectionEnd; cursor += 2)
        {
            int slot = cursor[0];
            int track = cursor[1];
            // The list was built for this skeleton; a map naming more tracks than the resource has is not.
            if (track >= trackCount || slot >= sectionCount)
            {
                continue;
            }
            const uint8_t* record = mKeyed->GetTrack(track);
            DecodedKeyPair& trackKeys = keys != nullptr ? keys[track] : fresh;
            switch (kind)
            {
                case kBoneAxis:
                    trackKeys.SampleFloat(record, t, channels.GetAxis(slot));
                    break;
                case kBoneRot:
                    trackKeys.SampleTransform(record, t, &channels.GetRot(slot)->mRotation, nullptr, nullptr);
                    break;
                case kBoneRotTrans:
                {
                    PoseRotTransRecord* out = channels.GetRotTrans(slot);
                    trackKeys.SampleTransform(record, t, &out->mRotation, &out->mTranslation, nullptr);
                    break;
                }
                default:
                {
                    PoseFullRecord* out = channels.GetFull(slot);
                    trackKeys.SampleTransform(record, t, &out->mRotation, &out->mTranslation, &out->mScale);
                    break;
                }
            }
        }
        // Past the section's end pair.
        cursor += 2;
    }
}

uint32_t SkeletonAnimationInstance::Evaluate(Pose& pose, uint32_t exclusionMask)
{
    // With channel mask 0x6 and exclusion mask 0x2 this leaves 0x4, which is also what is returned
    // for the holder to combine.
    uint32_t mask = mChannelMask & ~exclusionMask;
    Skeleton* skeleton = pose.GetSkeleton();
    if (mask == 0 || skeleton == nullptr)
    {
        return 0;
    }
    // The skeleton is compared by address only; it is not referenced here. A null list is asked
    // for again on each call, so a bone map that appears later is picked up.
    if (mCachedList == nullptr || exclusionMask != mCachedExclusion || skeleton != mCachedSkeleton ||
        mChannelMask != mCachedChannels)
    {
        SkeletonAnimationBoneMap* map = mKeyed != nullptr ? mKeyed->GetBoneMap() : nullptr;
        mCachedList = map != nullptr ? map->GetBoneMap(skeleton, exclusionMask, mChannelMask) : nullptr;
        mCachedExclusion = exclusionMask;
        mCachedSkeleton = skeleton;
        mCachedChannels = mChannelMask;
    }
    // Bones in these sets that no track drives stay at identity instead of keeping what the pose
    // held before.
    pose.ResetMasked(mask);
    if (mCachedList == nullptr)
    {
        return 0;
    }
    if (mKeyed->GetTrackCount() > 0)
    {
        bool keep = gKeepDecodedKeys && !mSamplingStart;
        // The time is scaled to the resource's own: 0.5 at speed 2 or -2 samples the keys at 1.0.
        SampleSections(pose, mCachedList, GetTime() * std::fabs(mSpeed), keep ? GetTrackKeys() : nullptr);
    }
    if (mAdditive != 0)
    {
        // The difference to the pose at the start: the same bones evaluated at time 0 and taken away.
        Pose start;
        start.SetSkeleton(skeleton, false);
        start.Reset();
        float time = mTime;
        // The nested Evaluate works on this same instance, so the flag is cleared to stop it from
        // recursing again, and the time is put back afterwards. Skeleton and masks are unchanged,
        // so it reuses the cached list.
        mAdditive = 0;
        mTime = 0.0f;
        mSamplingStart = true;
        Evaluate(start, exclusionMask);
        mSamplingStart = false;
        mTime = time;
        mAdditive = 1;
        pose.Subtract(start, exclusionMask);
    }
    if (mCompensateRoot == 0)
    {
        PoseRotTransRecord* root = pose.GetRootRecord();
        float duration = GetDuration();
        if (root != nullptr && duration > 0.0f)
        {
            // Runs after the additive difference is taken, on the finished pose. At time 0.5 of a
            // duration of 2, a distance of 4 moves the root by 1.
            root->mTranslation = root->mTranslation + GetTotalDistance() * (GetTime() / duration);
        }
    }
    return mask;
}

void SkeletonAnimationInstance::UpdateControls(const AnimationStateContext*) {}

void SkeletonAnimationInstance::SetChannelMask(uint32_t mask)
{
    mChannelMask = mask;
}

uint32_t SkeletonAnimationInstance::GetChannelMask() const
{
    return mChannelMask;
}

void SkeletonAnimationInstance::Restart(const AnimationStateContext*)
{
    Rewind();
}

void SkeletonAnimationInstance::SetTime(float t)
{
    AnimationInstance::SetTime(t);
}

void SkeletonAnimationInstance::SetTimeFraction(float fraction)
{
    float duration = GetDuration();
    // For a duration of 2, a fraction of 0.25 gives 0.5 and one of 1.5 gives 2. The time is set
    // directly, without going through SetTime.
    mTime = std::clamp(fraction * duration, 0.0f, duration);
}

void SkeletonAnimationInstance::SetSpeed(float speed)
{
    if (speed != 0.0f)
    {
        // Must run before the base call, while mSpeed is still the old speed. Going from speed 1
        // to 2 at time 1.0 gives 0.5, and 0.5 x 2 samples the same keys as before.
        mTime = mTime * std::fabs(mSpeed / speed);
    }
    AnimationInstance::SetSpeed(speed);
}

void SkeletonAnimationInstance::SetLoopMode(int32_t mode)
{
    AnimationInstance::SetLoopMode(mode);
}

void SkeletonAnimationInstance::Play()
{
    // Assigns the whole state, so a pending stop request is dropped as well.
    mPlayState = kPlaying;
}

void SkeletonAnimationInstance::Stop()
{
    // Only adds the request bit; the other bits of the play state stay as they were.
    mPlayState |= kStopRequested;
}

Vector3 SkeletonAnimationInstance::GetTotalDistance() const
{
    // Zero without a keyed resource, so the root motion sums above add nothing.
    return mKeyed != nullptr ? mKeyed->GetTotalDistance() : Vector3(0.0f, 0.0f, 0.0f);
}
