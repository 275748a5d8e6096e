/*
 * Checks skinned meshes from their packed record to the display list that draws them. A record is
 * read into memory blocks whose element tables hold offsets; loading turns these into guest
 * addresses, either at once or when a streamed block completes, and the tables are cleared on
 * unload and rebased when a block moves. The later tests take bone entries and matrices, compute
 * seven quadwords per bone and check the order in which chains, uploads and program starts are
 * appended. Upload counts and the builder's buffer half carry over between elements, so the order
 * of the append calls matters.
 */
#include "mesh/skinned/ConsoleSkinnedMesh.h"

#include "base/system/Heap.h"
#include "core/streaming/Resource.h"
#include "host/system/GuestMemory.h"
#include "render/core/DisplayListBuilder.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/meshpack/SkinnedMeshRecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{

// Both the allocation and the limit given to the builder use this size, so the two cannot drift
// apart.
constexpr uint32_t kListBytes = 4096;

// A chain with data: a CNT tag carrying one quadword, then an empty RET.
std::vector<uint8_t> MakeDataChain()
{
    std::vector<uint8_t> chain(32, 0);
    // The low 16 bits are the quadword count, here 1, and the tag kind sits in the top nibble. The
    // 32 bytes are the 16-byte tag and its one quadword of zeros.
    const uint32_t cnt = 0x10000001;
    std::memcpy(chain.data(), &cnt, 4);
    const std::vector<uint8_t> ret = MakeEmptyElementChain();
    chain.insert(chain.end(), ret.begin(), ret.end());
    return chain;
}

// The bone word differs from bone to bone, 0x100 for bone 0 and 0x101 for bone 1, so a test can
// tell which table entry it has read.
PackedBone MakeBone(uint32_t index)
{
    PackedBone bone;
    bone.mBone = index;
    bone.mOrigin = {-1.0f, -1.0f, -1.0f};
    bone.mExtent = {2.0f, 2.0f, 2.0f};
    bone.mBoneWord = 0x100 + index;
    return bone;
}

// The two-bone bent quad: one batch of two elements, the first skinned to bone 0, the second to bones 0 and 1.
PackedSkinnedMesh MakeBentQuad()
{
    PackedSkinnedMesh mesh;
    PackedSkinnedBatch batch;
    batch.mValue = 0xabcd;
    batch.mFlag = true;
    batch.mElements.push_back({MakeEmptyElementChain(), {MakeBone(0)}});
    batch.mElements.push_back({MakeDataChain(), {MakeBone(0), MakeBone(1)}});
    mesh.mBatches.push_back(batch);
    // The directional light flag is left at its default, and the load test expects it to come back
    // false between two true ones, so swapping it with either neighbour would show.
    mesh.mLit = true;
    mesh.mMaterialLightColors = true;
    return mesh;
}

bool ReadRecord(ConsoleSkinnedMesh& mesh, const std::vector<uint8_t>& record, bool streamed)
{
    // The source is built on the record's own bytes, so the vector has to stay alive until Read
    // returns.
    ConsoleStaticMeshByteSource source(record.data(), record.size(), streamed);
    return mesh.Read(source);
}

// Compares the loaded tables with the offsets in the written block, which still holds them as they
// were before loading. It looks at the first batch only and expects a single block. With n
// elements the bone offsets fill the first 4 * n bytes and the chain offsets the next 4 * n, so
// for n = 2 the second chain offset is at byte 12.
void ExpectRelocated(const ConsoleSkinnedMesh& mesh, const SkinnedMeshRecordBytes& bytes)
{
    ASSERT_EQ(mesh.GetBlocks().GetCount(), 1);
    const uint8_t* block = mesh.GetBlocks()[0]->mAddress;
    const SkinnedBatch& batch = *mesh.GetBatches()[0];
    ASSERT_NE(batch.mChainAddresses, nullptr);
    const uint32_t n = batch.mElementCount;
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t boneOffset = 0;
        uint32_t chainOffset = 0;
        std::memcpy(&boneOffset, bytes.mBlock.data() + 4 * i, 4);
        std::memcpy(&chainOffset, bytes.mBlock.data() + 4 * n + 4 * i, 4);
        EXPECT_EQ(batch.mChainAddresses[i], GuestAddr(block + chainOffset)) << "element " << i;
        EXPECT_EQ(batch.mBoneTables[i], GuestAddr(block + boneOffset)) << "element " << i;
        EXPECT_EQ(mesh.GetBoneTable(batch, int(i)), reinterpret_cast<const SkinnedBoneEntry*>(block + boneOffset));
    }
}

