/*
 * Writes the levels into one object file in order, each level's materials and mesh first, and last
 * the resource that refers to those meshes. The running index of the last object added ties the
 * parts together: it shifts each level's material references and gives each mesh its reference.
 * Streamed blocks gather in a separate byte string, and texture locations from all levels are
 * collected for a second object file built at the end.
 */
#include "tools/meshpack/LodMeshObjectFile.h"

#include "tools/corefile/CoreFileWriter.h"
#include "tools/meshpack/StaticMeshObjectFile.h"

namespace
{
// The object file's flags: bit 2 says a ".CoreStream" companion belongs to it, and with bit 0 also set a mesh's
// blocks lie there rather than in its record.
constexpr uint8_t kStreamedDataFlags = 0x5;
// Where the streaming manager starts a resource's read.
constexpr size_t kStreamAlignment = 64;
constexpr uint32_t kWordBytes = 4;
} // namespace

// The levels are taken by value because their material references are rewritten here.
bool BuildLodStaticMeshObjectFile(const std::string& name, std::vector<LodLevelSource> levels,
                                  const std::vector<float>& lodInfo, uint32_t blockBytes, bool streamed,
                                  const std::string& texturesName, std::string& file, std::string& stream,
                                  std::string& textures, std::string& error)
{
    using namespace CoreFileType;
    if (levels.empty() || levels.size() != lodInfo.size())
    {
        error = "a level-of-detail mesh needs one switch distance per level";
        return false;
    }
    for (size_t i = 1; i < lodInfo.size(); ++i)
    {
        // Equal distances are refused, and the negated test also refuses one that is not a number.
        if (!(lodInfo[i] > lodInfo[i - 1]))
        {
            error = "the switch distances must ascend";
            return false;
        }
    }
    CoreFileWriter writer;
    if (streamed)
    {
        writer.SetFlags(kStreamedDataFlags);
    }
    // Cleared up front, so both stay empty when nothing is streamed or no material has a texture.
    stream.clear();
    textures.clear();
    ExternalTextures external{texturesName, {}};
    std::vector<CoreFileReference> meshes;
    uint32_t lastIndex = 0;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        LodLevelSource& level = levels[i];
        // Each level's materials follow the objects of the levels before it.
        for (PackedBatch& batch : level.mMesh.mBatches)
        {
            // References count from 1 within their level and 0 is left alone. If the levels before
            // end at object 5, reference 2 becomes 7.
            if (batch.mMaterialReference != 0)
            {
                batch.mMaterialReference += lastIndex;
            }
        }
        const StaticMeshRecordBytes record = WriteStaticMeshRecord(level.mMesh, blockBytes, streamed);
        if (!record.mError.empty())
        {
            error = "level " + std::to_string(i) + ": " + record.mError;
            return false;
        }
        StreamPlace place;
        if (streamed)
        {
            // The stream is a multiple of 64 bytes long here, as each level before was padded, so
            // the offset is aligned.
            place.mOffset = static_cast<uint32_t>(stream.size());
            for (const std::vector<uint8_t>& block : record.mBlocks)
            {
                stream.append(block.begin(), block.end());
            }
            // Taken before the padding, so the size covers only the level's blocks.
            place.mSize = static_cast<uint32_t>(stream.size()) - place.mOffset;
            // Rounds up to the next multiple: 100 bytes become 128, and 128 stay 128.
            stream.resize((stream.size() + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment, '\0');
        }
        lastIndex =
            AddStaticMeshObjects(writer, lastIndex, name + "_lod" + std::to_string(i), level.mMesh, record,
                                 level.mBounds.data(), level.mTextureFiles, streamed ? &place : nullptr, &external);
        // The level's mesh is the last object its call adds, so the returned index is the mesh's
        // own.
        meshes.push_back(CoreFileReference::Local(lastIndex));
    }
    CoreFileWriter::Record& lod = writer.AddRecord("LodStaticMeshResource");
    lod.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.LOD Meshes", kResourceReferenceList, SizeWord(kWordBytes, kWordBytes))
        .AddEntry("General.LOD Info", kFloatList, SizeWord(kWordBytes, kWordBytes));
    // Comes after every level, so the next free index is one past the last mesh.
    lod.AddObject(lastIndex + 1)
        .Set("General.Name", CoreFileValue::Text(name))
        .Set("General.LOD Meshes", CoreFileValue::References(meshes))
        .Set("General.LOD Info", CoreFileValue::Floats(lodInfo));
    // The texture file is built only once the mesh file has succeeded and at least one location
    // was collected.
    return writer.Build(file, error) &&
           (external.mLocations.empty() || BuildTextureObjectFile(external.mLocations, textures, error));
}
