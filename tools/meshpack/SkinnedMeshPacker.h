#pragma once

#include "tools/meshpack/SkinnedMeshRecordWriter.h"

#include <array>
#include <cstdint>
#include <vector>

// Turns rigidly skinned triangles into a console skinned mesh: one batch per material, and per batch elements of whole
// triangles, as many as fit vector-unit memory together with their bones' matrices (7 quadwords per bone). Each
// element's chain unpacks what the skinned start module reads: the batch header (counts, loop ends, the bone count,
// the record and normal addresses), then per bone (in the element's bone order, each bone's count in its bone word)
// the records of the vertices it moves: the position quantised to 0..255 per axis over the bone's box in the element,
// the face normal as signed integers (-127..127), both with the vertex's output slot (marked when the vertex ends no
// triangle); then the texture coordinates (set 0, 4.12 fixed point) in output order, after the rewritten normals,
// their address in the header. The chain ends with the clip-flag code.

struct SkinnedPackTriangle
{
    // Corners in the bind space of their bones.
    std::array<std::array<float, 3>, 3> mCorners;
    std::array<uint32_t, 3> mBones = {};
    // Texture coordinates (set 0) of the corners; within -8 to 8.
    std::array<std::array<float, 2>, 3> mUvs = {};
    uint16_t mMaterial = 0;
};

// Batches come in ascending material order; material index m is written as object reference m + 1.
PackedSkinnedMesh PackSkinnedMesh(const std::vector<SkinnedPackTriangle>& triangles);
