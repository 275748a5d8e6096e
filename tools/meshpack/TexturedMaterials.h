#pragma once

#include "tools/corefile/CoreFileWriter.h"

#include <cstdint>
#include <map>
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

// Textures kept in an object file of their own (a resource name), which the materials link to by the textures' names:
// a file whose meshes stream cannot hold them, as a texture there would read its own data as streamed.
struct ExternalTextures
{
    std::string mFile;
    // Filled with the locations the materials sample.
    std::set<std::string> mLocations;
};

// Adds the records behind the file indexes up to lastIndex (material m of this mesh is then at lastIndex + m + 1);
// the last file index they take (the last material's when no texture is written, lastIndex for none). With external
// textures no Texture is written: the layers link to the textures of that file by name and the locations are noted.
uint32_t AddTexturedMaterials(CoreFileWriter& writer, const std::string& meshName, const std::set<uint32_t>& references,
                              const std::vector<std::string>& textureFiles, TexturedLayerLighting lighting,
                              uint32_t lastIndex = 0, ExternalTextures* external = nullptr);

// One Texture per location (named after its last part, its "TextureFile" the location), at the given file indexes.
void AddTextureRecord(CoreFileWriter& writer, const std::map<std::string, uint32_t>& textures);
