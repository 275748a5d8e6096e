#include "tools/meshpack/TexturedMaterials.h"

#include <map>

namespace
{
constexpr uint32_t kWordBytes = 4;
// A material layer as the list attribute stores it, and the fields of its state record this layer sets.
constexpr uint32_t kLayerFileWidth = 144;
constexpr uint8_t kBlendWrite = 0;
constexpr uint8_t kCullNone = 0;
constexpr uint8_t kCompareLessEqual = 3;
constexpr uint8_t kCompareAlways = 7;
constexpr uint8_t kFilterBilinearNearestMip = 4;
constexpr uint8_t kNoVertexAlpha = 0;
constexpr uint8_t kOpaque = 255;
constexpr float kFadeDistances[4] = {0.0f, 0.5f, 0.5f, 1.0f};
constexpr float kCoordinateParameters[3] = {1.0f, 0.0f, 0.0f};

// One opaque pass that writes the texture lit as asked, depth-tested, on both sides (the sources say nothing of
// culling).
CoreFileData TexturedLayer(const CoreFileReference& texture, TexturedLayerLighting lighting)
{
    CoreFileData data;
    // The texture, the flags byte (no coordinate transform) and the spare word.
    data.Reference(texture).U8(0).Align(kWordBytes).U32(0);
    // Blend, cull, depth write, alpha write, depth compare, alpha compare, alpha reference, clamp u, clamp v, filter,
    // textured, fixed alpha, lighting, vertex alpha source, alpha value, distance fade.
    for (uint8_t value : {kBlendWrite, kCullNone, uint8_t(1), uint8_t(1), kCompareLessEqual, kCompareAlways, uint8_t(0),
                          uint8_t(0), uint8_t(0), kFilterBilinearNearestMip, uint8_t(1), uint8_t(0), uint8_t(lighting),
                          kNoVertexAlpha, kOpaque, uint8_t(0)})
    {
        data.U8(value);
    }
    for (float distance : kFadeDistances)
    {
        data.F32(distance);
    }
    // Normal request, spare float, coordinates from the vertices.
    data.U8(0).F32(0.0f).U8(0);
    for (float parameter : kCoordinateParameters)
    {
        data.F32(parameter);
    }
    // Fogged, one-sided lighting.
    data.U8(0).U8(0).Align(kWordBytes);
    return data;
}

// The last part of a location: "meshes/brick" names the texture "brick".
std::string TextureName(const std::string& location)
{
    const size_t cut = location.find_last_of("/:?");
    return cut == std::string::npos ? location : location.substr(cut + 1);
}
} // namespace

void AddTextureRecord(CoreFileWriter& writer, const std::map<std::string, uint32_t>& textures)
{
    using CoreFileType::Code;
    using CoreFileType::kText;
    CoreFileWriter::Record& record = writer.AddRecord("Texture");
    record.AddEntry("General.Name", Code("STR "), kText).AddEntry("General.TextureFile", Code("STR "), kText);
    for (const auto& [location, index] : textures)
    {
        record.AddObject(index)
            .Set("General.Name", CoreFileValue::Text(TextureName(location)))
            .Set("General.TextureFile", CoreFileValue::Text(location));
    }
}

uint32_t AddTexturedMaterials(CoreFileWriter& writer, const std::string& meshName, const std::set<uint32_t>& references,
                              const std::vector<std::string>& textureFiles, TexturedLayerLighting lighting,
                              uint32_t lastIndex, ExternalTextures* external)
{
    using CoreFileType::Code;
    using CoreFileType::kRecordArray;
    using CoreFileType::kText;
    using CoreFileType::SizeWord;
    // The mesh's own material number of a file index.
    auto MaterialOf = [lastIndex](uint32_t reference) { return reference - 1 - lastIndex; };
    auto TextureOf = [&](uint32_t reference)
    { return MaterialOf(reference) < textureFiles.size() ? textureFiles[MaterialOf(reference)] : std::string(); };
    // The textures take the indexes behind the materials', one per file.
    const uint32_t lastMaterial = references.empty() ? lastIndex : *references.rbegin();
    std::map<std::string, uint32_t> textures;
    for (uint32_t reference : references)
    {
        const std::string location = TextureOf(reference);
        if (!location.empty() && external != nullptr)
        {
            external->mLocations.insert(location);
        }
        else if (!location.empty() && textures.count(location) == 0)
        {
            const uint32_t index = lastMaterial + 1 + static_cast<uint32_t>(textures.size());
            textures.emplace(location, index);
        }
    }
    // Textures come first so that they have their pixels when the materials bind them.
    if (!textures.empty())
    {
        AddTextureRecord(writer, textures);
    }
    if (!references.empty())
    {
        CoreFileWriter::Record& materials = writer.AddRecord("Material");
        materials.AddEntry("General.Name", Code("STR "), kText)
            .AddEntry("General.Layers", kRecordArray, SizeWord(1, kLayerFileWidth));
        for (uint32_t reference : references)
        {
            std::vector<CoreFileData> layers;
            const std::string location = TextureOf(reference);
            if (!location.empty())
            {
                layers.push_back(TexturedLayer(external != nullptr
                                                   ? CoreFileReference::External(external->mFile, TextureName(location))
                                                   : CoreFileReference::Local(textures[location]),
                                               lighting));
            }
            materials.AddObject(reference)
                .Set("General.Name", CoreFileValue::Text(meshName + "." + std::to_string(MaterialOf(reference))))
                .Set("General.Layers", CoreFileValue::Structs(layers));
        }
    }
    return lastMaterial + static_cast<uint32_t>(textures.size());
}
