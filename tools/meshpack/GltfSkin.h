#pragma once

#include "tools/animpack/SkeletalScene.h"

#include <array>
#include <string>
#include <vector>

// The skinned geometry of a glTF 2.0 file, read with the Open Asset Import Library, in the engine's frame (+Z up, as
// the skeleton reader gives the bones) and in the skin's bind space, which the skeleton's bind matrices take into each
// bone's own space (as glTF skins, the node that holds a mesh does not move it). Bones are numbered as the skeleton
// reader numbers them for the same file, so the mesh and the skeleton animpack writes from it agree. Every mesh of
// the file is taken; triangles keep their mesh's material index. Morph targets become shapes, matched by
// name across meshes (unnamed ones are called "shape<k>" after their index). Texture coordinates are taken as the
// static mesh importer takes them.

namespace meshpack
{

struct SkinInfluence
{
    int mBone = 0;
    float mWeight = 0.0f;
};

struct SkinVertex
{
    animpack::Vec3 mPosition;
    // Unit length; from the file, or the average of the faces around the vertex when it has none.
    animpack::Vec3 mNormal;
    // Texture coordinates (set 0; 0, 0 when the file has none), v = 0 at the image's top row.
    std::array<float, 2> mUv = {};
    // Strongest first, weights summing to 1; never empty.
    std::vector<SkinInfluence> mInfluences;
};

struct SkinShape
{
    std::string mName;
    // One per vertex (zero where the target leaves a vertex alone).
    std::vector<animpack::Vec3> mPositionDeltas;
    std::vector<animpack::Vec3> mNormalDeltas;
};

struct SkinGeometry
{
    std::vector<SkinVertex> mVertices;
    // Three vertex indices per triangle.
    std::vector<std::array<uint32_t, 3>> mTriangles;
    std::vector<uint16_t> mMaterials;
    // By material index: the colour texture's file as the material names it, empty for none.
    std::vector<std::string> mMaterialTextures;
    std::vector<SkinShape> mShapes;
};

// False, with a reason, when the file cannot be read as a skeleton (ReadSkeletalScene), has no triangle, has a face
// corner beyond its mesh's vertices, or has a vertex that no bone moves.
bool ReadGltfSkin(const std::string& path, animpack::SkeletalScene& scene, SkinGeometry& skin, std::string& error);

} // namespace meshpack
