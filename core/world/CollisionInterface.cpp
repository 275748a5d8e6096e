/*
 * Carries hit records from local into world space, sorts line hits, stores gathered candidates and
 * supplies the default query answers and group filters. Gathering writes one block for each object
 * that agrees to take part; after a rewind, the gathered queries walk those blocks and the
 * caller's filter picks the objects. One cursor serves both phases, so writing and reading must
 * not be interleaved. A kind that overrides no query reports no hits, and its gathered sphere
 * queries fall through to the plain ones.
 */
#include "core/world/CollisionInterface.h"

#include "base/math/Plane.h"
#include "core/object/CoreObject.h"

#include <cmath>
#include <utility>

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

// Constant initialisation makes the filter usable from the constructors of other static objects,
// whatever order they run in.
constinit CollisionFilter gDefaultCollisionFilter(CollisionInterface::kDefaultGroup);

// ---------------------------------------------------------------------------------------------------------------------
// Hit records

BaseHitResult::~BaseHitResult() = default;

void BaseHitResult::Transform(const Matrix4x4& pointMatrix, const Matrix4x4& normalMatrix)
{
    mPoint = pointMatrix.TransformPoint(mPoint);
    // Dotting with the rows of the inverse applies its transpose, which keeps the normal
    // perpendicular to the surface under uneven scaling. If x is doubled, (0.6, 0.8, 0) becomes
    // (0.3, 0.8, 0), still at right angles to the stretched tangent (1.6, -0.6, 0); only its
    // length needs repair.
    Vector3 normal(Vector3::Dot(mNormal, normalMatrix.GetRow3(0)), Vector3::Dot(mNormal, normalMatrix.GetRow3(1)),
                   Vector3::Dot(mNormal, normalMatrix.GetRow3(2)));
    float scale = 1.0f / std::sqrt(Vector3::Dot(normal, normal));
    mNormal = Vector3(normal.x * scale, normal.y * scale, normal.z * scale);
}

CoreObject* BaseHitResult::GetCoreObject() const
{
    return RttiCast<CoreObject>(mCollidable);
}

// This hides the base function rather than overriding it, so a call through a BaseHitResult
// reference would leave the position in local space.
void HitResultSweptObject::Transform(const Matrix4x4& pointMatrix, const Matrix4x4& normalMatrix)
{
    BaseHitResult::Transform(pointMatrix, normalMatrix);
    mPosition = pointMatrix.TransformPoint(mPosition);
}

namespace
{

// The pivot generator of the hit sort: a 32-bit linear congruential sequence from 0 at every sort.
constexpr uint32_t kSortMultiplier = 1664525u;
constexpr uint32_t kSortIncrement = 1013904223u;
// The low bits of a power-of-two congruential generator repeat after short periods, so they are
// dropped before the remainder is taken.
constexpr int kSortPivotShift = 8;

// Sorts [first, last], both included. Recurses into the smaller side and loops on the larger, so that equal keys
// (which all fall on one side) cost no deep recursion.
void SortRange(HitResultLine* records, int first, int last, const Vector3& direction, uint32_t& state)
{
    while (first < last)
    {
        state = state * kSortMultiplier + kSortIncrement;
        // The last record of the range is never the pivot.
        uint32_t span = static_cast<uint32_t>(last - first);
        // The loop condition keeps the span at 1 or more, so the remainder never divides by zero.
        int pivot = first + static_cast<int>((state >> kSortPivotShift) % span);
        std::swap(records[first], records[pivot]);
        Vector3 pivotPoint = records[first].mPoint;
        int store = first;
        // Records first + 1 to store lie before the pivot, and those after store up to i do not.
        // Keys 5, 2, 9, 1 with pivot 5 become 5, 2, 1, 9, and the swap after the loop gives 1, 2,
        // 5, 9 with the pivot in its final place.
        for (int i = first + 1; i <= last; ++i)
        {
            if (Vector3::Dot(records[i].mPoint - pivotPoint, direction) < 0.0f)
            {
                ++store;
                std::swap(records[store], records[i]);
            }
        }
        std::swap(records[first], records[store]);
        if (store - first < last - store)
        {
            // The recursive side holds less than half of the range, so the depth grows only with
            // the logarithm of the record count. The generator state is shared by reference, so
            // the sequence runs on through the recursion.
            SortRange(records, first, store - 1, direction, state);
            first = store + 1;
        }
        else
        {
            SortRange(records, store + 1, last, direction, state);
            last = store - 1;
        }
    }
}

} // namespace

