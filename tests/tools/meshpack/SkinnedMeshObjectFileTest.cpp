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
    for (uint32_t v = 0; v < vertices; v += 3)
    {
        skin.mTriangles.push_back({v % vertices, (v + 1) % vertices, (v + 2) % vertices});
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

} // namespace
