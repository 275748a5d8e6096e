/*
 * Answers line, sphere, ellipsoid and box queries against a skinned object that carries two
 * collision shapes: a set of spheres in its own space and the shapes of its skeleton's hit bones,
 * placed by the current pose. Line and sphere queries let UsesBones choose one of the two from the
 * filter; the ellipsoid and box queries go to the bones alone. Bone queries pass through
 * ForEachBone, which wraps a bone in a temporary world placement and hands it to a callback, and
 * the records are then relabelled with this object, the bone and the pose. Sphere queries are
 * carried into object space by the inverse world transform, and their records back out. A null
 * record pointer turns a query into a yes or no test that stops at the first touch.
 */
#include "anim/skeletal/CollisionSkinnedObject.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/Skeleton.h"
#include "collision/world/CollisionResource.h"
#include "collision/world/CollisionTransformObject.h"

#include <cfloat>

DROVMARK_DEFINE_TYPE_RECORD(CollisionSkinnedObject, true)
{
    DROVMARK_TYPE_RECORD_BASE(CollidableObject);
}

namespace
{
// One hit bone's shape placed in the world by its bone matrix and the object's world transform: the transform object
// carries the query into the shape's space and the records back.
class BonePlacement final : public CollisionTransformObject
{
public:
    BonePlacement(const Matrix4x4& world, CollisionResource* shape) : mWorld(world), mShape(shape)
    {
        // Inverted once here, since both getters may be called several times in one query; the
        // matrix must be affine for this inverse to hold.
        mInverse.InverseAffine(world);
    }

    Matrix4x4 GetWorldTransform() override { return mWorld; }
    Matrix4x4 GetInverseWorldTransform() override { return mInverse; }
    CollisionResource* GetCollisionResource() override { return mShape; }
    Box GetBounds() const override { return Box::Empty; }

private:
    Matrix4x4 mWorld;
    Matrix4x4 mInverse;
    // Borrowed from the skeleton's bone; a placement lasts for one turn of the bone loop and does
    // not own the shape.
    CollisionResource* mShape;
};

// A query centre this close to a sphere part's centre has no direction from it: the normal is taken as up.
constexpr float kCentredSquared = 1e-12f;

// Turns a world radius into an object-space one by the length of one row of the inverse, which
// stands for all three axes under uniform scale. For an object scaled by 2 the row has length 0.5,
// so a world radius of 3 becomes 1.5.
float RadiusScale(const Matrix4x4& inverse)
{
    return inverse.GetRow3(2).Length();
}
} // namespace

CollisionSkinnedObject::~CollisionSkinnedObject() = default;

// The box covers the spheres and the posed hit bones together, because the filter decides per
// query which of them is asked. It is a snapshot: a later change of pose or world transform is not
// in mBounds until the next call.
void CollisionSkinnedObject::UpdateBounds()
{
    Box local = Box::Empty;
    for (const SpherePart& part : mSpheres)
    {
        Vector3 reach(part.mRadius, part.mRadius, part.mRadius);
        local.Extend(Box(part.mCentre - reach, part.mCentre + reach));
    }
    const Pose* pose = GetPose();
    const Skeleton* skeleton = GetSkeleton();
    if (pose != nullptr && skeleton != nullptr && pose->GetState() == Pose::kStateMatrices)
    {
        const Array<StaticBone>& bones = skeleton->GetBones();
        // One index reads both arrays, so the loop stops at the shorter: 60 bones with 50 matrices
        // visits 50.
        int count = bones.GetCount() < pose->GetMatrixCount() ? bones.GetCount() : pose->GetMatrixCount();
        for (int bone = 0; bone < count; ++bone)
        {
            CollisionResource* shape = bones[bone].GetShape();
            if (!bones[bone].IsHitBone() || shape == nullptr)
            {
                continue;
            }
            Box placed = shape->GetLocalBounds();
            // The bone matrix brings the shape's box into object space, where the spheres already
            // are, so a single world transform at the end serves both.
            placed.Transform(pose->GetMatrices()[bone]);
            local.Extend(placed);
        }
    }
    // With no spheres and no posed hit bone nothing was added to the box, and it is stored as
    // empty without being transformed.
    if (!local.IsValid())
    {
        mBounds = Box::Empty;
        return;
    }
    local.Transform(GetWorldTransform());
    mBounds = local;
}

