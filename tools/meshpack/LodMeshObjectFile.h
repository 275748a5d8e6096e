#pragma once

#include "tools/meshpack/StaticMeshPacker.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The object file of a level-of-detail static mesh: each level a regular mesh named "<name>_lod<i>" with its own
// materials (as a single mesh's file holds them), then the LodStaticMeshResource named after the mesh listing the
// levels, finest first, with one switch distance each. Streamed, every level's record leaves its blocks out and names
// where they lie in `stream`, the bytes of the file's ".CoreStream" companion: each level's blocks back to back, the
// levels 64-byte aligned as the streaming manager reads them. The levels share their textures, which lie in an object
// file of their own (the resource name `texturesName`, its bytes `textures`, empty when no material has a texture),
// as a file whose meshes stream cannot hold them. The data builders and the tests use it.

struct LodLevelSource
{
    PackedStaticMesh mMesh;
    // Minimum x, y, z, then maximum.
    std::array<float, 6> mBounds = {};
    // The level's material textures by material id, as for a single mesh.
    std::vector<std::string> mTextureFiles;
};

// False with a message when the levels and distances do not pair up, the distances are not ascending or a level
// cannot be written; nothing is then to be written.
bool BuildLodStaticMeshObjectFile(const std::string& name, std::vector<LodLevelSource> levels,
                                  const std::vector<float>& lodInfo, uint32_t blockBytes, bool streamed,
                                  const std::string& texturesName, std::string& file, std::string& stream,
                                  std::string& textures, std::string& error);
