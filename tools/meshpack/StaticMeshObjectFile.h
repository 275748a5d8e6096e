#pragma once

#include "tools/meshpack/StaticMeshPacker.h"

#include <string>

// The object file of a packed mesh, so that the mesh loads by name: one Material per material index the batches
// reference (file index m + 1, named "<mesh>.<m>", no layers: a level's materials replace them by name), then the
// RegularStaticMeshResource named after the mesh, its bounding box and the console record as its own data.
// False with a message when the file cannot be built.
bool BuildStaticMeshObjectFile(const std::string& meshName, const PackedStaticMesh& mesh,
                               const StaticMeshRecordBytes& record, const float bounds[6], std::string& file,
                               std::string& error);
