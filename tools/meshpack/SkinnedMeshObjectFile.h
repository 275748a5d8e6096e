#pragma once

#include "tools/meshpack/GltfSkin.h"
#include "tools/meshpack/SkinnedMeshPacker.h"

#include <cstddef>
#include <string>
#include <vector>

// Skinned geometry (GltfSkin.h) in the engine's stored forms: the console skinned mesh's triangles, the blend-shape
// mesh's geometry, and the object file that holds both, bound to a skeleton in another object file.

namespace meshpack
{

// Every corner on its vertex's strongest bone, in bind space: the console mesh moves each vertex with one bone.
std::vector<SkinnedPackTriangle> RigidSkinTriangles(const SkinGeometry& skin);

// The blend-shape mesh's geometry as one blob: one part per material, each one block of the vertices its triangles
// use (ordered by strongest bone, so that each bone's vertices form one normal run) and one indexed triangle-list
// primitive (positions, normals and texture coordinates); then every shape's deltas per part. Vertices moved by one
// bone each are skinned rigidly; otherwise every bone of the palette gets one group over the vertices it moves (zero
// weights between them). A primitive's u32 material index is its material's place in the mesh's table (the materials
// in ascending order); mMaterialSlots holds where each lies, which an object file writes as a reference instead.
struct BlendShapeBlob
{
    std::vector<uint8_t> mBytes;
    // Set, with nothing else, when a part has more vertices than 16-bit indices reach or a bone beyond the palette's
    // byte, or a shape lacks one delta per vertex.
    std::string mError;
    std::vector<size_t> mMaterialSlots;
    // The material index of each slot.
    std::vector<uint16_t> mMaterials;
};
BlendShapeBlob WriteBlendShapeBlob(const SkinGeometry& skin);

struct SkinnedObjectNames
{
    // The console mesh's name; the blend-shape mesh is "<mesh>_shapes".
    std::string mMesh;
    // The object file (a resource name, without extension) and the name of the skeleton both meshes use.
    std::string mSkeletonFile;
    std::string mSkeleton;
};

// The object file: the materials (TexturedMaterials.h: material m at file index m + 1, named "<mesh>.<m>", with one
// lit layer sampling textureFiles[m] when that is given and not empty, the textures behind them), the
// RegularSkinnedMeshResource with the console record as its own data, and, when the skin has shapes, the
// SkinnedBlendShapeResource whose fallback is that mesh. False with a message when the skin has no triangle or the
// file cannot be built.
bool BuildSkinnedMeshObjectFile(const SkinnedObjectNames& names, const SkinGeometry& skin,
                                const SkinnedMeshRecordBytes& record, const std::vector<std::string>& textureFiles,
                                std::string& file, std::string& error);

} // namespace meshpack