void SortHitsAlongDirection(HitResultLine* first, HitResultLine* last, const Vector3& direction)
{
    // Because last is included, last == first means a single record, which needs no sorting.
    if (first == nullptr || last <= first)
    {
        return;
    }
    uint32_t state = 0;
    SortRange(first, 0, static_cast<int>(last - first), direction, state);
}

void HitResultLine::SortAlongDirection(HitResultLine* first, HitResultLine* end, const Vector3& direction)
{
    if (first == nullptr || end <= first)
    {
        return;
    }
    SortHitsAlongDirection(first, end - 1, direction);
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
    // The tangents are derived afresh from the new normal instead of being transformed, because
    // whoever reads the polygon can rebuild its basis only from the stored plane.
    MakeTangentBasis(newPlane.GetVector3(), u1, u2);

    for (Vector2& point : points)
    {
        // The plane satisfies normal . p + w = 0, so (0, 0, 1, -5) has its origin at (0, 0, 5),
        // and a corner is that origin plus its two tangent offsets.
        Vector3 corner(origin.x + t1.x * point.x + t2.x * point.y, origin.y + t1.y * point.x + t2.y * point.y,
                       origin.z + t1.z * point.x + t2.z * point.y);
        Vector3 moved = pointMatrix.TransformPoint(corner);
        // The new plane's own origin need not be subtracted: it lies along the normal, so its dot
        // product with either tangent is zero.
        point = Vector2(Vector3::Dot(u1, moved), Vector3::Dot(u2, moved));
    }
    plane = newPlane;
}

// ---------------------------------------------------------------------------------------------------------------------
// Candidate stream

void CollisionCandidateStream::Reset()
{
    mPosition = 0;
    mWords.Clear(false);
}

void CollisionCandidateStream::Append(Word word)
{
    mWords.Add(word);
    // Writing drags the cursor to the end, so a reader must rewind after the last append.
    mPosition = mWords.GetCount();
}

int CollisionCandidateStream::OpenBlock()
{
    // An index is handed out rather than a pointer, since later appends may move the words.
    int index = mWords.GetCount();
    Append(0);
    return index;
}

void CollisionCandidateStream::CloseBlock(int index)
{
    DROVMARK_ASSERT(index >= 0 && index < mWords.GetCount());
    // Close a block only after its last payload word, nested blocks included. An object with two
    // payload words gives [object, 3, a, b]: the length word is at index 1 and the count is 4.
    mWords[index] = static_cast<Word>(mWords.GetCount() - index);
}

void CollisionCandidateStream::CutBack(int index)
{
    DROVMARK_ASSERT(index >= 0 && index <= mWords.GetCount());
    mWords.SetCount(index);
    mPosition = index;
}

bool CollisionCandidateStream::GatherObject(CollisionInterface* object, const Box& box, const CollisionFilter& filter)
{
    int start = mWords.GetCount();
    AppendObject(object);
    int length = OpenBlock();
    if (object->GatherCandidates(box, *this, filter))
    {
        CloseBlock(length);
        return true;
    }
    // Cutting back to the start removes the object word and the length word along with any payload
    // written before the refusal.
    CutBack(start);
    return false;
}

CollisionCandidateStream::Word CollisionCandidateStream::Read()
{
    if (mPosition < 0 || mPosition >= mWords.GetCount())
    {
        // Running off the end looks the same as meeting the end word, so a walk stops either way.
        mPosition = mWords.GetCount();
        return 0;
    }
    return mWords[mPosition++];
}

void CollisionCandidateStream::EnterBlock()
{
    if (mPosition < mWords.GetCount())
    {
        ++mPosition;
    }
}

void CollisionCandidateStream::SkipBlock()
{
    int count = mWords.GetCount();
    if (mPosition < 0 || mPosition >= count)
    {
        mPosition = count;
        return;
    }
    // The length is checked at pointer width before it is narrowed, so an oversized word cannot
    // turn into a negative step.
    Word length = mWords[mPosition];
    // A length of 0 would never move on; one past the words ends the walk.
    if (length == 0 || length > static_cast<Word>(count - mPosition))
    {
        mPosition = count;
        return;
    }
    mPosition += static_cast<int>(length);
}

