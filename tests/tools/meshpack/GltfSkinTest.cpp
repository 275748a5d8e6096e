#include "tools/meshpack/GltfSkin.h"

#include "host/adapters/HostFolderDevice.h"
#include "tools/collpack/MeshImport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Texture coordinates of the three vertices as glTF stores them (v grows downwards): the image's top left, top right
// and bottom left.
constexpr float kStoredUvs[3][2] = {{0, 0}, {1, 0}, {0, 1}};

// A glTF file of one bone and one triangle over three vertices all on that bone, whose corners are the given indices
// and whose texture coordinates are kStoredUvs; its buffer is the file "skin.bin" beside it.
struct OneTriangleSkin
{
    std::string mGltf;
    std::string mBuffer;
};

OneTriangleSkin OneTriangleSkinWithCorners(uint16_t a, uint16_t b, uint16_t c)
{
    constexpr size_t kVertices = 3;
    std::string buffer;
    auto put = [&](const void* bytes, size_t size) { buffer.append(static_cast<const char*>(bytes), size); };
    const float positions[kVertices][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    put(positions, sizeof(positions));
    const uint8_t joints[kVertices][4] = {};
    put(joints, sizeof(joints));
    const float weights[kVertices][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    put(weights, sizeof(weights));
    const uint16_t indices[4] = {a, b, c, 0};
    put(indices, sizeof(indices));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    put(identity, sizeof(identity));
    put(kStoredUvs, sizeof(kStoredUvs));
    const std::string gltf =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],)"
        R"("nodes":[{"name":"Bone"},{"name":"Body","mesh":0,"skin":0}],"skins":[{"joints":[0],"inverseBindMatrices":4}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2,"TEXCOORD_0":5},"indices":3}]}],)"
        R"("buffers":[{"byteLength":192,"uri":"skin.bin"}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":12},)"
        R"({"buffer":0,"byteOffset":48,"byteLength":48},{"buffer":0,"byteOffset":96,"byteLength":6},{"buffer":0,"byteOffset":104,"byteLength":64},)"
        R"({"buffer":0,"byteOffset":168,"byteLength":24}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
        R"({"bufferView":1,"componentType":5121,"count":3,"type":"VEC4"},)"
        R"({"bufferView":2,"componentType":5126,"count":3,"type":"VEC4"},)"
        R"({"bufferView":3,"componentType":5123,"count":3,"type":"SCALAR"},)"
        R"({"bufferView":4,"componentType":5126,"count":1,"type":"MAT4"},)"
        R"({"bufferView":5,"componentType":5126,"count":3,"type":"VEC2"}]})";
    return {gltf, buffer};
}

// The importer may drop such a face itself or hand it on; either way the file is refused rather than read past its
// vertices.
TEST(GltfSkinTest, AFaceIndexBeyondItsMeshsVerticesRefusesTheFile)
{
    const struct
    {
        const char* mName;
        uint16_t mCorners[3];
        bool mRead;
    } cases[] = {
        {"corners on the mesh's vertices", {0, 1, 2}, true},
        {"a corner one past the last vertex", {0, 1, 3}, false},
        {"a corner far past the last vertex", {0, 60000, 2}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HostTemporaryFolder folder;
        const OneTriangleSkin file = OneTriangleSkinWithCorners(c.mCorners[0], c.mCorners[1], c.mCorners[2]);
        ASSERT_TRUE(folder.WriteFile("skin.gltf", file.mGltf));
        ASSERT_TRUE(folder.WriteFile("skin.bin", file.mBuffer));
        animpack::SkeletalScene scene;
        meshpack::SkinGeometry skin;
        std::string error;
        EXPECT_EQ(meshpack::ReadGltfSkin(folder.GetPath() + "/skin.gltf", scene, skin, error), c.mRead) << error;
        if (c.mRead)
        {
            EXPECT_EQ(skin.mTriangles.size(), 1u);
        }
        else
        {
            EXPECT_FALSE(error.empty());
        }
    }
}

// A skinned mesh and a static one cut from the same file must sample their textures alike: both readers give each
// corner the static importer's coordinates, v = 0 at the image's top row.
TEST(GltfSkinTest, TextureCoordinatesMatchTheStaticImporters)
{
    HostTemporaryFolder folder;
    const OneTriangleSkin file = OneTriangleSkinWithCorners(0, 1, 2);
    ASSERT_TRUE(folder.WriteFile("skin.gltf", file.mGltf));
    ASSERT_TRUE(folder.WriteFile("skin.bin", file.mBuffer));
    const std::string path = folder.GetPath() + "/skin.gltf";
    animpack::SkeletalScene scene;
    meshpack::SkinGeometry skin;
    std::string error;
    ASSERT_TRUE(meshpack::ReadGltfSkin(path, scene, skin, error)) << error;
    std::vector<collpack::MeshPolygon> polygons;
    ASSERT_TRUE(collpack::ImportMesh(path, collpack::ImportOptions(), polygons, error)) << error;
    ASSERT_EQ(skin.mTriangles.size(), 1u);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons[0].mUvs.size(), 3u);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        const std::array<float, 2>& uv = skin.mVertices[skin.mTriangles[0][c]].mUv;
        EXPECT_FLOAT_EQ(uv[0], kStoredUvs[c][0]);
        EXPECT_FLOAT_EQ(uv[1], kStoredUvs[c][1]);
        EXPECT_FLOAT_EQ(uv[0], polygons[0].mUvs[c][0]);
        EXPECT_FLOAT_EQ(uv[1], polygons[0].mUvs[c][1]);
    }
}

} // namespace
