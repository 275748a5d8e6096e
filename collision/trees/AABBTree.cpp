#include "collision/trees/AABBTree.h"

#include "base/files/MemoryBufferStream.h"
#include "base/math/Plane.h"
#include "base/math/Polygon2D.h"
#include "base/math/SimplePolygon.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "collision/trees/AABBTreeTraversal.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(AABBTree, Resource)
{
    DROVMARK_CLASS_FLAGS(AABBTree::kClassFlags);
}

namespace
{
constexpr const char* kReportCategory = "Collision";

// Packed normal: two 15- and 14-bit components and three sign bits.
constexpr uint32_t kPackedAMask = 0x7fff;
constexpr int kPackedBShift = 15;
constexpr uint32_t kPackedBMask = 0x3fff;
constexpr uint32_t kPackedSignX = 0x80000000u;
constexpr uint32_t kPackedSignY = 0x40000000u;
constexpr uint32_t kPackedSignZ = 0x20000000u;
constexpr int kPackedReflect = 32767;
constexpr int kPackedSum = 32766;

// The stream of a load block is aligned so, and the image inside it to words.
constexpr uint32_t kLoadBlockAlignment = 64;
constexpr uint32_t kImageAlignment = 4;

// A crossing whose numerator equals its denominator to within 2^-49 lies at the end of the segment; a denominator
// below 2^-19 means the segment runs along the plane. Both judged by the binary exponent.
constexpr int kCrossingAtEndExponent = -50;
constexpr int kParallelExponent = -20;

// Each load gets a stamp of its own, so a cache can tell which load it was made from.
uint64_t gLoadStamps = 0;

bool IsFinite(const Box& box)
{
    for (int i = 0; i < 6; ++i)
    {
        if (!std::isfinite(box.Get(i)))
        {
            return false;
        }
    }
    return true;
}

// The parameter at which the segment crosses the polygon's plane, or a value outside [0, 1] when it does not. The
// crossing is computed from whichever end the segment leaves in its positive direction, so that a segment and its
// reverse find the same point.
float SegmentCrossing(const Vector3& p0, const Vector3& p1, const Vector3& delta, const Vector3& n, float d)
{
    bool forward = delta.x != 0.0f ? delta.x > 0.0f : delta.y != 0.0f ? delta.y > 0.0f : delta.z >= 0.0f;
    const Vector3& origin = forward ? p0 : p1;
    Vector3 direction = forward ? delta : -delta;
    float num = -Vector3::Dot(n, origin) - d;
    float den = Vector3::Dot(n, direction);
    float t;
    if (IsNearlyZero(num - den, kCrossingAtEndExponent))
    {
        t = 1.0f;
    }
    else if (IsNearlyZero(den, kParallelExponent))
    {
        t = -1.0f;
    }
    else
    {
        t = num / den;
    }
    return forward ? t : 1.0f - t;
}

// Where the segment crosses the polygon, when it does within [0, limit].
bool CrossPolygon(aabbtree::PolygonView& polygon, const Segment& segment, const Vector3& delta, float limit, float& t,
                  Vector3& point)
{
    t = SegmentCrossing(segment.mStart, segment.mEnd, delta, polygon.mNormal, polygon.mDistance);
    if (t < 0.0f || t > limit)
    {
        return false;
    }
    point = segment.mStart + delta * t;
    polygon.Prepare();
    return PointInConvexPolygon2D(polygon.begin(), polygon.end(), polygon.Project(point));
}

// The separating-axis test of a segment and a box, on doubled extents so that no halving is needed.
class SegmentNodeTest
{
public:
    explicit SegmentNodeTest(const Segment& segment)
        : mStart(segment.mStart), mEnd(segment.mEnd), mDelta(segment.mEnd - segment.mStart),
          mAbsDelta(std::fabs(mDelta.x), std::fabs(mDelta.y), std::fabs(mDelta.z))
    {
    }