// Calls ask with a placement and the bone index for hit bones that have a shape the filter
// accepts. In test mode it answers 1 at the first non-zero reply; otherwise it visits them all and
// answers the sum of the replies. Without a pose, a skeleton or built matrices it answers 0, so a
// bone query then finds nothing.
template <typename Ask>
int CollisionSkinnedObject::ForEachBone(const CollisionFilter& filter, bool test, Ask&& ask)
{
    const Pose* pose = GetPose();
    const Skeleton* skeleton = GetSkeleton();
    if (pose == nullptr || skeleton == nullptr || pose->GetState() != Pose::kStateMatrices)
    {
        return 0;
    }
    Matrix4x4 world = GetWorldTransform();
    const Array<StaticBone>& bones = skeleton->GetBones();
    int count = bones.GetCount() < pose->GetMatrixCount() ? bones.GetCount() : pose->GetMatrixCount();
    int total = 0;
    for (int bone = 0; bone < count; ++bone)
    {
        CollisionResource* shape = bones[bone].GetShape();
        if (!bones[bone].IsHitBone() || shape == nullptr || !filter.Accept(shape))
        {
            continue;
        }
        // The bone matrix comes first and the world transform second: shape space to object space,
        // then to the world.
        BonePlacement placement(Matrix4x4::Multiply(pose->GetMatrices()[bone], world), shape);
        int answer = ask(placement, bone);
        if (test && answer != 0)
        {
            return 1;
        }
        total += answer;
    }
    return total;
}

// Fills the caller's array bone after bone, in bone order and not by distance. With room for 4, a
// first bone giving 3 records leaves the next one room for 1, written at index 3. The ask must not
// answer more records than the room it was given.
template <typename Ask>
int CollisionSkinnedObject::CollectFromBones(HitResultObject* hits, int maxHits, const CollisionFilter& filter,
                                             Ask&& ask)
{
    bool test = hits == nullptr || maxHits < 1;
    const Pose* pose = GetPose();
    int total = 0;
    int found = ForEachBone(filter, test,
                            [&](BonePlacement& placement, int bone)
                            {
                                if (test)
                                {
                                    return ask(placement, nullptr, 0);
                                }
                                // Once the array is full the remaining bones are still visited,
                                // but their shapes are not queried.
                                if (total == maxHits)
                                {
                                    return 0;
                                }
                                int n = ask(placement, hits + total, maxHits - total);
                                for (int i = total; i < total + n; ++i)
                                {
                                    // The placement is gone after this turn of the loop, so the
                                    // record has to name the skinned object, which outlives the
                                    // query.
                                    hits[i].mCollidable = this;
                                    hits[i].mPartIndex = uint16_t(bone);
                                    hits[i].mPose = const_cast<Pose*>(pose);
                                }
                                total += n;
                                return n;
                            });
    return test ? (found != 0 ? 1 : 0) : total;
}

// Keeps the bone hit whose swept position lies nearest to the start, compared by squared distance
// to spare the root. With a null hit the first touched bone ends the search.
template <typename Ask>
bool CollisionSkinnedObject::SweepBones(const Vector3& start, HitResultSweptObject* hit, const CollisionFilter& filter,
                                        Ask&& ask)
{
    const Pose* pose = GetPose();
    HitResultSweptObject scratch;
    float best = FLT_MAX;
    bool found = false;
    int any = ForEachBone(filter, hit == nullptr,
                          [&](BonePlacement& placement, int bone)
                          {
                              if (hit == nullptr)
                              {
                                  return ask(placement, nullptr) ? 1 : 0;
                              }
                              if (!ask(placement, &scratch))
                              {
                                  return 0;
                              }
                              float d2 = (scratch.mPosition - start).LengthSquared();
                              // Strictly less, so of two bones at equal distance the one with the
                              // lower index stays.
                              if (d2 < best)
                              {
                                  best = d2;
                                  *hit = scratch;
                                  hit->mCollidable = this;
                                  hit->mPartIndex = uint16_t(bone);
                                  hit->mPose = const_cast<Pose*>(pose);
                                  found = true;
                              }
                              return 1;
                          });
    return hit == nullptr ? any != 0 : found;
}

