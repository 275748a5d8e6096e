/*
 * Mixes two sources of face motion, weighted expressions and a lip-sync animation, into one list
 * of channel values and one list of bone offsets, and adds the offsets to a pose. Each source
 * writes its own lists, and a blend between 0 and 1 decides how much of the lip sync shows. The
 * active flag steers that blend, so releasing the lip-sync instance does not cut the mouth off:
 * its last values stay in the lip lists while the blend falls. The bone lists run parallel to the
 * face bone list, so entry k of each means the same bone.
 */
#include "entity/face/FaceController.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "base/math/Quaternion.h"
#include "core/object/GlobalContext.h"
#include "entity/face/ExpressionSet.h"
#include "entity/face/LipSyncAnimation.h"

#include <algorithm>
#include <cmath>

namespace
{
// A blend of a smaller magnitude counts as 0 (an unbiased exponent of -80 or below).
constexpr float kSmallestBlend = 0x1p-79f;
} // namespace

const char* const FaceController::kFaceBoneNames[kFaceBoneCount] = {"Neck_Bone", "Head_Bone", "Jaw_Bone",
                                                                    "left_eye_aimer", "right_eye_aimer"};

FaceController::FaceController() = default;
FaceController::~FaceController() = default;

void FaceController::SetExpressionSet(ExpressionSetResource* resource)
{
    Counted<ExpressionSetInstance> instance;
    if (resource != nullptr)
    {
        // The instance stays out of the database, so the counted pointer is what keeps it alive
        // here.
        instance = Counted<ExpressionSetInstance>(
            RttiCast<ExpressionSetInstance>(resource->CreateInstance(gGlobalContext.mDatabase, false)));
    }
    mExpressions = std::move(instance);
    const int channelCount = mExpressions != nullptr ? mExpressions->GetChannels().GetCount() : 0;
    mExpressionChannels.Clear(true);
    mExpressionChannels.Resize(channelCount);
    mLipChannels.Clear(true);
    mLipChannels.Resize(channelCount);
    // Zeroed too: the drawing may read them before the first update.
    mFinalChannels.Clear(true);
    mFinalChannels.Resize(channelCount);
    mFaceBones.Clear(true);
}

void FaceController::BindSkeleton(Skeleton* skeleton)
{
    mFaceBones.Clear(true);
    mFinalBones.Clear(true);
    if (mExpressions == nullptr || mLipSync == nullptr)
    {
        return;
    }
    // Reset before the search, so a skeleton without the set ends with -1 and not with the index
    // found in the previous skeleton.
    mFaceBoneSet = -1;
    if (skeleton != nullptr)
    {
        const Array<String>& sets = skeleton->GetBoneSets();
        for (int i = 0; i < sets.GetCount(); ++i)
        {
            if (skeleton->GetBoneSetName(i) == kFaceBoneSetName)
            {
                mFaceBoneSet = i;
                break;
            }
        }
        for (const char* name : kFaceBoneNames)
        {
            // Missing bones are skipped and the list closes up: without Jaw_Bone, left_eye_aimer
            // sits at index 2 instead of 3. Match bone offsets by their index in mFaceBones, not
            // by the index in kFaceBoneNames.
            const int bone = skeleton->FindBone(String(name));
            if (bone >= 0)
            {
                mFaceBones.Add(bone);
            }
        }
    }
    mExpressions->Bind(skeleton, mFaceBoneSet, mFaceBones);
    mLipSync->Bind(skeleton, mFaceBoneSet, mFaceBones);
}

void FaceController::PlayLipSync(LipSyncAnimationResource* resource, Skeleton* skeleton)
{
    Counted<LipSyncAnimationInstance> instance;
    if (resource != nullptr)
    {
        instance = Counted<LipSyncAnimationInstance>(
            RttiCast<LipSyncAnimationInstance>(resource->CreateInstance(gGlobalContext.mDatabase, false)));
    }
    mLipSync = std::move(instance);
    mExpressionChannels.Clear(true);
    mLipChannels.Clear(true);
    mFinalChannels.Clear(true);
    if (mLipSync == nullptr)
    {
        mLipSyncActive = 0;
        return;
    }
    mLipSync->Bind(skeleton, mFaceBoneSet, mFaceBones);
    mLipSyncActive = 1;
}

void FaceController::StopLipSync()
{
    if (mLipSync != nullptr)
    {
        EndLipSync();
    }
}

void FaceController::EndLipSync()
{
    mLipSync = nullptr;
    mLipSyncActive = 0;
}

void FaceController::SetExpressionWeight(const String& name, float weight)
{
    if (mExpressions != nullptr)
    {
        mExpressions->SetExpressionWeight(name, weight);
    }
}

