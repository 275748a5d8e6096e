#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/world/KdTreeObject.h"

#include <cstdint>

class CoreObject;
class CollisionFilter;
class CollisionInterface;
struct OrientedBox;

// The types that collision queries and their callers share: the query interface, the collidable objects kept in the
// kd-tree, the hit records the queries answer in, the filters, the blocker cache and the candidate stream. The
// interface and its records live here, below the collision layer, because the object model already holds the current
// collision world through this interface; every shape test and the kd-tree belong to the collision layer. All of it is
// used on the main thread only.
//
// Shapes are given in the answering object's own space (world space for the world and collidables, local space for a
// resource). A counting query with no hit array, or with max hits below 1, is a yes/no test: it writes nothing and
// answers non-zero when there is a hit. Otherwise it writes at most max hits records from the start of the array and
// answers how many it wrote. A sweep with no hit record only says whether it hits; with one it writes the first contact
// along the movement.

// The part common to all hit records: plain values that the queries fill in arrays the caller owns.
class BaseHitResult
{
    DROVMARK_DECLARE_TYPE_RECORD(BaseHitResult)

public:
    static constexpr uint16_t kNoPart = 0xffff;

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

    CollisionInterface* mCollidable = nullptr; // set by the collidable that answers; resources leave it
    Vector3 mPoint;
    Vector3 mNormal; // unit length
    uint16_t mMaterial = 0;
    uint16_t mPartIndex = kNoPart; // the bone of a skinned object's bone hit
    void* mPose = nullptr;         // the pose of a bone hit of a skinned object; carried and copied, read by no query
};

class HitResultLine : public BaseHitResult
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(HitResultLine)

public:
    // Sorts the records [first, end) so that a comes before b when (a.point - b.point) . direction < 0.
    static void SortAlongDirection(HitResultLine* first, HitResultLine* end, const Vector3& direction);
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

// Sorts the line records first to last, both included, by increasing point . direction: a quicksort whose pivots come
// from a generator that starts afresh at each call, so one input always sorts the same way. Equal keys end in no
// particular order; a direction of zero length keeps the records intact.
void SortHitsAlongDirection(HitResultLine* first, HitResultLine* last, const Vector3& direction);

// The polygon of a polygon hit (its plane and its corners in the plane's tangent basis) from local into world space:
// the plane through the plane matrix, each corner rebuilt on the old plane, carried through the point matrix and
// expressed in the new plane's tangent basis.
void TransformPolygonHit(Vector4& plane, Array<Vector2>& points, const Matrix4x4& pointMatrix,
                         const Matrix4x4& planeMatrix);

// A planar polygon written by a polygon query: its corners in the tangent basis of its plane (MakeTangentBasis).
class PolygonHitResult
{
public:
    // Into world space, as TransformPolygonHit; the inverse matrix transforms the plane.
    void Transform(const Matrix4x4& pointMatrix, const Matrix4x4& inverseMatrix)
    {
        TransformPolygonHit(mPlane, mPoints, pointMatrix, inverseMatrix);
    }

    CollisionInterface* mCollidable = nullptr;
    Array<Vector2> mPoints;
    Vector4 mPlane; // unit normal and distance
    uint16_t mMaterial = 0;
};

// What TestLine remembers between calls so that the next line tries the last blocker first: the collidable (written by
// the world), the resource (by the transform object), a member of a multi-resource, and two words of a tree resource's
// own. A tree resource that blocks rewrites all five words. The caller keeps the cache; all words start at 0.
struct CollisionBlockerCache
{
    enum Word
    {
        kCollidable = 0,
        kResource = 1,
        kMember = 2,
        kTreeFirst = 3,
        kTreeSecond = 4,
        kWordCount = 5,
    };

    CollisionInterface* GetCollidable() const { return reinterpret_cast<CollisionInterface*>(mWords[kCollidable]); }
    void SetCollidable(CollisionInterface* collidable)
    {
        mWords[kCollidable] = reinterpret_cast<uintptr_t>(collidable);
    }
    CollisionInterface* GetResource() const { return reinterpret_cast<CollisionInterface*>(mWords[kResource]); }
    void SetResource(CollisionInterface* resource) { mWords[kResource] = reinterpret_cast<uintptr_t>(resource); }
    void Clear()
    {
        for (uintptr_t& word : mWords)
        {
            word = 0;
        }
    }

    uintptr_t mWords[kWordCount] = {};
};

// The candidates gathered by GatherCandidates for the gathered queries: a sequence of blocks, one per object,
// [object, length L, payload words ...], ended by a 0 word. L counts the words from the length word to the end of the
// block, itself included, so an object without payload has L = 1. A payload may hold nested blocks of the same form
// [L, payload ...] (a transform object nests its resource's). Words are pointer-sized so that a payload can hold
// pointers.
//
// While gathering, the position is the number of words in use; while reading, it is the cursor. Reading never leaves
// the words written: a length that runs past them, or a stream without its end word, ends the walk instead.
class CollisionCandidateStream
{
public:
    using Word = uintptr_t;

    // Empty, with its buffer freed.
    void Reset();
    int GetPosition() const { return mPosition; }
    int GetCount() const { return mWords.GetCount(); }
    Word GetWord(int index) const { return mWords[index]; }

    // Gathering.
    void Append(Word word);
    void AppendObject(CollisionInterface* object) { Append(reinterpret_cast<Word>(object)); }
    // Appends a 0 length word and answers its index, for CloseBlock.
    int OpenBlock();
    // The length word at index becomes the number of words from it to the position.
    void CloseBlock(int index);
    // Drops the words from index on.
    void CutBack(int index);
    // One object's block, as the world gathers it: the object, its length word and the payload that the object's
    // GatherCandidates appends. True when the object added its block; otherwise the stream is as it was.
    bool GatherObject(CollisionInterface* object, const Box& box, const CollisionFilter& filter);
    // The end word.
    void Finish() { Append(0); }

