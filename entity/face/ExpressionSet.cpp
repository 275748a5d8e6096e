/*
 * Blends a face from a neutral expression and weighted others, as mesh channel values and face
 * bone transforms. SetResource sizes the weights, Bind samples the bone poses once,
 * SetExpressionWeight changes the weights, and Evaluate mixes the result without changing the
 * instance. Bone poses are stored as offsets from the neutral pose, while channel values are read
 * from the animations on each Evaluate. SetResource has to come before Bind, which does nothing
 * without a resource, and a new resource needs a new Bind before its expressions move bones.
 */
#include "entity/face/ExpressionSet.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingManager.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/skinned/BlendShapeAnimation.h"

#include <cmath>

namespace
{
// Weights of a smaller magnitude count as 0 (an unbiased exponent of -80 or below).
constexpr float kSmallestWeight = 0x1p-79f;

// A missing expression and one without a blend shape both count as 0 channels, so callers that
// find a count above 0 may use GetBlendShape unchecked.
int ChannelCountOf(const FacialExpressionResource* expression)
{
    return expression != nullptr && expression->GetBlendShape() != nullptr
               ? expression->GetBlendShape()->GetChannelCount()
               : 0;
}

// The inverse of a rotation: its conjugate over its squared length (a zero quaternion stays zero).
Quaternion InverseOf(const Quaternion& q)
{
    // Dividing by the squared length makes this a true inverse for quaternions that are not of
    // unit length: (0, 0, 0, 2) has squared length 4, scale 0.25 and inverse w 0.5, and 2 * 0.5 is
    // 1.
    const float lengthSquared = Quaternion::Dot(q, q);
    if (lengthSquared == 0.0f)
    {
        return Quaternion();
    }
    const float scale = 1.0f / lengthSquared;
    return Quaternion(-q.x * scale, -q.y * scale, -q.z * scale, q.w * scale);
}
} // namespace

DROVMARK_DEFINE_CLASS(FacialExpressionResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_DEFAULT("General.Name is identifier", true);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("BlendShape", BlendShapeAnimationResource, DROVMARK_MEMBER(mBlendShape));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("BoneAnimation", SkeletonAnimationResource, DROVMARK_MEMBER(mBoneAnimation));
}

FacialExpressionResource::FacialExpressionResource() = default;
FacialExpressionResource::~FacialExpressionResource() = default;

uint32_t FacialExpressionResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

DROVMARK_DEFINE_CLASS(ExpressionSetResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Neutral", FacialExpressionResource, DROVMARK_MEMBER(mNeutral));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Expressions", FacialExpressionResource, DROVMARK_MEMBER(mExpressions));
}

ExpressionSetResource::ExpressionSetResource() = default;

ExpressionSetResource::~ExpressionSetResource()
{
    // The array holds plain pointers, so the references counted by hand are given back here.
    ReleaseAll(mExpressions);
}

uint32_t ExpressionSetResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

CoreObject* ExpressionSetResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* instance = RttiCast<ExpressionSetInstance>(
        ClassRegistry::CreateObject(&ExpressionSetInstance::StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        // Added before SetResource, so whatever reacts to the addition sees an instance that has
        // no resource yet.
        database->AddObject(instance);
    }
    instance->SetResource(this);
    return instance;
}

