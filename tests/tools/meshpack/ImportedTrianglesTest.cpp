#include "tools/meshpack/ImportedTriangles.h"

#include "host/adapters/HostFolderDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// One triangle in the z = 0 plane, counter-clockwise from +z, whose corners sample the image's top left, top right
// and bottom left, written in each format's own texture convention: OBJ's v grows upwards, glTF's downwards.
constexpr float kPositions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
constexpr float kImageUvs[3][2] = {{0, 0}, {1, 0}, {0, 1}};

std::string ObjTriangle()
{
    return "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 1\nvt 1 1\nvt 0 0\nusemtl painted\nf 1/1 2/2 3/3\n";
}

std::string GltfTriangle()
{
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "material": 0}]}],
 "materials": [{"name": "painted", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
 "textures": [{"source": 0}], "images": [{"uri": "paint.png"}],
 "buffers": [{"uri": "tri.bin", "byteLength": 60}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 24}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0],
                "max": [1, 1, 0]},
               {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC2"}]})";
}

std::string GltfBuffer()
{
    std::string bytes(sizeof(kPositions) + sizeof(kImageUvs), '\0');
    std::memcpy(bytes.data(), kPositions, sizeof(kPositions));
    std::memcpy(bytes.data() + sizeof(kPositions), kImageUvs, sizeof(kImageUvs));
    return bytes;
}

// Both formats give the same triangle: texture coordinates with v = 0 at the image's top row, the face's normal
// where the source has none, and the material's colour texture as the source names it.
TEST(ImportedTriangles, EachFormatGivesTopLeftTextureCoordinatesNormalsAndTheColourTexture)
{
    HostTemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile("tri.obj", ObjTriangle()));
    ASSERT_TRUE(folder.WriteFile("tri.mtl", "newmtl painted\nmap_Kd paint.png\n"));
    ASSERT_TRUE(folder.WriteFile("tri.gltf", GltfTriangle()));
    ASSERT_TRUE(folder.WriteFile("tri.bin", GltfBuffer()));
    for (const char* file : {"tri.obj", "tri.gltf"})
    {
        SCOPED_TRACE(file);
        std::vector<collpack::MeshPolygon> polygons;
        std::vector<collpack::ImportedMaterial> materials;
        std::string message;
        ASSERT_TRUE(collpack::ImportMesh(folder.GetPath() + "/" + file, collpack::ImportOptions(), polygons, message,
                                         &materials))
            << message;
        const std::vector<PackTriangle> triangles = TrianglesFromPolygons(polygons);
        ASSERT_EQ(triangles.size(), 1u);
        const PackTriangle& triangle = triangles[0];
        ASSERT_TRUE(triangle.mHasNormals);
        for (int c = 0; c < 3; ++c)
        {
            SCOPED_TRACE(c);
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_FLOAT_EQ(triangle.mCorners[c][axis], kPositions[c][axis]);
                EXPECT_FLOAT_EQ(triangle.mNormals[c][axis], axis == 2 ? 1.0f : 0.0f);
            }
            EXPECT_FLOAT_EQ(triangle.mUvs[c][0], kImageUvs[c][0]);
            EXPECT_FLOAT_EQ(triangle.mUvs[c][1], kImageUvs[c][1]);
        }
        const auto painted = std::find_if(materials.begin(), materials.end(),
                                          [](const collpack::ImportedMaterial& m) { return m.mName == "painted"; });
        ASSERT_NE(painted, materials.end());
        EXPECT_EQ(painted->mTexture, "paint.png");
        EXPECT_EQ(painted->mId, triangle.mMaterial);
    }
}

} // namespace
