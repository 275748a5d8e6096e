/*
 * Plays a skeleton animation and a blend shape animation on a skinned mesh instance and keeps the
 * instance registered in the current collision world. Initialisation creates the animation
 * instances from the default resources. Each update then resets the pose, advances and evaluates
 * both animations, runs the base update and refreshes the bounds. Drawing depends on that order,
 * because it goes ahead only when the pose has reached its matrices state. mInCollisionWorld
 * records the registration, so adding, updating and removing stay paired.
 */
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"

#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/MsgBase.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/skinned/BlendShapeAnimation.h"
#include "mesh/skinned/SkinnedMeshResource.h"

DROVMARK_DEFINE_CLASS(SimpleAnimatingSkinnedMeshInstance, SkinnedMeshInstance)
{
    DROVMARK_BASE(CollisionSkinnedObject);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Default Animation", SkeletonBaseAnimationResource,
                                          DROVMARK_ACCESSORS(GetDefaultAnimation, SetDefaultAnimation));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Blend Shape Animation", BlendShapeAnimationResource,
                                          DROVMARK_ACCESSORS(GetShapeAnimation, SetShapeAnimation));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    // The update message goes to UpdateAnimation, which calls the base OnUpdate itself once the
    // pose has been evaluated.
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, UpdateAnimation);
}

SimpleAnimatingSkinnedMeshInstance::~SimpleAnimatingSkinnedMeshInstance()
{
    SetAnimation(nullptr);
    DropShapeAnimation();
}

// The weights are sized for the shape animation's channels, so they are dropped together with its
// instance.
void SimpleAnimatingSkinnedMeshInstance::DropShapeAnimation()
{
    mShapeInstance = nullptr;
    mShapeWeights.reset();
}

void SimpleAnimatingSkinnedMeshInstance::SetAnimation(SkeletonBaseAnimationResource* animation)
{
    // The old instance goes first, so a null resource or a failed creation leaves the mesh with no
    // animation instead of the previous one.
    mAnimation = nullptr;
    if (animation == nullptr)
    {
        return;
    }
    // Not a skeletal instance after all: nothing to pose with, and the handle gives it back.
    Counted<AnimationInstance> instance(animation->CreateInstance(nullptr));
    mAnimation.Reset(instance ? RttiCast<SkeletonAnimationInstance>(instance.Get()) : nullptr);
    if (mAnimation == nullptr)
    {
        return;
    }
    mAnimation->Restart(nullptr);
    mAnimation->SetPlayState(AnimationInstance::kPlaying);
}

bool SimpleAnimatingSkinnedMeshInstance::IsAnimating() const
{
    if (mAnimation == nullptr)
    {
        return false;
    }
    const int32_t state = mAnimation->GetPlayState();
    // Any state other than stopped and finished counts as animating.
    return state != AnimationInstance::kStopped && state != AnimationInstance::kFinished;
}

void SimpleAnimatingSkinnedMeshInstance::SetDefaultAnimation(SkeletonBaseAnimationResource* const& animation, int)
{
    // Only the reference is stored. Playback starts from it in OnInit, so a later change does not
    // affect the running animation.
    mDefaultAnimation.Reset(animation);
}

void SimpleAnimatingSkinnedMeshInstance::SetShapeAnimation(BlendShapeAnimationResource* const& animation, int)
{
    mShapeAnimation.Reset(animation);
}

void SimpleAnimatingSkinnedMeshInstance::OnInit(MsgInit& message)
{
    SkinnedMeshInstance::OnInit(message);
    if (mResource == nullptr)
    {
        return;
    }
    // Without a default animation, one already set through SetAnimation is left playing.
    if (mDefaultAnimation != nullptr)
    {
        SetAnimation(mDefaultAnimation.Get());
    }
    DropShapeAnimation();
    if (mShapeAnimation != nullptr)
    {
        // An instance of another kind goes with the handle.
        Counted<AnimationInstance> instance(mShapeAnimation->CreateInstance(nullptr));
        mShapeInstance.Reset(instance ? RttiCast<BlendShapeAnimationInstance>(instance.Get()) : nullptr);
        if (mShapeInstance != nullptr)
        {
            mShapeInstance->SetPlayState(AnimationInstance::kPlaying);
            const int channels = mShapeAnimation->GetChannelCount();
            // make_unique zeroes the array, so the weights are 0 until the first evaluation. At
            // least one element is allocated even when the channel count is zero or negative.
            mShapeWeights = std::make_unique<float[]>(size_t(channels > 0 ? channels : 1));
        }
    }
}

