/*
 * Creates lip-sync instances from their resource and plays them: a small state machine waits for
 * the data, starts the bone and blend-shape animations at the clock's current time, then samples
 * them in each later update. The bone part is evaluated into a private pose, from which the
 * transforms of the bound bones go to the caller's list. Bind must have supplied the skeleton and
 * the bones before bone values can come out. The caller owns the output lists, and they keep their
 * contents whenever an update writes nothing.
 */
#include "entity/face/LipSyncAnimation.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/skinned/BlendShapeAnimation.h"

DROVMARK_DEFINE_CLASS(LipSyncAnimationResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("BoneAnimation", SkeletonAnimationResource, DROVMARK_MEMBER(mBoneAnimation));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("BlendShapeAnimation", BlendShapeAnimationResource,
                                          DROVMARK_MEMBER(mBlendShapeAnimation));
}

LipSyncAnimationResource::LipSyncAnimationResource() = default;
LipSyncAnimationResource::~LipSyncAnimationResource() = default;

uint32_t LipSyncAnimationResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

CoreObject* LipSyncAnimationResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* instance = RttiCast<LipSyncAnimationInstance>(
        ClassRegistry::CreateObject(&LipSyncAnimationInstance::StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    // Set last: this puts the clock at 0 and the instance in the waiting state.
    instance->SetResource(this);
    return instance;
}

DROVMARK_DEFINE_CLASS(LipSyncAnimationInstance, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

LipSyncAnimationInstance::LipSyncAnimationInstance() = default;
LipSyncAnimationInstance::~LipSyncAnimationInstance() = default;

// Serves both as start and as stop. The blend-shape animation is not dropped here; Start clears it
// before making a new one, and until then IsFinished still asks the old one.
void LipSyncAnimationInstance::SetResource(LipSyncAnimationResource* resource)
{
    mResource.Reset(resource);
    mPose.Reset();
    mBoneAnimation = nullptr;
    mTime = 0.0f;
    mState = resource != nullptr ? kWaiting : kIdle;
}

void LipSyncAnimationInstance::Bind(Skeleton* skeleton, int faceBoneSet, const Array<int>& bones)
{
    mFaceBoneSet = faceBoneSet;
    mBones = bones;
    // The clock and the state are untouched, so a rebind during play carries on from the same
    // moment.
    mPose.SetSkeleton(skeleton, true);
}

bool LipSyncAnimationInstance::IsFinished() const
{
    const auto done = [](const AnimationInstance* animation)
    {
        return animation == nullptr || animation->GetPlayState() == AnimationInstance::kStopped ||
               animation->GetPlayState() == AnimationInstance::kFinished;
    };
    return done(mBoneAnimation.Get()) && done(mBlendShapeAnimation.Get());
}

// Needs a resource, which the waiting state guarantees, since SetResource enters that state only
// with one. If the data comes 0.3 s after the resource was set, mTime is about 0.3 and both
// animations begin there instead of lagging behind the sound.
void LipSyncAnimationInstance::Start()
{
    if (SkeletonAnimationResource* bones = mResource->mBoneAnimation.Get())
    {
        mBoneAnimation = Counted<SkeletonAnimationInstance>(RttiCast<SkeletonAnimationInstance>(
            bones->CreateInstance(static_cast<const AnimationStateContext*>(nullptr))));
        if (mBoneAnimation != nullptr)
        {
            mBoneAnimation->SetTime(mTime);
            mBoneAnimation->Play();
        }
    }
    mBlendShapeAnimation = nullptr;
    if (BlendShapeAnimationResource* shapes = mResource->mBlendShapeAnimation.Get())
    {
        mBlendShapeAnimation = Counted<BlendShapeAnimationInstance>(RttiCast<BlendShapeAnimationInstance>(
            shapes->CreateInstance(static_cast<const AnimationStateContext*>(nullptr))));
        if (mBlendShapeAnimation != nullptr)
        {
            mBlendShapeAnimation->SetTime(mTime);
            mBlendShapeAnimation->SetPlayState(AnimationInstance::kPlaying);
        }
    }
    // Entered even when neither animation could be made; the next update then finds both finished
    // and goes idle.
    mState = kPlaying;
}

void LipSyncAnimationInstance::Update(Array<float>& channels, Array<BoneTransform>& bones, float dt)
{
    mTime += dt;
    if (mState == kWaiting)
    {
        StreamingManager* streaming = gGlobalContext.mStreamingManager;
        if (streaming != nullptr && !streaming->IsResident(mResource.Get()))
        {
            return;
        }
        // The starting update writes no values; the first ones come with the next update.
        Start();
        return;
    }
    if (mState != kPlaying)
    {
        return;
    }
    if (mBoneAnimation != nullptr)
    {
        // Clears what the previous frame left, so that it cannot show through where the animation
        // writes nothing.
        mPose.Reset();
        mBoneAnimation->Advance(nullptr, dt);
        // Only the face bone set animates; without one, nothing does.
        const uint32_t faceMask = mFaceBoneSet >= 0 && mFaceBoneSet < 32 ? 1u << mFaceBoneSet : 0u;
        // The mask names the sets to leave out. For set 3, faceMask is 8 and its inverse has every
        // bit but bit 3, so the other sets are held still; a faceMask of 0 leaves out all 32. The
        // range test also keeps the shift below 32, where it would become undefined.
        if (mBoneAnimation->Evaluate(mPose, ~faceMask) != 0)
        {
            mPose.SetState(Pose::kStateEvaluated);
        }
        bones.SetCount(mBones.GetCount());
        const Skeleton* skeleton = mPose.GetSkeleton();
        for (int k = 0; k < mBones.GetCount(); ++k)
        {
            const int bone = mBones[k];
            if (skeleton != nullptr && bone >= 0 && bone < skeleton->GetBoneCount())
            {
                Vector3 scale;
                Pose::GetBoneTransform(*skeleton, mPose.GetChannels(), bone, bones[k].mRotation, scale,
                                       bones[k].mTranslation);
            }
            else
            {
                // An identity entry keeps the later bones at their own index when this one is
                // unusable.
                bones[k] = BoneTransform{Quaternion::Identity, Vector3::Zero};
            }
        }
    }
    if (mBlendShapeAnimation != nullptr)
    {
        // Advancing the instance lets IsFinished see the end of the animation; the channel values
        // themselves are sampled from the resource at mTime.
        mBlendShapeAnimation->Advance(nullptr, dt);
        const BlendShapeAnimationResource* shapes = mResource->mBlendShapeAnimation.Get();
        const int count = shapes != nullptr ? shapes->GetChannelCount() : 0;
        channels.SetCount(count);
        if (count > 0)
        {
            shapes->Evaluate(channels.GetData(), mTime);
        }
    }
    // Tested after the writes, so the final values reach the caller before the resource is
    // released.
    if (IsFinished())
    {
        SetResource(nullptr);
    }
}

void LipSyncAnimationInstance::RequestStreaming(StreamingRequest& request)
{
    if (mResource != nullptr)
    {
        request.Submit(mResource.Get());
    }
}

void LipSyncAnimationInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreObject::ReplaceReferences(oldObject, newObject);
    auto* oldAnimation = RttiCast<AnimationResource>(oldObject);
    auto* newAnimation = RttiCast<AnimationResource>(newObject);
    // Only animation resources concern the two playing animations. The new one is null when the
    // replacement is not an animation.
    if (oldAnimation == nullptr)
    {
        return;
    }
    if (mBoneAnimation != nullptr)
    {
        mBoneAnimation->ReplaceReference(oldAnimation, newAnimation);
    }
    if (mBlendShapeAnimation != nullptr)
    {
        mBlendShapeAnimation->ReplaceReference(oldAnimation, newAnimation);
    }
}
