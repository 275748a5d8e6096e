#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Collision trees from polygon meshes, in the forms the engine reads: the AABB-tree image (bounds, 12-byte quantised
// nodes, the polygon stream and the stack size) and the mesh BSP record of an object file (nodes with their planes
// and polygons, the planes, the outline vertices and the polygon ends). Used by `collpack` and by the tests, which
// build their fixtures with it. Links nothing of the engine: the few float steps whose results the engine's reader
// depends on bit for bit (normal decoding, the tangent basis) are written out here in the same order.
namespace collpack
{
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A planar, convex polygon, counter-clockwise seen from its front (the right-hand normal of its first corners).
struct MeshPolygon
{
    std::vector<Vec3> mPoints;
    uint16_t mMaterial = 0;
    // One per point when the source has them, else empty: texture coordinates (set 0, origin at the image's top
    // left, v growing downwards) and unit normals. The collision trees read neither.
    std::vector<std::array<float, 2>> mUvs;
    std::vector<Vec3> mNormals;
};

struct TreeOptions
{
    // Leaves hold at most this many polygons.
    int mLeafSize = 4;
};

// Polygons that have no area or no plane are left out; the count of those left out is added to skipped.
std::vector<uint8_t> BuildAABBTreeImage(const std::vector<MeshPolygon>& polygons, const TreeOptions& options,
                                        int* skipped = nullptr);
// The mesh BSP record as little-endian words, from the first word of the node count on.
std::vector<uint32_t> BuildMeshBSPRecord(const std::vector<MeshPolygon>& polygons, int* skipped = nullptr);

// The 32-bit packed form of a unit normal, and the normal the engine decodes from it.
uint32_t EncodePackedNormal(const Vec3& normal);
Vec3 DecodePackedNormal(uint32_t packed);
// The two unit tangents of a unit normal in which outlines are stored.
void MakeTangentBasis(const Vec3& n, Vec3& u, Vec3& v);

// Convenience for fixtures: a quad as one polygon, its corners counter-clockwise seen from the front.
MeshPolygon MakeQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint16_t material = 0);
MeshPolygon MakeTriangle(const Vec3& a, const Vec3& b, const Vec3& c, uint16_t material = 0);
} // namespace collpack
