#include "tools/meshpack/StaticMeshPacker.h"

#include "host/system/GuestMemory.h"
#include "mesh/static/ConsoleStaticMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace
{

constexpr uint32_t kBlockBytes = 0x8000;
constexpr PackOptions kIndependentTriangles = {false};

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

// Where the packet's chain puts things: its CNT tag, STCYCL and the header UNPACK, the two header quadwords, NOP and
// the position UNPACK, then the V4-16 positions.
constexpr size_t kHeaderOffset = 16 + 8;
constexpr size_t kPositionsOffset = kHeaderOffset + 32 + 8;

// The corner a packet's vertex v carries when triangles are sent on their own: a triangle starting at an odd vertex
// has its first two corners exchanged, so that it faces its own way when the modules read the parity.
size_t SentCorner(size_t v)
{
    const size_t corner = v % 3;
    return (v / 3) % 2 != 0 && corner < 2 ? 1 - corner : corner;
}

// The packet's positions read back from its chain, through the quantisation matrix.
std::vector<std::array<float, 3>> ReadPositions(const ConsoleStaticMesh& mesh, const StaticMeshBatch& batch, int j)
{
    const uint8_t* chain = static_cast<const uint8_t*>(HostPtr(batch.mPacketAddresses[j], 16));
    uint32_t header[4];
    std::memcpy(header, chain + kHeaderOffset, sizeof(header));
    const uint32_t count = header[0];
    float matrix[16];
    std::memcpy(matrix, &mesh.GetQuantisationMatrix(), sizeof(matrix));
    std::vector<std::array<float, 3>> positions;
    for (uint32_t v = 0; v < count; ++v)
    {
        int16_t q[4];
        std::memcpy(q, chain + kPositionsOffset + 8 * v, sizeof(q));
        positions.push_back(
            {q[0] * matrix[0] + matrix[12], q[1] * matrix[5] + matrix[13], q[2] * matrix[10] + matrix[14]});
    }
    return positions;
}

TEST(StaticMeshPackerTest, PackedTrianglesLoadAsCheckedChainsThatGiveThePositionsBack)
{
    const std::vector<PackTriangle> triangles = MakeStrip(50);
    // Triangles sent on their own, in order, as three vertices each.
    const PackedStaticMesh packed = PackStaticMesh(triangles, kIndependentTriangles);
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
                    EXPECT_NEAR(positions[v][axis], triangles[triangle].mCorners[SentCorner(v)][axis], tolerance)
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

// The modules read the stream addresses from H1, the triangle ends from the normals' w (0 ends a triangle, 128 none),
// the normal as n / 124 - 1 and texture coordinates in 4.12 fixed point.
TEST(StaticMeshPackerTest, PacketHeaderNamesThePositionNormalAndTextureStreamsTheModulesRead)
{
    PackTriangle triangle;
    // In the z = 0 plane, counter-clockwise seen from +z: the normal is +z.
    triangle.mCorners = {{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
    triangle.mUvs = {{{0.0f, 0.0f}, {1.0f, -0.5f}, {2.5f, 9.0f}}};
    std::vector<PackTriangle> triangles(2, triangle);
    const PackedStaticMesh packed = PackStaticMesh(triangles, kIndependentTriangles);
    ASSERT_EQ(packed.mBatches.size(), 1u);
    ASSERT_EQ(packed.mBatches[0].mPackets.size(), 1u);
    const std::vector<uint8_t>& chain = packed.mBatches[0].mPackets[0].mChain;
    uint32_t words[8];
    std::memcpy(words, chain.data() + kHeaderOffset - 4, 4);
    // UNPACK V4-32 of the two header quadwords to 0x1E2, buffer-relative.
    EXPECT_EQ(words[0], 0x6C0281E2u);
    std::memcpy(words, chain.data() + kHeaderOffset, sizeof(words));
    const uint32_t n = 6;
    EXPECT_EQ(words[0], n);
    EXPECT_EQ(words[1], 3 * n);
    EXPECT_EQ(words[2], 3 * 8u);
    const uint32_t positions = words[4];
    const uint32_t normals = words[5];
    EXPECT_EQ(positions, 0x0B7u);
    EXPECT_EQ(normals, positions + n);
    const uint32_t uvs = words[7];
    EXPECT_EQ(uvs, normals + n);
    // The position UNPACK names the H1.x stream, the normal UNPACK (V4-8 unsigned) the H1.y stream.
    uint32_t code = 0;
    std::memcpy(&code, chain.data() + kPositionsOffset - 4, 4);
    EXPECT_EQ(code, 0x6D008000u | n << 16 | positions);
    const size_t normalCodeOffset = kPositionsOffset + 8 * n;
    std::memcpy(&code, chain.data() + normalCodeOffset, 4);
    EXPECT_EQ(code, 0x6E00C000u | n << 16 | normals);
    for (uint32_t v = 0; v < n; ++v)
    {
        SCOPED_TRACE(v);
        const uint8_t* normal = chain.data() + normalCodeOffset + 4 + 4 * v;
        EXPECT_EQ(normal[0], 124);
        EXPECT_EQ(normal[1], 124);
        EXPECT_EQ(normal[2], 248);
        EXPECT_EQ(normal[3], v % 3 == 2 ? 0 : 128);
    }
    // Texture coordinates as V2-16 in 4.12 fixed point; past the 16-bit range they are held at its end.
    const size_t uvCodeOffset = normalCodeOffset + 4 + 4 * n;
    std::memcpy(&code, chain.data() + uvCodeOffset, 4);
    EXPECT_EQ(code, 0x65008000u | n << 16 | uvs);
    const int16_t expected[3][2] = {{0, 0}, {4096, -2048}, {10240, INT16_MAX}};
    for (uint32_t v = 0; v < n; ++v)
    {
        SCOPED_TRACE(v);
        int16_t uv[2];
        std::memcpy(uv, chain.data() + uvCodeOffset + 4 + 4 * v, sizeof(uv));
        EXPECT_EQ(uv[0], expected[SentCorner(v)][0]);
        EXPECT_EQ(uv[1], expected[SentCorner(v)][1]);
    }
}

// Corners that carry normals (smooth surfaces, or a source's own) keep them; corners without take the face's.
TEST(StaticMeshPackerTest, CornersKeepTheirOwnNormalsElseTakeTheFaces)
{
    PackTriangle carried;
    // In the z = 0 plane: the face normal would be +z for all three.
    carried.mCorners = {{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
    carried.mNormals = {{{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 2.0f}}};
    carried.mHasNormals = true;
    PackTriangle face = carried;
    face.mHasNormals = false;
    const PackedStaticMesh packed = PackStaticMesh({carried, face});
    const std::vector<uint8_t>& chain = packed.mBatches[0].mPackets[0].mChain;
    constexpr uint32_t n = 6;
    // Behind the positions, the normals' UNPACK code; x, y, z on the 0..248 scale (124 is zero).
    const uint8_t* normals = chain.data() + kPositionsOffset + 8 * n + 4;
    const uint8_t expected[n][3] = {{248, 124, 124}, {124, 0, 124},   {124, 124, 248},
                                    {124, 124, 248}, {124, 124, 248}, {124, 124, 248}};
    for (uint32_t v = 0; v < n; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(normals[4 * v], expected[v][0]);
        EXPECT_EQ(normals[4 * v + 1], expected[v][1]);
        EXPECT_EQ(normals[4 * v + 2], expected[v][2]);
    }
}

// An oriented triangle of quantised positions, turned so that its smallest corner comes first.
using QuantisedCorner = std::array<int16_t, 3>;
using OrientedTriangle = std::array<QuantisedCorner, 3>;

OrientedTriangle Canonical(const OrientedTriangle& triangle)
{
    const auto smallest = std::min_element(triangle.begin(), triangle.end()) - triangle.begin();
    return {triangle[size_t(smallest)], triangle[size_t(smallest + 1) % 3], triangle[size_t(smallest + 2) % 3]};
}

// The triangles the packets draw, as the modules read them: a vertex whose normal w is 0 ends triangle (j - 2, j - 1,
// j), whose facing the parity of j turns (odd: the first two corners exchanged).
std::multiset<OrientedTriangle> DrawnTriangles(const PackedStaticMesh& mesh)
{
    std::multiset<OrientedTriangle> drawn;
    for (const PackedBatch& batch : mesh.mBatches)
    {
        for (const PackedPacket& packet : batch.mPackets)
        {
            uint32_t n = 0;
            std::memcpy(&n, packet.mChain.data() + kHeaderOffset, sizeof(n));
            EXPECT_LE(n, kMaxPacketVertices);
            std::vector<QuantisedCorner> positions(n);
            for (uint32_t v = 0; v < n; ++v)
            {
                std::memcpy(positions[v].data(), packet.mChain.data() + kPositionsOffset + 8 * v, 6);
            }
            const uint8_t* normals = packet.mChain.data() + kPositionsOffset + 8 * n + 4;
            for (uint32_t j = 0; j < n; ++j)
            {
                if (normals[4 * j + 3] != 0)
                {
                    continue;
                }
                EXPECT_GE(j, 2u) << "the first two vertices of a packet end no triangle";
                if (j < 2)
                {
                    continue;
                }
                const bool odd = j % 2 != 0;
                drawn.insert(Canonical({positions[odd ? j - 1 : j - 2], positions[odd ? j - 2 : j - 1], positions[j]}));
            }
        }
    }
    return drawn;
}

// The input's triangles quantised as the mesh stores them.
std::multiset<OrientedTriangle> InputTriangles(const PackedStaticMesh& mesh, const std::vector<PackTriangle>& input)
{
    std::multiset<OrientedTriangle> triangles;
    const auto& m = mesh.mQuantisationMatrix;
    for (const PackTriangle& triangle : input)
    {
        OrientedTriangle quantised;
        for (int c = 0; c < 3; ++c)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                const float scale = m[size_t(axis * 5)];
                quantised[size_t(c)][size_t(axis)] =
                    int16_t(std::round((triangle.mCorners[size_t(c)][size_t(axis)] - m[size_t(12 + axis)]) / scale));
            }
        }
        triangles.insert(Canonical(quantised));
    }
    return triangles;
}

// A 12 x 10 grid of unit quads in the z = 0 plane, each cut along a diagonal chosen at random, some left out, of two
// materials; the texture coordinates follow the positions, so neighbouring triangles share their vertices.
std::vector<PackTriangle> MakeRandomGrid(uint32_t seed)
{
    std::vector<PackTriangle> triangles;
    auto corner = [](int x, int y) { return std::array<float, 3>{float(x), float(y), 0.0f}; };
    for (int y = 0; y < 10; ++y)
    {
        for (int x = 0; x < 12; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            if (seed >> 28 == 0)
            {
                continue;
            }
            const std::array<float, 3> a = corner(x, y), b = corner(x + 1, y), c = corner(x + 1, y + 1),
                                       d = corner(x, y + 1);
            const bool otherDiagonal = (seed >> 20 & 1) != 0;
            const std::array<std::array<std::array<float, 3>, 3>, 2> halves =
                otherDiagonal ? std::array<std::array<std::array<float, 3>, 3>, 2>{{{a, b, d}, {b, c, d}}}
                              : std::array<std::array<std::array<float, 3>, 3>, 2>{{{a, b, c}, {a, c, d}}};
            for (const auto& half : halves)
            {
                PackTriangle triangle;
                triangle.mCorners = half;
                for (int k = 0; k < 3; ++k)
                {
                    triangle.mUvs[size_t(k)] = {half[size_t(k)][0] * 0.5f, half[size_t(k)][1] * 0.5f};
                }
                triangle.mMaterial = uint16_t(x < 6 ? 0 : 1);
                triangles.push_back(triangle);
            }
        }
    }
    return triangles;
}

// Strips or not, the packets draw exactly the input's triangles, each facing its own way; strips send fewer vertices.
TEST(StaticMeshPackerTest, StripsDrawTheSameFacedTrianglesAsIndependentOnesWithFewerVertices)
{
    for (uint32_t seed : {1u, 7u, 12345u})
    {
        SCOPED_TRACE(seed);
        const std::vector<PackTriangle> triangles = MakeRandomGrid(seed);
        const PackedStaticMesh independent = PackStaticMesh(triangles, kIndependentTriangles);
        const PackedStaticMesh strips = PackStaticMesh(triangles);
        const std::multiset<OrientedTriangle> input = InputTriangles(independent, triangles);
        EXPECT_EQ(DrawnTriangles(strips), input);
        EXPECT_EQ(DrawnTriangles(independent), input);
        EXPECT_EQ(CountPackedVertices(independent), 3 * triangles.size());
        EXPECT_LT(CountPackedVertices(strips), 2 * triangles.size());
        EXPECT_GT(strips.mBatches[0].mPackets.size(), 1u);
    }
}

// A strip of 100 triangles (as a vertex array draws 102 vertices) goes as one strip over two packets: the second
// goes on from the first's last two vertices.
TEST(StaticMeshPackerTest, ALongStripGoesOnInTheNextPacketFromItsLastTwoVertices)
{
    constexpr int kTriangles = 100;
    std::vector<PackTriangle> triangles;
    auto vertex = [](int v) { return std::array<float, 3>{float(v / 2), float(v % 2), 0.0f}; };
    for (int t = 0; t < kTriangles; ++t)
    {
        PackTriangle triangle;
        // The strip's facing: odd triangles turn the other way round their first two corners.
        const bool odd = t % 2 != 0;
        triangle.mCorners = {vertex(odd ? t + 1 : t), vertex(odd ? t : t + 1), vertex(t + 2)};
        triangles.push_back(triangle);
    }
    const PackedStaticMesh strips = PackStaticMesh(triangles);
    ASSERT_EQ(strips.mBatches[0].mPackets.size(), 2u);
    EXPECT_EQ(CountPackedVertices(strips), kMaxPacketVertices + (kTriangles + 2 - kMaxPacketVertices + 2));
    EXPECT_EQ(CountPackedVertices(PackStaticMesh(triangles, kIndependentTriangles)), 3u * kTriangles);
    EXPECT_EQ(DrawnTriangles(strips), InputTriangles(strips, triangles));
}

// A lit mesh loads as one the lights about it reach through its normals; an unlit one keeps its textures' colours.
TEST(StaticMeshPackerTest, ALitMeshLoadsLitWithDirectionalLights)
{
    for (const bool lit : {false, true})
    {
        SCOPED_TRACE(lit ? "lit" : "unlit");
        PackOptions options;
        options.mLit = lit;
        const StaticMeshRecordBytes bytes =
            WriteStaticMeshRecord(PackStaticMesh(MakeStrip(4), options), kBlockBytes, false);
        ConsoleStaticMesh mesh;
        ConsoleStaticMeshByteSource source(bytes.mRecord.data(), bytes.mRecord.size(), false);
        ASSERT_TRUE(mesh.Read(source));
        EXPECT_EQ(mesh.IsLit(), lit);
        EXPECT_EQ(mesh.HasDirectionalLights(), lit);
        EXPECT_FALSE(mesh.HasMaterialLightColors());
    }
}

} // namespace
