/*
 * Checks which skins the blend shape blob writer and the object file builder accept, and that the
 * two agree. Each test starts from a small generated skin that both should accept, pushes one
 * property to or past its limit, and compares success with the expected outcome. The blob writer
 * signals refusal through a non-empty mError, the builder by returning false and filling the
 * caller's error string.
 */
#include "tools/meshpack/SkinnedMeshObjectFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A skin of one material whose triangles use the given number of vertices, each on bone 0, with one shape.
meshpack::SkinGeometry SkinOf(uint32_t vertices)
{
    meshpack::SkinGeometry skin;
    skin.mVertices.resize(vertices);
    for (uint32_t v = 0; v < vertices; ++v)
    {
        skin.mVertices[v].mPosition = animpack::Vec3{float(v), 0.0f, 0.0f};
        skin.mVertices[v].mInfluences = {{0, 1.0f}};
    }
    // Steps by whole triangles, so a count that is not a multiple of three still has its last
    // vertices used.
    for (uint32_t v = 0; v < vertices; v += 3)
    {
        // The remainder wraps the last triangle back to the start: with 65536 vertices it is
        // (65535, 0, 1), with 65537 it is (65535, 65536, 0). The highest vertex is therefore
        // referenced in both.
        skin.mTriangles.push_back({v % vertices, (v + 1) % vertices, (v + 2) % vertices});
        // One material entry per triangle, so this list must stay as long as mTriangles.
        skin.mMaterials.push_back(0);
    }
    meshpack::SkinShape shape;
    shape.mName = "shape";
    shape.mPositionDeltas.resize(vertices);
    shape.mNormalDeltas.resize(vertices);
    skin.mShapes.push_back(shape);
    return skin;
}

TEST(SkinnedMeshObjectFileTest, APartIsWrittenOnlyWhileSixteenBitIndicesReachItsVertices)
{
    // Indices start at 0, so 65536 vertices end at index 65535, the largest 16-bit value; one more
    // vertex needs index 65536.
    const struct
    {
        uint32_t mVertices;
        bool mWritten;
    } cases[] = {{65536, true}, {65537, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mVertices);
        const meshpack::SkinGeometry skin = SkinOf(c.mVertices);
        EXPECT_EQ(meshpack::WriteBlendShapeBlob(skin).mError.empty(), c.mWritten);
        std::string file;
        std::string error;
        EXPECT_EQ(meshpack::BuildSkinnedMeshObjectFile({"big", "rigs/big", "big"}, skin, SkinnedMeshRecordBytes{}, {},
                                                       file, error),
                  c.mWritten)
            << error;
    }
}

// A palette names each bone in one byte: a larger bone number would bind its vertices to another bone. A shape
// short of deltas would be read past its end.
TEST(SkinnedMeshObjectFileTest, ShapesAreWrittenOnlyWhenEveryPartIsWhole)
{
    const struct
    {
        const char* mName;
        void (*mChange)(meshpack::SkinGeometry&);
        bool mWritten;
    } cases[] = {
        {"bones within the palette's byte",
         [](meshpack::SkinGeometry& skin) {
             skin.mVertices[1].mInfluences = {{255, 1.0f}};
         },
         true},
        {"a bone beyond the palette's byte",
         [](meshpack::SkinGeometry& skin) {
             skin.mVertices[1].mInfluences = {{256, 1.0f}};
         },
         false},
        {"a blended bone beyond the palette's byte",
         [](meshpack::SkinGeometry& skin) {
             // Bone 0 comes first and is valid, so only a check of the later influences as well
             // catches bone 300.
             skin.mVertices[2].mInfluences = {{0, 0.5f}, {300, 0.5f}};
         },
         false},
        {"a shape short of position deltas",
         [](meshpack::SkinGeometry& skin) { skin.mShapes[0].mPositionDeltas.resize(2); }, false},
        {"a shape short of normal deltas", [](meshpack::SkinGeometry& skin) { skin.mShapes[0].mNormalDeltas.clear(); },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A fresh skin for each row keeps one row's damage out of the next. Its six vertices form
        // triangles (0, 1, 2) and (3, 4, 5), so the vertices changed above are all in use.
        meshpack::SkinGeometry skin = SkinOf(6);
        c.mChange(skin);
        EXPECT_EQ(meshpack::WriteBlendShapeBlob(skin).mError.empty(), c.mWritten);
        std::string file;
        std::string error;
        EXPECT_EQ(meshpack::BuildSkinnedMeshObjectFile({"rig", "rigs/rig", "rig"}, skin, SkinnedMeshRecordBytes{}, {},
                                                       file, error),
                  c.mWritten)
            << error;
        // The message must go with the result: text on refusal, none on success.
        EXPECT_EQ(error.empty(), c.mWritten);
    }
}

TEST(SkinnedMeshObjectFileTest, ASkinWithoutTrianglesIsRefused)
{
    meshpack::SkinGeometry skin = SkinOf(3);
    skin.mTriangles.clear();
    // Cleared along with the triangles so that the two lists still match, leaving the lack of
    // triangles as the reason to refuse.
    skin.mMaterials.clear();
    std::string file;
    std::string error;
    EXPECT_FALSE(meshpack::BuildSkinnedMeshObjectFile({"rig", "rigs/rig", "rig"}, skin, SkinnedMeshRecordBytes{}, {},
                                                      file, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
