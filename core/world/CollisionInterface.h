#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/world/KdTreeObject.h"

#include <cstdint>

class CoreObject;

// The types that collision queries and their callers share: the query interface's base, the collidable objects kept
// in the kd-tree, the hit records the queries answer in, and the group filter. All have type records (so code casts
// between the hit-record kinds and from a collidable to the engine object behind it) and none has a class
// descriptor. The queries themselves belong to the collision layer.

// The interface of everything that answers collision queries. Its group bits decide, through a filter, whether it
// takes part in a query.
class CollisionInterface
{
    DROVMARK_DECLARE_TYPE_RECORD(CollisionInterface)

public:
    static constexpr uint32_t kDefaultGroup = 0x1c000000u;

    CollisionInterface() = default;
    CollisionInterface(const CollisionInterface&) = default;
    CollisionInterface& operator=(const CollisionInterface&) = default;
    virtual ~CollisionInterface();

    uint32_t mGroup = kDefaultGroup;
};

// A collision interface that can be kept in a kd-tree: the tree's part follows the interface's.
class CollidableObject : public CollisionInterface, public KdTreeObject
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(CollidableObject)

public:
    CollidableObject() = default;
    ~CollidableObject() override;
};

// The part common to all hit records.
class BaseHitResult
{
    DROVMARK_DECLARE_TYPE_RECORD(BaseHitResult)

public:
    BaseHitResult() = default;
    BaseHitResult(const BaseHitResult&) = default;
    BaseHitResult& operator=(const BaseHitResult&) = default;
    virtual ~BaseHitResult();

    // From an instance's local space into world space: the point through the point matrix (as a point), the normal
    // dotted with rows 0 to 2 of the normal matrix (the inverse of the point matrix), then made unit length.
    void Transform(const Matrix4x4& pointMatrix, const Matrix4x4& normalMatrix);
    // The engine object that was hit: the collidable cast to CoreObject; null without a collidable or when it is not
    // one.
    CoreObject* GetCoreObject() const;

    CollisionInterface* mCollidable = nullptr; // set by the collidable that answers
    Vector3 mPoint;
    Vector3 mNormal; // unit length
    uint16_t mMaterial = 0;
    uint16_t mPartIndex = 0xffff; // none
    void* mPose = nullptr;        // the pose of a bone hit of a skinned object
};

class HitResultLine : public BaseHitResult
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(HitResultLine)
};

class HitResultObject : public BaseHitResult
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(HitResultObject)

public:
    float mDepth = 0.0f; // how far the shapes overlap
};

class HitResultSweptObject : public BaseHitResult
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(HitResultSweptObject)

public:
    // As BaseHitResult::Transform; the position is carried through the point matrix as a point.
    void Transform(const Matrix4x4& pointMatrix, const Matrix4x4& normalMatrix);

    Vector3 mPosition; // the centre of the moving shape at contact
};

// The polygon of a polygon hit (its plane and its corners in the plane's tangent basis) from local into world space:
// the plane through the plane matrix, each corner rebuilt on the old plane, carried through the point matrix and
// expressed in the new plane's tangent basis.
void TransformPolygonHit(Vector4& plane, Array<Vector2>& points, const Matrix4x4& pointMatrix,
                         const Matrix4x4& planeMatrix);

// Decides from an interface's group bits whether it takes part in a query. The 32-bit group word is widened without
// sign, so mask bits 32 to 63 never match.
class CollisionFilter
{
public:
    constexpr explicit CollisionFilter(uint64_t mask) : mMask(mask) {}
    virtual ~CollisionFilter();

    // False for no interface.
    virtual bool Matches(const CollisionInterface* object) const;

    uint64_t mMask;
};

// The filter the program uses where no other is given: the three default group bits.
extern CollisionFilter gDefaultCollisionFilter;
