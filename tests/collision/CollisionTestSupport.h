#pragma once

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/resources/CollisionResourceSphere.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"
#include "tests/support/Held.h"

#include <gtest/gtest.h>

// Fixtures of the collision world and instance tests: objects made in code, each holding one reference of the test's
// (Held), and a guard for the current world.

// The current-world record as the guard found it, and the class registry and the reference tracker empty at both ends.
class CollisionWorldStateGuard
{
public:
    CollisionWorldStateGuard() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~CollisionWorldStateGuard()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }
    CollisionWorldStateGuard(const CollisionWorldStateGuard&) = delete;
    CollisionWorldStateGuard& operator=(const CollisionWorldStateGuard&) = delete;

private:
    GlobalContext mSaved;
};

inline Held<CollisionResourceBox> MakeBoxResource(const Box& bounds, uint16_t material = 0)
{
    Held<CollisionResourceBox> box(new CollisionResourceBox());
    box->SetLocalBounds(bounds);
    box->SetMaterialType(material);
    return box;
}

inline Held<CollisionResourceSphere> MakeSphereResource(float radius)
{
    Held<CollisionResourceSphere> sphere(new CollisionResourceSphere());
    sphere->SetRadius(radius, kAttributeReasonChange);
    return sphere;
}

// An instance of the resource placed by the matrix, its world box computed (SetChanged).
inline Held<CollisionInstance> MakeInstance(CollisionResource* resource, const Matrix4x4& placement)
{
    Held<CollisionInstance> instance(new CollisionInstance());
    instance->SetResource(resource, kAttributeReasonDefault);
    instance->SetLocalTransform(placement);
    instance->SetChanged();
    return instance;
}

inline Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

inline void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline Vector3 UnitLength(const Vector3& v)
{
    float length = v.Length();
    return Vector3(v.x / length, v.y / length, v.z / length);
}

// A collision interface that records the oriented box and the sphere it was last asked about and answers one hit.
class ShapeRecorder : public CollisionInterface
{
public:
    Box GetBounds() const override { return Box::Unit; }
    int QuerySphere(const Sphere& sphere, HitResultObject*, int, const CollisionFilter&) override
    {
        mSphere = sphere;
        return 1;
    }
    int QueryOrientedBox(const OrientedBox& box, HitResultObject*, int, const CollisionFilter&) override;

    Sphere mSphere;
    float mBox[15] = {}; // axes, centre, half extents
};
