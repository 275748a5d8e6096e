/*
 * Builds geometry blobs in memory, loads them into a blend-shape mesh and checks the vertices it
 * computes. Block specs describe groups, runs, palettes, vertices and deltas; MakeBlob serialises
 * them in the order the loader reads, and a chosen fault spoils one index or count on the way. The
 * tests then build with two fixed bone matrices and a weight per shape, and read the result from
 * the primitive's vertex array, which holds zeros until a build fills it. Others exercise damaged
 * blobs, fallback drawing, material replacement, streaming and object files.
 */
#include "mesh/skinned/SkinnedBlendShapeResource.h"

#include "base/files/FileSystem.h"
#include "base/files/MemoryBufferStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/SkinnedMeshLibrary.h"
#include "mesh/static/ResourceMemoryBlock.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/skinned/SkinnedDeformTestSupport.h"
#include "tests/mesh/skinned/SkinnedMeshTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/Held.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// What a blob builder gets wrong on purpose.
enum class Fault
{
    kNone,
    // The last group's index becomes the palette size: 2 for a palette whose valid indices are 0
    // and 1.
    kGroupPaletteIndex,
    // The last group's run end becomes its own index: in the blended block 1 instead of 2, no
    // further than the group before it.
    kGroupRunEnd,
    // The last group starts at the vertex count, so its first weight already belongs to no vertex.
    kGroupPastBlock,
    kRunPaletteIndex,
    // Each run claims one vertex more: the rigid block's 2 + 1 become 3 + 2, five vertices where
    // the block has three.
    kRunsPastBlock,
    // A part count far beyond what the bytes of the blob could describe, to be refused before it
    // is used as a size.
    kHugePartCount,
    // The shape claims two parts while the mesh has one.
    kShapePartCount,
    kShapeBlockCount,
    // Unlike the faults above, this one does not refuse the blob; the loader drops the delta and
    // reports it.
    kDeltaPastBlock,
};

// A position component with a normal component packed into its low byte.
float Pack(float value, float normal)
{
    // Maps -1 to 0, 0 to 128 and 1 to 256, which the clamp brings down to 255; a normal of 1
    // therefore decodes as 255 / 128 - 1 = 0.9921875.
    const uint32_t byte = uint32_t(std::clamp(std::lround((normal + 1.0f) * 128.0f), 0l, 255l));
    // The byte replaces the lowest mantissa bits, so the position shifts slightly: for 1.0 by at
    // most 255 steps of 2^-23, about 3e-5.
    return std::bit_cast<float>((std::bit_cast<uint32_t>(value) & ~0xffu) | byte);
}

// Serves for deltas as well, where both members are offsets and the normal need not have unit
// length.
struct Vertex
{
    Vector3 mPosition;
    Vector3 mNormal;
};

// One bone's share of a stretch of vertices: one weight for each vertex from mFirst on, so the
// number of weights is also the vertex count written.
struct GroupSpec
{
    uint32_t mPaletteIndex;
    uint32_t mFirst;
    // Rises from group to group; the sample blocks use 1 for the first group and 2 for the second.
    uint32_t mRunEnd;
    std::vector<float> mWeights;
};

struct BlockSpec
{
    std::vector<GroupSpec> mGroups;
    // Runs follow one another through the block's vertices, so their counts must not add up to
    // more than the block has: 2 + 1 for the three rigid vertices.
    std::vector<std::pair<uint32_t, uint32_t>> mRuns; // palette index, vertex count
    // Skeleton bone numbers. Groups and runs name positions in this list, never bones directly.
    std::vector<uint8_t> mPalette;
    std::vector<Vertex> mVertices;
    std::vector<std::pair<uint32_t, Vertex>> mDeltas; // the one shape's deltas: vertex, offsets
};

