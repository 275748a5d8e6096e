#pragma once

#include "anim/skeletal/Skeleton.h"
#include "tests/anim/AnimTestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>

// Skeletons made in code, and comparisons, for the skeletal tests.

inline void ExpectNear(const Quaternion& q, const Quaternion& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(q.x, expected.x, tolerance);
    EXPECT_NEAR(q.y, expected.y, tolerance);
    EXPECT_NEAR(q.z, expected.z, tolerance);
    EXPECT_NEAR(q.w, expected.w, tolerance);
}

inline void ExpectNear(const Vector3& v, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// One bone of a skeleton made in code.
struct BoneSpec
{
    const char* mName;
    const char* mParent;
    int mKind;
    Vector3 mRestTranslation = Vector3();
};

// A new skeleton (no reference taken) with the bones and bone sets given, its tables built as a load would build them.
inline Skeleton* MakeSkeleton(std::initializer_list<BoneSpec> bones, std::initializer_list<const char*> sets = {})
{
    Skeleton* skeleton = new Skeleton();
    for (const BoneSpec& spec : bones)
    {
        StaticBone bone;
        bone.mName = spec.mName;
        bone.mParentName = spec.mParent;
        bone.mFlags = static_cast<uint32_t>(spec.mKind);
        bone.mRestTranslation = spec.mRestTranslation;
        skeleton->GetBones().Add(bone);
    }
    for (const char* set : sets)
    {
        skeleton->GetBoneSets().Add(String(set));
    }
    skeleton->BuildBoneTables();
    return skeleton;
}