// The caller must step over the returned object's payload before asking again, or payload words
// would be taken for objects. In [A, 1, B, 3, p, q, 0] with A rejected, the cursor goes from A's
// length at 1 to B at 2, then stops on p at 4.
CollisionInterface* CollisionCandidateStream::NextAccepted(const CollisionFilter& filter)
{
    for (;;)
    {
        auto* object = reinterpret_cast<CollisionInterface*>(Read());
        if (object == nullptr)
        {
            return nullptr;
        }
        // The filter reads the object's group bits, so gathered objects must stay alive for as
        // long as the stream is read.
        if (filter.Accept(object))
        {
            EnterBlock();
            return object;
        }
        SkipBlock();
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Interface

CollisionInterface::~CollisionInterface() = default;

void CollisionInterface::SetGroupFlag(bool on)
{
    mGroup = on ? (mGroup | kGroupFlag) : (mGroup & ~kGroupFlag);
}

int CollisionInterface::QueryLine(const Segment&, HitResultLine*, int, const CollisionFilter&)
{
    return 0;
}

bool CollisionInterface::TestLine(CollisionBlockerCache&, const Segment& segment, const CollisionFilter& filter)
{
    // A null array with no room asks for a plain yes or no, so any non-zero answer counts as
    // blocked.
    return QueryLine(segment, nullptr, 0, filter) != 0;
}

int CollisionInterface::QuerySphere(const Sphere&, HitResultObject*, int, const CollisionFilter&)
{
    return 0;
}

bool CollisionInterface::SweepSphere(const Vector3&, const Vector3&, HitResultSweptObject*, const CollisionFilter&,
                                     float)
{
    return false;
}

int CollisionInterface::QueryEllipsoid(const Matrix4x3&, HitResultObject*, int, const CollisionFilter&)
{
    return 0;
}

bool CollisionInterface::SweepEllipsoid(const Vector3&, const Vector3&, const Matrix3x3&, HitResultSweptObject*,
                                        const CollisionFilter&)
{
    return false;
}

int CollisionInterface::QueryOrientedBox(const OrientedBox&, HitResultObject*, int, const CollisionFilter&)
{
    return 0;
}

int CollisionInterface::QueryObject(const Matrix4x4&, CollisionInterface&, HitResultObject*, int,
                                    const CollisionFilter&)
{
    // This differs from 0, which would claim that the shapes were tested and do not touch.
    return kNoObjectAnswer;
}

int CollisionInterface::QueryPolygons(const Box&, PolygonHitResult*, int, const CollisionFilter&)
{
    return 0;
}

bool CollisionInterface::GatherCandidates(const Box&, CollisionCandidateStream&, const CollisionFilter&)
{
    // Answering true without a payload still records the object with length 1; false would drop it
    // from the gathered queries altogether.
    return true;
}

int CollisionInterface::QueryGatheredSphere(CollisionCandidateStream&, const Sphere& sphere, HitResultObject* hits,
                                            int maxHits, const CollisionFilter& filter)
{
    // Leaving the cursor alone is right only because the default gather wrote no payload. A kind
    // that appends one must override this query and the gathered sweep as well, so that the
    // payload is consumed.
    return QuerySphere(sphere, hits, maxHits, filter);
}

bool CollisionInterface::SweepGatheredSphere(CollisionCandidateStream&, const Vector3& start, const Vector3& end,
                                             HitResultSweptObject* hit, const CollisionFilter& filter, float radius)
{
    return SweepSphere(start, end, hit, filter, radius);
}

CollidableObject::~CollidableObject() = default;

// ---------------------------------------------------------------------------------------------------------------------
// Filters

CollisionFilter::~CollisionFilter() = default;

bool CollisionFilter::Accept(const CollisionInterface* object) const
{
    if (object == nullptr)
    {
        return false;
    }
    // One shared bit is enough: group 0x1c000000 passes mask 0x04000000 but not 0x40000000. A mask
    // of 0 accepts nothing.
    return (static_cast<uint64_t>(object->mGroup) & mMask) != 0;
}

bool CollisionGroupFilter::Accept(const CollisionInterface* object) const
{
    if (object == nullptr)
    {
        return false;
    }
    uint64_t group = object->mGroup;
    // Exclusion wins over a match. With mask 0x1c000000 and exclude 0x40000000, group 0x1c000000
    // passes, while 0x5c000000 is refused.
    return (group & mMask) != 0 && (group & mExclude) == 0;
}