// Appends values to a growing byte array in the machine's own byte order, with no padding unless
// Align is called.
class BlobWriter
{
public:
    void U32(uint32_t value) { Bytes(&value, sizeof(value)); }
    void F32(float value) { Bytes(&value, sizeof(value)); }
    void U8(uint8_t value) { Bytes(&value, 1); }
    // Pads with zeros to a multiple of four from the start of the blob: the 5 bytes of "smile" are
    // followed by 3 zeros, and an aligned position gets none.
    void Align()
    {
        while (mData.size() % 4 != 0)
        {
            mData.push_back(0);
        }
    }
    void Bytes(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        mData.insert(mData.end(), bytes, bytes + size);
    }
    // Three floats, 12 bytes, carry both vectors, because each normal component rides in its
    // position component.
    void PackedVector(const Vertex& v)
    {
        F32(Pack(v.mPosition.x, v.mNormal.x));
        F32(Pack(v.mPosition.y, v.mNormal.y));
        F32(Pack(v.mPosition.z, v.mNormal.z));
    }
    std::vector<uint8_t> mData;
};

// The groups, normal runs, palette and packed vertices of one block.
void WriteBlock(BlobWriter& w, const BlockSpec& block, Fault fault)
{
    w.U32(uint32_t(block.mGroups.size()));
    for (size_t g = 0; g < block.mGroups.size(); ++g)
    {
        const GroupSpec& group = block.mGroups[g];
        // Spoiling the last group leaves the earlier ones valid, so a loader has to check beyond
        // the first to notice.
        const bool faulty = g + 1 == block.mGroups.size();
        w.U32(faulty && fault == Fault::kGroupPaletteIndex ? uint32_t(block.mPalette.size()) : group.mPaletteIndex);
        w.U32(faulty && fault == Fault::kGroupPastBlock ? uint32_t(block.mVertices.size()) : group.mFirst);
        w.U32(faulty && fault == Fault::kGroupRunEnd ? uint32_t(g) : group.mRunEnd);
        w.U32(uint32_t(group.mWeights.size()));
        for (float weight : group.mWeights)
        {
            w.F32(weight);
        }
    }
    w.U32(uint32_t(block.mRuns.size()));
    for (const auto& run : block.mRuns)
    {
        w.U32(fault == Fault::kRunPaletteIndex ? 9u : run.first);
    }
    // The counts form a second array after all the palette indices; writing index and count in
    // pairs would give the reader different runs.
    for (const auto& run : block.mRuns)
    {
        w.U32(fault == Fault::kRunsPastBlock ? run.second + 1 : run.second);
    }
    w.U32(uint32_t(block.mPalette.size()));
    w.Bytes(block.mPalette.data(), block.mPalette.size());
    // The palette is made of single bytes, so the vertex count after it needs padding to start on
    // a word.
    w.Align();
    w.U32(uint32_t(block.mVertices.size()));
    for (const Vertex& v : block.mVertices)
    {
        w.PackedVector(v);
    }
}

// One part of the blocks given, with one primitive (material 0, a position-and-normal array of all the blocks'
// vertices), and one shape named "smile".
std::vector<uint8_t> MakeBlob(const std::vector<BlockSpec>& blocks, Fault fault = Fault::kNone)
{
    BlobWriter w;
    w.U32(fault == Fault::kHugePartCount ? 0x10000000u : 1);
    w.U32(uint32_t(blocks.size()));
    // Counted over the blocks because they share one primitive: a rigid and a blended block
    // together need 3 + 1 vertices.
    size_t vertexCount = 0;
    for (const BlockSpec& block : blocks)
    {
        vertexCount += block.mVertices.size();
        WriteBlock(w, block, fault);
    }
    // The primitive.
    w.U32(1);
    w.U32(0);
    w.U32(uint32_t(vertexCount));
    // The format word has to agree with the floats that follow: three for the position and three
    // for the normal of each vertex.
    w.U32(kVertexFormatNormal | 1u << kVertexFormatPositionKindShift);
    w.U32(0);
    // Zeros for both streams, 2 * 3 * 3 = 18 floats for the rigid block. Tests that expect nothing
    // to be built rely on finding these zeros.
    for (size_t i = 0; i < 2 * 3 * vertexCount; ++i)
    {
        w.F32(0.0f);
    }
    w.U32(0); // no index array
    w.U32(0);
    w.U32(uint32_t(vertexCount));
    w.U32(0);
    w.U8(1); // flags a blob cannot mean: the parsed arrays are the primitive's own
    w.U8(1);
    w.Align();
    // The shape.
    w.U32(1);
    const char name[] = "smile";
    // The name is stored by length without a terminating zero, then padded.
    w.U32(uint32_t(std::strlen(name)));
    w.Bytes(name, std::strlen(name));
    w.Align();
    w.U32(fault == Fault::kShapePartCount ? 2 : 1);
    w.U32(fault == Fault::kShapeBlockCount ? uint32_t(blocks.size()) + 1 : uint32_t(blocks.size()));
    for (const BlockSpec& block : blocks)
    {
        // Deltas are grouped by the same blocks as the vertices, and their vertex indices start
        // from 0 in each block.
        w.U32(uint32_t(block.mDeltas.size()));
        for (const auto& delta : block.mDeltas)
        {
            // Only the first delta of a block is spoiled. Comparing addresses works because the
            // loop binds by reference; a copy would never match.
            const bool faulty = fault == Fault::kDeltaPastBlock && &delta == &block.mDeltas.front();
            w.U32(faulty ? uint32_t(block.mVertices.size()) : delta.first);
            w.PackedVector(delta.second);
        }
    }
    return w.mData;
}