void SimpleAnimatingSkinnedMeshInstance::UpdateAnimation(MsgUpdate& message)
{
    if (mResource == nullptr)
    {
        return;
    }
    Pose& pose = SkinnedMeshInstance::GetPose();
    // The pose starts afresh on each update, so nothing of the previous frame remains when there
    // is no animation or its evaluation returns 0.
    pose.Reset();
    if (mAnimation != nullptr)
    {
        mAnimation->Advance(nullptr, message.mDelta);
        // The pose is marked as evaluated only on a non-zero result, and this must happen before
        // the base update below sees it.
        if (mAnimation->Evaluate(pose, 0) != 0)
        {
            pose.SetState(Pose::kStateEvaluated);
        }
    }
    if (mShapeInstance != nullptr)
    {
        mShapeInstance->Advance(nullptr, message.mDelta);
        mShapeInstance->EvaluateWeights(mShapeWeights.get());
    }
    SkinnedMeshInstance::OnUpdate(message);
    // Bounds are refreshed after the base update and before the collision world is told, so the
    // world sees this frame's extent.
    UpdateBounds();
    if (CollisionWorld* world = CollisionWorld::GetCurrent(); world != nullptr && mInCollisionWorld)
    {
        world->Update(this);
    }
}

void SimpleAnimatingSkinnedMeshInstance::Draw(RenderView* view)
{
    // An instance that has not had a successful update yet has no bone matrices and draws nothing.
    if (mResource == nullptr || mResource->GetSkeleton() == nullptr ||
        SkinnedMeshInstance::GetPose().GetState() != Pose::kStateMatrices)
    {
        return;
    }
    DrawRecord record;
    FillDirectRecord(record, &GetLightInfo());
    // The pointer is null when no shape animation is active. Otherwise the record refers to the
    // array filled by the latest update.
    SkinnedMeshResource::SetShapeWeights(record, mShapeWeights.get());
    mResource->DrawRecord(view, record);
}

void SimpleAnimatingSkinnedMeshInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    SkinnedMeshInstance::ReplaceReferences(oldObject, newObject);
    if (mAnimation != nullptr && oldObject != nullptr && oldObject != newObject)
    {
        AnimationResource* old = RttiCast<AnimationResource>(oldObject);
        // A replacement that is null or not an animation resource is passed on as null, while an
        // old object of another kind is ignored altogether.
        AnimationResource* replacement = newObject != nullptr ? RttiCast<AnimationResource>(newObject) : nullptr;
        if (old != nullptr)
        {
            mAnimation->ReplaceReference(old, replacement);
        }
    }
}

void SimpleAnimatingSkinnedMeshInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    SkinnedMeshInstance::OnAddedToDatabase(database);
    if (CollisionWorld* world = CollisionWorld::GetCurrent(); world != nullptr && !mInCollisionWorld)
    {
        // Bounds are computed before the object is added, so it does not enter the world with
        // stale ones.
        UpdateBounds();
        world->Add(this);
        mInCollisionWorld = true;
    }
}

void SimpleAnimatingSkinnedMeshInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    SkinnedMeshInstance::OnRemovedFromDatabase(database);
    if (CollisionWorld* world = CollisionWorld::GetCurrent(); world != nullptr && mInCollisionWorld)
    {
        world->Remove(this);
    }
    // Cleared even when there is no current world, so a later return to a database can register
    // the object again.
    mInCollisionWorld = false;
}

Matrix4x4 SimpleAnimatingSkinnedMeshInstance::GetWorldTransform()
{
    // The qualified name selects the mesh instance's version; an unqualified call would come back
    // to this override and recurse.
    return SkinnedMeshInstance::GetWorldTransform();
}

Matrix4x4 SimpleAnimatingSkinnedMeshInstance::GetInverseWorldTransform()
{
    return SkinnedMeshInstance::GetInverseWorldTransform();
}
