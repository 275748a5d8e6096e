#include "tools/meshpack/StaticMeshObjectFile.h"

#include "tools/corefile/CoreFileWriter.h"

#include <map>
#include <set>
#include <vector>

namespace
{
constexpr uint32_t kWordBytes = 4;
constexpr uint32_t kBoxBytes = 24;
// A material layer as the list attribute stores it, and the fields of its state record this layer sets.
constexpr uint32_t kLayerFileWidth = 144;
constexpr uint8_t kBlendWrite = 0;
constexpr uint8_t kCullNone = 0;
constexpr uint8_t kCompareLessEqual = 3;
constexpr uint8_t kCompareAlways = 7;
constexpr uint8_t kFilterBilinearNearestMip = 4;
constexpr uint8_t kUnlit = 0;
constexpr uint8_t kNoVertexAlpha = 0;
constexpr uint8_t kOpaque = 255;
constexpr float kFadeDistances[4] = {0.0f, 0.5f, 0.5f, 1.0f};
constexpr float kCoordinateParameters[3] = {1.0f, 0.0f, 0.0f};

// One opaque pass that writes the texture unlit, depth-tested, on both sides (the sources say nothing of culling).
CoreFileData TexturedLayer(const CoreFileReference& texture)
{
    CoreFileData data;
    // The texture, the flags byte (no coordinate transform) and the spare word.
    data.Reference(texture).U8(0).Align(kWordBytes).U32(0);
    // Blend, cull, depth write, alpha write, depth compare, alpha compare, alpha reference, clamp u, clamp v, filter,
    // textured, fixed alpha, lighting, vertex alpha source, alpha value, distance fade.
    for (uint8_t value :
         {kBlendWrite, kCullNone, uint8_t(1), uint8_t(1), kCompareLessEqual, kCompareAlways, uint8_t(0), uint8_t(0),
          uint8_t(0), kFilterBilinearNearestMip, uint8_t(1), uint8_t(0), kUnlit, kNoVertexAlpha, kOpaque, uint8_t(0)})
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
// One Texture per location, at the given file index.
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
} // namespace

bool BuildTextureObjectFile(const std::set<std::string>& locations, std::string& file, std::string& error)
{
    std::map<std::string, uint32_t> textures;
    for (const std::string& location : locations)
    {
        textures.emplace(location, static_cast<uint32_t>(textures.size()) + 1);
    }
    CoreFileWriter writer;
    AddTextureRecord(writer, textures);
    return writer.Build(file, error);
}

uint32_t AddStaticMeshObjects(CoreFileWriter& writer, uint32_t lastIndex, const std::string& meshName,
                              const PackedStaticMesh& mesh, const StaticMeshRecordBytes& record, const float bounds[6],
                              const std::vector<std::string>& textureFiles, const StreamPlace* streamed,
                              ExternalTextures* external)
{
    using CoreFileType::Code;
    using CoreFileType::kRecordArray;
    using CoreFileType::kText;
    using CoreFileType::SizeWord;
    std::set<uint32_t> references;
    for (const PackedBatch& batch : mesh.mBatches)
    {
        if (batch.mMaterialReference != 0)
        {
            references.insert(batch.mMaterialReference);
        }
    }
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
                                                   : CoreFileReference::Local(textures[location])));
            }
            materials.AddObject(reference)
                .Set("General.Name", CoreFileValue::Text(meshName + "." + std::to_string(MaterialOf(reference))))
                .Set("General.Layers", CoreFileValue::Structs(layers));
        }
    }
    const uint32_t meshIndex = lastMaterial + static_cast<uint32_t>(textures.size()) + 1;
    CoreFileWriter::Record& meshes = writer.AddRecord("RegularStaticMeshResource");
    meshes.SetHasStreamLocations(streamed != nullptr);
    meshes.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("Mesh Description.Bounding Box", Code("BBOX"), SizeWord(kWordBytes, kBoxBytes));
    CoreFileWriter::Object& object = meshes.AddObject(meshIndex);
    object.Set("General.Name", CoreFileValue::Text(meshName))
        .Set("Mesh Description.Bounding Box", CoreFileValue::Floats(std::vector<float>(bounds, bounds + 6)));
    if (streamed != nullptr)
    {
        object.SetStreamLocation(streamed->mOffset, streamed->mSize);
    }
    object.OwnData().Bytes(std::string(record.mRecord.begin(), record.mRecord.end()));
    return meshIndex;
}

bool BuildStaticMeshObjectFile(const std::string& meshName, const PackedStaticMesh& mesh,
                               const StaticMeshRecordBytes& record, const float bounds[6],
                               const std::vector<std::string>& textureFiles, std::string& file, std::string& error)
{
    CoreFileWriter writer;
    (void)AddStaticMeshObjects(writer, 0, meshName, mesh, record, bounds, textureFiles, nullptr, nullptr);
    return writer.Build(file, error);
}
