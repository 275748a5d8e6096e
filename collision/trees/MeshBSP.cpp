/*
 * Reads a BSP tree of convex polygons from a byte record and answers segment, sphere, ellipsoid,
 * swept and box queries against it. A record is accepted whole or leaves the tree empty; the walks
 * index and recurse without checks because the arrays were validated on reading. Each query keeps
 * its state in a struct on the stack and recurses from node 0. A node's plane rules out a side,
 * its bounding sphere spares its polygons, and the polygons left are tested as 2D outlines.
 * Without records, a query is a plain test.
 */
#include "collision/trees/MeshBSP.h"

#include "base/math/Plane.h"
#include "base/math/Polygon2D.h"
#include "base/system/Report.h"
#include "collision/spatial/OrientedBox.h"
#include "collision/trees/CarriedPlane.h"
#include "core/objectfile/CoreStreamReader.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

DROVMARK_DEFINE_CLASS(MeshBSP, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

namespace
{
constexpr const char* kReportCategory = "MeshBSP";

// Smallest encodings, for checking counts against the bytes left before anything is allocated: a node is its plane
// word, two children, a polygon count, a centre and a radius.
constexpr size_t kWordBytes = 4;
constexpr size_t kMinNodeBytes = 8 * kWordBytes;
constexpr int kMinPolygonVertices = 3;
// Deeper trees are refused: the queries recurse once per level. A balanced tree over a million polygons is some tens
// of levels deep.
constexpr int kMaxDepth = 1024;

// Swept queries start their best fraction just above 1 so that a contact at exactly 1 still counts.
constexpr float kSweepStart = 1.0001f;
// Added to a swept radius when nodes are classified, so that a sphere grazing a plane still tests its polygons.
constexpr float kSweepPad = 0.0001f;
// The part of the movement's length under which a movement counts as along a plane (for the facing choice).
constexpr float kSkinPerLength = 0.01f;

// An ellipsoid's unit sphere, padded like a swept radius.
constexpr float kUnitReach = 1.0001f;
// Volume planes more nearly parallel to a polygon's plane than this do not bound its depth.
constexpr float kFacingLimit = -0.0001f;

// Reads little-endian words from a byte range; every read past the range fails and leaves 0.
class WordReader
{
public:
    WordReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool Read(uint32_t& value)
    {
        // The offset grows only after this check has passed, so it stays at or below the size and
        // the subtraction cannot wrap. A failed read does not move it, so the reads that follow
        // fail as well.
        if (mSize - mOffset < kWordBytes)
        {
            value = 0;
            return false;
        }
        const uint8_t* bytes = mData + mOffset;
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        mOffset += kWordBytes;
        return true;
    }
    bool ReadFloat(float& value)
    {
        uint32_t bits = 0;
        bool ok = Read(bits);
        value = std::bit_cast<float>(bits);
        return ok;
    }
    // A count of items of at least `itemBytes` each that the bytes left can hold.
    bool ReadCount(uint32_t& count, size_t itemBytes)
    {
        // Dividing the bytes left avoids the overflow that multiplying the count could cause: with
        // 12 bytes left and items of 8, a count of 1 passes and 2 is refused. The last limit keeps
        // the count valid as the int an Array takes. A refused count is still stored, so callers
        // must test the result.
        return Read(count) && count <= (mSize - mOffset) / itemBytes && count <= uint32_t(INT32_MAX);
    }
    size_t GetOffset() const { return mOffset; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mOffset = 0;
};

// A count, then that many items made of little-endian words (floats or u32), each copied in as it lies.
template <typename T>
bool ReadWordArray(WordReader& in, Array<T>& out)
{
    static_assert(sizeof(T) % kWordBytes == 0, "items are whole words");
    constexpr size_t kItemWords = sizeof(T) / kWordBytes;
    uint32_t count = 0;
    if (!in.ReadCount(count, sizeof(T)))
    {
        return false;
    }
    out.Resize(int(count));
    for (T& item : out)
    {
        uint32_t words[kItemWords];
        for (uint32_t& word : words)
        {
            // The count check has already shown that the bytes of every item are there, so this
            // result needs no test.
            in.Read(word);
        }
        std::memcpy(static_cast<void*>(&item), words, sizeof(words));
    }
    return true;
}

float Distance(const Vector4& plane, const Vector3& p)
{
    // Signed distance: positive on the side the normal points to, and a true length when the
    // normal has unit length.
    return Vector3::Dot(plane.GetVector3(), p) + plane.w;
}

struct PlaneBasis
{
    // The basis keeps a reference to the plane it is given, so that plane must outlive it.
    explicit PlaneBasis(const Vector4& plane) : mPlane(plane) { MakeTangentBasis(plane.GetVector3(), mU, mV); }

    // The part along the normal drops out, so a point off the plane gets the coordinates of its
    // foot on the plane.
    Vector2 Project(const Vector3& p) const { return Vector2(Vector3::Dot(mU, p), Vector3::Dot(mV, p)); }
    Vector2 ProjectDirection(const Vector3& d) const { return Project(d); }
    // The last term moves the result onto the plane, from a unit normal: with normal (0, 0, 1) and
    // w = -2, the outline point (0, 0) lifts to (0, 0, 2).
    Vector3 Lift(const Vector2& q) const { return mU * q.x + mV * q.y - mPlane.GetVector3() * mPlane.w; }

    const Vector4& mPlane;
    Vector3 mU;
    Vector3 mV;
};

using treegeometry::CarriedPlane;

Vector3 PolygonNormal(const Vector4& plane, bool reversed)
{
    // A reversed polygon shares its node's plane, so its own face normal is the plane's normal
    // turned round.
    return reversed ? -plane.GetVector3() : plane.GetVector3();
}

// Fills the fields that all hit records share. The depth or the final position is left to the
// caller, since each kind of query works it out differently.
void LabelRecord(BaseHitResult& record, const Vector3& point, const Vector3& normal)
{
    record.mPoint = point;
    record.mNormal = normal;
    record.mMaterial = 0;
    record.mPartIndex = BaseHitResult::kNoPart;
    record.mPose = nullptr;
}

enum class Side
{
    Back,
    On,
    Front,
};

Side Classify(float distance)
{
    // A distance of exactly the thickness, on either side, still counts as on the plane.
    if (distance > MeshBSP::kPlaneThickness)
    {
        return Side::Front;
    }
    return distance < -MeshBSP::kPlaneThickness ? Side::Back : Side::On;
}
// A query whose reach keeps it wholly on one side of a node's plane goes on to that side's child alone; true when it
// was passed on.
template <typename Walk>
bool PassToOneSide(const MeshBSPNode& node, float distance, float reach, Walk&& walk)
{
    // Both comparisons are strict, so a query that just touches the plane is not passed on: it
    // tests this node's polygons and both children.
    if (distance > reach)
    {
        walk(node.mFront);
        return true;
    }
    if (distance < -reach)
    {
        walk(node.mBack);
        return true;
    }
    return false;
}

// Both children, back first, unless the back side has already ended the query.
template <typename Query, typename Walk>
void WalkBothSides(const MeshBSPNode& node, const Query& query, Walk&& walk)
{
    walk(node.mBack);
    // The walks of the volume queries return nothing, so the end of a query travels up the
    // recursion through this check. Without it, a walk that had filled its records would go on to
    // write past them.
    if (query.IsOver())
    {
        return;
    }
    walk(node.mFront);
}
} // namespace

namespace meshbsp
{
// The record side shared by the volume queries: with no records (or no room) a query only tests, and its walk ends at
// the first hit; otherwise each node that touches adds its contacts until the records run out.
struct ObjectGather
{
    HitResultObject* mObjects = nullptr;
    // Records still free. It falls as mCount rises, so their sum stays the capacity given to Aim.
    int mCapacity = 0;
    int mCount = 0;
    bool mFound = false;
    bool IsTest() const { return mObjects == nullptr; }
    bool IsOver() const { return mFound && (IsTest() || mCapacity == 0); }

    void Aim(HitResultObject* objects, int capacity)
    {
        // A null array or a capacity below 1 leaves the query in test mode, which is why the other
        // methods need to look only at mObjects.
        if (objects != nullptr && capacity >= 1)
        {
            mObjects = objects;
            mCapacity = capacity;
        }
    }

    // What a query gives back: 0 for no hit, else the records written (1 for a hit in test mode).
    int Result() const
    {
        if (!mFound)
        {
            return 0;
        }
        // In test mode nothing is written and mCount stays 0, so the hit is reported as 1.
        return mCount > 0 ? mCount : 1;
    }

    // Writes a node's contact to the next record; true when the query has ended with it.
    bool Add(const Vector3& point, const Vector3& normal, float depth)
    {
        // Must not be called in test mode or with no record free. The callers see to this by
        // leaving the node when IsOver is true.
        HitResultObject& record = mObjects[mCount];
        LabelRecord(record, point, normal);
        record.mDepth = depth;
        ++mCount;
        --mCapacity;
        mFound = true;
        return IsOver();
    }
};
} // namespace meshbsp

struct MeshBSP::SegmentQuery
{
    HitResultLine* mLines = nullptr;
    // Records still free, counted down as mCount goes up.
    int mCapacity = 0;
    int mCount = 0;
    bool IsTest() const { return mLines == nullptr; }
};

struct MeshBSP::SphereQuery : meshbsp::ObjectGather
{
    Sphere mSphere;
};

struct MeshBSP::SweepQuery
{
    Vector3 mFrom;
    Vector3 mTo;
    Vector3 mDelta;
    float mDeltaSquared = 0.0f;
    // For an ellipsoid this is its longest semi-axis, so the world-space checks made with it can
    // only be too generous; the exact ones use the unit sphere.
    float mRadius = 0.0f;
    float mRadiusSquared = 0.0f;
    float mPaddedRadius = 0.0f;
    // The fraction of the movement at the earliest contact so far. It only falls during a walk and
    // limits the later tests, so a farther contact cannot replace a nearer one.
    float mBest = kSweepStart;
    float mSkin = 0.0f;
    HitResultSweptObject* mRecord = nullptr;
    // An ellipsoid moves as the unit sphere in the space of its axes.
    bool mEllipsoid = false;
    Matrix4x4 mAxes;
    Matrix4x4 mAxesInverse;
    // The start and movement in the space of the axes. A linear map keeps fractions along a line,
    // so a contact time found there also holds in the world.
    Vector3 mUnitFrom;
    Vector3 mUnitDelta;
    Array<Vector2> mOutline; // a carried outline, reused from node to node
};

struct MeshBSP::EllipsoidQuery : meshbsp::ObjectGather
{
    Array<Vector2> mOutline; // a carried outline, reused from node to node
    Matrix4x4 mMatrix;
    Matrix4x4 mInverse;
    Vector3 mCentre;
    float mReach = 0.0f;
};

struct MeshBSP::VolumeQuery : meshbsp::ObjectGather
{
    // A polygon being clipped, and the clip's output; reused from polygon to polygon.
    Array<Vector2> mClip;
    Array<Vector2> mSpare;
    // The box's six sides with normals pointing outwards, so a point inside has a negative or zero
    // distance to each of them.
    Vector4 mPlanes[6];
    Vector3 mCorners[8];
    Vector3 mCentre;
    float mReach = 0.0f;
};

MeshBSP::~MeshBSP() = default;

void MeshBSP::Clear()
{
    mNodes.Clear(false);
    mPlanes.Clear(false);
    mVertices.Clear(false);
    mPolygonEnds.Clear(false);
    mNodePolygons.Clear(false);
}

void MeshBSP::ReadBinary(CoreStreamReader& reader)
{
    CoreObject::ReadBinary(reader);
    reader.AlignBlock(kWordBytes);
    MemoryBufferStream& block = reader.GetBlockStream();
    size_t consumed = 0;
    // The record is parsed in place, without moving the reader; the reader is moved past it below
    // by the number of bytes consumed.
    if (!ReadRecord(block.GetBegin() + block.GetPos(), size_t(reader.GetRemaining()), consumed))
    {
        reader.Fail("a mesh BSP record is malformed");
        return;
    }
    if (!reader.SkipBytes(consumed))
    {
        // The tree has been read by now, but the reader could not move past it, so it is dropped
        // rather than kept from a failed stream.
        Clear();
    }
}

// Reads nodes, planes, vertices and polygon ends in that order, then validates them together, as
// the indices in the nodes refer to arrays that come later. On failure the tree is empty and
// `consumed` is 0.
bool MeshBSP::ReadRecord(const uint8_t* data, size_t size, size_t& consumed)
{
    Clear();
    consumed = 0;
    WordReader in(data, size);
    const char* fault = nullptr;
    uint32_t count = 0;
    if (!in.ReadCount(count, kMinNodeBytes))
    {
        fault = "node count runs past the record";
    }
    else
    {
        mNodes.Resize(int(count));
        for (MeshBSPNode& node : mNodes)
        {
            uint32_t front = 0;
            uint32_t back = 0;
            uint32_t polygons = 0;
            in.Read(node.mPlane);
            in.Read(front);
            in.Read(back);
            // Children are stored as unsigned words and read back as signed, so that they can be
            // compared with kNoChild and tested for negative values.
            node.mFront = int32_t(front);
            node.mBack = int32_t(back);
            if (!in.ReadCount(polygons, kWordBytes))
            {
                fault = "a node's polygon count runs past the record";
                break;
            }
            // The polygon lists of all nodes lie end to end in one array, and a node keeps its
            // start and count. Nodes with lists of 2 and 3 polygons get starts 0 and 2.
            node.mFirstPolygon = uint32_t(mNodePolygons.GetCount());
            node.mPolygonCount = polygons;
            for (uint32_t k = 0; k < polygons; ++k)
            {
                uint32_t polygon = 0;
                in.Read(polygon);
                mNodePolygons.Add(polygon);
            }
            in.ReadFloat(node.mCentre.x);
            in.ReadFloat(node.mCentre.y);
            in.ReadFloat(node.mCentre.z);
            // Testing the last read is enough: once one read fails, those after it fail too, so
            // this one also reports a break in the centre.
            if (!in.ReadFloat(node.mRadius))
            {
                fault = "a node runs past the record";
                break;
            }
        }
    }
    if (fault == nullptr && !ReadWordArray(in, mPlanes))
    {
        fault = "plane count runs past the record";
    }
    if (fault == nullptr && !ReadWordArray(in, mVertices))
    {
        fault = "vertex count runs past the record";
    }
    if (fault == nullptr && !ReadWordArray(in, mPolygonEnds))
    {
        fault = "polygon count runs past the record";
    }
    if (fault == nullptr)
    {
        // The result can be ignored, because Validate sets the fault each time it returns false
        // and leaves it null otherwise.
        Validate(fault);
    }
    if (fault != nullptr)
    {
        ReportUnder(kReportCategory, "refused a mesh BSP record: %s", fault);
        Clear();
        return false;
    }
    consumed = in.GetOffset();
    return true;
}

bool MeshBSP::Validate(const char*& fault) const
{
    uint32_t previousEnd = 0;
    for (uint32_t word : mPolygonEnds)
    {
        uint32_t end = word & kEndIndexMask;
        // Ends are running totals over one vertex array. After an end of 4, the next must be at
        // least 7, or its polygon would have fewer than three vertices. As ends never fall and
        // none passes the vertex count, each range lies inside the array.
        if (end > uint32_t(mVertices.GetCount()) || end < previousEnd + kMinPolygonVertices)
        {
            fault = "a polygon's vertex range is out of order, too short or past the vertices";
            return false;
        }
        previousEnd = end;
    }
    int nodeCount = mNodes.GetCount();
    for (const MeshBSPNode& node : mNodes)
    {
        if (int64_t(node.mPlane & MeshBSPNode::kPlaneIndexMask) >= mPlanes.GetCount())
        {
            fault = "a node's plane index is past the planes";
            return false;
        }
        // Children of every node are checked here, before the walk below uses them as indices into
        // the seen list.
        for (int32_t child : {node.mFront, node.mBack})
        {
            if (child != MeshBSPNode::kNoChild && (child < 0 || child >= nodeCount))
            {
                fault = "a node's child index is past the nodes";
                return false;
            }
        }
        for (uint32_t polygon : NodePolygons(node))
        {
            if (polygon >= uint32_t(mPolygonEnds.GetCount()))
            {
                fault = "a node's polygon index is past the polygons";
                return false;
            }
        }
    }
    if (nodeCount == 0)
    {
        return true;
    }
    // Every node reachable from the root is reached once: no child is shared and none leads back up, so every walk
    // ends; the depth bounds the recursion.
    Array<uint8_t> seen(nodeCount, 0);
    // An explicit stack is used because the depth is not yet known to be bounded. The two arrays
    // move in step: entry i of one is the depth of the node in entry i of the other.
    Array<int32_t> stack;
    Array<int32_t> depths;
    stack.Add(0);
    depths.Add(1);
    // Marking the root first means that a child link back to node 0 is caught as well.
    seen[0] = 1;
    while (!stack.IsEmpty())
    {
        int32_t index = stack.GetLast();
        int32_t depth = depths.GetLast();
        stack.RemoveAt(stack.GetCount() - 1);
        depths.RemoveAt(depths.GetCount() - 1);
        // The root has depth 1, so a tree of 1024 levels passes and one of 1025 is refused.
        if (depth > kMaxDepth)
        {
            fault = "the tree is too deep";
            return false;
        }
        const MeshBSPNode& node = mNodes[index];
        for (int32_t child : {node.mFront, node.mBack})
        {
            if (child == MeshBSPNode::kNoChild)
            {
                continue;
            }
            if (seen[child] != 0)
            {
                fault = "a node is reached twice";
                return false;
            }
            // A node is marked when it is pushed, not when it is popped, so that two links to the
            // same child are caught even while it waits on the stack.
            seen[child] = 1;
            stack.Add(child);
            depths.Add(depth + 1);
        }
    }
    return true;
}

const Vector2* MeshBSP::PolygonBegin(uint32_t polygon) const
{
    // A polygon begins where the one before it ends: with ends 4 and 7, polygon 1 covers vertices
    // 4 to 6. The mask removes the other bits of the word.
    uint32_t begin = polygon == 0 ? 0 : mPolygonEnds[int(polygon) - 1] & kEndIndexMask;
    return mVertices.GetData() + begin;
}

const Vector2* MeshBSP::PolygonEnd(uint32_t polygon) const
{
    return mVertices.GetData() + (mPolygonEnds[int(polygon)] & kEndIndexMask);
}

void MeshBSP::CountMaterials(uint32_t* histogram, int count) const
{
    if (histogram != nullptr && count > 0)
    {
        // Every polygon counts as material 0, which matches the material written to hit records.
        // The count is added to what the slot already holds.
        histogram[0] += uint32_t(mPolygonEnds.GetCount());
    }
}

// ---- segments

int MeshBSP::QuerySegment(const Segment& segment, HitResultLine* lines, int capacity) const
{
    if (mNodes.IsEmpty())
    {
        return 0;
    }
    SegmentQuery query;
    if (lines != nullptr && capacity >= 1)
    {
        query.mLines = lines;
        query.mCapacity = capacity;
    }
    bool ended = WalkSegment(query, 0, segment.mStart, segment.mEnd);
    if (query.IsTest())
    {
        return ended ? 1 : 0;
    }
    return query.mCount;
}

bool MeshBSP::TestSegment(CollisionBlockerCache&, const Segment& segment) const
{
    // With no records the query runs in test mode and stops at the first hit.
    return QuerySegment(segment, nullptr, 0) != 0;
}

bool MeshBSP::TestNodeAtPoint(SegmentQuery& query, const MeshBSPNode& node, const Vector3& point) const
{
    // The bounding sphere is the cheap test, made before the basis is built. A point at exactly
    // the radius still goes on to the polygons.
    if (NodePolygons(node).IsEmpty() || (node.mCentre - point).LengthSquared() > node.mRadius * node.mRadius)
    {
        return false;
    }
    const Vector4& plane = PlaneOf(node);
    PlaneBasis basis(plane);
    Vector2 q = basis.Project(point);
    for (uint32_t polygon : NodePolygons(node))
    {
        if (!PointInConvexPolygon2D(PolygonBegin(polygon), PolygonEnd(polygon), q))
        {
            continue;
        }
        if (!query.IsTest())
        {
            LabelRecord(query.mLines[query.mCount], point, PolygonNormal(plane, IsReversed(polygon)));
            ++query.mCount;
            --query.mCapacity;
        }
        // One hit per point is enough: other polygons of this node that also hold the point are
        // not recorded.
        return true;
    }
    return false;
}

// True when the whole query has ended (a hit in test mode, or the records are used up).
bool MeshBSP::WalkSegment(SegmentQuery& query, int32_t index, const Vector3& a, const Vector3& b) const
{
    if (index == MeshBSPNode::kNoChild)
    {
        return false;
    }
    const MeshBSPNode& node = mNodes[index];
    const Vector4& plane = PlaneOf(node);
    float da = Distance(plane, a);
    float db = Distance(plane, b);
    Side sa = Classify(da);
    Side sb = Classify(db);
    if (sa == Side::Front && sb == Side::Front)
    {
        return WalkSegment(query, node.mFront, a, b);
    }
    if (sa == Side::Back && sb == Side::Back)
    {
        return WalkSegment(query, node.mBack, a, b);
    }
    if (sa == Side::On && sb == Side::On)
    {
        // A segment lying in the plane is tested only at its two ends.
        return TestNodeAtPoint(query, node, a) || TestNodeAtPoint(query, node, b);
    }
    Vector3 split = a;
    if (sa != Side::On && sb != Side::On)
    {
        // Here the ends lie on opposite sides, each beyond the thickness, so the divisor cannot be
        // 0. With da = 3 and db = -1 the split lies 3 / 4 of the way from a to b.
        split = a + (b - a) * (da / (da - db));
    }
    else if (sb == Side::On)
    {
        // With the end on the plane, the near child gets the whole segment and the far child just
        // the point b. With the start on the plane, split stays at a and the far child gets the
        // whole segment.
        split = b;
    }
    int32_t nearChild = da >= 0.0f ? node.mFront : node.mBack;
    int32_t farChild = da >= 0.0f ? node.mBack : node.mFront;
    // The near part goes first, then the plane, then the far part, so that hits are recorded from
    // a towards b and a full record list holds the earliest ones.
    if (WalkSegment(query, nearChild, a, split))
    {
        return true;
    }
    // A recorded hit does not end the walk while records are free; the far part may hold more.
    if (TestNodeAtPoint(query, node, split) && (query.IsTest() || query.mCapacity == 0))
    {
        return true;
    }
    return WalkSegment(query, farChild, split, b);
}

// ---- spheres

int MeshBSP::QuerySphere(const Sphere& sphere, HitResultObject* objects, int capacity) const
{
    if (mNodes.IsEmpty())
    {
        return 0;
    }
    SphereQuery query;
    query.mSphere = sphere;
    query.Aim(objects, capacity);
    WalkSphere(query, 0);
    return query.Result();
}

void MeshBSP::WalkSphere(SphereQuery& query, int32_t index) const
{
    if (index == MeshBSPNode::kNoChild)
    {
        return;
    }
    const MeshBSPNode& node = mNodes[index];
    const Vector4& plane = PlaneOf(node);
    const Vector3& c = query.mSphere.mCentre;
    float r = query.mSphere.mRadius;
    float dist = Distance(plane, c);
    if (PassToOneSide(node, dist, r, [&](int32_t child) { WalkSphere(query, child); }))
    {
        return;
    }
    float reach = node.mRadius + r;
    if (!NodePolygons(node).IsEmpty() && (node.mCentre - c).LengthSquared() < reach * reach)
    {
        // The squared radius of the circle in which the sphere cuts the plane. With r = 5 and dist
        // = 3 it is 16, a circle of radius 4. It is not negative here, since a plane farther away
        // than r has been passed on already.
        float rho2 = r * r - dist * dist;
        PlaneBasis basis(plane);
        Vector2 centre2 = basis.Project(c - plane.GetVector3() * dist);
        if (query.IsTest())
        {
            for (uint32_t polygon : NodePolygons(node))
            {
                if (ConvexPolygon2DOverlapsCircle(PolygonBegin(polygon), PolygonEnd(polygon), centre2, rho2))
                {
                    query.mFound = true;
                    return;
                }
            }
        }
        else
        {
            // Starts at the circle's own squared radius and shrinks with each closer polygon, so
            // the node ends up with one contact, the point nearest the centre.
            float best = rho2;
            bool found = false;
            bool reversed = false;
            Vector2 closest;
            for (uint32_t polygon : NodePolygons(node))
            {
                Vector2 candidate;
                if (ConvexPolygon2DClosestPoint(PolygonBegin(polygon), PolygonEnd(polygon), centre2, candidate, best))
                {
                    float distanceSquared = (candidate - centre2).LengthSquared();
                    if (!found || distanceSquared < best)
                    {
                        best = distanceSquared;
                        closest = candidate;
                        reversed = IsReversed(polygon);
                        found = true;
                    }
                }
            }
            if (found)
            {
                Vector3 point = basis.Lift(closest);
                // The depth is how far the sphere reaches past the contact point: with r = 5 and a
                // point 3 from the centre, it is 2.
                if (query.Add(point, PolygonNormal(plane, reversed), r - (point - c).Length()))
                {
                    return;
                }
            }
        }
    }
    WalkBothSides(node, query, [&](int32_t child) { WalkSphere(query, child); });
}

// ---- swept spheres

bool MeshBSP::SweepSphere(const Vector3& from, const Vector3& to, HitResultSweptObject* swept, float radius) const
{
    if (mNodes.IsEmpty())
    {
        return false;
    }
    SweepQuery query;
    query.mFrom = from;
    query.mTo = to;
    query.mDelta = to - from;
    query.mDeltaSquared = query.mDelta.LengthSquared();
    query.mRadius = radius;
    query.mRadiusSquared = radius * radius;
    query.mPaddedRadius = radius + kSweepPad;
    // The skin grows with the movement, plus a small constant so that it is not 0 when nothing
    // moves. A movement of length 10 gives 0.1001.
    query.mSkin = std::sqrt(query.mDeltaSquared) * kSkinPerLength + kSweepPad;
    query.mRecord = swept;
    bool ended = WalkSweep(query, 0);
    if (swept == nullptr)
    {
        return ended;
    }
    // The best fraction starts just above 1, so without a contact this test fails. A contact in
    // the sliver above 1 is beyond the end of the movement and is not reported either.
    if (query.mBest <= 1.0f)
    {
        // The position is worked out after the walk, when the best fraction is final; the point
        // and normal were written as each better contact was found.
        swept->mPosition = from + query.mDelta * query.mBest;
        return true;
    }
    return false;
}

// True when the whole query has ended: a contact in test mode, or one at the very start.
bool MeshBSP::WalkSweep(SweepQuery& query, int32_t index) const
{
    if (index == MeshBSPNode::kNoChild)
    {
        return false;
    }
    const MeshBSPNode& node = mNodes[index];
    const Vector4& plane = PlaneOf(node);
    float df = Distance(plane, query.mFrom);
    float dt = Distance(plane, query.mTo);
    float pad = query.mPaddedRadius;
    // When both ends clear the plane on the same side, so does everything between them, and the
    // other child cannot be touched.
    if (df < -pad && dt < -pad)
    {
        return WalkSweep(query, node.mBack);
    }
    if (df > pad && dt > pad)
    {
        return WalkSweep(query, node.mFront);
    }
    if (query.mEllipsoid)
    {
        CarriedPlane carried;
        // The world test used the longest semi-axis, which is too wide for a long thin ellipsoid
        // lying along the plane. The same test on the unit sphere is exact up to its pad. If the
        // plane cannot be carried, the walk falls back on the wider result.
        if (carried.Carry(plane, query.mAxes, query.mAxesInverse))
        {
            float uf = Distance(carried.mPlane, query.mUnitFrom);
            float ut = Distance(carried.mPlane, query.mUnitFrom + query.mUnitDelta);
            if (uf < -kUnitReach && ut < -kUnitReach)
            {
                return WalkSweep(query, node.mBack);
            }
            if (uf > kUnitReach && ut > kUnitReach)
            {
                return WalkSweep(query, node.mFront);
            }
        }
    }
    float nd = Vector3::Dot(plane.GetVector3(), query.mDelta);
    // A movement within the skin of parallel passes both facing tests, so a sphere sliding along a
    // wall does not lose polygons to rounding in the sign of nd.
    bool towardsBack = nd < query.mSkin;
    if (WalkSweep(query, towardsBack ? node.mBack : node.mFront))
    {
        return true;
    }
    // Skips nodes whose polygons all face away from the movement. A node with both flags is kept
    // here and sorted out polygon by polygon in SweepNode.
    bool facing = (node.mPlane & (MeshBSPNode::kFacesForward | MeshBSPNode::kFacesReversed)) ==
                      (MeshBSPNode::kFacesForward | MeshBSPNode::kFacesReversed) ||
                  (towardsBack && (node.mPlane & MeshBSPNode::kFacesForward) != 0) ||
                  (nd > -query.mSkin && (node.mPlane & MeshBSPNode::kFacesReversed) != 0);
    if (!NodePolygons(node).IsEmpty() && facing &&
        Sphere::TouchesSegment(Sphere(node.mCentre, node.mRadius), query.mFrom, query.mDelta, query.mDeltaSquared,
                               query.mBest, pad) &&
        SweepNode(query, node))
    {
        return true;
    }
    return WalkSweep(query, towardsBack ? node.mFront : node.mBack);
}

bool MeshBSP::SweepNode(SweepQuery& query, const MeshBSPNode& node) const
{
    const Vector4& plane = PlaneOf(node);
    PlaneBasis basis(plane);
    CarriedPlane carried;
    // The space the circle moves in: the world for a sphere, the unit sphere's for an ellipsoid.
    const Vector4* slab = &plane;
    Vector3 from = query.mFrom;
    Vector3 delta = query.mDelta;
    float radius = query.mRadius;
    if (query.mEllipsoid)
    {
        if (!carried.Carry(plane, query.mAxes, query.mAxesInverse))
        {
            return false;
        }
        slab = &carried.mPlane;
        from = query.mUnitFrom;
        delta = query.mUnitDelta;
        radius = 1.0f;
    }
    float t0 = 0.0f;
    float t1 = 0.0f;
    // Finds when the sphere is within its radius of the plane, limited to the best fraction so
    // far. Without such a time, no polygon of this node can be touched earlier than the known
    // contact.
    if (!ClipRangeToSlab(*slab, from, delta, t0, t1, radius, 0.0f, query.mBest))
    {
        return false;
    }
    if (query.mEllipsoid)
    {
        // Carrying the plane adds rounding, so the range opens slightly early, but not before the
        // start of the movement.
        t0 = std::max(0.0f, t0 - kSweepPad);
        t1 += kSweepPad;
    }
    float df = Distance(*slab, from);
    float sd = Vector3::Dot(slab->GetVector3(), delta);
    float worldNd = Vector3::Dot(plane.GetVector3(), query.mDelta);
    bool towardsBack = worldNd < query.mSkin;
    bool awayFromBack = worldNd > -query.mSkin;
    Vector2 origin = query.mEllipsoid ? carried.Project(from) : basis.Project(from);
    Vector2 direction = query.mEllipsoid ? carried.ProjectDirection(delta) : basis.ProjectDirection(delta);
    // The cross-section circle's squared radius as a quadratic in t.
    float radiusSquared = radius * radius;
    // At time t the centre is df + t * sd from the plane, and the squared radius is r * r less the
    // square of that. With r = 1, df = 3 and sd = -4, the terms are -16, 24 and -8: at t = 0.5 the
    // result is 0, the first touch, and at t = 0.75 it is 1, the full circle.
    float ka = -sd * sd;
    float kb = -2.0f * df * sd;
    float kc = radiusSquared - df * df;
    float startDistance = df + t0 * sd;
    // At t0 the sphere just touches the plane: rounding may leave the squared radius a little below 0, and the centre
    // inside an outline must still count.
    float startRadiusSquared = std::max(0.0f, radiusSquared - startDistance * startDistance);
    Vector2 startCentre = origin + direction * t0;

    bool found = false;
    bool reversedHit = false;
    Vector2 contact;
    for (uint32_t polygon : NodePolygons(node))
    {
        bool reversed = IsReversed(polygon);
        // Polygons are one-sided: one is tested when the movement goes against its face or runs
        // nearly along it. The world-space movement is used for ellipsoids too, so that this
        // agrees with the choice made in WalkSweep.
        if (reversed ? !awayFromBack : !towardsBack)
        {
            continue;
        }
        const Vector2* begin = PolygonBegin(polygon);
        const Vector2* end = PolygonEnd(polygon);
        if (query.mEllipsoid)
        {
            // The outline is mapped to where the moving shape is a circle. The frame's offset was
            // already taken off the origin by Project, so the vertices need just the 2x2 part.
            TransformPoints2D(begin, end, carried.mLinear, query.mOutline);
            begin = query.mOutline.begin();
            end = query.mOutline.end();
        }
        Vector2 point;
        if (startRadiusSquared >= 0.0f &&
            ConvexPolygon2DClosestPoint(begin, end, startCentre, point, startRadiusSquared))
        {
            // The outline already meets the circle when the plane is first reached, so this is a
            // contact with the polygon's face.
            query.mBest = t0;
            contact = point;
            reversedHit = reversed;
            found = true;
            // Nothing in this plane can be touched before t0, so the node's other polygons cannot
            // do better.
            break;
        }
        float time = 0.0f;
        // Otherwise the circle grows and moves until it meets an edge or corner of the outline.
        // The best fraction is the limit, so each later polygon must be reached sooner.
        if (MovingCircleFirstContact2D(begin, end, origin, direction, point, time, t0, query.mBest, ka, kb, kc))
        {
            query.mBest = time;
            contact = point;
            reversedHit = reversed;
            found = true;
        }
    }
    if (!found)
    {
        return false;
    }
    if (query.mRecord == nullptr)
    {
        return true;
    }
    // An ellipsoid's contact goes back from outline to unit sphere to world. The axes carry no
    // translation, and the start was carried by the same axes, so the result lands in world space.
    Vector3 point = query.mEllipsoid ? query.mAxes.TransformPoint(carried.Unproject(contact)) : basis.Lift(contact);
    LabelRecord(*query.mRecord, point, PolygonNormal(plane, reversedHit));
    // With a record, the walk goes on in search of an earlier contact; one at the very start
    // cannot be beaten.
    return query.mBest <= 0.0f;
}

bool MeshBSP::SweepEllipsoid(const Vector3& from, const Vector3& to, const Matrix3x3& axes,
                             HitResultSweptObject* swept) const
{
    if (mNodes.IsEmpty())
    {
        return false;
    }
    SweepQuery query;
    query.mEllipsoid = true;
    query.mAxes.FromMatrix3x3(axes);
    // This must come before the inverse, which flat axes do not have.
    if (treegeometry::IsFlatEllipsoid(query.mAxes))
    {
        return false;
    }
    query.mAxesInverse.InverseAffine(query.mAxes);
    query.mFrom = from;
    query.mTo = to;
    query.mDelta = to - from;
    query.mDeltaSquared = query.mDelta.LengthSquared();
    query.mUnitFrom = query.mAxesInverse.TransformPoint(from);
    // The difference of two carried points, so any translation in the inverse cancels out.
    query.mUnitDelta = query.mAxesInverse.TransformPoint(to) - query.mUnitFrom;
    query.mRadius = treegeometry::LargestRowLength(query.mAxes);
    query.mPaddedRadius = query.mRadius + kSweepPad;
    query.mSkin = std::sqrt(query.mDeltaSquared) * kSkinPerLength + kSweepPad;
    query.mRecord = swept;
    bool ended = WalkSweep(query, 0);
    if (swept == nullptr)
    {
        return ended;
    }
    if (query.mBest <= 1.0f)
    {
        swept->mPosition = from + query.mDelta * query.mBest;
        return true;
    }
    return false;
}

// ---- ellipsoids

int MeshBSP::QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* objects, int capacity) const
{
    if (mNodes.IsEmpty())
    {
        return 0;
    }
    EllipsoidQuery query;
    query.mMatrix.FromMatrix4x3(ellipsoid);
    // A flat ellipsoid counts as touching nothing, and leaving here keeps the inverse below from
    // being taken of a matrix that has none.
    if (treegeometry::IsFlatEllipsoid(query.mMatrix))
    {
        return 0;
    }
    query.mInverse.InverseAffine(query.mMatrix);
    query.mCentre = query.mMatrix.GetTranslation();
    query.mReach = treegeometry::LargestRowLength(query.mMatrix);
    query.Aim(objects, capacity);
    WalkEllipsoid(query, 0);
    return query.Result();
}

void MeshBSP::WalkEllipsoid(EllipsoidQuery& query, int32_t index) const
{
    if (index == MeshBSPNode::kNoChild)
    {
        return;
    }
    const MeshBSPNode& node = mNodes[index];
    const Vector4& plane = PlaneOf(node);
    float dist = Distance(plane, query.mCentre);
    if (PassToOneSide(node, dist, query.mReach, [&](int32_t child) { WalkEllipsoid(query, child); }))
    {
        return;
    }
    CarriedPlane carried;
    if (!carried.Carry(plane, query.mMatrix, query.mInverse))
    {
        return;
    }
    // The unit sphere's centre is the origin: its carried distance is the plane's offset.
    float unitDistance = carried.mPlane.w;
    // The first check used the longest semi-axis; this one is exact, and it also ensures that the
    // squared radius below is not negative.
    if (PassToOneSide(node, unitDistance, 1.0f, [&](int32_t child) { WalkEllipsoid(query, child); }))
    {
        return;
    }
    float reach = node.mRadius + query.mReach;
    if (!NodePolygons(node).IsEmpty() && (node.mCentre - query.mCentre).LengthSquared() < reach * reach)
    {
        // As for a sphere of radius 1: at a unit distance of 0.6 the result is 0.64, a circle of
        // radius 0.8.
        float rho2 = 1.0f - unitDistance * unitDistance;
        // Row 3 of the inverse frame is where the origin, the unit sphere's centre, lands in the
        // frame. Taking off the offset puts it in the coordinates of the mapped outlines.
        Vector2 centre2 = Vector2(carried.mFrameInverse(3, 0), carried.mFrameInverse(3, 1)) - carried.mOffset;
        float best = rho2;
        bool found = false;
        bool reversed = false;
        Vector2 closest;
        for (uint32_t polygon : NodePolygons(node))
        {
            TransformPoints2D(PolygonBegin(polygon), PolygonEnd(polygon), carried.mLinear, query.mOutline);
            const Vector2* begin = query.mOutline.begin();
            const Vector2* end = query.mOutline.end();
            if (query.IsTest())
            {
                if (ConvexPolygon2DOverlapsCircle(begin, end, centre2, rho2))
                {
                    query.mFound = true;
                    return;
                }
                continue;
            }
            Vector2 candidate;
            if (ConvexPolygon2DClosestPoint(begin, end, centre2, candidate, best))
            {
                // Closeness is measured in unit-sphere space, so the chosen point is the one
                // deepest in terms of the ellipsoid's shape, not the nearest in world units.
                float distanceSquared = (candidate - centre2).LengthSquared();
                if (!found || distanceSquared < best)
                {
                    best = distanceSquared;
                    closest = candidate;
                    reversed = IsReversed(polygon);
                    found = true;
                }
            }
        }
        if (found)
        {
            // Ellipsoid contacts carry a depth of 0; a caller gets the point and normal from them,
            // not a penetration.
            if (query.Add(query.mMatrix.TransformPoint(carried.Unproject(closest)), PolygonNormal(plane, reversed),
                          0.0f))
            {
                return;
            }
        }
    }
    WalkBothSides(node, query, [&](int32_t child) { WalkEllipsoid(query, child); });
}

// ---- oriented boxes

int MeshBSP::QueryOrientedBox(const OrientedBox& box, HitResultObject* objects, int capacity) const
{
    if (mNodes.IsEmpty())
    {
        return 0;
    }
    VolumeQuery query;
    for (int i = 0; i < 3; ++i)
    {
        const Vector3& a = box.mAxes[i];
        float e = box.mHalfExtents[i];
        // The outward side at +e, then its opposite. With axis (1, 0, 0), centre x = 5 and e = 2
        // the planes have w = -7 and w = 3, so the centre is at -2 from both, and x = 7 and x = 3
        // give 0.
        query.mPlanes[2 * i] = Vector4(a, -Vector3::Dot(a, box.mCentre + a * e));
        query.mPlanes[2 * i + 1] = Vector4(-a, Vector3::Dot(a, box.mCentre - a * e));
    }
    OrientedBox::GetCorners(box, query.mCorners);
    query.mCentre = box.mCentre;
    // Half the box's diagonal, the distance from centre to corner: half extents of 1, 2 and 2 give
    // 3.
    query.mReach = box.mHalfExtents.Length();
    query.Aim(objects, capacity);
    WalkVolume(query, 0);
    return query.Result();
}

// The polygon's outline clipped to the volume, into the query's clip list; false when fewer than three points are left.
bool MeshBSP::ClipToVolume(VolumeQuery& query, const Vector4& plane, uint32_t polygon) const
{
    PlaneBasis basis(plane);
    Vector3 n = plane.GetVector3();
    query.mClip.Clear(true);
    for (const Vector2* p = PolygonBegin(polygon); p != PolygonEnd(polygon); ++p)
    {
        // The outline is copied because clipping rewrites the list; the stored vertices are shared
        // by all queries.
        query.mClip.Add(*p);
    }
    for (const Vector4& side : query.mPlanes)
    {
        Vector3 m = side.GetVector3();
        Vector3 x;
        Vector3 direction;
        if (!IntersectPlanes(plane, side, x, direction))
        {
            // Parallel: the whole plane is inside this side or outside it.
            if (Vector3::Dot(m, n * -plane.w) + side.w > 0.0f)
            {
                return false;
            }
            continue;
        }
        Vector2 normal = basis.ProjectDirection(m);
        // The side's normal loses its part along the polygon's plane normal when projected, so it
        // must be brought back to unit length. It cannot be 0 here, as parallel planes were dealt
        // with above.
        normal *= 1.0f / std::sqrt(normal.LengthSquared());
        // The last argument makes the line pass through x, a point on both planes: the normal's
        // dot product with x, plus this value, is 0.
        ClipPolygon2DByLine(query.mClip, normal, query.mSpare, -Vector2::Dot(normal, basis.Project(x)));
        if (query.mSpare.GetCount() < kMinPolygonVertices)
        {
            return false;
        }
        // The result of one side is the input for the next, so what is left after six sides lies
        // inside all of them.
        query.mClip.Assign(query.mSpare);
    }
    return true;
}

void MeshBSP::WalkVolume(VolumeQuery& query, int32_t index) const
{
    if (index == MeshBSPNode::kNoChild)
    {
        return;
    }
    const MeshBSPNode& node = mNodes[index];
    const Vector4& plane = PlaneOf(node);
    float dist = Distance(plane, query.mCentre);
    if (PassToOneSide(node, dist, query.mReach, [&](int32_t child) { WalkVolume(query, child); }))
    {
        return;
    }
    float reach = node.mRadius + query.mReach;
    if (!NodePolygons(node).IsEmpty() && (node.mCentre - query.mCentre).LengthSquared() < reach * reach)
    {
        PlaneBasis basis(plane);
        Vector3 n = plane.GetVector3();
        for (uint32_t polygon : NodePolygons(node))
        {
            if (!ClipToVolume(query, plane, polygon))
            {
                continue;
            }
            // Set before the test-mode return, since the callers learn through it that the query
            // is over.
            query.mFound = true;
            if (query.IsTest())
            {
                return;
            }
            bool reversed = IsReversed(polygon);
            // The deepest corner of the volume behind the polygon's face, over the clipped outline ...
            float depth = 0.0f;
            for (const Vector3& corner : query.mCorners)
            {
                float side = Distance(plane, corner);
                // Turns the signed distance into a depth behind the face: a corner at -0.3 lies
                // 0.3 behind a forward polygon and in front of a reversed one.
                float below = reversed ? side : -side;
                if (below > depth &&
                    PointInConvexPolygon2D(query.mClip.begin(), query.mClip.end(), basis.Project(corner)))
                {
                    depth = below;
                }
            }
            // ... or the furthest any clipped point lies from the volume's exit along the plane normal.
            for (const Vector2& q : query.mClip)
            {
                Vector3 point = basis.Lift(q);
                float exit = FLT_MAX;
                for (const Vector4& side : query.mPlanes)
                {
                    float facing = Vector3::Dot(side.GetVector3(), n);
                    if (facing < kFacingLimit)
                    {
                        // Going a distance t against n changes the distance to this side by -t *
                        // facing, so the side is reached at distance / facing. A point at -0.5
                        // from a side with facing -1 leaves after 0.5. Sides below the limit alone
                        // are used, which keeps the divisor away from 0.
                        float along = Distance(side, point) / facing;
                        // The nearest of these sides is the one through which the point leaves the
                        // box.
                        exit = along < exit ? along : exit;
                    }
                }
                // The start value is still there when no side faces against n, and must not be
                // taken for a depth.
                if (exit != FLT_MAX && exit > depth)
                {
                    depth = exit;
                }
            }
            Vector3 normal = PolygonNormal(plane, reversed);
            for (const Vector2& q : query.mClip)
            {
                // Each point of the clipped outline becomes a contact, all with the polygon's one
                // depth, so a single polygon can use several records. The list must be used up
                // before the next polygon is clipped into it.
                if (query.Add(basis.Lift(q), normal, depth))
                {
                    return;
                }
            }
        }
    }
    WalkBothSides(node, query, [&](int32_t child) { WalkVolume(query, child); });
}
