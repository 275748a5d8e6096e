#pragma once

#include "tools/meshpack/StaticMeshRecordWriter.h"

#include <array>
#include <cstdint>
#include <vector>

// Turns triangles into a console static mesh: positions quantised to 16-bit integers over the mesh's box (the
// quantisation matrix scales and moves them back), one batch per material, and per batch packets of at most
// kMaxPacketVertices vertices, each a position-independent chain that unpacks into the current half of vector-unit
// memory what the static start module reads: the batch header (counts, loop ends, stream addresses), the integer
// positions, the normals (n / 124 - 1, w 128 on the vertices that end no triangle) and texture coordinate set 0 (4.12
// fixed point); it ends with the clip-flag code.
//
// The packets are drawn as triangle strips cut where a vertex ends no triangle. By default the packer joins the
// triangles of a batch that share an edge (with equal vertices: position, normal and texture coordinates as stored)
// into strips, which send one vertex per further triangle instead of three; a strip longer than a packet goes on in
// the next one from its last two vertices. The modules read a triangle's facing from the parity of its last vertex's
// index in the packet, so every strip starts at the parity that keeps its triangles' facing: a lone triangle by
// exchanging its first two corners, a longer strip behind one extra vertex that ends no triangle. With strips off,
// every triangle is sent on its own, in order, as three vertices (the first two exchanged on an odd start).

struct PackTriangle
{
    std::array<std::array<float, 3>, 3> mCorners;
    // Texture coordinates (set 0) of the corners; within -8 to 8.
    std::array<std::array<float, 2>, 3> mUvs = {};
    // Unit normals of the corners when mHasNormals, else the face's normal is used.
    std::array<std::array<float, 3>, 3> mNormals = {};
    bool mHasNormals = false;
    uint16_t mMaterial = 0;
};

constexpr uint32_t kMaxPacketVertices = 60;

struct PackOptions
{
    bool mStrips = true;
    // The mesh and its materials' layers are lit by the lights about it (by its normals), not drawn in their textures'
    // own colours.
    bool mLit = false;
};

// Batches come in ascending material order; material index m is written as object reference m + 1.
PackedStaticMesh PackStaticMesh(const std::vector<PackTriangle>& triangles, const PackOptions& options = {});

// The vertices the mesh's packets send, over every batch.
uint32_t CountPackedVertices(const PackedStaticMesh& mesh);
