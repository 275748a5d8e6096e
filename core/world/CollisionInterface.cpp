#include "core/world/CollisionInterface.h"

#include "base/math/Plane.h"
#include "core/object/CoreObject.h"

#include <cmath>

DROVMARK_DEFINE_TYPE_RECORD(CollisionInterface, true) {}

DROVMARK_DEFINE_TYPE_RECORD(CollidableObject, true)
{
    DROVMARK_TYPE_RECORD_BASE(CollisionInterface);
    DROVMARK_TYPE_RECORD_BASE(KdTreeObject);
}

DROVMARK_DEFINE_TYPE_RECORD(BaseHitResult, false) {}

DROVMARK_DEFINE_TYPE_RECORD(HitResultLine, false)
{
    DROVMARK_TYPE_RECORD_BASE(BaseHitResult);
}

DROVMARK_DEFINE_TYPE_RECORD(HitResultObject, false)
{
    DROVMARK_TYPE_RECORD_BASE(BaseHitResult);
}

DROVMARK_DEFINE_TYPE_RECORD(HitResultSweptObject, false)
{
    DROVMARK_TYPE_RECORD_BASE(BaseHitResult);
}

constinit CollisionFilter gDefaultCollisionFilter(CollisionInterface::kDefaultGroup);

CollisionInterface::~CollisionInterface() = default;

CollidableObject::~CollidableObject() = default;

BaseHitResult::~BaseHitResult() = default;

void BaseHitResult::Transform(const Matrix4x4& pointMatrix, const Matrix4x4& normalMatrix)
{
    mPoint = pointMatrix.TransformPoint(mPoint);
    Vector3 normal(Vector3::Dot(mNormal, normalMatrix.GetRow3(0)), Vector3::Dot(mNormal, normalMatrix.GetRow3(1)),
                   Vector3::Dot(mNormal, normalMatrix.GetRow3(2)));
    float scale = 1.0f / std::sqrt(Vector3::Dot(normal, normal));
    mNormal = Vector3(normal.x * scale, normal.y * scale, normal.z * scale);
}

CoreObject* BaseHitResult::GetCoreObject() const
{
    return RttiCast<CoreObject>(mCollidable);
}

void HitResultSweptObject::Transform(const Matrix4x4& pointMatrix, const Matrix4x4& normalMatrix)
{
    BaseHitResult::Transform(pointMatrix, normalMatrix);
    mPosition = pointMatrix.TransformPoint(mPosition);
}

void TransformPolygonHit(Vector4& plane, Array<Vector2>& points, const Matrix4x4& pointMatrix,
                         const Matrix4x4& planeMatrix)
{
    Vector3 normal = plane.GetVector3();
    Vector3 t1;
    Vector3 t2;
    MakeTangentBasis(normal, t1, t2);
    // The point of the old plane nearest the origin: the corners' coordinates are measured along the tangents from it.
    Vector3 origin(-plane.w * normal.x, -plane.w * normal.y, -plane.w * normal.z);

    Vector4 newPlane;
    TransformPlaneToLocal(plane, planeMatrix, newPlane);
    Vector3 u1;
    Vector3 u2;
    MakeTangentBasis(newPlane.GetVector3(), u1, u2);

    for (Vector2& point : points)
    {
        Vector3 corner(origin.x + t1.x * point.x + t2.x * point.y, origin.y + t1.y * point.x + t2.y * point.y,
                       origin.z + t1.z * point.x + t2.z * point.y);
        Vector3 moved = pointMatrix.TransformPoint(corner);
        point = Vector2(Vector3::Dot(u1, moved), Vector3::Dot(u2, moved));
    }
    plane = newPlane;
}

CollisionFilter::~CollisionFilter() = default;

bool CollisionFilter::Matches(const CollisionInterface* object) const
{
    if (object == nullptr)
    {
        return false;
    }
    return (static_cast<uint64_t>(object->mGroup) & mMask) != 0;
}