    bool operator()(const Box& box) const
    {
        Vector3 e2 = box.mMax - box.mMin;
        Vector3 m = (mStart + mEnd) - (box.mMin + box.mMax);
        if (std::fabs(m.x) > e2.x + mAbsDelta.x || std::fabs(m.y) > e2.y + mAbsDelta.y ||
            std::fabs(m.z) > e2.z + mAbsDelta.z)
        {
            return false;
        }
        Vector3 c = Vector3::Cross(mDelta, m);
        return std::fabs(c.x) <= e2.y * mAbsDelta.z + e2.z * mAbsDelta.y &&
               std::fabs(c.y) <= e2.x * mAbsDelta.z + e2.z * mAbsDelta.x &&
               std::fabs(c.z) <= e2.x * mAbsDelta.y + e2.y * mAbsDelta.x;
    }

private:
    Vector3 mStart;
    Vector3 mEnd;
    Vector3 mDelta;
    Vector3 mAbsDelta;
};

class BoxNodeTest
{
public:
    explicit BoxNodeTest(const Box& box) : mBox(box) {}
    bool operator()(const Box& node) const { return aabbtree::BoxesOverlap(node, mBox); }

private:
    Box mBox;
};

// The sphere query's test of one polygon; true when the query is done.
class SphereVisit
{
public:
    SphereVisit(const Sphere& sphere, HitResultObject* hits, int capacity)
        : mSphere(sphere), mHits(capacity >= 1 ? hits : nullptr), mCapacity(capacity)
    {
    }

    bool operator()(const uint32_t* record, const Box&)
    {
        mPolygon.Load(record);
        const Vector3& c = mSphere.mCentre;
        float r = mSphere.mRadius;
        float dist = Vector3::Dot(mPolygon.mNormal, c) + mPolygon.mDistance;
        float rho2 = r * r - dist * dist;
        if (rho2 < 0.0f)
        {
            return false;
        }
        mPolygon.Prepare();
        Vector2 c2 = mPolygon.Project(c);
        if (mHits == nullptr)
        {
            mFound = ConvexPolygon2DOverlapsCircle(mPolygon.begin(), mPolygon.end(), c2, rho2);
            return mFound;
        }
        Vector2 q;
        if (!ConvexPolygon2DClosestPoint(mPolygon.begin(), mPolygon.end(), c2, q, rho2))
        {
            return false;
        }
        HitResultObject& hit = mHits[mCount++];
        hit.mPoint = mPolygon.Unproject(q);
        hit.mNormal = mPolygon.mNormal;
        hit.mMaterial = mPolygon.mMaterial;
        hit.mDepth = r - (hit.mPoint - c).Length();
        return mCount == mCapacity;
    }

    int Result() const { return mHits == nullptr ? (mFound ? 1 : 0) : mCount; }

private:
    Sphere mSphere;
    HitResultObject* mHits;
    int mCapacity;
    int mCount = 0;
    bool mFound = false;
    aabbtree::PolygonView mPolygon;
};
} // namespace

void aabbtree::DecodeChildren(const uint8_t* node, const Box& parent, Box& first, Box& second)
{
    uint32_t linkA = ReadLink(node + 6);
    uint32_t linkB = ReadLink(node + 9);
    for (int a = 0; a < 3; ++a)
    {
        float pmin = parent.mMin[a];
        float pmax = parent.mMax[a];
        float step = (pmax - pmin) * kQuantumStep;
        float qmin = pmin + float(node[a]) * step;
        float qmax = pmin + float(node[3 + a]) * step;
        bool minOwner = OwnsAxis(linkA, a);
        bool maxOwner = OwnsAxis(linkB, a);
        first.mMin[a] = minOwner ? qmin : pmin;
        first.mMax[a] = maxOwner ? qmax : pmax;
        second.mMin[a] = minOwner ? pmin : qmin;
        second.mMax[a] = maxOwner ? pmax : qmax;
    }
}

namespace
{
// The planes every query meets again and again: a room has few distinct normals, and a box or sphere resting on one
// decodes the same words every sub-step. Direct mapped on the packed word; an entry holds exactly what decoding and
// MakeTangentBasis give, so a hit is the same bits as a fresh decode. One table per thread: queries run on any.
struct DecodedPlane
{
    uint32_t mPacked = 0;
    bool mValid = false;
    Vector3 mNormal;
    Vector3 mU;
    Vector3 mV;
};
constexpr int kDecodedPlaneBits = 8;
thread_local DecodedPlane tDecodedPlanes[1 << kDecodedPlaneBits];
} // namespace