std::vector<uint8_t> MakeBlob(const BlockSpec& block, Fault fault = Fault::kNone)
{
    return MakeBlob(std::vector<BlockSpec>{block}, fault);
}

// Two vertices on bone 0 and one on bone 1, skinned rigidly; the shape moves vertex 1 up z by 2 and tips its normal.
BlockSpec RigidBlock()
{
    BlockSpec block;
    // A single group with full weight on the three vertices; which bone moves which vertex is
    // decided by the runs below.
    block.mGroups = {{0, 0, 1, {1.0f, 1.0f, 1.0f}}};
    block.mRuns = {{0, 2}, {1, 1}};
    block.mPalette = {0, 1};
    block.mVertices = {{Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
                       {Vector3(2.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
                       {Vector3(0.0f, 1.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)}};
    // The normal offset is not a unit-length correction; it is scaled by the shape's weight, added
    // to the normal, and the sum is normalised.
    block.mDeltas = {{1, {Vector3(0.0f, 0.0f, 2.0f), Vector3(1.0f, 0.0f, 0.0f)}}};
    return block;
}

// One vertex carried half by each bone.
BlockSpec BlendedBlock()
{
    BlockSpec block;
    // Both groups start at vertex 0 and their weights add up to 1, so the result is the midpoint
    // of what the two bones give.
    block.mGroups = {{0, 0, 1, {0.5f}}, {1, 0, 2, {0.5f}}};
    // The one run names palette entry 0, so the normal turns with bone 0 even though bone 1
    // carries half the position.
    block.mRuns = {{0, 1}};
    block.mPalette = {0, 1};
    block.mVertices = {{Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)}};
    block.mDeltas = {{0, {Vector3(0.0f, 4.0f, 0.0f), Vector3()}}};
    return block;
}

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    // Packed normals cost the positions their low byte.
    ExpectNearVector(actual, expected, 1e-4f);
}

class SkinnedBlendShapeResourceTest : public ::testing::Test
{
protected:
    SkinnedBlendShapeResourceTest()
    {
        mSkeleton = MakeChainSkeleton({Vector3(), Vector3(0.0f, 3.0f, 0.0f)});
        // The fixture takes its own references to the skeleton and the mesh and gives them back in
        // the destructor.
        mSkeleton->AddRef();
        mMesh = new SkinnedBlendShapeResource();
        mMesh->AddRef();
        mMesh->SetSkeleton(mSkeleton);
        // The blob's primitive names material 0, so the table needs an entry before a load; a null
        // one will do here.
        mMesh->AddMaterial(nullptr);
        // Bone 0 moves by 10 along x; bone 1 turns x into y and moves by 20 along z.
        mBones[0] = Matrix4x4::Identity;
        mBones[0].SetRow3(3, Vector3(10.0f, 0.0f, 0.0f));
        mBones[1] = Matrix4x4::Identity;
        // Vectors are rows multiplied from the left, so rows 0 to 2 say where the axes go and row
        // 3 holds the move: (0, 1, 0) becomes (-1, 0, 20).
        mBones[1].SetRow3(0, Vector3(0.0f, 1.0f, 0.0f));
        mBones[1].SetRow3(1, Vector3(-1.0f, 0.0f, 0.0f));
        mBones[1].SetRow3(3, Vector3(0.0f, 0.0f, 20.0f));
    }
    ~SkinnedBlendShapeResourceTest() override
    {
        // The mesh goes first, as it was set up with the skeleton.
        mMesh->Release();
        mSkeleton->Release();
    }

    // Reads from a copy that is gone when the call returns, so a mesh that kept pointers into the
    // blob would fail in the later build. Without a mesh argument the fixture's own is loaded.
    bool Load(const std::vector<uint8_t>& blob, SkinnedBlendShapeResource* mesh = nullptr)
    {
        std::vector<uint8_t> copy = blob;
        MemoryBufferStream stream(false, copy.data(), uint32_t(copy.size()));
        return (mesh != nullptr ? mesh : mMesh)->ReadGeometry(stream);
    }

    // Reads the first primitive of the first part, three packed floats per vertex in each stream.
    // The index runs on across blocks, so vertex 3 is the first of a block that follows the rigid
    // one. Needs a successful load before it.
    Vertex Output(int v) const
    {
        VertexArray* array = mMesh->GetParts()[0].mPrimitives[0].mVertexArray;
        const float* p = reinterpret_cast<const float*>(array->GetStream(kVertexStreamPosition)) + 3 * v;
        const float* n = reinterpret_cast<const float*>(array->GetStream(kVertexStreamNormal)) + 3 * v;
        return {Vector3(p[0], p[1], p[2]), Vector3(n[0], n[1], n[2])};
    }

    MeshWorldStateGuard mGuard;
    SystemReportCapture mReports;
    Skeleton* mSkeleton = nullptr;
    SkinnedBlendShapeResource* mMesh = nullptr;
    Matrix4x4 mBones[2];
};

TEST_F(SkinnedBlendShapeResourceTest, PackedNormalBytesDecodeAsByteOver128MinusOne)
{
    const struct
    {
        uint32_t mByte;
        float mExpected;
    } cases[] = {{0, -1.0f}, {64, -0.5f}, {128, 0.0f}, {255, 0.9921875f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mByte);
        // The bits of 1.0f end in a zero byte, so the OR sets just the normal's byte. The expected
        // values are exact in binary (64 / 128 - 1 = -0.5), which allows an exact comparison.
        const float packed = std::bit_cast<float>(0x3f800000u | c.mByte);
        EXPECT_EQ(SkinnedBlendShapeResource::DecodeNormalComponent(packed), c.mExpected);
    }
}

TEST_F(SkinnedBlendShapeResourceTest, RigidRunsSkinEachVertexWithItsBoneAfterTheShapes)
{
    ASSERT_TRUE(Load(MakeBlob(RigidBlock())));
    ASSERT_TRUE(mMesh->IsCached());
    // One weight per shape, in the order of the blob's shapes; these blobs have one.
    const float weights[] = {0.5f};
    mMesh->BuildVertices(mBones, weights);
    ExpectNear(Output(0).mPosition, Vector3(11.0f, 0.0f, 0.0f));
    ExpectNear(Output(0).mNormal, Vector3(0.0f, 0.0f, 1.0f));
    // Half the shape: up z by 1, half the normal offset added to the normal (both pack 1 as 255 / 128 - 1), then
    // normalised.
    ExpectNear(Output(1).mPosition, Vector3(12.0f, 0.0f, 1.0f));
    const Vector3 tipped(0.5f, 0.0f, 1.0f);
    ExpectNear(Output(1).mNormal, tipped * (1.0f / tipped.Length()));
    // Bone 1: (0, 1, 0) turns to (-1, 0, 0), its normal x to y.
    ExpectNear(Output(2).mPosition, Vector3(-1.0f, 0.0f, 20.0f));
    ExpectNear(Output(2).mNormal, Vector3(0.0f, 1.0f, 0.0f));
}

TEST_F(SkinnedBlendShapeResourceTest, OnlyShapesOfSignificantWeightApply)
{
    ASSERT_TRUE(Load(MakeBlob(RigidBlock())));
    const struct
    {
        float mWeight;
        float mExpectedZ;
    } cases[] = {{0.0f, 0.0f}, {0.00005f, 0.0f}, {-0.00005f, 0.0f}, {0.0001f, 0.0002f}, {-1.0f, -2.0f}, {1.0f, 2.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mWeight);
        // The mesh is loaded once and built repeatedly, so a build must start from the stored
        // vertices; if results piled up, the 1 after the -1 would give 0 instead of 2.
        mMesh->BuildVertices(mBones, &c.mWeight);
        // Within what the packed normal byte costs the offset, and far below the smallest weight that applies.
        EXPECT_NEAR(Output(1).mPosition.z, c.mExpectedZ, 5e-5f);
    }
}

TEST_F(SkinnedBlendShapeResourceTest, BlendedGroupsAddTheirBonesWeighted)
{
    ASSERT_TRUE(Load(MakeBlob(BlendedBlock())));
    const float weights[] = {0.25f};
    mMesh->BuildVertices(mBones, weights);
    // (1, 1, 0) after the shape: bone 0 gives (11, 1, 0), bone 1 (-1, 1, 20); halfway between them.
    ExpectNear(Output(0).mPosition, Vector3(5.0f, 1.0f, 10.0f));
    // The normal follows its run's bone only.
    ExpectNear(Output(0).mNormal, Vector3(0.0f, 1.0f, 0.0f));
}

TEST_F(SkinnedBlendShapeResourceTest, EachBlockOfAPartFillsItsOwnVerticesWithItsOwnDeltas)
{
    // The second block's delta names vertex 0 of its own block, which is vertex 3 of the array.
    // Read as an array index it would move the rigid block's first vertex instead.
    ASSERT_TRUE(Load(MakeBlob({RigidBlock(), BlendedBlock()})));
    const float weights[] = {1.0f};
    mMesh->BuildVertices(mBones, weights);
    // The blended second block clears and fills only its own vertex, after the first block's three.
    ExpectNear(Output(0).mPosition, Vector3(11.0f, 0.0f, 0.0f));
    ExpectNear(Output(1).mPosition, Vector3(12.0f, 0.0f, 2.0f));
    ExpectNear(Output(2).mPosition, Vector3(-1.0f, 0.0f, 20.0f));
    // (1, 4, 0) after its own delta: bone 0 gives (11, 4, 0), bone 1 (-4, 1, 20).
    ExpectNear(Output(3).mPosition, Vector3(3.5f, 2.5f, 10.0f));
}

TEST_F(SkinnedBlendShapeResourceTest, ABlockNamingABoneTheSkeletonLacksKeepsItsVertices)
{
    BlockSpec block = RigidBlock();
    // Both palette indices stay valid, so the load succeeds; bone 7 is missed only when the
    // two-bone skeleton is applied. The whole block is then left alone, including the two vertices
    // on bone 0.
    block.mPalette = {0, 7};
    ASSERT_TRUE(Load(MakeBlob(block)));
    const float weights[] = {1.0f};
    mMesh->BuildVertices(mBones, weights);
    for (int v = 0; v < 3; ++v)
    {
        ExpectNear(Output(v).mPosition, Vector3());
    }
}

TEST_F(SkinnedBlendShapeResourceTest, ARecordWithoutWeightsIsDrawnByTheFallbackWithThisSkeleton)
{
    ASSERT_TRUE(Load(MakeBlob(RigidBlock())));
    RenderView view;
    DrawRecord record;
    SkinnedMeshResource::SetBoneMatrices(record, mBones);
    // No fallback: nothing is drawn and nothing is built.
    mMesh->DrawRecord(&view, record);
    ExpectNear(Output(0).mPosition, Vector3());

    // A skeleton of its own lets the test tell whether the fallback was drawn with this mesh's
    // skeleton.
    Held<Skeleton> other(MakeChainSkeleton({Vector3()}));
    Held<RecordingSkinnedMesh> fallback(new RecordingSkinnedMesh());
    fallback->SetSkeleton(other.Get());
    mMesh->SetFallback(fallback.Get(), 0);
    mMesh->DrawRecord(&view, record);
    ASSERT_EQ(fallback->mDrawn.size(), 1u);
    EXPECT_EQ(fallback->mDrawn[0].mSkeleton, mSkeleton);
    // The skeleton is lent for the one draw, and the fallback has its own again afterwards.
    EXPECT_EQ(fallback->GetSkeleton(), other.Get());
    ExpectNear(Output(0).mPosition, Vector3());

    // What counts is that the record has weights, not their values: a weight of 0 still makes this
    // mesh build and draw itself.
    const float weights[] = {0.0f};
    SkinnedMeshResource::SetShapeWeights(record, weights);
    mMesh->DrawRecord(&view, record);
    // Still the one draw from before, so the fallback was passed over this time.
    EXPECT_EQ(fallback->mDrawn.size(), 1u);
    ExpectNear(Output(0).mPosition, Vector3(11.0f, 0.0f, 0.0f));
    SkinnedMeshResource* none = nullptr;
    // The fallback is detached while it is still held; it leaves scope before the fixture's mesh
    // is released.
    mMesh->SetFallback(none, 0);
}

TEST_F(SkinnedBlendShapeResourceTest, MalformedBlobsAreRefusedWholeWithAReport)
{
    const struct
    {
        Fault mFault;
        const char* mPhrase;
    } cases[] = {
        {Fault::kGroupPaletteIndex, "vertex group"}, {Fault::kGroupRunEnd, "vertex group"},
        {Fault::kGroupPastBlock, "vertex group"},    {Fault::kRunPaletteIndex, "normal run"},
        {Fault::kRunsPastBlock, "normal run"},       {Fault::kHugePartCount, "more than it holds"},
        {Fault::kShapePartCount, "parts"},           {Fault::kShapeBlockCount, "blocks"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mPhrase);
        // A good load comes first in each round, so the empty mesh checked at the end shows that a
        // refused blob also removes the earlier geometry.
        ASSERT_TRUE(Load(MakeBlob(RigidBlock())));
        // Reports of earlier rounds would otherwise satisfy the search for this round's phrase.
        SystemReportCapture::Clear();
        // The run-end fault needs the two-group block, where the last group's end falls back from
        // 2 to 1.
        EXPECT_FALSE(Load(MakeBlob(c.mFault == Fault::kGroupRunEnd ? BlendedBlock() : RigidBlock(), c.mFault)));
        EXPECT_TRUE(SystemReportCapture::Contains(c.mPhrase));
        EXPECT_FALSE(mMesh->IsCached());
        EXPECT_EQ(mMesh->GetParts().GetCount(), 0);
    }
}

TEST_F(SkinnedBlendShapeResourceTest, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> blob = MakeBlob(BlendedBlock());
    // Cuts the blob at each length from nothing to one byte short, so each field in turn is the
    // one that is missing or incomplete.
    for (size_t size = 0; size < blob.size(); ++size)
    {
        SCOPED_TRACE(size);
        EXPECT_FALSE(Load(std::vector<uint8_t>(blob.begin(), blob.begin() + std::ptrdiff_t(size))));
        EXPECT_FALSE(mMesh->IsCached());
    }
    // The complete blob loads into the same mesh, which shows that the refusals left it usable.
    EXPECT_TRUE(Load(blob));
}

TEST_F(SkinnedBlendShapeResourceTest, CorruptedBlobsAreRefusedOrBuildInsideTheirArrays)
{
    const std::vector<uint8_t> blob = MakeBlob({RigidBlock(), BlendedBlock()});
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(26);
    const float weights[] = {1.0f};
    int accepted = 0;
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<uint8_t> corrupted = blob;
        // One to four bytes are overwritten at random places; a place may be hit twice or receive
        // the value it already had.
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
        {
            corrupted[random() % corrupted.size()] = uint8_t(random());
        }
        if (Load(corrupted))
        {
            ++accepted;
            // Under the address sanitizer this is where a bad index would show.
            mMesh->BuildVertices(mBones, weights);
        }
    }
    // Flips inside float data leave a blob valid, so both outcomes are exercised.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 2000);
}

