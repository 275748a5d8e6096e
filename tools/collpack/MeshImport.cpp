/*
 * Reads a mesh file with Assimp and appends each of its triangles to the caller's polygon list,
 * with axes, normals, texture coordinates and material ids in the form the packer takes.
 * ImportMesh drives the rest: it sends positions and normals through Carry, and material indices
 * through MaterialId, both for the polygons and for the optional material list, so the ids in the
 * two agree. The scene belongs to the importer, so whatever the caller receives is copied out of
 * it before the function returns.
 */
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
    // A quarter turn about X: up (0, 1, 0) becomes (0, 0, 1). One axis is negated as two are
    // swapped, which keeps the handedness and so the winding of the polygons.
    return yUp ? Vec3{p.x, -p.z, p.y} : Vec3{p.x, p.y, p.z};
}

uint16_t MaterialId(const aiScene& scene, unsigned index, const ImportOptions& options)
{
    if (index < scene.mNumMaterials)
    {
        aiString name;
        if (scene.mMaterials[index]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
        {
            // The first listed pair with the name wins; an unnamed or unlisted material falls
            // through to its index.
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

std::string ColourTexture(const aiMaterial& material)
{
    for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE})
    {
        aiString file;
        // A type whose lookup fails does not end the search; the next one is tried.
        if (material.GetTextureCount(type) > 0 && material.GetTexture(type, 0, &file) == AI_SUCCESS)
        {
            return file.C_Str();
        }
    }
    return std::string();
}

bool ImportMesh(const std::string& path, const ImportOptions& options, std::vector<MeshPolygon>& polygons,
                std::string& message, std::vector<ImportedMaterial>* materials)
{
    Assimp::Importer importer;
    // Vertices are placed by their nodes and faces made triangles; nothing is merged or reordered. Faces without
    // normals get their own; texture coordinates are turned so that v = 0 is the image's top row, as textures are
    // stored.
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_SortByPType |
                                    aiProcess_GenNormals | aiProcess_FlipUVs);
    if (scene == nullptr)
    {
        message = importer.GetErrorString();
        return false;
    }
    // Polygons are appended, so those already in the list stay.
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
                const unsigned vertex = face.mIndices[k];
                polygon.mPoints.push_back(Carry(mesh.mVertices[vertex], options.mYUp));
                if (mesh.mTextureCoords[0] != nullptr)
                {
                    polygon.mUvs.push_back({mesh.mTextureCoords[0][vertex].x, mesh.mTextureCoords[0][vertex].y});
                }
                if (mesh.mNormals != nullptr)
                {
                    // The carry is a pure rotation, so normals turn as points do and keep their
                    // length.
                    polygon.mNormals.push_back(Carry(mesh.mNormals[vertex], options.mYUp));
                }
            }
            polygons.push_back(std::move(polygon));
        }
    }
    for (unsigned m = 0; materials != nullptr && m < scene->mNumMaterials; ++m)
    {
        ImportedMaterial material;
        aiString name;
        if (scene->mMaterials[m]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
        {
            material.mName = name.C_Str();
        }
        material.mId = MaterialId(*scene, m, options);
        material.mTexture = ColourTexture(*scene->mMaterials[m]);
        materials->push_back(std::move(material));
    }
    return true;
}
} // namespace collpack