void aabbtree::DecodePlane(uint32_t packed, Vector3& normal, Vector3& u, Vector3& v)
{
    DecodedPlane& entry = tDecodedPlanes[(packed * 2654435761u) >> (32 - kDecodedPlaneBits)];
    if (!entry.mValid || entry.mPacked != packed)
    {
        entry.mPacked = packed;
        entry.mNormal = AABBTree::DecodePackedNormal(packed);
        MakeTangentBasis(entry.mNormal, entry.mU, entry.mV);
        entry.mValid = true;
    }
    normal = entry.mNormal;
    u = entry.mU;
    v = entry.mV;
}

AABBTree::~AABBTree() = default;

Vector3 AABBTree::DecodePackedNormal(uint32_t packed)
{
    int a = int(packed & kPackedAMask);
    int b = int(packed >> kPackedBShift & kPackedBMask);
    if (a + b >= kPackedReflect)
    {
        a = kPackedReflect - a;
        b = kPackedReflect - b;
    }
    Vector3 n(float(b), float(a), float(kPackedSum - a - b));
    if (packed & kPackedSignX)
    {
        n.x = -n.x;
    }
    if (packed & kPackedSignY)
    {
        n.y = -n.y;
    }
    if (packed & kPackedSignZ)
    {
        n.z = -n.z;
    }
    return n.Normalise();
}

void AABBTree::Clear()
{
    mBounds = Box::Empty;
    mNodes.Clear(false);
    mPolygonWords.Clear(false);
    mNodeCount = 0;
    mStackBytes = 0;
    mDepth = 0;
    mLoadStamp = 0;
}

bool AABBTree::Read(Stream& stream)
{
    Clear();
    const char* reason = "it is cut short";
    if (!ReadImage(stream, reason))
    {
        ReportUnder(kReportCategory, "AABB tree %s: its image is refused: %s", GetName().GetText(), reason);
        Clear();
        return false;
    }
    mLoadStamp = ++gLoadStamps;
    return true;
}

bool AABBTree::ReadImage(Stream& stream, const char*& reason)
{
    stream.Align(kImageAlignment);
    Box bounds;
    for (int a = 0; a < 3; ++a)
    {
        stream.ReadFloat(bounds.mMin[a]);
    }
    for (int a = 0; a < 3; ++a)
    {
        stream.ReadFloat(bounds.mMax[a]);
    }
    int32_t nodeCount = 0;
    stream.ReadS32(nodeCount);
    if (stream.HasError())
    {
        return false;
    }
    uint64_t remaining = stream.GetLength() - stream.GetPos();
    if (nodeCount < 0 || uint64_t(nodeCount) > aabbtree::kLinkIndexMask + 1 ||
        uint64_t(nodeCount) * kNodeBytes > remaining)
    {
        reason = "its node count does not fit the image";
        return false;
    }
    mNodes.Resize(nodeCount);
    if (nodeCount > 0 && !stream.Read(mNodes.GetData(), uint32_t(nodeCount) * kNodeBytes))
    {
        return false;
    }
    int32_t wordCount = 0;
    stream.ReadS32(wordCount);
    if (stream.HasError())
    {
        return false;
    }
    remaining = stream.GetLength() - stream.GetPos();
    if (wordCount < 0 || uint64_t(wordCount) * sizeof(uint32_t) > remaining)
    {
        reason = "its polygon word count does not fit the image";
        return false;
    }
    mPolygonWords.Resize(wordCount);
    if (wordCount > 0 && !stream.Read(mPolygonWords.GetData(), uint32_t(wordCount) * sizeof(uint32_t)))
    {
        return false;
    }
    stream.ReadU32(mStackBytes);
    if (stream.HasError())
    {
        return false;
    }
    mBounds = bounds;
    mNodeCount = nodeCount;
    if (wordCount > 0 && (!IsFinite(bounds) || !bounds.IsValid()))
    {
        reason = "its bounds are not a box";
        return false;
    }
    if (nodeCount > 0 && wordCount == 0)
    {
        reason = "it has nodes but no polygons";
        return false;
    }
    return ValidateNodes(reason);
}