TEST_F(SkinnedBlendShapeResourceTest, ADeltaPastItsBlockIsDroppedAndTheRestKept)
{
    BlockSpec block = RigidBlock();
    // The fault spoils the first delta of the block, so a second copy is added to be the one that
    // survives.
    block.mDeltas.push_back(block.mDeltas.front());
    ASSERT_TRUE(Load(MakeBlob(block, Fault::kDeltaPastBlock)));
    EXPECT_TRUE(SystemReportCapture::Contains("dropped"));
    // Of the two deltas one is left, and the build below shows it is the valid one: vertex 1 still
    // rises by 2.
    ASSERT_EQ(mMesh->GetShapes()[0].mParts[0][0].mDeltas.GetCount(), 1);
    const float weights[] = {1.0f};
    mMesh->BuildVertices(mBones, weights);
    ExpectNear(Output(1).mPosition, Vector3(12.0f, 0.0f, 2.0f));
}

TEST_F(SkinnedBlendShapeResourceTest, MaterialsAreCollectedOnceAndReplacedInPrimitivesAndTable)
{
    Held<Material> first(new Material());
    Held<Material> second(new Material());
    Held<Material> third(new Material());
    Held<SkinnedBlendShapeResource> mesh(new SkinnedBlendShapeResource());
    mesh->AddMaterial(first.Get());
    mesh->AddMaterial(second.Get());
    // The blob's primitive names material 0.
    ASSERT_TRUE(Load(MakeBlob(RigidBlock()), mesh.Get()));
    Array<Material*> materials;
    mesh->CollectMaterials(materials);
    // The first material sits in the table and in the primitive, yet appears once.
    ASSERT_EQ(materials.GetCount(), 2);
    EXPECT_EQ(materials[0], first.Get());
    EXPECT_EQ(materials[1], second.Get());

    mesh->ReplaceReferences(first.Get(), third.Get());
    materials.Clear(false);
    mesh->CollectMaterials(materials);
    ASSERT_EQ(materials.GetCount(), 2);
    EXPECT_EQ(materials[0], third.Get());
    EXPECT_EQ(materials[1], second.Get());
    // After the swap the old material has just this test's reference left. The new one has three:
    // the test's, the table's and the primitive's.
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(third->GetReferenceCount(), 3);
}