TEST(ConsoleSkinnedMeshTest, BentQuadRecordLoadsCachedWithItsTablesRelocated)
{
    const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(MakeBentQuad(), false);
    ConsoleSkinnedMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, false));
    EXPECT_TRUE(mesh.IsCached());
    EXPECT_TRUE(mesh.IsLit());
    EXPECT_FALSE(mesh.HasDirectionalLights());
    EXPECT_TRUE(mesh.HasMaterialLightColors());
    ASSERT_EQ(mesh.GetBatches().GetCount(), 1);
    const SkinnedBatch& batch = *mesh.GetBatches()[0];
    EXPECT_TRUE(batch.mFlag);
    EXPECT_EQ(batch.mValue, 0xabcdu);
    EXPECT_EQ(batch.mElementCount, 2);
    EXPECT_EQ(batch.mBoneCounts[0], 1);
    EXPECT_EQ(batch.mBoneCounts[1], 2);
    // Entry 1 of the second element is the one made by MakeBone(1), hence 0x101.
    EXPECT_EQ(mesh.GetBoneTable(batch, 1)[1].mBoneWord, 0x101u);
    ExpectRelocated(mesh, bytes);
}

// Writes a word into the block of a written record (and into the record's copy of it).
void PatchBlock(SkinnedMeshRecordBytes& bytes, size_t at, const void* data, size_t size)
{
    // Nothing is checked here: at + size has to stay within the block.
    std::memcpy(bytes.mBlock.data() + at, data, size);
    // The block follows the count and the size in the record.
    std::memcpy(bytes.mRecord.data() + 8 + at, data, size);
}