// The polygon stream must be whole records back to back (a degenerate one too: the queries step over it); a leaf may
// start at any record from which the records run on to one that ends a leaf. Each node reached from the root is
// entered from exactly one link, so every walk is a finite tree walk; its depth sizes the traversal stack, whatever
// the image claims.
bool AABBTree::ValidateNodes(const char*& reason)
{
    int wordCount = mPolygonWords.GetCount();
    // 0: no record starts here; 1: a record starts here; 2: and a leaf may start here.
    Array<uint8_t> starts(wordCount + 1, 0);
    Array<int> recordStarts;
    for (int word = 0; word < wordCount;)
    {
        uint32_t header = mPolygonWords[word];
        int size = aabbtree::RecordWords(header);
        if (size > wordCount - word)
        {
            reason = "a polygon record runs past the polygon stream";
            return false;
        }
        starts[word] = 1;
        recordStarts.Add(word);
        word += size;
    }
    // Walking on from a record reaches a leaf's end when it or a later record ends a leaf.
    bool leafEnds = false;
    for (int i = recordStarts.GetCount() - 1; i >= 0; --i)
    {
        int word = recordStarts[i];
        leafEnds = leafEnds || (mPolygonWords[word] & aabbtree::kLastInLeaf) != 0;
        starts[word] = leafEnds ? 2 : 1;
    }
    auto leafStartsAt = [&](uint32_t offset) { return offset < uint32_t(wordCount) && starts[int(offset)] == 2; };
    if (mNodeCount == 0)
    {
        if (wordCount > 0 && !leafStartsAt(0))
        {
            reason = "no polygon ends the leaf";
            return false;
        }
        mDepth = 0;
        return true;
    }
    // Walked from the root, so children may sit anywhere in the array; a node met a second time is shared by two
    // links or closes a cycle, and either would let a query walk it without end.
    Array<int> depth(mNodeCount, -1);
    Array<int> pending;
    depth[0] = 0;
    pending.Add(0);
    int deepest = 0;
    while (!pending.IsEmpty())
    {
        int i = pending[pending.GetCount() - 1];
        pending.SetCount(pending.GetCount() - 1);
        const uint8_t* node = mNodes[i].mBytes;
        uint32_t links[2] = {aabbtree::ReadLink(node + 6), aabbtree::ReadLink(node + 9)};
        for (int a = 0; a < 3; ++a)
        {
            // The quantised range of each child, in steps of the parent's box.
            bool minOwner = aabbtree::OwnsAxis(links[0], a);
            bool maxOwner = aabbtree::OwnsAxis(links[1], a);
            int minQ = node[a];
            int maxQ = node[3 + a];
            int firstMin = minOwner ? minQ : 0;
            int firstMax = maxOwner ? maxQ : 255;
            int secondMin = minOwner ? 0 : minQ;
            int secondMax = maxOwner ? 255 : maxQ;
            if (firstMin > firstMax || secondMin > secondMax)
            {
                reason = "a node's child range is inverted";
                return false;
            }
        }
        for (uint32_t link : links)
        {
            uint32_t index = link & aabbtree::kLinkIndexMask;
            if (link & aabbtree::kLinkLeaf)
            {
                if (!leafStartsAt(index))
                {
                    reason = "a leaf does not start at a polygon record";
                    return false;
                }
                continue;
            }
            if (index >= uint32_t(mNodeCount))
            {
                reason = "a child index is out of range";
                return false;
            }
            if (depth[int(index)] >= 0)
            {
                reason = "a child node is reached twice: two links share it or they close a cycle";
                return false;
            }
            depth[int(index)] = depth[i] + 1;
            deepest = depth[int(index)] > deepest ? depth[int(index)] : deepest;
            pending.Add(int(index));
        }
    }
    mDepth = deepest + 1;
    return true;
}

void AABBTree::ReadBinary(CoreStreamReader& reader)
{
    Resource::ReadBinary(reader);
    if (!Read(reader.GetBlockStream()))
    {
        reader.Fail("AABB tree %s: the image is refused", GetName().GetText());
    }
}

uint32_t AABBTree::GetMemorySize()
{
    return uint32_t(sizeof(AABBTree)) + uint32_t(kNodeBytes) * uint32_t(mNodes.GetCapacity()) +
           uint32_t(sizeof(uint32_t)) * uint32_t(mPolygonWords.GetCapacity());
}

