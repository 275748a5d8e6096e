/*
 * Assembles object files around packed static meshes by handing a CoreFileWriter its records in
 * file index order: materials with their textures first, then the mesh. AddStaticMeshObjects does
 * the work for one mesh and returns its index, which a caller can pass as lastIndex for the next.
 * The two Build functions each fill a writer of their own and leave success and the error text to
 * its Build.
 */
#include "tools/meshpack/StaticMeshObjectFile.h"

#include "tools/corefile/CoreFileWriter.h"
#include "tools/meshpack/TexturedMaterials.h"

#include <set>
#include <vector>

namespace
{
constexpr uint32_t kWordBytes = 4;
// Six floats of four bytes.
constexpr uint32_t kBoxBytes = 24;
} // namespace

bool BuildTextureObjectFile(const std::set<std::string>& locations, std::string& file, std::string& error)
{
    std::map<std::string, uint32_t> textures;
    for (const std::string& location : locations)
    {
        // The size is read before the insertion, so indexes run from 1 in the set's sorted order:
        // "a" and "b" get 1 and 2.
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
    using CoreFileType::kText;
    using CoreFileType::SizeWord;
    // Batches sharing a material yield one entry, and reference 0, meaning no material, is left
    // out.
    std::set<uint32_t> references;
    for (const PackedBatch& batch : mesh.mBatches)
    {
        if (batch.mMaterialReference != 0)
        {
            references.insert(batch.mMaterialReference);
        }
    }
    // The mesh takes the index right after the one AddTexturedMaterials returns: 5 there gives 6
    // here.
    const uint32_t meshIndex =
        AddTexturedMaterials(writer, meshName, references, textureFiles,
                             mesh.mLit ? TexturedLayerLighting::Lit : TexturedLayerLighting::Unlit, lastIndex,
                             external) +
        1;
    CoreFileWriter::Record& meshes = writer.AddRecord("RegularStaticMeshResource");
    meshes.SetHasStreamLocations(streamed != nullptr);
    meshes.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("Mesh Description.Bounding Box", Code("BBOX"), SizeWord(kWordBytes, kBoxBytes));
    CoreFileWriter::Object& object = meshes.AddObject(meshIndex);
    // The bounds pointer must reach six floats, matching the entry's 24 bytes.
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
    // Starting behind index 0 lets the batches' references, which count from 1, serve directly as
    // file indexes.
    AddStaticMeshObjects(writer, 0, meshName, mesh, record, bounds, textureFiles, nullptr, nullptr);
    return writer.Build(file, error);
}
