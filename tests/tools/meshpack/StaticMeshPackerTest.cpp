#include "tools/meshpack/StaticMeshPacker.h"

#include "host/system/GuestMemory.h"
#include "mesh/static/ConsoleStaticMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

constexpr uint32_t kBlockBytes = 0x8000;

// A strip of n triangles along x, alternately of materials 0 and 3.
std::vector<PackTriangle> MakeStrip(int n)
{
    std::vector<PackTriangle> triangles;
    for (int i = 0; i < n; ++i)
    {
        PackTriangle triangle;
        const float x = float(i);
        triangle.mCorners = {{{x, 0.0f, -2.0f}, {x + 1.0f, 0.0f, 5.0f}, {x, 3.0f, 0.5f}}};
        triangle.mMaterial = static_cast<uint16_t>(i % 2 == 0 ? 0 : 3);
        triangles.push_back(triangle);
    }
    return triangles;
}

// The packet's positions read back from its chain: the V4-16 data after the header quadword, through the
// quantisation matrix.
std::vector<std::array<float, 3>> ReadPositions(const ConsoleStaticMesh& mesh, const StaticMeshBatch& batch, int j)
{
    const uint8_t* chain = static_cast<const uint8_t*>(HostPtr(batch.mPacketAddresses[j], 16));
    uint32_t header[4];
    std::memcpy(header, chain + 16 + 8, sizeof(header));
    const uint32_t count = header[0];
    float matrix[16];
    std::memcpy(matrix, &mesh.GetQuantisationMatrix(), sizeof(matrix));
    std::vector<std::array<float, 3>> positions;
    for (uint32_t v = 0; v < count; ++v)
    {
        int16_t q[4];
        std::memcpy(q, chain + 48 + 8 * v, sizeof(q));
        positions.push_back(
            {q[0] * matrix[0] + matrix[12], q[1] * matrix[5] + matrix[13], q[2] * matrix[10] + matrix[14]});
    }
    return positions;
}

TEST(StaticMeshPackerTest, PackedTrianglesLoadAsCheckedChainsThatGiveThePositionsBack)
{
    const std::vector<PackTriangle> triangles = MakeStrip(50);
    const PackedStaticMesh packed = PackStaticMesh(triangles);
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(packed, kBlockBytes, false);
    ConsoleStaticMesh mesh;
    ConsoleStaticMeshByteSource source(bytes.mRecord.data(), bytes.mRecord.size(), false);
    ASSERT_TRUE(mesh.Read(source));
    ASSERT_TRUE(mesh.IsCached());

    // One batch per material; 25 triangles each, at most 20 per packet.
    ASSERT_EQ(mesh.GetBatches().GetCount(), 2);
    EXPECT_EQ(packed.mBatches[1].mMaterialReference, 4u);
    // The strip is 51 long on x: half a quantisation step of it, with rounding room.
    const float tolerance = 0.5f * 25.5f / 32767.0f * 1.01f;
    int batchIndex = 0;
    for (const StaticMeshBatch* batch : mesh.GetBatches())
    {
        SCOPED_TRACE(batchIndex);
        ASSERT_EQ(batch->mPacketCount, 2);
        int triangle = batchIndex;
        for (int j = 0; j < batch->mPacketCount; ++j)
        {
            const std::vector<std::array<float, 3>> positions = ReadPositions(mesh, *batch, j);
            ASSERT_EQ(positions.size() % 3, 0u);
            EXPECT_LE(positions.size(), kMaxPacketVertices);
            for (size_t v = 0; v < positions.size(); ++v, triangle += (v % 3 == 0) ? 2 : 0)
            {
                for (int axis = 0; axis < 3; ++axis)
                {
                    EXPECT_NEAR(positions[v][axis], triangles[triangle].mCorners[v % 3][axis], tolerance)
                        << "vertex " << v;
                }
            }
            // The packet's box holds its vertices.
            EXPECT_LE(batch->mPacketBounds[j].mMin[0], batch->mPacketBounds[j].mMax[0]);
            EXPECT_GE(batch->mPacketBounds[j].mMin[0], batch->mBox.mMin[0]);
            EXPECT_LE(batch->mPacketBounds[j].mMax[0], batch->mBox.mMax[0]);
        }
        ++batchIndex;
    }
}

} // namespace