bool AABBTree::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size)
{
    switch (phase)
    {
        case StreamBegin:
        {
            uint32_t rounded = (size + kLoadBlockAlignment - 1) & ~(kLoadBlockAlignment - 1);
            if (rounded < size)
            {
                return false;
            }
            void* block = Heap::AllocateAligned(rounded, kLoadBlockAlignment);
            if (block == nullptr)
            {
                return false;
            }
            chunks->Add(ReadChunk{block, rounded});
            return true;
        }
        case StreamAbort:
            for (const ReadChunk& chunk : *chunks)
            {
                Heap::Free(chunk.mDestination);
            }
            chunks->Clear(true);
            return true;
        case StreamComplete:
        {
            if (chunks->GetCount() > 0)
            {
                MemoryBufferStream image(false, (*chunks)[0].mDestination, (*chunks)[0].mSize);
                // A refused image is reported and leaves the tree empty: the queries answer nothing.
                (void)Read(image);
            }
            for (const ReadChunk& chunk : *chunks)
            {
                Heap::Free(chunk.mDestination);
            }
            chunks->Clear(true);
            return true;
        }
        case StreamUnload:
            Clear();
            return true;
        default:
            return false;
    }
}

void AABBTree::CountMaterials(uint32_t* histogram, int count) const
{
    int wordCount = mPolygonWords.GetCount();
    for (int word = 0; word < wordCount; word += aabbtree::RecordWords(mPolygonWords[word]))
    {
        uint32_t material = mPolygonWords[word] >> aabbtree::kMaterialShift;
        if (int(material) < count)
        {
            ++histogram[material];
        }
    }
}

int AABBTree::QuerySegment(const Segment& segment, HitResultLine* hits, int capacity)
{
    if (!IsLoaded())
    {
        return 0;
    }
    Vector3 delta = segment.mEnd - segment.mStart;
    bool listing = hits != nullptr && capacity >= 1;
    int count = 0;
    bool found = false;
    float limit = 1.0f;
    aabbtree::PolygonView polygon;
    auto visit = [&](const uint32_t* record, const Box&)
    {
        polygon.Load(record);
        float t;
        Vector3 point;
        if (!CrossPolygon(polygon, segment, delta, limit, t, point))
        {
            return false;
        }
        if (!listing)
        {
            found = true;
            return true;
        }
        int slot = count;
        if (count == capacity)
        {
            // Full: the new crossing replaces the farthest record when it is nearer; otherwise nothing beyond it
            // can be wanted any more.
            slot = 0;
            for (int i = 1; i < count; ++i)
            {
                if (Vector3::Dot(hits[i].mPoint, delta) > Vector3::Dot(hits[slot].mPoint, delta))
                {
                    slot = i;
                }
            }
            if (Vector3::Dot(hits[slot].mPoint, delta) <= Vector3::Dot(point, delta))
            {
                limit = t;
                return false;
            }
        }
        else
        {
            ++count;
        }
        HitResultLine& hit = hits[slot];
        hit.mPoint = point;
        hit.mNormal = polygon.mNormal;
        hit.mMaterial = polygon.mMaterial;
        return false;
    };
    Traverse(SegmentNodeTest(segment), visit);
    if (!listing)
    {
        return found ? 1 : 0;
    }
    if (count > 1)
    {
        SortHitsAlongDirection(hits, hits + count - 1, delta);
    }
    return count;
}

bool AABBTree::TestSegmentCached(CollisionBlockerCache& cache, const Segment& segment)
{
    if (!IsLoaded())
    {
        return false;
    }
    Vector3 delta = segment.mEnd - segment.mStart;
    aabbtree::PolygonView polygon;
    float t;
    Vector3 point;
    uintptr_t cachedOffset = cache.mWords[CollisionBlockerCache::kTreeSecond];
    if (cache.mWords[CollisionBlockerCache::kTreeFirst] == uintptr_t(mLoadStamp) &&
        cachedOffset < uintptr_t(mPolygonWords.GetCount()))
    {
        polygon.Load(mPolygonWords.GetData() + cachedOffset);
        if (CrossPolygon(polygon, segment, delta, 1.0f, t, point))
        {
            return true;
        }
    }
    const uint32_t* crossed = nullptr;
    auto visit = [&](const uint32_t* record, const Box&)
    {
        polygon.Load(record);
        if (!CrossPolygon(polygon, segment, delta, 1.0f, t, point))
        {
            return false;
        }
        crossed = record;
        return true;
    };
    Traverse(SegmentNodeTest(segment), visit);
    if (crossed == nullptr)
    {
        return false;
    }
    cache.mWords[CollisionBlockerCache::kTreeFirst] = uintptr_t(mLoadStamp);
    cache.mWords[CollisionBlockerCache::kTreeSecond] = uintptr_t(crossed - mPolygonWords.GetData());
    return true;
}