TEST(ConsoleSkinnedMeshTest, TablesThatLeaveTheirBlocksOrBreakTheUploadAreRefused)
{
    // Element tables of the bent quad (n = 2): bone offsets at 0, chain offsets at 8, chain blocks at 16, bone-table
    // blocks at 18, bone counts at 20.
    const struct
    {
        const char* mName;
        size_t mAt;
        uint32_t mValue;
        size_t mSize;
    } cases[] = {
        {"bone table past the block", 0, 0xfff0, 4},
        {"bone table not 16-byte aligned", 4, 0x44, 4},
        {"chain past the block", 8, 0xfff0, 4},
        {"chain offset not on a quadword", 12, 0x34, 4},
        {"chain offset on bone data, not a chain", 12, 0x50, 4},
        {"chain block beyond the block list", 16, 1, 1},
        {"bone-table block beyond the block list", 19, 3, 1},
        {"an element without bones", 20, 0, 1},
        {"more bones than the upload can carry", 21, 37, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // The record is written anew for each case, so that an earlier patch cannot be what gets
        // the next one refused.
        SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(MakeBentQuad(), false);
        PatchBlock(bytes, c.mAt, &c.mValue, c.mSize);
        SystemReportCapture reports;
        ConsoleSkinnedMesh mesh;
        EXPECT_FALSE(ReadRecord(mesh, bytes.mRecord, false));
        // A new mesh starts out as cached, so this shows that the refusal itself changed the
        // state.
        EXPECT_FALSE(mesh.IsCached());
        EXPECT_EQ(mesh.GetBatches().GetCount(), 0);
        EXPECT_EQ(mesh.GetBlocks().GetCount(), 0);
        EXPECT_FALSE(reports.Reports().empty());
    }
}

TEST(ConsoleSkinnedMeshTest, EveryTruncationOfTheRecordIsRefusedAndLeavesNothing)
{
    const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(MakeBentQuad(), false);
    SystemReportCapture reports;
    // The record ends with the three flag bytes and one byte of padding, which a reader need not find.
    for (size_t size = 0; size + 1 < bytes.mRecord.size(); ++size)
    {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> truncated(bytes.mRecord.begin(), bytes.mRecord.begin() + long(size));
        ConsoleSkinnedMesh mesh;
        EXPECT_FALSE(ReadRecord(mesh, truncated, false));
        EXPECT_EQ(mesh.GetBatches().GetCount(), 0);
        EXPECT_EQ(mesh.GetBlocks().GetCount(), 0);
    }
}

// The report names the kind of mesh and where its record went wrong.
TEST(ConsoleSkinnedMeshTest, ARefusedRecordIsReportedWithWhereItWentWrong)
{
    const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(MakeBentQuad(), false);
    // Two 4-byte words, the block count and the block size, come before the block's bytes.
    const size_t blocksEnd = 8 + bytes.mBlock.size();
    SkinnedMeshRecordBytes unfit = WriteSkinnedMeshRecord(MakeBentQuad(), false);
    const uint32_t pastTheBlock = 0xfff0;
    PatchBlock(unfit, 0, &pastTheBlock, 4);
    // The cuts follow the record's layout: at blocksEnd the batch count is missing; 6 bytes
    // further the 4-byte count is whole but only 2 bytes are left for the batch it announces; 4
    // bytes off the end take the three flags and the padding. The last record has its full length
    // but a bone table offset outside the block.
    const struct
    {
        const char* mReport;
        std::vector<uint8_t> mRecord;
    } cases[] = {
        {"the skinned mesh record ends before its batch count",
         std::vector<uint8_t>(bytes.mRecord.begin(), bytes.mRecord.begin() + long(blocksEnd))},
        {"the skinned mesh record's batch count is larger than the record can hold",
         std::vector<uint8_t>(bytes.mRecord.begin(), bytes.mRecord.begin() + long(blocksEnd + 6))},
        {"the skinned mesh record ends before its flags",
         std::vector<uint8_t>(bytes.mRecord.begin(), bytes.mRecord.end() - 4)},
        {"the skinned mesh's element tables do not fit its blocks", unfit.mRecord},
    };
    SystemReportCapture reports;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mReport);
        // Without this, a report left by an earlier case could satisfy the check below.
        SystemReportCapture::Clear();
        ConsoleSkinnedMesh mesh;
        EXPECT_FALSE(ReadRecord(mesh, c.mRecord, false));
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport));
    }
}

TEST(ConsoleSkinnedMeshTest, BatchTablesOutsideTheirBlockAreRefused)
{
    PackedSkinnedMesh quad = MakeBentQuad();
    quad.mBatches[0].mElements.resize(1);
    SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(quad, false);
    // The batch record after the block: align, flag, block, offset, count. A count far beyond the block.
    const size_t batchAt = 8 + bytes.mBlock.size() + 4;
    // So many elements would need 65,536 bytes for their bone offsets alone, and as many again for
    // the chain offsets.
    const uint16_t count = 0x4000;
    std::memcpy(bytes.mRecord.data() + batchAt + 4, &count, 2);
    SystemReportCapture reports;
    ConsoleSkinnedMesh mesh;
    EXPECT_FALSE(ReadRecord(mesh, bytes.mRecord, false));
    EXPECT_FALSE(mesh.IsCached());
}

// Serves blocks from the heap and logs what goes out and what comes back, with the delay asked
// for. Notify frees the block at once whatever the delay, so the logged addresses may be compared
// but not read through.
class CountingCache final : public ResourceCacheMemory
{
public:
    void* Query(uint32_t size) override
    {
        void* block = Heap::AllocateAligned(size, 64);
        mGiven.push_back(block);
        return block;
    }
    void Notify(void* block, int delay) override
    {
        mReturned.push_back({block, delay});
        Heap::Free(block);
    }
    std::vector<void*> mGiven;
    std::vector<std::pair<void*, int>> mReturned;
};

