#pragma once

#include "tools/corefile/CoreFileWriter.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The materials of a packed mesh as its object file holds them: one Texture per texture file the materials name
// (named after the location's last part, its "TextureFile" the location), at the file indexes behind the materials',
// written first so that the textures have their pixels when the materials bind them; then one Material per material
// reference (file index m + 1 for material m, named "<mesh>.<m>"; a level's materials replace them by name). Material
// m has one opaque, double-sided layer sampling textureFiles[m] when that is given and not empty, else no layer.

// How the layer is lit: static meshes are drawn unlit, skinned figures by the lights about them.
enum class TexturedLayerLighting : uint8_t
{
    Unlit = 0,
    Lit = 2,
};

// Adds the records; the last file index they take (the last material's when no texture is named, 0 for none).
uint32_t AddTexturedMaterials(CoreFileWriter& writer, const std::string& meshName, const std::set<uint32_t>& references,
                              const std::vector<std::string>& textureFiles, TexturedLayerLighting lighting);
