#include "tools/meshpack/StaticMeshObjectFile.h"

#include "tools/corefile/CoreFileWriter.h"
#include "tools/meshpack/TexturedMaterials.h"

#include <set>
#include <vector>

namespace
{
constexpr uint32_t kWordBytes = 4;
constexpr uint32_t kBoxBytes = 24;
} // namespace

bool BuildStaticMeshObjectFile(const std::string& meshName, const PackedStaticMesh& mesh,
                               const StaticMeshRecordBytes& record, const float bounds[6],
                               const std::vector<std::string>& textureFiles, std::string& file, std::string& error)
{
    using CoreFileType::Code;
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
    CoreFileWriter writer;
    const uint32_t lastIndex =
        AddTexturedMaterials(writer, meshName, references, textureFiles, TexturedLayerLighting::Unlit);
    CoreFileWriter::Record& meshes = writer.AddRecord("RegularStaticMeshResource");
    meshes.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("Mesh Description.Bounding Box", Code("BBOX"), SizeWord(kWordBytes, kBoxBytes));
    CoreFileWriter::Object& object = meshes.AddObject(lastIndex + 1);
    object.Set("General.Name", CoreFileValue::Text(meshName))
        .Set("Mesh Description.Bounding Box", CoreFileValue::Floats(std::vector<float>(bounds, bounds + 6)));
    object.OwnData().Bytes(std::string(record.mRecord.begin(), record.mRecord.end()));
    return writer.Build(file, error);
}
