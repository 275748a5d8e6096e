/*
 * Reads a skin point from a stream and blends it through a pose's bone matrices. Both evaluators
 * start from zero, ask GetSkinningMatrix for each influence's matrix and add the weighted results,
 * passing over influences it refuses. Evaluate also carries the normal and rescales it to unit
 * length.
 */
#include "mesh/skinned/PointOnSkin.h"

#include "anim/skeletal/Pose.h"
#include "core/objectfile/CoreStreamReader.h"

#include <bit>
#include <cmath>

DROVMARK_DEFINE_TYPE_RECORD(PointOnSkin, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void PointOnSkin::ReadBinary(CoreStreamReader& reader)
{
    float values[6] = {};
    for (float& value : values)
    {
        uint32_t word = 0;
        reader.ReadAlignedWord(word);
        value = std::bit_cast<float>(word);
    }
    mPosition = Vector3(values[0], values[1], values[2]);
    mNormal = Vector3(values[3], values[4], values[5]);
    // The file stores all four weights first and then all four bones, so the influences are filled
    // in two passes.
    for (Influence& influence : mInfluences)
    {
        uint32_t word = 0;
        reader.ReadAlignedWord(word);
        influence.mWeight = std::bit_cast<float>(word);
    }
    for (Influence& influence : mInfluences)
    {
        // All bits set reads as bone -1, so a word left untouched by the read marks the influence
        // as unused.
        uint32_t word = 0xffffffffu;
        reader.ReadAlignedWord(word);
        influence.mBone = std::bit_cast<int32_t>(word);
    }
}

bool PointOnSkin::operator==(const PointOnSkin& other) const
{
    // Influences are compared slot by slot, unused ones included, so the same bones in another
    // order count as different.
    for (int i = 0; i < kInfluenceCount; ++i)
    {
        if (mInfluences[i].mWeight != other.mInfluences[i].mWeight ||
            mInfluences[i].mBone != other.mInfluences[i].mBone)
        {
            return false;
        }
    }
    return mPosition == other.mPosition && mNormal == other.mNormal;
}

bool PointOnSkin::GetSkinningMatrix(const Pose& pose, int influence, Matrix4x4& matrix) const
{
    const int bone = mInfluences[influence].mBone;
    const Skeleton* skeleton = pose.GetSkeleton();
    // Both counts are tested because the rest matrix and the pose matrix come from separate
    // arrays.
    if (bone < 0 || bone >= skeleton->GetBoneCount() || bone >= pose.GetMatrixCount())
    {
        return false;
    }
    matrix = Matrix4x4::Multiply(skeleton->GetBones()[bone].mRestMatrix, pose.GetMatrices()[bone]);
    return true;
}

void PointOnSkin::Evaluate(const Pose& pose, Vector3& position, Vector3& normal) const
{
    position = Vector3();
    normal = Vector3();
    if (pose.GetSkeleton() == nullptr || pose.GetMatrices() == nullptr)
    {
        return;
    }
    for (int i = 0; i < kInfluenceCount; ++i)
    {
        Matrix4x4 m;
        if (!GetSkinningMatrix(pose, i, m))
        {
            continue;
        }
        const float weight = mInfluences[i].mWeight;
        // The weights are not normalised. Bones placing x at 2 and 6 with weights 0.75 and 0.25
        // give 1.5 + 1.5 = 3; if the second is skipped, the result is just 1.5.
        position += m.TransformPoint(mPosition) * weight;
        normal += m.TransformDirection(mNormal) * weight;
    }
    const float length = normal.Length();
    if (length >= kMinimumNormalLength)
    {
        normal = normal * (1.0f / length);
    }
}

void PointOnSkin::EvaluatePosition(const Pose& pose, Vector3& position) const
{
    position = Vector3();
    if (pose.GetSkeleton() == nullptr || pose.GetMatrices() == nullptr)
    {
        return;
    }
    for (int i = 0; i < kInfluenceCount; ++i)
    {
        Matrix4x4 m;
        if (GetSkinningMatrix(pose, i, m))
        {
            position += m.TransformPoint(mPosition) * mInfluences[i].mWeight;
        }
    }
}