namespace
{
// Bone records name the skinned object, the bone and the pose.
void LabelBoneRecords(BaseHitResult* first, int count, CollisionInterface* object, int bone, const Pose* pose)
{
    for (int i = 0; i < count; ++i)
    {
        first[i].mCollidable = object;
        first[i].mPartIndex = uint16_t(bone);
        first[i].mPose = const_cast<Pose*>(pose);
    }
}

// Expects the point and normal already set in object space, since the transform here carries the
// record to the world. The missing part index and the null pose tell a sphere hit from a bone hit.
void LabelSphereRecord(BaseHitResult& record, CollisionInterface* object, uint16_t material, const Matrix4x4& world,
                       const Matrix4x4& inverse)
{
    record.mMaterial = material;
    record.mPartIndex = BaseHitResult::kNoPart;
    record.mPose = nullptr;
    record.Transform(world, inverse);
    record.mCollidable = object;
}
} // namespace

// Collects from the bones or the spheres, never both, and answers the nearest hits sorted along
// the segment.
int CollisionSkinnedObject::QueryLine(const Segment& segment, HitResultLine* hits, int maxHits,
                                      const CollisionFilter& filter)
{
    bool test = hits == nullptr || maxHits < 1;
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Vector3 direction = segment.mEnd - segment.mStart;
    // Room for one asking's records over the kept ones; whenever more than the caller's count are kept they are sorted
    // along the segment and cut back.
    Array<HitResultLine> work(test ? 0 : 2 * maxHits + 2, HitResultLine());
    int kept = 0;
    auto cut = [&]()
    {
        // Dropping the far records loses nothing: maxHits nearer ones are already kept, and later
        // finds can only push them further back. Cutting after each bone or sphere also keeps the
        // next write within the buffer. For maxHits 3 the buffer has 8 places; a bone can bring
        // the count to 6 and a sphere to 5.
        if (kept > maxHits)
        {
            HitResultLine::SortAlongDirection(work.GetData(), work.GetData() + kept, direction);
            kept = maxHits;
        }
    };
    if (UsesBones(filter))
    {
        const Pose* pose = GetPose();
        int found = ForEachBone(filter, test,
                                [&](BonePlacement& placement, int bone)
                                {
                                    if (test)
                                    {
                                        return placement.QueryLine(segment, nullptr, 0, filter);
                                    }
                                    // The bone is asked for the full maxHits and not for the room
                                    // left, because its hits may lie nearer than those already
                                    // kept.
                                    int n = placement.QueryLine(segment, work.GetData() + kept, maxHits, filter);
                                    LabelBoneRecords(work.GetData() + kept, n, this, bone, pose);
                                    kept += n;
                                    cut();
                                    return n;
                                });
        if (test)
        {
            return found != 0 ? 1 : 0;
        }
    }
    else
    {
        Segment local(inverse.TransformPoint(segment.mStart), inverse.TransformPoint(segment.mEnd));
        for (const SpherePart& part : mSpheres)
        {
            SegmentHit ends[2];
            if (!Sphere::IntersectSegment(Sphere(part.mCentre, part.mRadius), local, &ends[0], &ends[1]))
            {
                continue;
            }
            if (test)
            {
                return 1;
            }
            for (const SegmentHit& end : ends)
            {
                // An end without the flag gives no record, so one sphere adds up to two.
                if ((end.mFlags & HitPoint) == 0)
                {
                    continue;
                }
                HitResultLine& record = work[kept++];
                record.mPoint = end.mPoint;
                record.mNormal = end.mNormal;
                LabelSphereRecord(record, this, part.mMaterial, world, inverse);
            }
            // The cut comes after labelling, which has moved the records to the world, the space
            // of the direction they are sorted by.
            cut();
        }
        if (test)
        {
            return 0;
        }
    }
    // Still needed after the cuts, which sort only on overflow: two records from two bones with
    // maxHits 4 have not been sorted yet.
    HitResultLine::SortAlongDirection(work.GetData(), work.GetData() + kept, direction);
    int count = kept < maxHits ? kept : maxHits;
    for (int i = 0; i < count; ++i)
    {
        hits[i] = work[i];
    }
    return count;
}

