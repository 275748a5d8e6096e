#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "core/world/CollisionInterface.h"

#include <cstdint>

class CoreStreamReader;
class Stream;
struct OrientedBox;

// A static mesh's collision polygons under a prebuilt, compressed box hierarchy, read from an image that the offline
// tool writes (from an object file or from the streaming manager) and never changed until it is cleared. It answers
// the geometric queries of the collision resources that own it, in the tree's own space: segments, spheres,
// ellipsoids, oriented boxes and convex volumes, swept spheres and ellipsoids, polygons in a box and polygon
// gathering.
//
// The image is checked whole before anything of it is used: node and word counts against the bytes there are, every
// child index and leaf offset against the arrays (each node reached once from the root, in whatever order the array
// holds them, so a walk can neither loop nor leave the arrays), every polygon record against the stream, and every
// child's quantised range. A polygon of fewer than three vertices is taken and never met by a query. A refused image
// is reported and leaves the tree empty; an empty tree answers every query with 0 or false.
//
// Queries with a record buffer and a capacity of at least 1 write records and answer their count; otherwise they stop
// at the first polygon that qualifies and answer whether there was one. They share the class's scratch lists and the
// scratchpad stack: main thread only, not reentrant.
class AABBTree : public Resource
{
    DROVMARK_DECLARE_CLASS(AABBTree)

public:
    static constexpr uint32_t kClassFlags = 0x1004;
    // A gather stops at this many polygons and leaves the tree to answer instead.
    static constexpr int kGatherLimit = 33;
    // Gathered blocks start with a marker word: a list of polygon records follows, ended by a 0 word, or the tree
    // itself answers.
    static constexpr uintptr_t kMarkerUseTree = 0;
    static constexpr uintptr_t kMarkerList = 1;
    static constexpr uintptr_t kMarkerByte = 0xff;

    AABBTree() = default;
    ~AABBTree() override;

    // Reads the image from the stream (aligned to 4 bytes from the stream's start); false, with a report and an empty
    // tree, when the image is cut short or malformed.
    [[nodiscard]] bool Read(Stream& stream);
    void Clear();
    // Adds one to histogram[material] for every polygon record whose material is below the count.
    void CountMaterials(uint32_t* histogram, int count) const;

    // Object files always carry the image with the record.
    void ReadBinary(CoreStreamReader& reader) override;
    uint32_t GetMemorySize() override;
    bool IsStreamable() override { return true; }
    bool IsDataLoaded() override { return IsLoaded(); }
    // 0 allocates a 64-byte aligned load block, 1 frees the blocks, 2 reads the image from the first block and frees
    // them, 3 clears the tree; other phases answer false.
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;

    bool IsLoaded() const { return mPolygonWords.GetCount() > 0; }
    const Box& GetBounds() const { return mBounds; }
    int GetNodeCount() const { return mNodeCount; }
    int GetWordCount() const { return mPolygonWords.GetCount(); }
    uint32_t GetStackBytes() const { return mStackBytes; }

    // Line records sorted near to far along the segment.
    int QuerySegment(const Segment& segment, HitResultLine* hits, int capacity);
    // True when the segment crosses a polygon. The cache's two tree words remember the polygon crossed, with the
    // load it came from, so that it is tried first next time; a cache left by another tree or an earlier load is
    // ignored.
    bool TestSegmentCached(CollisionBlockerCache& cache, const Segment& segment);
    int QuerySphere(const Sphere& sphere, HitResultObject* hits, int capacity);
    // The unit sphere carried by the matrix (rows 0 to 2 the semi-axes, row 3 the centre); records have depth 0.
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* hits, int capacity);
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* hits, int capacity);
    // A volume plane (m, e) holds the points x with m.x + e <= 0; the points are the volume's corners. One record
    // per corner of each polygon clipped to the volume, all of a polygon's records with its deepest penetration.
    int QueryConvexVolume(const Vector4* planes, int planeCount, const Vector3* points, int pointCount,
                          const Box& bounds, HitResultObject* hits, int capacity);
    // The first contact of a sphere moving from start to end; with a record, its point, normal, material and the
    // centre at contact.
    bool SweepSphere(const Vector3& start, const Vector3& end, HitResultSweptObject* hit, float radius);
    bool SweepEllipsoid(const Vector3& start, const Vector3& end, const Matrix3x3& axes, HitResultSweptObject* hit);
    int QueryPolygonsInBox(const Box& box, PolygonHitResult* polygons, int capacity);
    // Appends a gathered block at the stream's position: kMarkerList, the records of every leaf the box touches and a
    // 0 word; or, past kGatherLimit polygons, kMarkerUseTree alone. False when the box touches no leaf.
    bool GatherPolygons(const Box& box, CollisionCandidateStream& stream);
    // Read a block that this tree gathered, at the stream's cursor, and step over it.
    int QuerySphereGathered(CollisionCandidateStream& stream, const Sphere& sphere, HitResultObject* hits,
                            int capacity);
    bool SweepSphereGathered(CollisionCandidateStream& stream, const Vector3& start, const Vector3& end,
                             HitResultSweptObject* hit, float radius);

    // The unit normal that a polygon record's packed word stands for.
    static Vector3 DecodePackedNormal(uint32_t packed);

    // Bytes of one node record, and of one traversal entry (what the image's stack size counts per level).
    static constexpr int kNodeBytes = 12;
    static constexpr uint32_t kTraversalEntryBytes = 32;

private:
    struct Node
    {
        uint8_t mBytes[kNodeBytes];
    };
    struct Visit;
    struct SweepQuery;

    [[nodiscard]] bool ReadImage(Stream& stream, const char*& reason);
    bool ValidateLeaf(uint32_t offset, const char*& reason) const;
    bool ValidateNodes(const char*& reason);
    template <typename NodeTest, typename Visitor>
    void Traverse(const NodeTest& accept, Visitor& visit);
    bool SweepPolygon(SweepQuery& query, const uint32_t* record, const Box& leafBox);
    bool FinishSweep(SweepQuery& query);
    // A gathered word as a record of this tree; null when it does not point into the polygon stream (a list made
    // before the tree was cleared or reloaded) or points at a degenerate record.
    const uint32_t* GatheredRecord(uintptr_t word) const;

    Box mBounds = Box::Empty;
    Array<Node> mNodes;
    Array<uint32_t> mPolygonWords;
    int mNodeCount = 0;
    uint32_t mStackBytes = 0;
    // The deepest level of the checked hierarchy: what a traversal's stack really needs.
    int mDepth = 0;
    // Which load the tree holds, so that a cache from another load is not trusted; 0 while empty.
    uint64_t mLoadStamp = 0;
};
