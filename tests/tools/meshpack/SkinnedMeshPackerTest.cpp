#include "tools/meshpack/SkinnedMeshPacker.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

// n triangles, triangle t on bones firstBone + (t * bonesPerTriangle + corner) % boneCount.
std::vector<SkinnedPackTriangle> Strip(int count, uint32_t boneCount, uint32_t bonesPerTriangle)
{
    std::vector<SkinnedPackTriangle> triangles;
    for (int t = 0; t < count; ++t)
    {
        SkinnedPackTriangle triangle;
        const float x = float(t);
        triangle.mCorners = {{{x, 0.0f, 0.0f}, {x + 1.0f, 0.0f, 0.0f}, {x, 0.0f, 1.0f}}};
        for (uint32_t c = 0; c < 3; ++c)
        {
            triangle.mBones[c] = (uint32_t(t) * bonesPerTriangle + (c % bonesPerTriangle)) % boneCount;
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

TEST(SkinnedMeshPackerTest, ElementsKeepTheirBonesAndRecordsInsideVectorUnitMemory)
{
    const struct
    {
        const char* mName;
        int mTriangles;
        uint32_t mBones;
        uint32_t mBonesPerTriangle;
        size_t mElements;
    } cases[] = {
        // 60 vertices at most: 20 triangles per element.
        {"one bone", 30, 1, 1, 2},
        // Three new bones per triangle: 7 x 3 + 4 x 3 quadwords each (record, normal and texture coordinates, with
        // the normals rounded up to four vertices): 6 triangles fit the 226 of the area, 7 do not.
        {"many bones", 14, 42, 3, 3},
        {"shared bones", 5, 4, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const PackedSkinnedMesh mesh = PackSkinnedMesh(Strip(c.mTriangles, c.mBones, c.mBonesPerTriangle));
        ASSERT_EQ(mesh.mBatches.size(), 1u);
        const PackedSkinnedBatch& batch = mesh.mBatches[0];
        EXPECT_EQ(batch.mMaterialReference, 1u);
        ASSERT_EQ(batch.mElements.size(), c.mElements);
        uint32_t vertices = 0;
        for (const PackedElement& element : batch.mElements)
        {
            // The header: vertex count and bone count; every bone's word counts its records.
            const uint32_t n = Word(element.mChain, 16 + 8);
            const uint32_t bones = Word(element.mChain, 16 + 8 + 12);
            EXPECT_EQ(bones, element.mBones.size());
            EXPECT_LE(7 * bones + 2 * n + ((n + 3) & ~3u) + n, 226u);
            EXPECT_LE(n, 60u);
            uint32_t records = 0;
            for (const PackedBone& bone : element.mBones)
            {
                records += bone.mBoneWord;
                for (int axis = 0; axis < 3; ++axis)
                {
                    EXPECT_GE(bone.mExtent[axis], 0.0f);
                }
            }
            EXPECT_EQ(records, n);
            vertices += n;
            // A RET with the clip-flag code ends the chain.
            EXPECT_EQ(Word(element.mChain, element.mChain.size() - 16) >> 28, 6u);
            EXPECT_EQ(Word(element.mChain, element.mChain.size() - 4), 0x6501C1EEu);
        }
        EXPECT_EQ(vertices, uint32_t(3 * c.mTriangles));
    }
}

TEST(SkinnedMeshPackerTest, CornersQuantiseToTheFacesOfTheirBonesBox)
{
    std::vector<SkinnedPackTriangle> triangles(1);
    triangles[0].mCorners = {{{-2.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {-2.0f, 3.0f, 0.0f}}};
    const PackedSkinnedMesh mesh = PackSkinnedMesh(triangles);
    const PackedElement& element = mesh.mBatches[0].mElements[0];
    ASSERT_EQ(element.mBones.size(), 1u);
    const PackedBone& bone = element.mBones[0];
    const float step[3] = {4.0f / 255.0f, 2.0f / 255.0f, 0.0f};
    const float low[3] = {-2.0f, 1.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_FLOAT_EQ(bone.mExtent[axis], 255.0f * step[axis]);
        // The draw maps q to q x step + origin + step / 2: 0 is the low face.
        EXPECT_FLOAT_EQ(bone.mOrigin[axis] + step[axis] * 0.5f, low[axis]);
    }
    // The records follow the tag, the header and its codes: position (x, y, z, slot), normal (x, y, z, slot).
    const size_t records = 16 + 8 + 32 + 16;
    const uint32_t expected[3][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(Word(element.mChain, records + 32 * v + 4 * axis), expected[v][axis]);
        }
        EXPECT_EQ(Word(element.mChain, records + 32 * v + 12), uint32_t(3 * v) | (v != 2 ? 0x8000u : 0u));
        // The face normal is +z.
        EXPECT_EQ(int32_t(Word(element.mChain, records + 32 * v + 16 + 8)), 127);
    }
}

// The texture coordinates land after the rewritten normals (rounded up to four vertices), where the header's last word
// says, in output order, as 4.12 fixed point clamped to 16 bits.
TEST(SkinnedMeshPackerTest, TextureCoordinatesFollowTheNormalsInOutputOrder)
{
    std::vector<SkinnedPackTriangle> triangles(1);
    triangles[0].mCorners = {{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    triangles[0].mUvs = {{{0.0f, 0.0f}, {1.0f, -0.5f}, {9.0f, -9.0f}}};
    const PackedSkinnedMesh mesh = PackSkinnedMesh(triangles);
    const std::vector<uint8_t>& chain = mesh.mBatches[0].mElements[0].mChain;
    // One bone after the component area's start (0xB5), three records of two quadwords, four normals.
    const uint32_t recordAddress = 0xB5 + 7;
    const uint32_t uvAddress = recordAddress + 2 * 3 + 4;
    EXPECT_EQ(Word(chain, 16 + 8 + 16 + 4), recordAddress + 2 * 3);
    EXPECT_EQ(Word(chain, 16 + 8 + 16 + 12), uvAddress);
    // After the tag, the header, its codes and the three records: UNPACK V2-16 of three vertices, then the pairs.
    const size_t unpack = 16 + 8 + 32 + 16 + 3 * 32;
    EXPECT_EQ(Word(chain, unpack), 0x65008000u | 3u << 16 | uvAddress);
    const uint32_t expected[3] = {0x00000000u, 0xF800u << 16 | 0x1000u, 0x8000u << 16 | 0x7FFFu};
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(Word(chain, unpack + 4 + 4 * size_t(v)), expected[v]);
    }
}

} // namespace
