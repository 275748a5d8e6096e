/*
 * Reads the file twice, first for its skeleton and then through Assimp for its meshes, and merges
 * every mesh into one vertex list and one triangle list whose influences use the skeleton's bone
 * numbers. Each mesh is appended in a fixed order: vertices, bone weights, triangles, normals if
 * it has none, then morph targets, all offset by the vertices already present. Passes over the
 * merged result then bring the shapes to the full vertex count and sort and scale the weights. On
 * failure the skin may be left partly filled.
 */
#include "tools/meshpack/GltfSkin.h"

#include "tools/animpack/GltfSkeleton.h"
#include "tools/collpack/MeshImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace meshpack
{

namespace
{

using animpack::Vec3;

// glTF's +Y up onto the engine's +Z up, as the skeleton reader turns the bones.
Vec3 ToZUp(const aiVector3D& v)
{
    // Up (0, 1, 0) becomes (0, 0, 1). This is a pure rotation, so triangles keep their winding,
    // and being linear it also holds for the differences taken for morph targets.
    return Vec3{v.x, -v.z, v.y};
}

// A vector without length gives +Z, so the result has unit length even for a zero normal.
Vec3 Normalised(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0.0f, 0.0f, 1.0f};
}

// The vertices' face normals summed, for meshes that bring none.
void AverageFaceNormals(SkinGeometry& skin, size_t firstVertex, size_t firstTriangle)
{
    // Slot 0 stands for firstVertex, so corner indices, which count over the whole skin, are
    // shifted down before use.
    std::vector<Vec3> sums(skin.mVertices.size() - firstVertex);
    for (size_t t = firstTriangle; t < skin.mTriangles.size(); ++t)
    {
        const auto& corners = skin.mTriangles[t];
        const Vec3& a = skin.mVertices[corners[0]].mPosition;
        const Vec3& b = skin.mVertices[corners[1]].mPosition;
        const Vec3& c = skin.mVertices[corners[2]].mPosition;
        const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z};
        const Vec3 v{c.x - a.x, c.y - a.y, c.z - a.z};
        // Scaled to unit length before it is added, so a large triangle weighs no more than a
        // small one. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
        const Vec3 n = Normalised(Vec3{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
        for (uint32_t corner : corners)
        {
            Vec3& sum = sums[corner - firstVertex];
            sum = Vec3{sum.x + n.x, sum.y + n.y, sum.z + n.z};
        }
    }
    for (size_t v = 0; v < sums.size(); ++v)
    {
        // A vertex that no triangle uses has a zero sum and so gets +Z.
        skin.mVertices[firstVertex + v].mNormal = Normalised(sums[v]);
    }
}

// The reference points into mShapes and holds only until the next shape is added, so fetch it anew
// for each target. A new shape starts without deltas; the caller sizes them.
SkinShape& FindShape(SkinGeometry& skin, const std::string& name)
{
    for (SkinShape& shape : skin.mShapes)
    {
        if (shape.mName == name)
        {
            return shape;
        }
    }
    SkinShape shape;
    shape.mName = name;
    skin.mShapes.push_back(shape);
    return skin.mShapes.back();
}

} // namespace

bool ReadGltfSkin(const std::string& path, animpack::SkeletalScene& scene, SkinGeometry& skin, std::string& error)
{
    // Cleared before anything can fail, so nothing from an earlier call remains.
    skin = SkinGeometry{};
    if (!animpack::ReadSkeletalScene(path, scene, error))
    {
        return false;
    }
    std::map<std::string, int> boneByName;
    for (size_t b = 0; b < scene.mBones.size(); ++b)
    {
        // If two bones share a name, the later one takes the weights.
        boneByName[scene.mBones[b].mName] = static_cast<int>(b);
    }
    Assimp::Importer importer;
    // The importer turns glTF's texture coordinates upside down; flipping them back gives v = 0 at the image's top
    // row, as the static mesh importer gives them.
    const aiScene* source = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_FlipUVs);
    // The importer owns the scene, so what is kept must be copied into the skin before this
    // function returns.
    if (source == nullptr || source->mRootNode == nullptr)
    {
        error = "cannot read \"" + path + "\": " + importer.GetErrorString();
        return false;
    }
    for (unsigned m = 0; m < source->mNumMeshes; ++m)
    {
        const aiMesh* mesh = source->mMeshes[m];
        // Indices in the file start at 0 for each mesh: after a mesh of 24 vertices, the next
        // one's vertex 0 is stored as 24.
        const size_t firstVertex = skin.mVertices.size();
        const size_t firstTriangle = skin.mTriangles.size();
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        {
            SkinVertex vertex;
            vertex.mPosition = ToZUp(mesh->mVertices[v]);
            if (mesh->HasNormals())
            {
                vertex.mNormal = Normalised(ToZUp(mesh->mNormals[v]));
            }
            if (mesh->mTextureCoords[0] != nullptr)
            {
                vertex.mUv = {mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y};
            }
            skin.mVertices.push_back(vertex);
        }
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
        {
            const aiBone* bone = mesh->mBones[b];
            auto found = boneByName.find(bone->mName.C_Str());
            // Weights of a bone the skeleton does not have are dropped; the final pass scales up
            // what is left, or refuses a vertex left with nothing.
            for (unsigned w = 0; found != boneByName.end() && w < bone->mNumWeights; ++w)
            {
                const aiVertexWeight& weight = bone->mWeights[w];
                if (weight.mWeight > 0.0f && weight.mVertexId < mesh->mNumVertices)
                {
                    skin.mVertices[firstVertex + weight.mVertexId].mInfluences.push_back(
                        SkinInfluence{found->second, weight.mWeight});
                }
            }
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        {
            const aiFace& face = mesh->mFaces[f];
            // Triangulation splits larger polygons but leaves points and lines, which are skipped
            // here.
            if (face.mNumIndices != 3)
            {
                continue;
            }
            for (unsigned c = 0; c < 3; ++c)
            {
                // Checked before the triangle is stored, because AverageFaceNormals indexes the
                // vertices by these corners without a check of its own.
                if (face.mIndices[c] >= mesh->mNumVertices)
                {
                    error = "\"" + path + "\": mesh " + std::to_string(m) + " face " + std::to_string(f) +
                            " names vertex " + std::to_string(face.mIndices[c]) + " of " +
                            std::to_string(mesh->mNumVertices);
                    return false;
                }
            }
            skin.mTriangles.push_back({static_cast<uint32_t>(firstVertex + face.mIndices[0]),
                                       static_cast<uint32_t>(firstVertex + face.mIndices[1]),
                                       static_cast<uint32_t>(firstVertex + face.mIndices[2])});
            // Pushed together with the triangle, so entry i is the material of triangle i.
            skin.mMaterials.push_back(static_cast<uint16_t>(mesh->mMaterialIndex));
        }
        if (!mesh->HasNormals())
        {
            // Has to follow the face loop, as it reads the triangles this mesh has just added.
            AverageFaceNormals(skin, firstVertex, firstTriangle);
        }
        for (unsigned k = 0; k < mesh->mNumAnimMeshes; ++k)
        {
            const aiAnimMesh* target = mesh->mAnimMeshes[k];
            std::string name = target->mName.C_Str();
            SkinShape& shape = FindShape(skin, name.empty() ? "shape" + std::to_string(k) : name);
            // The resize also fills in zero deltas for earlier meshes without this target: if mesh
            // 0 has 10 vertices and only mesh 1, with 5, has the shape, entries 0 to 9 stay zero.
            shape.mPositionDeltas.resize(firstVertex + mesh->mNumVertices);
            shape.mNormalDeltas.resize(firstVertex + mesh->mNumVertices);
            for (unsigned v = 0; v < mesh->mNumVertices && v < target->mNumVertices; ++v)
            {
                // The importer gives a target's vertices whole; the engine stores what they add.
                if (target->HasPositions())
                {
                    shape.mPositionDeltas[firstVertex + v] = ToZUp(target->mVertices[v] - mesh->mVertices[v]);
                }
                // Without normals in the mesh itself there is nothing from the file to subtract,
                // so the deltas stay zero.
                if (target->HasNormals() && mesh->HasNormals())
                {
                    shape.mNormalDeltas[firstVertex + v] = ToZUp(target->mNormals[v] - mesh->mNormals[v]);
                }
            }
        }
    }
    for (unsigned m = 0; m < source->mNumMaterials; ++m)
    {
        // Pushed for materials without a texture too, since the position is the material index.
        skin.mMaterialTextures.push_back(collpack::ColourTexture(*source->mMaterials[m]));
    }
    if (skin.mTriangles.empty())
    {
        error = "\"" + path + "\" has no triangle";
        return false;
    }
    for (SkinShape& shape : skin.mShapes)
    {
        // A shape last met in an earlier mesh is still short by the vertices of the meshes after
        // it.
        shape.mPositionDeltas.resize(skin.mVertices.size());
        shape.mNormalDeltas.resize(skin.mVertices.size());
    }
    for (size_t v = 0; v < skin.mVertices.size(); ++v)
    {
        std::vector<SkinInfluence>& influences = skin.mVertices[v].mInfluences;
        float total = 0.0f;
        for (const SkinInfluence& influence : influences)
        {
            total += influence.mWeight;
        }
        // The negated test also refuses a total that is not a number, and keeps the division below
        // from dividing by zero.
        if (influences.empty() || !(total > 0.0f))
        {
            error = "\"" + path + "\": vertex " + std::to_string(v) + " is moved by no bone";
            return false;
        }
        // The stable sort keeps equal weights in the order they were read, so the strongest bone
        // is chosen the same way each time. Weights 0.2 and 0.6 become 0.6 and 0.2, then 0.75 and
        // 0.25.
        std::stable_sort(influences.begin(), influences.end(),
                         [](const SkinInfluence& a, const SkinInfluence& b) { return a.mWeight > b.mWeight; });
        for (SkinInfluence& influence : influences)
        {
            influence.mWeight /= total;
        }
    }
    return true;
}

} // namespace meshpack
