#include "tools/collpack/MeshImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace collpack
{
namespace
{
Vec3 Carry(const aiVector3D& p, bool yUp)
{
    return yUp ? Vec3{p.x, -p.z, p.y} : Vec3{p.x, p.y, p.z};
}

uint16_t MaterialId(const aiScene& scene, unsigned index, const ImportOptions& options)
{
    if (index < scene.mNumMaterials)
    {
        aiString name;
        if (scene.mMaterials[index]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
        {
            for (const auto& [wanted, id] : options.mMaterialIds)
            {
                if (wanted == name.C_Str())
                {
                    return id;
                }
            }
        }
    }
    return uint16_t(index);
}
} // namespace

bool ImportMesh(const std::string& path, const ImportOptions& options, std::vector<MeshPolygon>& polygons,
                std::string& message)
{
    Assimp::Importer importer;
    // Vertices are placed by their nodes and faces made triangles; nothing is merged or reordered.
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_SortByPType);
    if (scene == nullptr)
    {
        message = importer.GetErrorString();
        return false;
    }
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    {
        const aiMesh& mesh = *scene->mMeshes[m];
        uint16_t material = MaterialId(*scene, mesh.mMaterialIndex, options);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3)
            {
                continue; // points and lines
            }
            MeshPolygon polygon;
            polygon.mMaterial = material;
            for (unsigned k = 0; k < 3; ++k)
            {
                polygon.mPoints.push_back(Carry(mesh.mVertices[face.mIndices[k]], options.mYUp));
            }
            polygons.push_back(std::move(polygon));
        }
    }
    return true;
}
} // namespace collpack