TEST(ConsoleSkinnedMeshTest, StreamedMeshCachesThroughTheEventsAndUnloadsWithTheDrawDelay)
{
    const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(MakeBentQuad(), true);
    ConsoleSkinnedMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, true));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
    CountingCache cache;
    Array<ReadChunk> chunks;
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0));
    ASSERT_EQ(chunks.GetCount(), 1);
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::Loading);
    // The copy stands in for the stream's read: the begin event supplies the destination, and the
    // data has to be there before the completion event, which turns its offsets into addresses.
    std::memcpy(chunks[0].mDestination, bytes.mBlock.data(), bytes.mBlock.size());
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 0));
    EXPECT_TRUE(mesh.IsCached());
    ExpectRelocated(mesh, bytes);

    mesh.SetLastDrawnFrame(10);
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamUnload, &chunks, 12));
    // The batch itself stays, but its tables lie in the block that was just handed back, so
    // pointers to them must not survive.
    EXPECT_EQ(mesh.GetBatches()[0]->mChainAddresses, nullptr);
    EXPECT_EQ(mesh.GetBatches()[0]->mBoneCounts, nullptr);
    ASSERT_EQ(cache.mReturned.size(), 1u);
    // Last drawn in frame 10 and unloaded in frame 12, the block is still held for 2 frames; the
    // next test gives a block back in frame 11 and expects 3.
    EXPECT_EQ(cache.mReturned[0].second, 2);
    EXPECT_FALSE(mesh.IsCached());
}

TEST(ConsoleSkinnedMeshTest, AStartLoadsAgainFromAnyStateAndLosesNoMemory)
{
    const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(MakeBentQuad(), true);
    ConsoleSkinnedMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, true));
    CountingCache cache;
    Array<ReadChunk> chunks;
    // The assertions that stop here leave only the lambda, so a failed load does not end the test
    // around it.
    auto load = [&](int32_t frame)
    {
        ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, frame));
        EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::Loading);
        // Begin events add to the list, as the double start further down shows, so a count of 1 on
        // the second load means that the first completion emptied it.
        ASSERT_EQ(chunks.GetCount(), 1);
        std::memcpy(chunks[0].mDestination, bytes.mBlock.data(), bytes.mBlock.size());
        ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, frame));
        EXPECT_TRUE(mesh.IsCached());
        ExpectRelocated(mesh, bytes);
    };
    load(0);
    void* first = cache.mGiven[0];
    mesh.SetLastDrawnFrame(10);
    {
        SCOPED_TRACE("a start while cached");
        load(11);
    }
    ASSERT_EQ(cache.mGiven.size(), 2u);
    // The first load's memory goes back once the new data is in, after the frames that may still draw it.
    ASSERT_EQ(cache.mReturned.size(), 1u);
    EXPECT_EQ(cache.mReturned[0].first, first);
    EXPECT_EQ(cache.mReturned[0].second, 3);

    // A start while loading lists more memory than there are blocks: the completion takes none of it, every listed
    // block goes back and the blocks keep what they held until the unload.
    SystemReportCapture reports;
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 11));
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 11));
    ASSERT_EQ(chunks.GetCount(), 2);
    EXPECT_FALSE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 11));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
    // One block from the reload plus the two that were just listed.
    EXPECT_EQ(cache.mReturned.size(), 3u);
    // The state says not cached, but the block still owns the memory of the second load, which is
    // why an unload has to follow.
    EXPECT_EQ(mesh.GetBlocks()[0]->mAddress, cache.mGiven[1]);
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamUnload, &chunks, 11));
    // Four blocks were given out, one for each begin event, and four have come back.
    ASSERT_EQ(cache.mReturned.size(), 4u);
    EXPECT_EQ(cache.mReturned[3].first, cache.mGiven[1]);
}

