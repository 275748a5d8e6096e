#pragma once

#include "base/files/MemoryBufferStream.h"
#include "base/math/Vector.h"
#include "collision/trees/AABBTree.h"
#include "tests/support/Held.h"
#include "tools/collpack/CollisionPacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// Trees for the tree tests, built from polygons by the collision packer that the data build uses.

inline collpack::Vec3 P(float x, float y, float z)
{
    return collpack::Vec3{x, y, z};
}

// A square in the plane z = height, facing up.
inline collpack::MeshPolygon FloorQuad(float x0, float y0, float x1, float y1, float height, uint16_t material = 0)
{
    return collpack::MakeQuad(P(x0, y0, height), P(x1, y0, height), P(x1, y1, height), P(x0, y1, height), material);
}

inline std::vector<uint8_t> TreeImage(const std::vector<collpack::MeshPolygon>& polygons, int leafSize = 1)
{
    collpack::TreeOptions options;
    options.mLeafSize = leafSize;
    return collpack::BuildAABBTreeImage(polygons, options);
}

inline bool ReadImage(AABBTree& tree, std::vector<uint8_t> image)
{
    MemoryBufferStream stream(false, image.data(), uint32_t(image.size()));
    return tree.Read(stream);
}

inline Held<AABBTree> MakeTree(const std::vector<collpack::MeshPolygon>& polygons, int leafSize = 1)
{
    Held<AABBTree> tree(new AABBTree());
    EXPECT_TRUE(ReadImage(*tree.Get(), TreeImage(polygons, leafSize)));
    return tree;
}

// n unit floor squares in a row along x, at z = 0, with materials 0, 1, 2, ...
inline std::vector<collpack::MeshPolygon> FloorRow(int n)
{
    std::vector<collpack::MeshPolygon> polygons;
    for (int i = 0; i < n; ++i)
    {
        polygons.push_back(FloorQuad(float(i), 0.0f, float(i + 1), 1.0f, 0.0f, uint16_t(i)));
    }
    return polygons;
}

// Triangles of random size and direction in the cube [-10, 10]^3.
inline std::vector<collpack::MeshPolygon> RandomSoup(int count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-10.0f, 10.0f);
    std::uniform_real_distribution<float> spread(-2.0f, 2.0f);
    std::vector<collpack::MeshPolygon> polygons;
    while (int(polygons.size()) < count)
    {
        collpack::Vec3 c = P(place(random), place(random), place(random));
        collpack::MeshPolygon t = collpack::MakeTriangle(
            P(c.x + spread(random), c.y + spread(random), c.z + spread(random)),
            P(c.x + spread(random), c.y + spread(random), c.z + spread(random)),
            P(c.x + spread(random), c.y + spread(random), c.z + spread(random)), uint16_t(polygons.size() % 7));
        // Slivers make the reference's edge tolerance meaningless; keep triangles with some area.
        double ax = t.mPoints[1].x - t.mPoints[0].x, ay = t.mPoints[1].y - t.mPoints[0].y,
               az = t.mPoints[1].z - t.mPoints[0].z;
        double bx = t.mPoints[2].x - t.mPoints[0].x, by = t.mPoints[2].y - t.mPoints[0].y,
               bz = t.mPoints[2].z - t.mPoints[0].z;
        double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        if (cx * cx + cy * cy + cz * cz > 0.25)
        {
            polygons.push_back(t);
        }
    }
    return polygons;
}

inline Vector3 ToVector(const collpack::Vec3& v)
{
    return Vector3(v.x, v.y, v.z);
}