DROVMARK_DEFINE_CLASS(ExpressionSetInstance, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

ExpressionSetInstance::ExpressionSetInstance() = default;
ExpressionSetInstance::~ExpressionSetInstance() = default;

void ExpressionSetInstance::SetResource(ExpressionSetResource* resource)
{
    mResource.Reset(resource);
    mExpressionOffsets.Clear(false);
    const int expressionCount = resource != nullptr ? resource->mExpressions.GetCount() : 0;
    // Old weights are dropped before resizing, so a weight set for the previous set never carries
    // over to the expression that takes its index.
    mWeights.Clear(true);
    mWeights.Resize(expressionCount);
    mChannels.Clear(true);
    mChannels.Resize(expressionCount > 0 ? ChannelCountOf(resource->mExpressions[0]) : 0);
}

void ExpressionSetInstance::Bind(Skeleton* skeleton, int faceBoneSet, const Array<int>& bones)
{
    if (mResource == nullptr)
    {
        return;
    }
    if (StreamingManager* streaming = gGlobalContext.mStreamingManager)
    {
        // Whatever did not arrive samples as it stands; binding goes on either way.
        (void)streaming->LoadNow(mResource.Get());
    }
    mFaceBoneSet = faceBoneSet;
    mBones = bones;
    const FacialExpressionResource* neutral = mResource->mNeutral.Get();
    // The neutral pose must be sampled first and as it stands: the relative samples below subtract
    // mNeutralPose.
    SampleBones(skeleton, neutral != nullptr ? neutral->GetBoneAnimation() : nullptr, mNeutralPose, false);
    const Array<FacialExpressionResource*>& expressions = mResource->mExpressions;
    mExpressionOffsets.SetCount(expressions.GetCount());
    for (int i = 0; i < expressions.GetCount(); ++i)
    {
        SampleBones(skeleton, expressions[i] != nullptr ? expressions[i]->GetBoneAnimation() : nullptr,
                    mExpressionOffsets[i], true);
    }
}

// Works on a pose of its own, reset first, so with no animation the bones keep the reset pose. The
// result has one entry per bone in mBones, in that order, which lets the neutral pose and the
// offsets be matched by index.
void ExpressionSetInstance::SampleBones(Skeleton* skeleton, SkeletonAnimationResource* animation,
                                        Array<BoneTransform>& out, bool relative) const
{
    Pose pose;
    pose.SetSkeleton(skeleton, true);
    pose.Reset();
    if (animation != nullptr && skeleton != nullptr)
    {
        // Made without a database and held only for this block, as one sample is all that is
        // needed.
        Counted<AnimationInstance> instance(animation->CreateInstance(nullptr));
        if (auto* playing = RttiCast<SkeletonAnimationInstance>(instance.Get()))
        {
            playing->Play();
            playing->Advance(nullptr, 1.0f);
            // Every bone set but the face's is excluded; without one, all are.
            const uint32_t faceMask = mFaceBoneSet >= 0 && mFaceBoneSet < 32 ? 1u << mFaceBoneSet : 0u;
            // The mask names the sets to leave out: face bone set 3 gives faceMask 8 and so
            // excludes all but bit 3, while -1 gives 0 and excludes all 32. The range check above
            // also keeps the shift below the width of the type.
            playing->Evaluate(pose, ~faceMask);
        }
    }
    out.SetCount(mBones.GetCount());
    for (int k = 0; k < mBones.GetCount(); ++k)
    {
        BoneTransform& entry = out[k];
        const int bone = mBones[k];
        // A bone index the skeleton lacks gets the identity instead of being skipped, which keeps
        // the entries aligned with mBones. Its neutral entry is the identity too, so its offset
        // comes out as no change.
        if (skeleton != nullptr && bone >= 0 && bone < skeleton->GetBoneCount())
        {
            Vector3 scale;
            Pose::GetBoneTransform(*skeleton, pose.GetChannels(), bone, entry.mRotation, scale, entry.mTranslation);
        }
        else
        {
            entry.mRotation = Quaternion::Identity;
            entry.mTranslation = Vector3::Zero;
        }
        if (relative && k < mNeutralPose.GetCount())
        {
            entry.mRotation = entry.mRotation * InverseOf(mNeutralPose[k].mRotation);
            entry.mTranslation = entry.mTranslation - mNeutralPose[k].mTranslation;
        }
    }
}

void ExpressionSetInstance::SetExpressionWeight(const String& name, float weight)
{
    if (mResource == nullptr)
    {
        return;
    }
    const Array<FacialExpressionResource*>& expressions = mResource->mExpressions;
    // Also bounded by the weights, which were sized in SetResource, while the resource's list is
    // public and may have changed length since.
    for (int i = 0; i < expressions.GetCount() && i < mWeights.GetCount(); ++i)
    {
        if (expressions[i] != nullptr && expressions[i]->GetName().EqualsNoCase(name))
        {
            mWeights[i] = weight;
            return;
        }
    }
}

void ExpressionSetInstance::Evaluate(Array<float>& channels, Array<BoneTransform>& bones) const
{
    const FacialExpressionResource* neutral = mResource != nullptr ? mResource->mNeutral.Get() : nullptr;
    const int n = ChannelCountOf(neutral);
    // The neutral expression alone fixes the number of channels given back; without a blend shape
    // there is none, and the expressions add none.
    channels.SetCount(n);
    if (n > 0)
    {
        neutral->GetBlendShape()->Evaluate(channels.GetData(), 0.0f);
    }
    // Starts from a copy, so the stored neutral pose stays unchanged from frame to frame.
    bones = mNeutralPose;
    if (mResource == nullptr)
    {
        return;
    }
    const Array<FacialExpressionResource*>& expressions = mResource->mExpressions;
    Array<float> sampled;
    for (int i = 0; i < expressions.GetCount() && i < mWeights.GetCount(); ++i)
    {
        const float w = mWeights[i];
        // Written as a negated comparison so that a NaN weight is skipped too, instead of
        // spreading into every channel and bone. Negative weights pass by their magnitude.
        if (!(std::fabs(w) >= kSmallestWeight))
        {
            continue;
        }
        // Sampled into a list of the expression's own size: one with more channels than the neutral one adds only
        // to those both have.
        const int count = ChannelCountOf(expressions[i]);
        if (count > 0)
        {
            sampled.SetCount(count);
            expressions[i]->GetBlendShape()->Evaluate(sampled.GetData(), 0.0f);
            for (int c = 0; c < count && c < n; ++c)
            {
                // Channels add the expression's whole value, not its difference from the neutral
                // one: neutral 0.2, sampled 0.6 and weight 0.5 give 0.5.
                channels[c] += w * sampled[c];
            }
        }
        // Before Bind there are no offsets, so an expression then adds to the channels only.
        if (i >= mExpressionOffsets.GetCount())
        {
            continue;
        }
        const Array<BoneTransform>& offsets = mExpressionOffsets[i];
        for (int k = 0; k < bones.GetCount() && k < offsets.GetCount(); ++k)
        {
            Quaternion partial;
            // Scales the rotation offset by the weight, going from no rotation at 0 to the full
            // offset at 1.
            partial.Slerp(Quaternion::Identity, offsets[k].mRotation, w, 0.0f);
            bones[k].mRotation = bones[k].mRotation * partial;
            // The offset is already relative to the neutral pose: neutral 1.0 and expression 1.4
            // store 0.4, and weight 0.5 gives 1.2. Further expressions add to that, so the order
            // does not matter for translations beyond rounding, while rotations multiply in list
            // order.
            bones[k].mTranslation = bones[k].mTranslation + w * offsets[k].mTranslation;
        }
    }
}

void ExpressionSetInstance::RequestStreaming(StreamingRequest& request)
{
    if (mResource != nullptr)
    {
        // Submits the set itself; the expressions are not submitted one by one here.
        request.Submit(mResource.Get());
    }
}