TEST(ConsoleSkinnedMeshTest, AMeshIsMadeCachedAndLaysItsTablesOutOnlyWhenTheFileDoesNotDefer)
{
    EXPECT_EQ(ConsoleSkinnedMesh().GetCacheState(), StaticMeshCacheState::Cached);

    struct Case
    {
        const char* name;
        bool streamed;
        bool deferred;
        StaticMeshCacheState state;
        bool laidOut;
    };
    // In the second case the mesh is cached while its tables are still null, so the cached state
    // alone does not promise that a batch can be used.
    const Case cases[] = {
        {"data with the record", false, false, StaticMeshCacheState::Cached, true},
        {"data with the record of a deferring file", false, true, StaticMeshCacheState::Cached, false},
        {"streamed data", true, true, StaticMeshCacheState::NotCached, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(MakeBentQuad(), c.streamed);
        ConsoleSkinnedMesh mesh;
        // The source is built here because ReadRecord does not pass the deferred argument.
        ConsoleStaticMeshByteSource source(bytes.mRecord.data(), bytes.mRecord.size(), c.streamed, c.deferred);
        ASSERT_TRUE(mesh.Read(source));
        EXPECT_EQ(mesh.GetCacheState(), c.state);
        ASSERT_EQ(mesh.GetBatches().GetCount(), 1);
        EXPECT_EQ(mesh.GetBatches()[0]->mChainAddresses != nullptr, c.laidOut);
    }
}

TEST(ConsoleSkinnedMeshTest, UnloadWithoutBlocksOnlyClearsTheTablesAndTheState)
{
    ConsoleSkinnedMesh mesh;
    PackedSkinnedMesh empty;
    ASSERT_TRUE(ReadRecord(mesh, WriteSkinnedMeshRecord(empty, false).mRecord, false));
    CountingCache cache;
    Array<ReadChunk> chunks;
    // The mesh was read as cached but has no block to hand back, so the event must succeed, change
    // the state and leave the cache alone.
    EXPECT_TRUE(mesh.HandleCacheEvent(cache, StreamUnload, &chunks, 0));
    EXPECT_FALSE(mesh.IsCached());
    EXPECT_TRUE(cache.mReturned.empty());
}

TEST(ConsoleSkinnedMeshTest, MovedBlockRebasesTablesChainsAndBoneTables)
{
    const SkinnedMeshRecordBytes bytes = WriteSkinnedMeshRecord(MakeBentQuad(), false);
    ConsoleSkinnedMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, false));
    ResourceMemoryBlock& block = *mesh.GetBlocks()[0];
    auto* copy = static_cast<uint8_t*>(Heap::AllocateAligned(block.mSize, 64));
    // The bytes are copied before the move is announced: Relocate is expected to leave the tables
    // pointing into the new block, and they must already be there.
    std::memcpy(copy, block.mAddress, block.mSize);
    // Kept because Relocate replaces the block's address and the old memory has to be freed
    // afterwards.
    uint8_t* old = block.mAddress;
    mesh.SetLastDrawnFrame(5);
    // A move without a destination returns 1 and must leave the block in place, since the next
    // call still names the old range. The real move returns 3, with the mesh last drawn in frame 5
    // and moved in frame 6.
    EXPECT_EQ(mesh.Relocate(MemoryMove{old, old + block.mSize, nullptr}, 0), 1);
    EXPECT_EQ(mesh.Relocate(MemoryMove{old, old + block.mSize, copy}, 6), 3);
    EXPECT_EQ(block.mAddress, copy);
    // The heap block of the record is the mesh's own: give the old one back and let the mesh free the copy.
    Heap::Free(old);
    ExpectRelocated(mesh, bytes);
}

TEST(ConsoleSkinnedBoneTest, PositionRowsMapQuantaCentresThroughBindTimesPose)
{
    Matrix4x4 bind = Matrix4x4::Identity;
    bind.SetRow3(3, Vector3(0.0f, -1.0f, 0.0f));
    Matrix4x4 pose = Matrix4x4::Identity;
    pose(0, 0) = 2.0f;
    pose(1, 1) = 2.0f;
    pose(2, 2) = 2.0f;
    pose.SetRow3(3, Vector3(10.0f, 0.0f, 0.0f));
    // The extents divided by 255 give the quanta 1, 2 and 3. The bone index 3 plays no part here,
    // because the bind and pose matrices are passed in directly.
    SkinnedBoneEntry entry{{0.0f, 0.0f, 0.0f}, 3, {255.0f, 510.0f, 765.0f}, 0x1234};
    float out[kSkinnedBoneQwords * 4];
    ComputeSkinnedBoneQwords(bind, pose, entry, out);
    // Quanta of 1, 2 and 3 units: q = (0, 10, 255) lies at (0.5, 21, 766.5) in bind space, (0.5, 20, 766.5) after
    // the bind matrix and (11, 40, 1533) after the pose.
    const float q[3] = {0.0f, 10.0f, 255.0f};
    const float expected[3] = {11.0f, 40.0f, 1533.0f};
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        // The first three rows scale the quanta and the fourth is the offset, which includes half
        // a quantum. For x that offset is 10 + 2 * 0.5 = 11, which is the whole result since q[0]
        // is 0.
        const float mapped = q[0] * out[c] + q[1] * out[4 + c] + q[2] * out[8 + c] + out[12 + c];
        EXPECT_NEAR(mapped, expected[c], 1e-3f);
    }
}