// Memory for the streaming steps: blocks from the heap, counted as they go and come back.
class TestCacheMemory final : public ResourceCacheMemory
{
public:
    // A refusal returns null and records nothing. Earlier blocks keep their addresses when the
    // outer vector grows, because the inner vectors are moved and not copied.
    void* Query(uint32_t size) override
    {
        if (mRefuse)
        {
            return nullptr;
        }
        mBlocks.emplace_back(size, uint8_t(0));
        mAsked.push_back(size);
        return mBlocks.back().data();
    }
    // Notes the block without freeing it, so the test can compare the pointer and decide for
    // itself when the memory goes. A delay of 0 means nothing is waiting to use the block.
    void Notify(void* block, int delayFrames) override
    {
        mGivenBack.push_back(block);
        EXPECT_EQ(delayFrames, 0);
    }
    bool mRefuse = false;
    std::vector<std::vector<uint8_t>> mBlocks;
    std::vector<uint32_t> mAsked;
    std::vector<void*> mGivenBack;
};

TEST_F(SkinnedBlendShapeResourceTest, StreamingReadsTheBlobIntoTheHeapAndGivesTheBlockBackAtOnce)
{
    const std::vector<uint8_t> blob = MakeBlob(RigidBlock());
    TestCacheMemory cache;
    Array<ReadChunk> chunks;
    cache.mRefuse = true;
    // With no memory to be had, the begin step fails and must not leave a read queued.
    EXPECT_FALSE(mMesh->HandleCacheEvent(cache, StreamBegin, &chunks, uint32_t(blob.size())));
    EXPECT_EQ(chunks.GetCount(), 0);

    cache.mRefuse = false;
    ASSERT_TRUE(mMesh->HandleCacheEvent(cache, StreamBegin, &chunks, uint32_t(blob.size())));
    ASSERT_EQ(chunks.GetCount(), 1);
    // The request is rounded up to a multiple of 64 and so may be larger than the blob.
    EXPECT_EQ(cache.mAsked[0] % 64, 0u);
    EXPECT_GE(cache.mAsked[0], blob.size());
    // The test plays the part of the disc read by filling the chunk's destination between the two
    // events.
    std::memcpy(chunks[0].mDestination, blob.data(), blob.size());
    // Remembered here because completing the stream empties the chunk list.
    void* block = chunks[0].mDestination;
    ASSERT_TRUE(mMesh->HandleCacheEvent(cache, StreamComplete, &chunks, uint32_t(blob.size())));
    EXPECT_EQ(chunks.GetCount(), 0);
    ASSERT_EQ(cache.mGivenBack.size(), 1u);
    EXPECT_EQ(cache.mGivenBack[0], block);
    EXPECT_TRUE(mMesh->IsDataLoaded());
    // The geometry no longer needs the block.
    cache.mBlocks.clear();
    const float weights[] = {1.0f};
    mMesh->BuildVertices(mBones, weights);
    ExpectNear(Output(1).mPosition, Vector3(12.0f, 0.0f, 2.0f));

    EXPECT_TRUE(mMesh->HandleCacheEvent(cache, StreamUnload, &chunks, 0));
    EXPECT_FALSE(mMesh->IsDataLoaded());
    EXPECT_FALSE(mMesh->HandleCacheEvent(cache, 7, &chunks, 0));
}