int AABBTree::QuerySphere(const Sphere& sphere, HitResultObject* hits, int capacity)
{
    if (!IsLoaded())
    {
        return 0;
    }
    Vector3 r(sphere.mRadius, sphere.mRadius, sphere.mRadius);
    SphereVisit visit(sphere, hits, capacity);
    Traverse(BoxNodeTest(Box(sphere.mCentre - r, sphere.mCentre + r)), visit);
    return visit.Result();
}

int AABBTree::QueryPolygonsInBox(const Box& box, PolygonHitResult* polygons, int capacity)
{
    if (!IsLoaded())
    {
        return 0;
    }
    bool listing = polygons != nullptr && capacity >= 1;
    int count = 0;
    bool found = false;
    aabbtree::PolygonView polygon;
    SimplePolygon outline;
    Array<Vector3> points;
    auto visit = [&](const uint32_t* record, const Box&)
    {
        polygon.LoadPrepared(record);
        points.Clear(true);
        for (const Vector2& q : polygon)
        {
            points.Add(polygon.Unproject(q));
        }
        // The plane is the record's own, not one fitted to the rebuilt corners.
        outline.mPoints = points;
        outline.mPlane = polygon.GetPlane();
        outline.mPlaneValid = 1;
        outline.mBoundsValid = 0;
        if (!Box::OverlapsPolygon(box, outline))
        {
            return false;
        }
        if (!listing)
        {
            found = true;
            return true;
        }
        PolygonHitResult& result = polygons[count++];
        result.mMaterial = polygon.mMaterial;
        result.mPoints.Resize(polygon.GetCount());
        for (int i = 0; i < polygon.GetCount(); ++i)
        {
            result.mPoints[i] = polygon.begin()[i];
        }
        result.mPlane = polygon.GetPlane();
        return count == capacity;
    };
    Traverse(BoxNodeTest(box), visit);
    return listing ? count : (found ? 1 : 0);
}

bool AABBTree::GatherPolygons(const Box& box, CollisionCandidateStream& stream)
{
    if (!IsLoaded())
    {
        return false;
    }
    int start = stream.GetPosition();
    stream.Append(kMarkerList);
    int gathered = 0;
    auto visit = [&](const uint32_t* record, const Box&)
    {
        stream.Append(reinterpret_cast<uintptr_t>(record));
        return ++gathered >= kGatherLimit;
    };
    Traverse(BoxNodeTest(box), visit);
    if (gathered == 0)
    {
        return false;
    }
    if (gathered >= kGatherLimit)
    {
        stream.CutBack(start);
        stream.Append(kMarkerUseTree);
        return true;
    }
    stream.Append(0);
    return true;
}

int AABBTree::QuerySphereGathered(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits,
                                  int capacity)
{
    uintptr_t marker = stream.Read();
    if ((marker & kMarkerByte) == kMarkerUseTree)
    {
        return QuerySphere(sphere, hits, capacity);
    }
    SphereVisit visit(sphere, hits, capacity);
    Box none;
    bool done = false;
    for (uintptr_t word = stream.Read(); word != 0; word = stream.Read())
    {
        const uint32_t* record = GatheredRecord(word);
        if (!done && record != nullptr)
        {
            done = visit(record, none);
        }
    }
    return visit.Result();
}

const uint32_t* AABBTree::GatheredRecord(uintptr_t word) const
{
    const uint32_t* record = reinterpret_cast<const uint32_t*>(word);
    const uint32_t* first = mPolygonWords.GetData();
    if (first == nullptr || record < first || record >= first + mPolygonWords.GetCount() ||
        aabbtree::IsDegenerate(*record))
    {
        return nullptr;
    }
    return record;
}