TEST(ConsoleSkinnedBoneTest, ARowZeroOfLengthTwoScalesTheNormalRowsByOneOver254)
{
    Matrix4x4 pose = Matrix4x4::Identity;
    // A rotation of 90 degrees about z, scaled by 2.
    pose(0, 0) = 0.0f;
    pose(0, 1) = 2.0f;
    pose(1, 0) = -2.0f;
    pose(1, 1) = 0.0f;
    pose(2, 2) = 2.0f;
    SkinnedBoneEntry entry{{0.0f, 0.0f, 0.0f}, 0, {1.0f, 1.0f, 1.0f}, 0xdeadbeef};
    float out[kSkinnedBoneQwords * 4];
    ComputeSkinnedBoneQwords(Matrix4x4::Identity, pose, entry, out);
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
        {
            SCOPED_TRACE(row * 4 + c);
            // The normal rows follow the four position rows, hence the start at float 16. Row 0 of
            // the pose is (0, 2, 0), of length 2, so its 2 becomes 2 / 254 = 1 / 127.
            EXPECT_FLOAT_EQ(out[16 + 4 * row + c], pose(row, c) / 254.0f);
        }
    }
    uint32_t word = 0;
    // Float 19 is the fourth one of the first normal row. It holds a plain word, so its bits are
    // copied out instead of being converted from a float.
    std::memcpy(&word, &out[19], 4);
    EXPECT_EQ(word, 0xdeadbeefu);
}

// Gives each test an empty list in 16-byte aligned memory, with a builder already started on it.
// The identity matrices serve as bind and as pose.
class SkinnedElementPacketTest : public ::testing::Test
{
protected:
    SkinnedElementPacketTest()
    {
        mList = static_cast<uint8_t*>(Heap::AllocateAligned(kListBytes, 16));
        mBuilder.Begin(mList, kListBytes);
    }
    ~SkinnedElementPacketTest() override { Heap::Free(mList); }

    // Takes a byte offset into the list, not a word index.
    uint32_t Word(uint32_t at) const
    {
        uint32_t word = 0;
        std::memcpy(&word, mList + at, 4);
        return word;
    }

    uint8_t* mList = nullptr;
    DisplayListBuilder mBuilder{};
    Matrix4x4 mMatrices[2] = {Matrix4x4::Identity, Matrix4x4::Identity};
};

TEST_F(SkinnedElementPacketTest, AnElementCallsItsChainThenUploadsSevenQuadwordsPerBone)
{
    // The first entry names bone 1 and the second bone 0, so the words 7 and 9 checked below show
    // that the upload follows the order of the entries, not of the bones.
    const SkinnedBoneEntry entries[2] = {{{0, 0, 0}, 1, {1, 1, 1}, 7}, {{0, 0, 0}, 0, {1, 1, 1}, 9}};
    ASSERT_TRUE(AppendSkinnedElement(mBuilder, 0x80123450, entries, 2, mMatrices, 2, mMatrices, 2));
    mBuilder.CloseTag();
    // CALL with the address's bit 31 cleared and no data, its VIF half zero.
    EXPECT_EQ((Word(0) >> kListTagIdShift) & 7, kListTagCall);
    EXPECT_EQ(Word(0) & 0xffff, 0u);
    EXPECT_EQ(Word(4), 0x00123450u);
    EXPECT_EQ(Word(8), 0u);
    EXPECT_EQ(Word(12), 0u);
    // CNT of 14 quadwords: STCYCL, then UNPACK V4-32 of 14 quadwords to 181, unsigned and relative to the buffer.
    EXPECT_EQ((Word(16) >> kListTagIdShift) & 7, kListTagCnt);
    EXPECT_EQ(Word(16) & 0xffff, 14u);
    EXPECT_EQ(Word(24), kVifStcycl44);
    EXPECT_EQ(Word(28), VifUnpackV4_32(14, kVifUnpackUnsigned | kVifUnpackAddTops | 0xB5));
    // Two 16-byte tags, then two bones of seven quadwords.
    EXPECT_EQ(mBuilder.GetBytesWritten(), 32u + 14u * 16u);
    // The first bone's normal row 0 carries its bone word.
    EXPECT_EQ(Word(32 + 4 * 16 + 12), 7u);
    // The second bone starts 7 quadwords on, so its first normal row is quadword 7 + 4 = 11, with
    // the word in the last 4 bytes.
    EXPECT_EQ(Word(32 + 11 * 16 + 12), 9u);
}

