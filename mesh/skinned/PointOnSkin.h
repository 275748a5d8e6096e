#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class Pose;

// A point on a skinned mesh's skin: a position and a normal in the mesh's bind space carried by up to four weighted
// bones. Evaluating it against a pose gives where the deformed skin puts it, in the model space of the pose. Weights
// are used as given. An influence with a negative bone is unused; one naming a bone the pose's skeleton or matrices
// lack is skipped as well, so data made for another skeleton cannot read past the matrices.
class PointOnSkin : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(PointOnSkin)

public:
    static constexpr int kInfluenceCount = 4;
    // Position, normal, four weights and four bones, 4 bytes each.
    static constexpr uint32_t kFileWidth = 56;
    // Normals shorter than this are left as they are rather than blown up.
    static constexpr float kMinimumNormalLength = 1e-12f;

    struct Influence
    {
        float mWeight = 0.0f;
        int32_t mBone = -1;
    };

    void ReadBinary(CoreStreamReader& reader) override;

    // Position and normal through the pose's bone matrices; both zero when the pose has no skeleton or matrices.
    void Evaluate(const Pose& pose, Vector3& position, Vector3& normal) const;
    void EvaluatePosition(const Pose& pose, Vector3& position) const;

    bool operator==(const PointOnSkin& other) const;

    Vector3 mPosition;
    Vector3 mNormal;
    Influence mInfluences[kInfluenceCount];

private:
    // The influence's skinning matrix (bind x pose), or false for an influence that does not count.
    bool GetSkinningMatrix(const Pose& pose, int influence, Matrix4x4& matrix) const;
};

using PointOnSkinAttribute = StructureAttribute<PointOnSkin, PointOnSkin::kFileWidth>;
