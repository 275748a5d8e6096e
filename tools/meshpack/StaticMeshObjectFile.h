#pragma once

#include "tools/meshpack/StaticMeshPacker.h"
#include "tools/meshpack/TexturedMaterials.h"

#include <cstdint>

#include <set>
#include <string>
#include <vector>

class CoreFileWriter;

// The object file of a packed mesh, so that the mesh loads by name: one Texture per texture file the materials name
// (named after the location's last part, its "TextureFile" the location), one Material per material index the
// batches reference (file index m + 1, named "<mesh>.<m>"; a level's materials replace them by name), then the
// RegularStaticMeshResource named after the mesh, its bounding box and the console record as its own data. Material
// m has one opaque, unlit, double-sided layer sampling textureFiles[m] when that is given and not empty, else no
// layer. False with a message when the file cannot be built.
bool BuildStaticMeshObjectFile(const std::string& meshName, const PackedStaticMesh& mesh,
                               const StaticMeshRecordBytes& record, const float bounds[6],
                               const std::vector<std::string>& textureFiles, std::string& file, std::string& error);

// Where a streamed mesh's blocks lie in the object file's ".CoreStream" companion.
struct StreamPlace
{
    uint32_t mOffset = 0;
    uint32_t mSize = 0;
};

// Adds the same objects to a writer behind the file indexes up to lastIndex, for files that hold several meshes: the
// batches' material references must already count from lastIndex + 1. With a stream place the mesh's record is one
// whose blocks are streamed from there; with external textures the materials link to those instead of the file
// holding its own. Answers the mesh's file index, the last index it used.
uint32_t AddStaticMeshObjects(CoreFileWriter& writer, uint32_t lastIndex, const std::string& meshName,
                              const PackedStaticMesh& mesh, const StaticMeshRecordBytes& record, const float bounds[6],
                              const std::vector<std::string>& textureFiles, const StreamPlace* streamed,
                              ExternalTextures* external);

// The object file of external textures: one Texture per location, named and located as in a mesh's own file.
bool BuildTextureObjectFile(const std::set<std::string>& locations, std::string& file, std::string& error);