TEST_F(SkinnedElementPacketTest, AnElementNamingABoneBeyondTheSkeletonOrPoseAppendsNothing)
{
    const struct
    {
        uint32_t mBone;
        int mBindCount;
        // The index has to lie below both counts: the first case exceeds both, the second only the
        // bind matrices and the third only the pose.
        int mPoseCount;
    } cases[] = {{2, 2, 2}, {1, 1, 2}, {1, 2, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mBone);
        const SkinnedBoneEntry entry{{0, 0, 0}, c.mBone, {1, 1, 1}, 0};
        EXPECT_FALSE(
            AppendSkinnedElement(mBuilder, 0x1000, &entry, 1, mMatrices, c.mBindCount, mMatrices, c.mPoseCount));
        // Not even the call may be left behind, as the bones are to be checked before the first
        // write. The cases share one builder, so a partial append would show in the later ones
        // too.
        EXPECT_EQ(mBuilder.GetBytesWritten(), 0u);
    }
}

// The VIF traffic of a list as text, one item per tag or code that matters: "call", "ref" (a REF tag, its data
// unpacked by the code in the tag), "u<address>:<quadwords>" for an unpack, "m<address>" for a program start; NOPs,
// STCYCLs and the unpacked data are left out.
std::string DescribeList(const uint8_t* list, uint32_t bytes)
{
    std::string out;
    // Counts the data words of an unpack still to be passed over, so that they are not mistaken
    // for codes.
    uint32_t skip = 0;
    auto code = [&](uint32_t word)
    {
        if (skip > 0)
        {
            --skip;
            return;
        }
        const uint32_t command = word >> 24;
        if (command == (kVifMscal >> 24))
        {
            out += "m" + std::to_string(word & 0x7FF) + " ";
        }
        else if ((command & 0x60) == 0x60)
        {
            // The count has eight bits, and 0 stands for 256.
            const uint32_t qwords = ((word >> 16) & 0xFF) == 0 ? 256 : (word >> 16) & 0xFF;
            // The low ten bits are the address; the flags above them, such as the one for
            // buffer-relative addressing, are dropped.
            out += "u" + std::to_string(word & 0x3FF) + ":" + std::to_string(qwords) + " ";
            // Four words to a quadword holds for the V4-32 format, the one these lists use.
            skip = qwords * 4;
        }
    };
    for (uint32_t at = 0; at + 16 <= bytes;)
    {
        uint32_t words[4];
        std::memcpy(words, list + at, sizeof(words));
        const uint32_t kind = (words[0] >> kListTagIdShift) & 7;
        const uint32_t qwords = words[0] & 0xFFFF;
        at += 16;
        if (kind == kListTagCall)
        {
            // The chain is not followed, so the tests may pass an address with nothing behind it.
            out += "call ";
        }
        if (kind == kListTagRef)
        {
            out += "ref ";
        }
        code(words[2]);
        code(words[3]);
        if (kind == kListTagRef)
        {
            // The data of a REF tag lies at the address in the tag, not in the list, so the next
            // words here are another tag and must not be skipped.
            skip = 0;
            continue;
        }
        for (uint32_t i = 0; i < qwords * 4; ++i)
        {
            uint32_t word = 0;
            std::memcpy(&word, list + at + 4 * i, 4);
            code(word);
        }
        if (kind == kListTagCnt)
        {
            at += qwords * 16;
        }
    }
    return out;
}

