#pragma once

#include "tools/collpack/MeshImport.h"
#include "tools/meshpack/StaticMeshPacker.h"

#include <vector>

// The triangles meshpack packs from imported polygons: each convex polygon fanned from its first point, with the
// polygon's material, texture coordinates and normals carried to every corner (zero coordinates and face normals
// where the source had none).
std::vector<PackTriangle> TrianglesFromPolygons(const std::vector<collpack::MeshPolygon>& polygons);
