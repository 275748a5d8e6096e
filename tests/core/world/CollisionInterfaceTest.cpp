#include "core/world/CollisionInterface.h"

#include "base/math/Plane.h"
#include "tests/core/ObjectTestClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
// An engine object that answers collision queries.
class FxCollidable : public CoreObject, public CollidableObject
{
    DROVMARK_DECLARE_CLASS(FxCollidable)
};

DROVMARK_DEFINE_CLASS(FxCollidable, CoreObject)
{
    DROVMARK_BASE(CollidableObject);
}

// A collidable that is no engine object.
class BareCollidable : public CollidableObject
{
};

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

Matrix4x4 Placement()
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetRotationZ(0.5235988f);
    m.SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
    return m;
}
} // namespace

TEST(CollisionInterface, HitRecordsStartEmptyAndCastAmongTheirKinds)
{
    HitResultSweptObject swept;
    EXPECT_EQ(swept.mCollidable, nullptr);
    EXPECT_EQ(swept.mMaterial, 0);
    EXPECT_EQ(swept.mPartIndex, 0xffff);
    EXPECT_EQ(swept.mPose, nullptr);
    BaseHitResult* base = &swept;
    EXPECT_EQ(RttiCast<HitResultSweptObject>(base), &swept);
    EXPECT_EQ(RttiCast<HitResultLine>(base), nullptr);
    EXPECT_EQ(RttiCast<BaseHitResult>(base), base);
    HitResultObject object;
    EXPECT_EQ(object.mDepth, 0.0f);
    EXPECT_FALSE(HitResultLine::StaticRttiNode.IsAbstract());
    EXPECT_TRUE(CollisionInterface::StaticRttiNode.IsAbstract());
    EXPECT_TRUE(CollidableObject::StaticRttiNode.IsAbstract());
}

TEST(CollisionInterface, TheHitObjectBehindAHit)
{
    BaseHitResult hit;
    EXPECT_EQ(hit.GetCoreObject(), nullptr);

    FxCollidable collidable;
    hit.mCollidable = &collidable;
    EXPECT_EQ(hit.GetCoreObject(), static_cast<CoreObject*>(&collidable));
    EXPECT_EQ(RttiCast<KdTreeObject>(hit.mCollidable), static_cast<KdTreeObject*>(&collidable));
    EXPECT_EQ(collidable.mGroup, 0x1c000000u);

    BareCollidable bare;
    hit.mCollidable = &bare;
    EXPECT_EQ(hit.GetCoreObject(), nullptr);
    // The kd-tree part lies behind the interface's part.
    KdTreeObject* part = RttiCast<KdTreeObject>(static_cast<CollisionInterface*>(&bare));
    EXPECT_EQ(part, static_cast<KdTreeObject*>(&bare));
    EXPECT_NE(static_cast<void*>(part), static_cast<void*>(&bare));
}