TEST_F(SkinnedElementPacketTest, ParametersAndConstantsGoToBothBufferHalvesOnceThenOnlyTheProgramStarts)
{
    alignas(16) static float data[64 * 4] = {};
    const SkinnedBoneEntry entry{{0, 0, 0}, 0, {1, 1, 1}, 0};
    struct Case
    {
        const char* mName;
        bool mLightColours;
        bool mProjectors;
        int mElements;
        const char* mExpected;
    } cases[] = {
        {"plain", false, false, 3, "call u181:7 u440:3 u484:11 m100 call u181:7 u440:3 u484:11 m100 call u181:7 m100 "},
        {"light colours", true, false, 3,
         "call u181:7 u440:3 u484:11 m100 call u181:7 u440:3 u484:11 m100 call u181:7 u495:6 m100 "},
        {"projectors", false, true, 2,
         "call u181:7 u440:3 u484:11 m100 u440:5 ref u484:11 m140 call u181:7 m100 m140 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mBuilder.Begin(mList, kListBytes);
        // Read after Begin, so that the comparison at the end starts from the half this list began
        // on.
        const uint32_t buffer = mBuilder.mVu1Buffer;
        SkinnedBatchUploads uploads;
        uploads.mParameters = data;
        uploads.mParameterQwords = 3;
        uploads.mConstants = data;
        uploads.mConstantQwords = 11;
        uploads.mAmbientCube = data;
        uploads.mMaterialLightColors = c.mLightColours;
        uploads.mProgramStart = kVifMscal | 100;
        if (c.mProjectors)
        {
            uploads.mSecondStart = kVifMscal | 140;
            uploads.mSecondParameters = data;
            uploads.mSecondParameterQwords = 5;
        }
        // Shared by all elements of the case: these counts are what stops the uploads once both
        // halves have them.
        SkinnedUploadCounts counts;
        for (int i = 0; i < c.mElements; ++i)
        {
            ASSERT_TRUE(AppendSkinnedElement(mBuilder, 0x1000, &entry, 1, mMatrices, 1, mMatrices, 1));
            AppendSkinnedElementUploads(mBuilder, uploads, counts);
        }
        mBuilder.CloseTag();
        EXPECT_EQ(DescribeList(mList, mBuilder.GetBytesWritten()), c.mExpected);
        // One buffer switch per program start.
        const int starts = c.mElements * (c.mProjectors ? 2 : 1);
        // Three starts leave the builder on the other half, while the four of the projector case
        // bring it back.
        EXPECT_EQ(mBuilder.mVu1Buffer, starts % 2 == 0 ? buffer : buffer ^ kVu1BufferFlip);
    }
}

TEST_F(SkinnedElementPacketTest, TheParametersOfEachBatchReachBothHalvesWhileTheConstantsGoOncePerDraw)
{
    alignas(16) static float data[16 * 4] = {};
    const SkinnedBoneEntry entry{{0, 0, 0}, 0, {1, 1, 1}, 0};
    SkinnedBatchUploads uploads;
    uploads.mParameters = data;
    uploads.mParameterQwords = 2;
    uploads.mConstants = data;
    uploads.mConstantQwords = 10;
    uploads.mProgramStart = kVifMscal | 8;
    SkinnedUploadCounts counts;
    for (int batch = 0; batch < 2; ++batch)
    {
        // Only the parameter count starts again with a batch. Without this, the second batch would
        // send no parameters and run with those of the first; resetting the constants as well
        // would upload them again.
        counts.mParameters = 0;
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(AppendSkinnedElement(mBuilder, 0x1000, &entry, 1, mMatrices, 1, mMatrices, 1));
            AppendSkinnedElementUploads(mBuilder, uploads, counts);
        }
    }
    mBuilder.CloseTag();
    // Two elements with one start each cover both halves, so each batch sends its 2 parameter
    // quadwords twice, while the 10 constant quadwords appear only in the first batch.
    EXPECT_EQ(
        DescribeList(mList, mBuilder.GetBytesWritten()),
        "call u181:7 u440:2 u484:10 m8 call u181:7 u440:2 u484:10 m8 call u181:7 u440:2 m8 call u181:7 u440:2 m8 ");
}

} // namespace
