#pragma once

#include "tools/meshpack/StaticMeshPacker.h"

#include <string>
#include <vector>

// The object file of a packed mesh, so that the mesh loads by name: one Texture per texture file the materials name
// (named after the location's last part, its "TextureFile" the location), one Material per material index the
// batches reference (file index m + 1, named "<mesh>.<m>"; a level's materials replace them by name), then the
// RegularStaticMeshResource named after the mesh, its bounding box and the console record as its own data. Material
// m has one opaque, unlit, double-sided layer sampling textureFiles[m] when that is given and not empty, else no
// layer. False with a message when the file cannot be built.
bool BuildStaticMeshObjectFile(const std::string& meshName, const PackedStaticMesh& mesh,
                               const StaticMeshRecordBytes& record, const float bounds[6],
                               const std::vector<std::string>& textureFiles, std::string& file, std::string& error);