TEST(CollisionInterface, TransformsIntoWorldSpace)
{
    // The identity keeps point and normal, and makes the normal unit length.
    BaseHitResult hit;
    hit.mPoint = Vector3(1.0f, 2.0f, 3.0f);
    hit.mNormal = Vector3(0.0f, 3.0f, 4.0f);
    hit.Transform(Matrix4x4::Identity, Matrix4x4::Identity);
    ExpectNear(hit.mPoint, Vector3(1.0f, 2.0f, 3.0f), "identity point");
    ExpectNear(hit.mNormal, Vector3(0.0f, 0.6f, 0.8f), "identity normal");

    // A rigid placement moves the point and turns the normal with it.
    Matrix4x4 m = Placement();
    Matrix4x4 n;
    n.InverseAffine(m);
    HitResultSweptObject swept;
    swept.mPoint = Vector3(1.0f, 0.0f, 0.0f);
    swept.mNormal = Vector3(1.0f, 0.0f, 0.0f);
    swept.mPosition = Vector3(0.0f, 1.0f, 0.0f);
    swept.Transform(m, n);
    ExpectNear(swept.mPoint, m.TransformPoint(Vector3(1.0f, 0.0f, 0.0f)), "rigid point");
    ExpectNear(swept.mNormal, m.TransformDirection(Vector3(1.0f, 0.0f, 0.0f)), "rigid normal");
    ExpectNear(swept.mPosition, m.TransformPoint(Vector3(0.0f, 1.0f, 0.0f)), "rigid position");

    // Under a stretch the normal stays perpendicular to the surface: the plane x + y = 0 stretched along x by 2
    // has the normal (1, 2, 0) / sqrt(5).
    Matrix4x4 stretch = Matrix4x4::Identity;
    stretch.SetScale(Vector3(2.0f, 1.0f, 1.0f));
    Matrix4x4 inverse;
    inverse.InverseAffine(stretch);
    BaseHitResult stretched;
    stretched.mPoint = Vector3(1.0f, -1.0f, 0.0f);
    stretched.mNormal = Vector3(0.70710677f, 0.70710677f, 0.0f);
    stretched.Transform(stretch, inverse);
    ExpectNear(stretched.mPoint, Vector3(2.0f, -1.0f, 0.0f), "stretched point");
    ExpectNear(stretched.mNormal, Vector3(0.4472136f, 0.8944272f, 0.0f), "stretched normal");
}

TEST(CollisionInterface, PolygonHitsKeepTheirCorners)
{
    Matrix4x4 m = Placement();
    Matrix4x4 n;
    n.InverseAffine(m);
    Vector4 plane(0.0f, 0.0f, 1.0f, -2.0f); // z = 2
    Array<Vector2> points;
    points.Add(Vector2(0.0f, 0.0f));
    points.Add(Vector2(1.0f, 0.0f));
    points.Add(Vector2(0.0f, 1.5f));

    // The corners in 3D before and after, each rebuilt from its plane and tangent basis.
    auto corners = [](const Vector4& p, const Array<Vector2>& in)
    {
        Vector3 t1;
        Vector3 t2;
        MakeTangentBasis(p.GetVector3(), t1, t2);
        std::vector<Vector3> out;
        for (const Vector2& q : in)
        {
            out.push_back(Vector3(-p.w * p.x + t1.x * q.x + t2.x * q.y, -p.w * p.y + t1.y * q.x + t2.y * q.y,
                                  -p.w * p.z + t1.z * q.x + t2.z * q.y));
        }
        return out;
    };
    std::vector<Vector3> before = corners(plane, points);
    TransformPolygonHit(plane, points, m, n);
    std::vector<Vector3> after = corners(plane, points);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        ExpectNear(after[i], m.TransformPoint(before[i]), "corner");
        EXPECT_NEAR(Vector3::Dot(plane.GetVector3(), after[i]) + plane.w, 0.0f, 1e-5f);
    }
}

TEST(CollisionInterface, FiltersAcceptByGroupBits)
{
    struct Case
    {
        uint64_t mask;
        uint32_t group;
        bool accepted;
    };
    for (Case c : {Case{0x1c000000u, 0x4000000u, true}, Case{0x1c000000u, 0x0u, false}, Case{0x1c000000u, 0x1u, false},
                   Case{0x1c000000u, 0xffffffffu, true}, Case{0xffffffff00000000u, 0xffffffffu, false},
                   Case{0x1u, 0x80000001u, true}})
    {
        BareCollidable object;
        object.mGroup = c.group;
        CollisionFilter filter(c.mask);
        EXPECT_EQ(filter.Matches(&object), c.accepted) << std::hex << c.mask << " " << c.group;
        if (c.mask == 0x1c000000u)
        {
            EXPECT_EQ(gDefaultCollisionFilter.Matches(&object), c.accepted) << std::hex << c.group;
        }
    }
    EXPECT_EQ(gDefaultCollisionFilter.mMask, 0x1c000000u);
    EXPECT_FALSE(gDefaultCollisionFilter.Matches(nullptr));
}