int CollisionSkinnedObject::QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits,
                                        const CollisionFilter& filter)
{
    bool test = hits == nullptr || maxHits < 1;
    if (UsesBones(filter))
    {
        return CollectFromBones(hits, maxHits, filter,
                                [&](BonePlacement& placement, HitResultObject* at, int room)
                                { return placement.QuerySphere(sphere, at, room, filter); });
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Vector3 c = inverse.TransformPoint(sphere.mCentre);
    float r = sphere.mRadius * RadiusScale(inverse);
    int total = 0;
    for (const SpherePart& part : mSpheres)
    {
        Vector3 away = c - part.mCentre;
        float reach = r + part.mRadius;
        float d2 = away.LengthSquared();
        // Compares squares, so the root is taken for touching spheres alone; exact contact counts
        // as a hit with depth 0.
        if (d2 > reach * reach)
        {
            continue;
        }
        if (test)
        {
            return 1;
        }
        float d = std::sqrt(d2);
        // Dividing by a distance near zero would give a useless normal, so concentric spheres take
        // the object's own z axis, which the record's transform then turns with the object.
        Vector3 normal = d2 > kCentredSquared ? away * (1.0f / d) : Vector3(0, 0, 1);
        HitResultObject& record = hits[total++];
        record.mPoint = part.mCentre + normal * part.mRadius;
        record.mNormal = normal;
        // In object space: radii 1 and 2 reach 3, so centres 2.5 apart overlap by 0.5.
        record.mDepth = reach - d;
        LabelSphereRecord(record, this, part.mMaterial, world, inverse);
        // Stops in sphere order, so with more touching spheres than room the deepest ones are not
        // singled out.
        if (total == maxHits)
        {
            break;
        }
    }
    return total;
}

// Finds the earliest contact along the path; the sphere branch works wholly in object space and
// moves the finished record to the world.
bool CollisionSkinnedObject::SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                                         const CollisionFilter& filter, float radius)
{
    if (UsesBones(filter))
    {
        return SweepBones(start, hit, filter,
                          [&](BonePlacement& placement, HitResultSweptObject* record)
                          { return placement.SweepSphere(start, end, record, filter, radius); });
    }
    Matrix4x4 world = GetWorldTransform();
    Matrix4x4 inverse = GetInverseWorldTransform();
    Vector3 from = inverse.TransformPoint(start);
    Vector3 delta = inverse.TransformPoint(end) - from;
    float r = radius * RadiusScale(inverse);
    float best = FLT_MAX;
    const SpherePart* first = nullptr;
    for (const SpherePart& part : mSpheres)
    {
        float t = 0.0f;
        // t is the fraction of the path at contact, so the smallest wins and the earlier sphere
        // keeps a tie.
        if (Sphere::SweepSphere(Sphere(from, r), delta, Sphere(part.mCentre, part.mRadius), t) && t < best)
        {
            if (hit == nullptr)
            {
                return true;
            }
            best = t;
            first = &part;
        }
    }
    if (first == nullptr)
    {
        return false;
    }
    // The centre of the moving sphere at contact: from x = 0 with a delta of 10 and t = 0.4 it
    // stands at x = 4. The normal points from the struck sphere towards it.
    Vector3 position = from + delta * best;
    Vector3 away = position - first->mCentre;
    float d2 = away.LengthSquared();
    Vector3 normal = d2 > kCentredSquared ? away * (1.0f / std::sqrt(d2)) : Vector3(0, 0, 1);
    hit->mPoint = first->mCentre + normal * first->mRadius;
    hit->mNormal = normal;
    hit->mPosition = position;
    hit->mMaterial = first->mMaterial;
    hit->mPartIndex = BaseHitResult::kNoPart;
    hit->mPose = nullptr;
    // Must follow the point, normal and position above, which are still in object space until
    // here.
    hit->Transform(world, inverse);
    hit->mCollidable = this;
    return true;
}

// The spheres are not consulted, whatever the filter says, so an object without a matrix pose
// answers 0.
int CollisionSkinnedObject::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                                           const CollisionFilter& filter)
{
    return CollectFromBones(hits, maxHits, filter,
                            [&](BonePlacement& placement, HitResultObject* at, int room)
                            { return placement.QueryEllipsoid(ellipsoid, at, room, filter); });
}

// Bones only as well; the start is passed on to rank the bone hits by distance.
bool CollisionSkinnedObject::SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                            HitResultSweptObject* hit, const CollisionFilter& filter)
{
    return SweepBones(start, hit, filter,
                      [&](BonePlacement& placement, HitResultSweptObject* record)
                      { return placement.SweepEllipsoid(start, end, axes, record, filter); });
}

int CollisionSkinnedObject::QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                             const CollisionFilter& filter)
{
    return CollectFromBones(hits, maxHits, filter,
                            [&](BonePlacement& placement, HitResultObject* at, int room)
                            { return placement.QueryOrientedBox(box, at, room, filter); });
}

// Reports no contact against another collidable and leaves the records untouched.
int CollisionSkinnedObject::QueryObject(const Matrix4x4&, CollisionInterface&, HitResultObject*, int,
                                        const CollisionFilter&)
{
    return 0;
}
