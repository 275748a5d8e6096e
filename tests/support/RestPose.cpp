/*
 * Writes each bone's rest rotation and translation, at scale 1, into the main pose's channels,
 * then has the pose compute its bone matrices from them.
 */
#include "tests/support/RestPose.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "entity/animated/AnimatedEntity.h"
#include "entity/animated/ModelSetBinding.h"

#include <gtest/gtest.h>

void PoseAtRest(AnimatedEntity& entity)
{
    ModelSetBinding* binding = entity.GetBinding();
    // A failed ASSERT_NE returns from this function only, so the calling test runs on unless it
    // checks for the fatal failure.
    ASSERT_NE(binding, nullptr);
    Pose& pose = binding->GetMainPose();
    Skeleton* skeleton = pose.GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    for (int i = 0; i < skeleton->GetBoneCount(); ++i)
    {
        const StaticBone& bone = skeleton->GetBones()[i];
        Pose::SetBoneTransform(*skeleton, pose.GetChannels(), i, bone.mRestRotation, Vector3(1.0f, 1.0f, 1.0f),
                               bone.mRestTranslation);
    }
    pose.SetState(Pose::kStateEvaluated);
    pose.ComputeBoneMatrices(false);
}
