/*
 * Turns a triangle list into the bytes of a BSP record in three passes. Build sorts and cuts the
 * triangles recursively into a tree of owned nodes. Flatten walks that tree parent first and
 * appends planes, 2D outlines and end words to the shared arrays in Flat, which BuildMeshBSPRecord
 * then writes out through RecordWriter. Nodes refer to planes, children and polygons by array
 * position, so nothing may be reordered between flattening and writing.
 */
#include "tools/bspbuild/MeshBSPBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

namespace
{
// A point this close to a plane lies in it; the reader's segment test uses the same thickness.
constexpr float kOnPlane = 0.0001f;
// A triangle whose doubled area is below this has no usable plane.
constexpr float kMinDoubledArea = 1e-8f;
// Node spheres are widened so that points on a polygon's rim pass the reader's sphere tests despite rounding.
constexpr float kSpherePad = 0.001f;
// Splitter candidates tried per node, and the weight of a cut against an unbalanced split.
constexpr size_t kCandidates = 8;
constexpr int kCutWeight = 3;
// Both facing bits share a word with the plane index, which therefore has to stay below 2^30. A
// node can carry both when coplanar polygons face opposite ways.
constexpr uint32_t kFacesForward = 0x40000000u;
constexpr uint32_t kFacesReversed = 0x80000000u;
// Set in a polygon's end word, not in the plane word, so vertex counts have to stay below 2^31.
constexpr uint32_t kReversed = 0x80000000u;
constexpr uint32_t kNoChild = 0xffffffffu;

struct Vec
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

Vec operator-(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(const Vec& a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}
float Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Plane
{
    Vec n;
    float d = 0.0f;
    float Distance(const Vec& p) const { return Dot(n, p) + d; }
};

// The reader projects outlines with this basis: it must stay the same construction, in floats.
void TangentBasis(const Vec& n, Vec& t1, Vec& t2)
{
    // Crossing out the smaller of y and z keeps the length above zero for a unit normal: if y and
    // z are both 0, x is 1 or -1 and the second form still has length 1. For n = (0, 0, 1) the
    // results are t1 = (0, -1, 0) and t2 = (1, 0, 0), and t1 x t2 gives n back.
    Vec u = std::fabs(n.y) < std::fabs(n.z) ? Vec{-n.z, 0.0f, n.x} : Vec{-n.y, n.x, 0.0f};
    float length = std::sqrt(Dot(u, u));
    u = Vec{u.x / length, u.y / length, u.z / length};
    t1 = Cross(n, u);
    t2 = Cross(n, t1);
}

struct Polygon
{
    std::vector<Vec> mPoints;
    Vec mNormal; // of the original triangle
};

struct Node
{
    Plane mPlane;
    uint32_t mFacing = 0;
    std::vector<Polygon> mPolygons;
    std::unique_ptr<Node> mFront;
    std::unique_ptr<Node> mBack;
};

// Walks the edges once and keeps the corner order, so both pieces wind like the original. A corner
// exactly on the plane goes to both pieces and needs no cut point.
void Split(const Polygon& polygon, const Plane& plane, Polygon& front, Polygon& back)
{
    front.mNormal = back.mNormal = polygon.mNormal;
    size_t count = polygon.mPoints.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Vec& a = polygon.mPoints[i];
        const Vec& b = polygon.mPoints[(i + 1) % count];
        float da = plane.Distance(a);
        float db = plane.Distance(b);
        if (da >= 0.0f)
        {
            front.mPoints.push_back(a);
        }
        if (da <= 0.0f)
        {
            back.mPoints.push_back(a);
        }
        if ((da > 0.0f && db < 0.0f) || (da < 0.0f && db > 0.0f))
        {
            // The distances have opposite signs here, so the divisor cannot be zero. With da = 3
            // and db = -1 the cut lies 3/4 of the way from a to b.
            Vec p = a + (b - a) * (da / (da - db));
            front.mPoints.push_back(p);
            back.mPoints.push_back(p);
        }
    }
}

enum class Place
{
    On,
    Front,
    Back,
    Across,
};

// Corners within the plane's thickness count for neither side, so a polygon that only touches the
// plane is Front or Back and is not cut.
Place Locate(const Polygon& polygon, const Plane& plane)
{
    bool front = false;
    bool back = false;
    for (const Vec& p : polygon.mPoints)
    {
        float d = plane.Distance(p);
        front = front || d > kOnPlane;
        back = back || d < -kOnPlane;
    }
    if (front && back)
    {
        return Place::Across;
    }
    return front ? Place::Front : back ? Place::Back : Place::On;
}

Plane PlaneOf(const Polygon& polygon)
{
    Vec n = polygon.mNormal;
    return Plane{n, -Dot(n, polygon.mPoints[0])};
}

size_t ChooseSplitter(const std::vector<Polygon>& polygons)
{
    // Samples evenly through the list, by integer division: 100 polygons give step 12 and nine
    // candidates, 15 give step 1 and fifteen.
    size_t step = std::max<size_t>(1, polygons.size() / kCandidates);
    size_t best = 0;
    long bestScore = -1;
    for (size_t c = 0; c < polygons.size(); c += step)
    {
        Plane plane = PlaneOf(polygons[c]);
        long front = 0;
        long back = 0;
        long cuts = 0;
        for (const Polygon& polygon : polygons)
        {
            switch (Locate(polygon, plane))
            {
                case Place::Front:
                    ++front;
                    break;
                case Place::Back:
                    ++back;
                    break;
                case Place::Across:
                    ++cuts;
                    break;
                case Place::On:
                    break;
            }
        }
        // The lowest score wins. One cut with 4 in front and 2 behind scores 3 + 2 = 5 and loses
        // to no cuts with 4 in front and none behind, which scores 4. On a tie the earlier
        // candidate stays.
        long score = cuts * kCutWeight + std::labs(front - back);
        if (bestScore < 0 || score < bestScore)
        {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

// Returns null for an empty list, which is how a missing child and an empty mesh are both
// expressed. It relies on the splitter polygon being classed On for its own plane, since that
// takes a polygon out of the lists at each level. Depth starts at 1 for the root.
std::unique_ptr<Node> Build(std::vector<Polygon> polygons, int depth, MeshBSPBuildStats& stats)
{
    if (polygons.empty())
    {
        return nullptr;
    }
    stats.mDepth = std::max(stats.mDepth, depth);
    auto node = std::make_unique<Node>();
    // The plane is copied before the loop below moves the polygons away.
    node->mPlane = PlaneOf(polygons[ChooseSplitter(polygons)]);
    std::vector<Polygon> front;
    std::vector<Polygon> back;
    for (Polygon& polygon : polygons)
    {
        switch (Locate(polygon, node->mPlane))
        {
            case Place::On:
                node->mFacing |= Dot(polygon.mNormal, node->mPlane.n) < 0.0f ? kFacesReversed : kFacesForward;
                node->mPolygons.push_back(std::move(polygon));
                break;
            case Place::Front:
                front.push_back(std::move(polygon));
                break;
            case Place::Back:
                back.push_back(std::move(polygon));
                break;
            case Place::Across:
            {
                Polygon f;
                Polygon b;
                Split(polygon, node->mPlane, f, b);
                if (f.mPoints.size() >= 3)
                {
                    front.push_back(std::move(f));
                }
                if (b.mPoints.size() >= 3)
                {
                    back.push_back(std::move(b));
                }
                break;
            }
        }
    }
    // Cut polygons still hold their points, so they are released before going deeper.
    polygons.clear();
    node->mFront = Build(std::move(front), depth + 1, stats);
    node->mBack = Build(std::move(back), depth + 1, stats);
    return node;
}

// Emits words low byte first whatever the host's byte order: 0x40000001 becomes 01 00 00 40.
class RecordWriter
{
public:
    void Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            mBytes.push_back(uint8_t(value >> (8 * i)));
        }
    }
    void Float(float value) { Word(std::bit_cast<uint32_t>(value)); }
    std::vector<uint8_t> mBytes;
};

// Polygons have no start index. Each end word gives the position just past the polygon's last
// vertex, and its start is the previous polygon's end: a triangle followed by a quad gives 3 and
// 7. Outlines and end words must therefore be appended together.
struct Flat
{
    struct FlatNode
    {
        uint32_t mPlane = 0;
        uint32_t mFront = kNoChild;
        uint32_t mBack = kNoChild;
        std::vector<uint32_t> mPolygons;
        Vec mCentre;
        float mRadius = 0.0f;
    };
    std::vector<FlatNode> mNodes;
    std::vector<Plane> mPlanes;
    std::vector<std::pair<float, float>> mVertices;
    std::vector<uint32_t> mEnds;
};

uint32_t Flatten(const Node& node, Flat& flat)
{
    uint32_t index = uint32_t(flat.mNodes.size());
    // The slot is taken before the children are visited, so the root is node 0 and parents come
    // before their children.
    flat.mNodes.emplace_back();
    uint32_t planeIndex = uint32_t(flat.mPlanes.size());
    flat.mPlanes.push_back(node.mPlane);
    Vec u;
    Vec v;
    TangentBasis(node.mPlane.n, u, v);
    Vec lo{1e30f, 1e30f, 1e30f};
    Vec hi{-1e30f, -1e30f, -1e30f};
    std::vector<uint32_t> polygons;
    for (const Polygon& polygon : node.mPolygons)
    {
        std::vector<std::pair<float, float>> outline;
        for (const Vec& p : polygon.mPoints)
        {
            outline.emplace_back(Dot(u, p), Dot(v, p));
            lo = Vec{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = Vec{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        float area = 0.0f;
        for (size_t i = 0; i < outline.size(); ++i)
        {
            const auto& a = outline[i];
            const auto& b = outline[(i + 1) % outline.size()];
            // Sums twice the signed area. The outline (0,0), (0,1), (1,0) gives -1, so it is
            // clockwise and gets turned round.
            area += a.first * b.second - b.first * a.second;
        }
        if (area < 0.0f)
        {
            std::reverse(outline.begin(), outline.end());
        }
        flat.mVertices.insert(flat.mVertices.end(), outline.begin(), outline.end());
        // Once outlines all wind the same way they no longer tell which way the polygon faced, so
        // this bit keeps it.
        bool reversed = Dot(polygon.mNormal, node.mPlane.n) < 0.0f;
        polygons.push_back(uint32_t(flat.mEnds.size()));
        flat.mEnds.push_back(uint32_t(flat.mVertices.size()) | (reversed ? kReversed : 0u));
    }
    // The sphere is centred on the box of this node's own polygons and does not cover its
    // children.
    Vec centre = (lo + hi) * 0.5f;
    float radius = 0.0f;
    for (const Polygon& polygon : node.mPolygons)
    {
        for (const Vec& p : polygon.mPoints)
        {
            Vec d = p - centre;
            radius = std::max(radius, std::sqrt(Dot(d, d)));
        }
    }
    uint32_t front = node.mFront ? Flatten(*node.mFront, flat) : kNoChild;
    uint32_t back = node.mBack ? Flatten(*node.mBack, flat) : kNoChild;
    // Taken only after both recursive calls, because they grow mNodes and could leave an earlier
    // reference dangling.
    Flat::FlatNode& out = flat.mNodes[index];
    out.mPlane = planeIndex | node.mFacing;
    out.mFront = front;
    out.mBack = back;
    out.mPolygons = std::move(polygons);
    out.mCentre = node.mPolygons.empty() ? Vec{} : centre;
    out.mRadius = node.mPolygons.empty() ? 0.0f : radius + kSpherePad;
    return index;
}
} // namespace

std::vector<uint8_t> BuildMeshBSPRecord(const std::vector<BspTriangle>& triangles, MeshBSPBuildStats* stats)
{
    std::vector<Polygon> polygons;
    for (const BspTriangle& triangle : triangles)
    {
        Polygon polygon;
        for (const BspVector& corner : triangle.mCorners)
        {
            polygon.mPoints.push_back(Vec{corner.x, corner.y, corner.z});
        }
        Vec n = Cross(polygon.mPoints[1] - polygon.mPoints[0], polygon.mPoints[2] - polygon.mPoints[0]);
        // The cross product's length is twice the triangle's area.
        float length = std::sqrt(Dot(n, n));
        if (length < kMinDoubledArea)
        {
            continue;
        }
        polygon.mNormal = n * (1.0f / length);
        polygons.push_back(std::move(polygon));
    }
    MeshBSPBuildStats local;
    std::unique_ptr<Node> root = Build(std::move(polygons), 1, local);
    Flat flat;
    if (root)
    {
        Flatten(*root, flat);
    }
    local.mNodeCount = int(flat.mNodes.size());
    // Counts the pieces after cutting, so it can exceed the number of input triangles.
    local.mPolygonCount = int(flat.mEnds.size());
    if (stats != nullptr)
    {
        *stats = local;
    }
    RecordWriter out;
    // An empty mesh yields just the four zero counts, 16 bytes. A node takes 8 words plus one per
    // polygon, so a reader has to step through the nodes in order to find a later one.
    out.Word(uint32_t(flat.mNodes.size()));
    for (const Flat::FlatNode& node : flat.mNodes)
    {
        out.Word(node.mPlane);
        out.Word(node.mFront);
        out.Word(node.mBack);
        out.Word(uint32_t(node.mPolygons.size()));
        for (uint32_t polygon : node.mPolygons)
        {
            out.Word(polygon);
        }
        out.Float(node.mCentre.x);
        out.Float(node.mCentre.y);
        out.Float(node.mCentre.z);
        out.Float(node.mRadius);
    }
    out.Word(uint32_t(flat.mPlanes.size()));
    for (const Plane& plane : flat.mPlanes)
    {
        out.Float(plane.n.x);
        out.Float(plane.n.y);
        out.Float(plane.n.z);
        out.Float(plane.d);
    }
    out.Word(uint32_t(flat.mVertices.size()));
    for (const auto& vertex : flat.mVertices)
    {
        out.Float(vertex.first);
        out.Float(vertex.second);
    }
    out.Word(uint32_t(flat.mEnds.size()));
    for (uint32_t end : flat.mEnds)
    {
        out.Word(end);
    }
    // A member of a local object is not moved implicitly on return, so the move avoids copying the
    // buffer.
    return std::move(out.mBytes);
}
