#pragma once

#include "tools/collpack/CollisionPacker.h"

#include <string>
#include <vector>

struct aiMaterial;

// Triangle meshes read with the Open Asset Import Library (OBJ, glTF 2.0 and the other formats it knows): every mesh
// of the scene placed by its node, triangulated, one polygon per triangle with the material of its mesh, its texture
// coordinates (set 0, when the source has them) and its normals (the source's, else the face's). The only part of
// collpack that loads the library.
namespace collpack
{
struct ImportOptions
{
    // Carries +Y up (glTF's axes) to the engine's +Z up.
    bool mYUp = false;
    // Materials by the source's material name; a name not listed gets the material's index in the source.
    std::vector<std::pair<std::string, uint16_t>> mMaterialIds;
};

// A material of the source as the polygons name it.
struct ImportedMaterial
{
    std::string mName;
    uint16_t mId = 0;
    // The colour texture's file as the source names it (an OBJ's map_Kd, a glTF base colour), empty for none.
    std::string mTexture;
};

// The colour texture's file as the material names it: glTF's base colour first, then the diffuse map (an OBJ's
// map_Kd); empty for none.
std::string ColourTexture(const aiMaterial& material);

// False with a message when the file cannot be read. With materials given, it receives every material of the source.
bool ImportMesh(const std::string& path, const ImportOptions& options, std::vector<MeshPolygon>& polygons,
                std::string& message, std::vector<ImportedMaterial>* materials = nullptr);
} // namespace collpack
