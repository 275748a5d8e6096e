#pragma once

#include <cstdint>
#include <vector>

// Builds mesh BSP records from triangle soups, for the collision pack tool, the tests and the fuzzer's seeds. It runs
// on the build machine and links nothing of the engine; the record is the one the engine's MeshBSP reads: node count
// and nodes (plane word with the facing flags, front, back, polygon indices, bounding sphere), planes, 2D outlines
// in each plane's tangent basis wound counter-clockwise, and polygon end words with the reversed bit.
//
// Each node takes the plane of one of its polygons; polygons in that plane stay in the node, the others go to the side
// they lie on and are cut in two where they cross it. Degenerate triangles are dropped.

struct BspVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct BspTriangle
{
    BspVector mCorners[3];
};

struct MeshBSPBuildStats
{
    int mNodeCount = 0;
    int mPolygonCount = 0;
    int mDepth = 0;
};

std::vector<uint8_t> BuildMeshBSPRecord(const std::vector<BspTriangle>& triangles, MeshBSPBuildStats* stats = nullptr);