void FaceController::Update(Pose* pose, float dt)
{
    // The step is dt itself: from 0.9 a step of 0.25 gives 1.15, clamped to 1. The flag is read
    // before the lip sync advances below, so a lip sync that ends in this update starts to fade in
    // the next one.
    mLipSyncBlend = std::clamp(mLipSyncActive == 1 ? mLipSyncBlend + dt : mLipSyncBlend - dt, 0.0f, 1.0f);
    for (float& value : mFinalChannels)
    {
        value = 0.0f;
    }
    if (mExpressions != nullptr)
    {
        mExpressions->Evaluate(mExpressionChannels, mExpressionBones);
    }
    if (mLipSync != nullptr)
    {
        mLipSync->Update(mLipChannels, mLipBones, dt);
        // Asked only after the update, so the last values are in the lip lists before the instance
        // goes.
        if (mLipSync->IsFinished())
        {
            EndLipSync();
        }
    }

    const float f = mLipSyncBlend;
    // The comparison is negated so that a NaN blend also lands here. This branch gives mFinalBones
    // its size; the mixing branch only writes into entries that exist already.
    if (mExpressions == nullptr || !(std::fabs(f) >= kSmallestBlend))
    {
        mFinalChannels = mExpressionChannels;
        mFinalBones = mExpressionBones;
    }
    else
    {
        // The lip lists keep the last values of a lip sync that has ended, which the face fades away from.
        mFinalChannels.SetCount(mExpressionChannels.GetCount());
        for (int c = 0; c < mExpressionChannels.GetCount(); ++c)
        {
            // With an expression value of 0.8, a lip value of 0.4 and f at 0.25, this gives 0.6
            // and the next loop adds 0.1, for 0.7. Channels past the end of the lip list keep just
            // the scaled expression.
            mFinalChannels[c] = mExpressionChannels[c] * (1.0f - f);
        }
        for (int c = 0; c < mFinalChannels.GetCount() && c < mLipChannels.GetCount(); ++c)
        {
            mFinalChannels[c] += f * mLipChannels[c];
        }
        if (!mLipBones.IsEmpty())
        {
            const int count = std::min({mExpressionBones.GetCount(), mLipBones.GetCount(), mFinalBones.GetCount()});
            for (int k = 0; k < count; ++k)
            {
                mFinalBones[k].mRotation.Slerp(mExpressionBones[k].mRotation, mLipBones[k].mRotation, f, 0.0f);
                mFinalBones[k].mTranslation =
                    (1.0f - f) * mExpressionBones[k].mTranslation + f * mLipBones[k].mTranslation;
            }
        }
    }

    // The channel values are complete by now, so a missing pose costs only the bone offsets.
    if (pose == nullptr || mFinalBones.IsEmpty() || pose->GetSkeleton() == nullptr)
    {
        return;
    }
    const Skeleton& skeleton = *pose->GetSkeleton();
    for (int k = 0; k < mFinalBones.GetCount() && k < mFaceBones.GetCount(); ++k)
    {
        const int bone = mFaceBones[k];
        if (bone < 0 || bone >= skeleton.GetBoneCount())
        {
            continue;
        }
        Quaternion rotation;
        Vector3 scale;
        Vector3 translation;
        // The offset goes on top of what the pose holds for the bone, and the scale is written
        // back unchanged. The pose needs fresh transforms before each update, or the offsets would
        // pile up.
        Pose::GetBoneTransform(skeleton, pose->GetChannels(), bone, rotation, scale, translation);
        rotation = rotation * mFinalBones[k].mRotation;
        translation = translation + mFinalBones[k].mTranslation;
        Pose::SetBoneTransform(skeleton, pose->GetChannels(), bone, rotation, scale, translation);
    }
    // The matrices depend on the local transforms, so they are rebuilt once, after the loop.
    pose->SetState(Pose::kStateEvaluated);
    pose->ComputeBoneMatrices(true);
}

void FaceController::RequestStreaming(StreamingRequest& request)
{
    if (mExpressions != nullptr)
    {
        mExpressions->RequestStreaming(request);
    }
    if (mLipSync != nullptr)
    {
        mLipSync->RequestStreaming(request);
    }
}

void FaceController::ReplaceReference(CoreObject* oldObject, CoreObject* newObject)
{
    if (mExpressions != nullptr)
    {
        mExpressions->ReplaceReferences(oldObject, newObject);
    }
    if (mLipSync != nullptr)
    {
        mLipSync->ReplaceReferences(oldObject, newObject);
    }
}