TEST_F(SkinnedBlendShapeResourceTest, AnObjectFileRecordCarriesGeometryAndMaterialTable)
{
    MountTableGuard mounts;
    RenderHooksGuard hooks;
    CreateFunctionGuard createFunction;
    SkinnedCreateFunctionGuard skinnedCreate;
    RegisterMeshSkinned();
    ObjectDatabase database;
    // The global has to name the database before the file is read, and it is cleared again before
    // the local database is destroyed.
    gGlobalContext.mDatabase = &database;
    // The blob's primitive begins with a word that, read as a reference, names no material; an empty table follows.
    std::vector<uint8_t> data = MakeBlob(RigidBlock());
    // Four zero bytes are the material table's count of 0.
    data.insert(data.end(), 4, uint8_t(0));
    CoreFileWriter writer;
    // The string is built from a byte range and not from a C string, so the many zero bytes in the
    // data are kept.
    writer.AddRecord("SkinnedBlendShapeResource").AddObject(1).OwnData().Bytes(std::string(data.begin(), data.end()));
    std::string file;
    std::string error;
    ASSERT_TRUE(writer.Build(file, error)) << error;
    auto* device = new MemoryFileDevice("mem:");
    device->SetFile("face.core", file);
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    Array<CoreObject*> loaded;
    ASSERT_TRUE(ReadBinaryFile("mem:face.core", &database, nullptr, &loaded, nullptr, nullptr));
    ASSERT_EQ(loaded.GetCount(), 1);
    auto* mesh = RttiCast<SkinnedBlendShapeResource>(loaded[0]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsCached());
    ASSERT_EQ(mesh->GetParts().GetCount(), 1);
    EXPECT_EQ(mesh->GetParts()[0].mPrimitives[0].mVertexArray->GetVertexCount(), 3);
    EXPECT_EQ(mesh->GetShapes()[0].mName, String("smile"));
    database.RemoveAllObjects();
    // The read leaves a reference on each object it lists, apart from the database's, so each is
    // released here after the database has let go.
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
    gGlobalContext.mDatabase = nullptr;
}

} // namespace
