#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/world/CollisionInterface.h"

#include <cstdint>

class Pose;
class Skeleton;

// The collidable part of an animated skinned mesh: characters are hit per bone. It lives with the animation code
// because it needs both the collision layer and the skeleton and pose, and the collision layer may not know the
// animation layer.
//
// Queries come in world space. A filter whose mask shares a bit with the part group (bone parts, 0x08000000), and
// every ellipsoid and oriented-box query, gets bone answers: each hit bone's collision shape (a shape the filter
// accepts), placed by the current pose's bone matrix and the world transform; records carry the bone index and the
// pose. Other filters get answers from the sphere parts in the object's space, with their materials and no part.
// Records come back in world space naming this object. Object and polygon queries answer 0; the gathered queries keep
// the interface's defaults.
//
// The owning mesh instance supplies the transform, the skeleton and the pose, calls UpdateBounds after animating and
// then refiles the object in the collision world. Bone answers need the pose's matrices built (state 3). Main thread
// only.
class CollisionSkinnedObject : public CollidableObject
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(CollisionSkinnedObject)

public:
    static constexpr uint32_t kDefaultPartGroup = 0x08000000u;

    struct SpherePart
    {
        Vector3 mCentre;
        float mRadius = 0.0f;
        uint16_t mMaterial = 0;
    };

    CollisionSkinnedObject() = default;
    ~CollisionSkinnedObject() override;

    virtual Matrix4x4 GetWorldTransform() = 0;
    virtual Matrix4x4 GetInverseWorldTransform() = 0;
    virtual const Pose* GetPose() = 0;
    virtual const Skeleton* GetSkeleton() = 0;

    // The world box of the sphere parts and of the hit bones' shapes as the pose places them; the empty box when
    // there is neither.
    void UpdateBounds();
    Box GetBounds() const override { return mBounds; }

    int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter) override;
    int QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter& filter) override;
    bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, const CollisionFilter& filter,
                     float radius) override;
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                       const CollisionFilter& filter) override;
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit,
                        const CollisionFilter& filter) override;
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                         const CollisionFilter& filter) override;
    int QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits, int maxHits,
                    const CollisionFilter& filter) override;

    uint32_t mPartGroup = kDefaultPartGroup;
    Array<SpherePart> mSpheres;

private:
    bool UsesBones(const CollisionFilter& filter) const { return (filter.mMask & mPartGroup) != 0; }
    // Asks every hit bone's accepted shape through a placement of bone matrix times world transform; ask(placement,
    // bone) answers the bone's record count (or yes). With test set, the first yes ends the walk with 1.
    template <typename Ask>
    int ForEachBone(const CollisionFilter& filter, bool test, Ask&& ask);
    // Records of every bone one after another up to the capacity, or the first yes; ask(placement, at, room).
    template <typename Ask>
    int CollectFromBones(HitResultObject* hits, int maxHits, const CollisionFilter& filter, Ask&& ask);
    // The bone contact whose centre lies nearest the start, or the first yes; ask(placement, record).
    template <typename Ask>
    bool SweepBones(const Vector3& start, HitResultSweptObject* hit, const CollisionFilter& filter, Ask&& ask);

    Box mBounds = Box::Empty;
};