    // Reading.
    void Rewind() { mPosition = 0; }
    // The next object the filter accepts, with the cursor on the first word of its payload; the blocks of rejected
    // objects are skipped. Null at the end of the stream.
    CollisionInterface* NextAccepted(const CollisionFilter& filter);
    // With the cursor on a nested block's length word: steps into its payload.
    void EnterBlock();
    // With the cursor on a block's length word: steps over the whole block.
    void SkipBlock();
    // The word under the cursor, then the cursor moves on; 0 past the end.
    Word Read();

private:
    int mPosition = 0;
    Array<Word> mWords;
};

// The base of everything that answers collision queries. Its group bits decide, through the caller's filter, whether
// it takes part in a query.
//
// A kind supplies its bounds and overrides only the queries its shapes answer. Every other query finds nothing: the
// counting queries answer 0 and the sweeps false, writing no record, and QueryObject answers -1 (a kind that does not
// place its shape into another's question cannot take part). TestLine asks QueryLine as a yes/no test and leaves the
// cache alone; the gathered queries keep no payload and ask the plain sphere queries.
class CollisionInterface
{
    DROVMARK_DECLARE_TYPE_RECORD(CollisionInterface)

public:
    static constexpr uint32_t kDefaultGroup = 0x1c000000u;
    // Set and cleared by SetGroupFlag; game code gives it its meaning (the physics code: a body that moves).
    static constexpr uint32_t kGroupFlag = 0x40000000u;
    // What QueryObject answers when no answer could be given.
    static constexpr int kNoObjectAnswer = -1;

    CollisionInterface() = default;
    CollisionInterface(const CollisionInterface&) = default;
    CollisionInterface& operator=(const CollisionInterface&) = default;
    virtual ~CollisionInterface();

    virtual void SetGroupFlag(bool on);
    // The object's box in its own space, as the kd-tree files it.
    virtual Box GetBounds() const = 0;

    // The twelve queries.
    virtual int QueryLine(const Segment& segment, HitResultLine* hits, int maxHits, const CollisionFilter& filter);
    // True when the segment is blocked; the cache names the last blocker so that it is tried first next time.
    virtual bool TestLine(CollisionBlockerCache& cache, const Segment& segment, const CollisionFilter& filter);
    virtual int QuerySphere(const Sphere& sphere, HitResultObject* hits, int maxHits, const CollisionFilter& filter);
    virtual bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit,
                             const CollisionFilter& filter, float radius);
    // The ellipsoid is the unit sphere carried by the matrix: rows 0 to 2 the semi-axes, row 3 the centre.
    virtual int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int maxHits,
                               const CollisionFilter& filter);
    // The ellipsoid with these semi-axis rows moves its centre from start to end.
    virtual bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes,
                                HitResultSweptObject* hit, const CollisionFilter& filter);
    virtual int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int maxHits,
                                 const CollisionFilter& filter);
    // The other object placed by the matrix. A negative answer means that no answer could be given (a shape kind that
    // cannot take part).
    virtual int QueryObject(const Matrix4x4& placement, CollisionInterface& other, HitResultObject* hits, int maxHits,
                            const CollisionFilter& filter);
    virtual int QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                              const CollisionFilter& filter);
    // Appends this object's payload for the gathered queries; true when it added a block. By default there is no
    // payload, and the answer is true, so the world records an empty block.
    virtual bool GatherCandidates(const Box& box, CollisionCandidateStream& stream, const CollisionFilter& filter);
    // Entered with the cursor on this object's payload, which the call must step over. By default the stream is left
    // alone and the plain sphere query answers.
    virtual int QueryGatheredSphere(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits,
                                    int maxHits, const CollisionFilter& filter);
    virtual bool SweepGatheredSphere(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                                     HitResultSweptObject* hit, const CollisionFilter& filter, float radius);

    uint32_t mGroup = kDefaultGroup;
};

// A collision interface that can be kept in a kd-tree: the tree's part follows the interface's. The kd-tree hands back
// the KdTreeObject part; FromKdTreeObject turns it back into the collidable.
class CollidableObject : public CollisionInterface, public KdTreeObject
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(CollidableObject)

public:
    CollidableObject() = default;
    ~CollidableObject() override;

    static CollidableObject* FromKdTreeObject(KdTreeObject* object) { return static_cast<CollidableObject*>(object); }
    KdTreeObject* GetKdTreeObject() { return this; }
};

// Decides from an interface's group bits whether it takes part in a query: the group AND the mask is non-zero. The
// 32-bit group word is widened without sign, so mask bits 32 to 63 never match.
class CollisionFilter
{
public:
    constexpr explicit CollisionFilter(uint64_t mask) : mMask(mask) {}
    virtual ~CollisionFilter();

    // False for no interface.
    virtual bool Accept(const CollisionInterface* object) const;

    uint64_t mMask;
};

// As CollisionFilter, and no group bit may be among the excluded ones.
class CollisionGroupFilter : public CollisionFilter
{
public:
    constexpr CollisionGroupFilter(uint64_t mask, uint64_t exclude) : CollisionFilter(mask), mExclude(exclude) {}

    bool Accept(const CollisionInterface* object) const override;

    uint64_t mExclude;
};

// The filter the program uses where no other is given: the three default group bits.
extern CollisionFilter gDefaultCollisionFilter;
