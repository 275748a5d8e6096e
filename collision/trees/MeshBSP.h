#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/world/CollisionInterface.h"

#include <cstddef>
#include <cstdint>

struct OrientedBox;

// One node of a mesh BSP: a plane, its two children and the polygons lying in the plane, with a bounding sphere of
// those polygons.
struct MeshBSPNode
{
    static constexpr uint32_t kPlaneIndexMask = 0x0fffffffu;
    // Facing flags of the swept queries: some polygon of the node faces along the plane normal (forward) or against it
    // (reversed).
    static constexpr uint32_t kFacesForward = 0x40000000u;
    static constexpr uint32_t kFacesReversed = 0x80000000u;
    static constexpr int32_t kNoChild = -1;

    uint32_t mPlane = 0;
    int32_t mFront = kNoChild;
    int32_t mBack = kNoChild;
    // The node's polygon indices: a run of the tree's node-polygon list.
    uint32_t mFirstPolygon = 0;
    uint32_t mPolygonCount = 0;
    Vector3 mCentre;
    float mRadius = 0.0f;
};

// A binary space partition over the collision polygons of a static mesh, built offline and only read and queried
// here. Every polygon lies in the plane of the node that holds it, its outline given in the plane's tangent basis
// (MakeTangentBasis: u = U.p, v = V.p) wound so that PointInConvexPolygon2D accepts its inside. Queries walk the tree
// by plane side and test a node's polygons where the query touches its plane; all shapes are in the tree's own space
// and every record gets material 0, no part and no collidable (the owning resource fills those).
//
// The record comes from files: ReadRecord checks every count against the bytes left and, once read, every plane,
// child, polygon and vertex index and that the children form a tree below node 0 (no node reached twice), so that no
// query can leave the arrays or loop. A refused record leaves the tree empty, and an empty tree answers every query
// with 0 or false.
//
// Main thread only.
class MeshBSP : public CoreObject
{
    DROVMARK_DECLARE_CLASS(MeshBSP)

public:
    static constexpr uint32_t kClassFlags = 3;
    static constexpr uint32_t kEndIndexMask = 0x007fffffu;
    static constexpr uint32_t kReversed = 0x80000000u;

    MeshBSP() = default;
    ~MeshBSP() override;

    void ReadBinary(CoreStreamReader& reader) override;
    // Reads the record from its first byte: node count, nodes, planes, vertices, polygon end words, all little-endian
    // 32-bit words. On success the byte count read is in `consumed`. On failure the fault is reported and the tree is
    // left empty.
    [[nodiscard]] bool ReadRecord(const uint8_t* data, size_t size, size_t& consumed);
    // Empties the tree and frees its arrays.
    void Clear();

    // Hits along the segment from its start to its end; test mode (no records or capacity below 1) answers 1 at the
    // first hit.
    int QuerySegment(const Segment& segment, HitResultLine* lines, int capacity) const;
    // The cache is not used: a BSP walk has no blocker to remember.
    bool TestSegment(CollisionBlockerCache& cache, const Segment& segment) const;
    // At most one record per node: the closest of its polygons, depth r - distance.
    int QuerySphere(const Sphere& sphere, HitResultObject* objects, int capacity) const;
    // The first contact of the moving sphere, fraction in [0, 1]; without a record only whether there is one.
    bool SweepSphere(const Vector3& from, const Vector3& to, HitResultSweptObject* swept, float radius) const;
    // The unit sphere carried by the matrix (rows 0 to 2 the semi-axes, row 3 the centre): at most one record per
    // node, the closest point of its polygons, depth 0. A flat ellipsoid (no inverse) touches nothing.
    int QueryEllipsoid(const Matrix4x3& ellipsoid, HitResultObject* objects, int capacity) const;
    // The ellipsoid with these semi-axis rows moving its centre from `from` to `to`; as SweepSphere.
    bool SweepEllipsoid(const Vector3& from, const Vector3& to, const Matrix3x3& axes,
                        HitResultSweptObject* swept) const;
    // One record per corner of each polygon clipped to the box, all with the polygon's deepest penetration.
    int QueryOrientedBox(const OrientedBox& box, HitResultObject* objects, int capacity) const;
    // Adds the polygon count to histogram[0] when the histogram has a counter (every polygon of this tree has material
    // 0).
    void CountMaterials(uint32_t* histogram, int count) const;

    const Array<MeshBSPNode>& GetNodes() const { return mNodes; }
    const Array<Vector4>& GetPlanes() const { return mPlanes; }
    const Array<Vector2>& GetVertices() const { return mVertices; }
    const Array<uint32_t>& GetPolygonEnds() const { return mPolygonEnds; }
    const Array<uint32_t>& GetNodePolygons() const { return mNodePolygons; }
    int GetPolygonCount() const { return mPolygonEnds.GetCount(); }

    // The distance from a plane within which the segment query treats a point as on it.
    static constexpr float kPlaneThickness = 0.0001f;

private:
    struct SegmentQuery;
    struct SphereQuery;
    struct SweepQuery;
    struct EllipsoidQuery;
    struct VolumeQuery;

    bool Validate(const char*& fault) const;
    const Vector4& PlaneOf(const MeshBSPNode& node) const
    {
        return mPlanes[int(node.mPlane & MeshBSPNode::kPlaneIndexMask)];
    }
    // The polygon indices of a node.
    struct PolygonRun
    {
        const uint32_t* mBegin;
        const uint32_t* mEnd;
        const uint32_t* begin() const { return mBegin; }
        const uint32_t* end() const { return mEnd; }
        bool IsEmpty() const { return mBegin == mEnd; }
    };
    PolygonRun NodePolygons(const MeshBSPNode& node) const
    {
        const uint32_t* first = mNodePolygons.GetData() + node.mFirstPolygon;
        return PolygonRun{first, first + node.mPolygonCount};
    }
    const Vector2* PolygonBegin(uint32_t polygon) const;
    const Vector2* PolygonEnd(uint32_t polygon) const;
    bool IsReversed(uint32_t polygon) const { return (mPolygonEnds[int(polygon)] & kReversed) != 0; }

    bool WalkSegment(SegmentQuery& query, int32_t index, const Vector3& a, const Vector3& b) const;
    bool TestNodeAtPoint(SegmentQuery& query, const MeshBSPNode& node, const Vector3& point) const;
    void WalkSphere(SphereQuery& query, int32_t index) const;
    bool WalkSweep(SweepQuery& query, int32_t index) const;
    bool SweepNode(SweepQuery& query, const MeshBSPNode& node) const;
    void WalkEllipsoid(EllipsoidQuery& query, int32_t index) const;
    void WalkVolume(VolumeQuery& query, int32_t index) const;
    bool ClipToVolume(VolumeQuery& query, const Vector4& plane, uint32_t polygon) const;

    Array<MeshBSPNode> mNodes;
    Array<Vector4> mPlanes;
    Array<Vector2> mVertices;
    Array<uint32_t> mPolygonEnds;
    // Every node's polygon indices, node after node.
    Array<uint32_t> mNodePolygons;
};
