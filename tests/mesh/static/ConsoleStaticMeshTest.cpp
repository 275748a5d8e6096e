/*
 * Checks how a static mesh is read back from a written record and then carried through load,
 * unload, abort and move. Helpers build a small packed mesh, the writer turns it into a record and
 * block bytes, and the mesh reads the record. Read unstreamed, the mesh has its packet tables at
 * once; read streamed, the tables stay null until StreamBegin has listed destinations, the block
 * bytes have been copied there and StreamComplete has accepted them. Expected addresses come from
 * the writer's block bytes, which still hold plain offsets. Refusals are judged by return value,
 * mesh state and captured reports.
 */
#include "mesh/static/ConsoleStaticMesh.h"

#include "base/system/Heap.h"
#include "core/streaming/Resource.h"
#include "host/system/GuestMemory.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/meshpack/StaticMeshRecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Block limit in bytes (32768) under which the cube's tables and chains fit one block; tests that
// want several blocks pass 112 instead.
constexpr uint32_t kLargeBlock = 0x8000;

// A packet chain with data: a CNT tag carrying one quadword, then the RET tag with the clip-flag code.
std::vector<uint8_t> MakeDataChain()
{
    // Three quadwords: the CNT tag at byte 0, its data at 16, the RET tag at 32. After a CNT tag
    // the DMA reads its next tag right behind the data, so the RET tag has to stand at exactly 16
    // + 16.
    std::vector<uint8_t> chain(48, 0);
    // Tag id 1 (CNT) sits in bits 28 to 30, the quadword count 1 in the low 16 bits.
    const uint32_t cnt = 0x10000001;
    std::memcpy(chain.data(), &cnt, 4);
    const std::vector<uint8_t> ret = MakeEmptyPacketChain();
    std::memcpy(chain.data() + 32, ret.data(), ret.size());
    return chain;
}

// The bounds depend on the index, so a table read with the wrong stride or order shows up: packet
// 3 gets the minimum (3, 4, 2) and the maximum (3, 4, 5).
PackedPacket MakePacket(int16_t index, std::vector<uint8_t> chain = MakeEmptyPacketChain())
{
    PackedPacket packet;
    packet.mChain = std::move(chain);
    packet.mBounds = {index, static_cast<int16_t>(index + 1), 2, 3, 4, 5};
    return packet;
}

// One batch of six packets: the cube of the sample data has one face per packet.
PackedStaticMesh MakeCube()
{
    PackedStaticMesh mesh;
    PackedBatch batch;
    batch.mWord = 0x12345678;
    batch.mKeyByte = StaticMeshBatch::kKeyByteExtraFlag;
    batch.mBox = {-100, -100, -100, 100, 100, 100};
    for (int16_t i = 0; i < 6; ++i)
    {
        // Even packets get the empty chain and odd ones the 48-byte chain, so both kinds pass
        // through the writer and the reader's chain checks.
        batch.mPackets.push_back(MakePacket(i, i % 2 == 0 ? MakeEmptyPacketChain() : MakeDataChain()));
    }
    mesh.mBatches.push_back(batch);
    mesh.mLit = true;
    // The first and last of the sixteen values are set, which lets the read-back check both ends
    // of the matrix.
    mesh.mQuantisationMatrix[0] = 0.5f;
    mesh.mQuantisationMatrix[15] = 1.0f;
    mesh.mQuantisationQuadword = {0.5f, 0.25f, 0.125f, 1.0f};
    return mesh;
}

// The tests pass the same streamed flag here as to the writer, because the record's form depends
// on it.
bool ReadRecord(ConsoleStaticMesh& mesh, const std::vector<uint8_t>& record, bool streamed)
{
    ConsoleStaticMeshByteSource source(record.data(), record.size(), streamed);
    return mesh.Read(source);
}

// Every packet address is its chain's guest address in the block its index names, at the offset the writer chose.
void ExpectRelocated(const ConsoleStaticMesh& mesh, const StaticMeshRecordBytes& bytes)
{
    // The tables of the batches lie in block 0, even when the chains they point to are in later
    // blocks.
    const uint8_t* first = mesh.GetBlocks()[0]->mAddress;
    for (const StaticMeshBatch* batch : mesh.GetBatches())
    {
        // Checked before the pointer is used below. A failed ASSERT ends only this helper; the
        // calling test goes on.
        ASSERT_NE(batch->mPacketAddresses, nullptr);
        // Byte position of this batch's address table within block 0; it is 0 for the first batch
        // and 20 for a second one that follows a one-packet batch.
        const size_t tables = reinterpret_cast<const uint8_t*>(batch->mPacketAddresses) - first;
        for (uint32_t j = 0; j < batch->mPacketCount; ++j)
        {
            // The loaded table has been overwritten with addresses, so the offset is taken from
            // the writer's copy at the same position: packet 3 of the first batch reads bytes 12
            // to 15.
            uint32_t offset = 0;
            std::memcpy(&offset, bytes.mBlocks[0].data() + tables + 4 * j, 4);
            // The offset counts from the start of the block that holds the chain, not from block
            // 0, so the block index has to be looked up first.
            const uint8_t* block = mesh.GetBlocks()[batch->mPacketBlocks[j]]->mAddress;
            EXPECT_EQ(batch->mPacketAddresses[j], GuestAddr(block + offset)) << "packet " << j;
        }
    }
}

// Memory of the streaming side for the cache events: heap blocks, with one request refused on demand.
class FakeCacheMemory : public ResourceCacheMemory
{
public:
    // Blocks are freed here and nowhere else, including those already given back, so a returned
    // block's address stays comparable with the entries in mHeld until the cache goes.
    ~FakeCacheMemory() override
    {
        for (void* block : mHeld)
        {
            Heap::Free(block);
        }
    }
    void* Query(uint32_t size) override
    {
        // The count is raised before the comparison, so requests are numbered from 1. A refused
        // request counts too but leaves no entry in mHeld.
        if (++mQueries == mRefuseQuery)
        {
            return nullptr;
        }
        void* block = Heap::AllocateAligned(size, 64);
        mHeld.push_back(block);
        return block;
    }
    // Records the return without freeing; freeing here as well would release the block a second
    // time in the destructor.
    void Notify(void* block, int delayFrames) override { mGivenBack.push_back({block, delayFrames}); }

    // Number of the one request to refuse, counted from 1; with 0 none is refused. Requests after
    // the refused one are served again.
    int mRefuseQuery = 0;
    int mQueries = 0;
    std::vector<void*> mHeld;
    // Returned blocks with the delay in frames passed for them, in the order of their return.
    std::vector<std::pair<void*, int>> mGivenBack;
};

// Fills the listed memory with the blocks' bytes, as the streaming manager's reads would.
void DeliverBlocks(const Array<ReadChunk>& chunks, const StaticMeshRecordBytes& bytes)
{
    // Chunk i receives block i, so the list must still be in the order StreamBegin filled it and
    // hold no more entries than the writer made blocks.
    for (int i = 0; i < chunks.GetCount(); ++i)
    {
        std::memcpy(chunks[i].mDestination, bytes.mBlocks[i].data(), bytes.mBlocks[i].size());
    }
}

TEST(ConsoleStaticMeshTest, CubeRecordLoadsCachedWithItsTablesRelocated)
{
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), kLargeBlock, false);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, false));

    EXPECT_TRUE(mesh.IsCached());
    ASSERT_EQ(mesh.GetBlocks().GetCount(), 1);
    ASSERT_EQ(mesh.GetBatches().GetCount(), 1);
    const StaticMeshBatch& batch = *mesh.GetBatches()[0];
    EXPECT_EQ(batch.mWord, 0x12345678u);
    EXPECT_EQ(batch.mPacketCount, 6);
    EXPECT_EQ(batch.mKeyByte, StaticMeshBatch::kKeyByteExtraFlag);
    EXPECT_EQ(batch.mBox.mMin[0], -100);
    EXPECT_EQ(batch.mBox.mMax[2], 100);
    const uint8_t* first = mesh.GetBlocks()[0]->mAddress;
    // Six packets give 6 x 4 = 24 bytes of addresses, then 6 x 12 = 72 bytes of bounds, then one
    // block index byte per packet from byte 96, so the tables end at byte 102.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.mPacketAddresses), first);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.mPacketBounds), first + 24);
    EXPECT_EQ(batch.mPacketBlocks, first + 24 + 72);
    EXPECT_EQ(batch.mPacketBounds[3].mMin[0], 3);
    EXPECT_EQ(batch.mPacketBounds[3].mMin[1], 4);
    EXPECT_EQ(batch.mPacketBounds[3].mMax[2], 5);
    ExpectRelocated(mesh, bytes);
    EXPECT_TRUE(mesh.IsLit());
    EXPECT_FALSE(mesh.HasDirectionalLights());
    float matrix[16];
    // Copied out as raw floats, so the comparison depends on the stored order of the values and
    // not on the matrix type's accessors.
    std::memcpy(matrix, &mesh.GetQuantisationMatrix(), sizeof(matrix));
    EXPECT_EQ(matrix[0], 0.5f);
    EXPECT_EQ(matrix[15], 1.0f);
    float quadword[4];
    std::memcpy(quadword, mesh.GetQuantisationQuadword(), sizeof(quadword));
    EXPECT_EQ(quadword[1], 0.25f);
}

TEST(ConsoleStaticMeshTest, TablesOfConsecutiveBatchesStartOnFourByteBoundaries)
{
    PackedStaticMesh source;
    source.mBatches.resize(2);
    // A single packet leaves the tables at a length that is no multiple of 4. Four packets would
    // take 4 x 17 = 68 bytes, and the padding before the next batch would not show.
    source.mBatches[0].mPackets.push_back(MakePacket(0));
    source.mBatches[1].mPackets.push_back(MakePacket(1));
    source.mBatches[1].mPackets.push_back(MakePacket(2));
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(source, kLargeBlock, false);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, false));

    const uint8_t* first = mesh.GetBlocks()[0]->mAddress;
    // 4 + 12 + 1 bytes for the one-packet batch; the next address table waits for the next multiple of 4.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(mesh.GetBatches()[0]->mPacketBlocks), first + 16);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(mesh.GetBatches()[1]->mPacketAddresses), first + 20);
    ExpectRelocated(mesh, bytes);
}

TEST(ConsoleStaticMeshTest, ChainsInLaterBlocksGetThoseBlocksAddresses)
{
    PackedStaticMesh source = MakeCube();
    // Two chains per block at most: the six chains spread over several blocks.
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(source, 112, false);
    // Without several blocks, looking up a chain's block would never be put to the test.
    ASSERT_GT(bytes.mBlocks.size(), 2u);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, false));
    EXPECT_EQ(mesh.GetBlocks().GetCount(), static_cast<int>(bytes.mBlocks.size()));
    ExpectRelocated(mesh, bytes);
}

// Flags and quantisation follow the batch list in the record, so they must be found even when that
// list is empty. Such a mesh counts as cached although it has no packets.
TEST(ConsoleStaticMeshTest, MeshWithoutBatchesStillReadsItsFlagsAndQuantisation)
{
    PackedStaticMesh source;
    source.mDirectionalLights = true;
    source.mMaterialLightColors = true;
    source.mQuantisationQuadword = {1.0f, 2.0f, 3.0f, 4.0f};
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(source, kLargeBlock, false);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, false));
    EXPECT_TRUE(mesh.IsCached());
    EXPECT_TRUE(mesh.HasDirectionalLights());
    EXPECT_TRUE(mesh.HasMaterialLightColors());
    float quadword[4];
    std::memcpy(quadword, mesh.GetQuantisationQuadword(), sizeof(quadword));
    EXPECT_EQ(quadword[3], 4.0f);
}

TEST(ConsoleStaticMeshTest, EveryTruncationOfTheRecordIsRefusedAndLeavesNothing)
{
    SystemReportCapture reports;
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), kLargeBlock, false);
    // Starts at length 0, an empty record, and stops one byte short of the full one. A fresh mesh
    // per length keeps leftovers of one refusal out of the next.
    for (size_t length = 0; length < bytes.mRecord.size(); ++length)
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> truncated(bytes.mRecord.begin(), bytes.mRecord.begin() + length);
        ConsoleStaticMesh mesh;
        EXPECT_FALSE(ReadRecord(mesh, truncated, false));
        EXPECT_FALSE(mesh.IsCached());
        EXPECT_TRUE(mesh.GetBlocks().IsEmpty());
        EXPECT_TRUE(mesh.GetBatches().IsEmpty());
    }
}

void SetWord(std::vector<uint8_t>& record, size_t at, uint32_t value)
{
    // Copies bytes because the position need not be aligned for a 32-bit access; the caller must
    // leave four bytes from there to the record's end.
    std::memcpy(&record[at], &value, 4);
}

// Where block 0's bytes begin in a record with one block.
constexpr size_t kFirstBlockInRecord = 8;

// The packet count is found from the record's end: before the 80 bytes of quantisation, the 3 flag
// bytes and the 12-byte box come 4 bytes that start with the count. Raised from 6 to 255, it asks
// for 255 x 17 = 4335 bytes of tables instead of 102, which would run over the chains.
TEST(ConsoleStaticMeshTest, TablesAndChainsThatLeaveTheirBlocksAreRefusedNotPatched)
{
    struct Case
    {
        const char* mName;
        // Changes the written record: block 0 of the cube starts at kFirstBlockInRecord, its tables at its start.
        void (*mChange)(std::vector<uint8_t>& record);
    };
    // The record begins with the block count at byte 0 and the block's size at byte 4; block 0
    // follows at 8, starting with packet 0's offset. There 0x10000 exceeds the 0x8000 limit, 0 is
    // aligned but falls on the tables, and adding 4 breaks the multiple of 16. Byte 8 + 24 + 72 is
    // packet 0's block index, where 1 is already one past the only block.
    const Case cases[] = {
        {"offset past the block", [](std::vector<uint8_t>& r) { SetWord(r, kFirstBlockInRecord, 0x10000); }},
        {"offset inside the tables", [](std::vector<uint8_t>& r) { SetWord(r, kFirstBlockInRecord, 0); }},
        {"offset off a quadword", [](std::vector<uint8_t>& r) { r[kFirstBlockInRecord] += 4; }},
        {"block index past the list", [](std::vector<uint8_t>& r) { r[kFirstBlockInRecord + 24 + 72] = 1; }},
        {"chain with a CALL tag",
         [](std::vector<uint8_t>& r)
         {
             // Packet 0's entry is still an offset from the start of block 0, so its chain begins
             // at 8 + offset in the record.
             uint32_t offset = 0;
             std::memcpy(&offset, &r[kFirstBlockInRecord], 4);
             // Tag id 5 is CALL, which would send the DMA on to an address named in the tag
             // instead of ending the chain.
             SetWord(r, kFirstBlockInRecord + offset, 0x50000000);
         }},
        {"chain without the clip-flag code",
         [](std::vector<uint8_t>& r)
         {
             uint32_t offset = 0;
             std::memcpy(&offset, &r[kFirstBlockInRecord], 4);
             // The last word of the tag's quadword carries the clip-flag code, and 0 there is a
             // VIF NOP. The tag itself remains a valid RET, so the missing code is the only reason
             // to refuse.
             SetWord(r, kFirstBlockInRecord + offset + 12, 0);
         }},
        {"chain whose data runs past the block",
         [](std::vector<uint8_t>& r)
         {
             uint32_t offset = 0;
             std::memcpy(&offset, &r[kFirstBlockInRecord], 4);
             // Tag id 6 is RET, here with a count of 0xffff: 65535 quadwords are 1048560 bytes,
             // while a block has at most 32768.
             SetWord(r, kFirstBlockInRecord + offset, 0x6000ffff);
         }},
        {"packet count past the tables", [](std::vector<uint8_t>& r) { r[r.size() - 80 - 3 - 12 - 4] = 0xff; }},
        {"block count larger than the record", [](std::vector<uint8_t>& r) { SetWord(r, 0, 200); }},
        {"block larger than the record", [](std::vector<uint8_t>& r) { SetWord(r, 4, 0x7fffffff); }},
    };
    SystemReportCapture reports;
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), kLargeBlock, false);
    // The unchanged record is read first, which shows that each refusal below comes from the
    // change made to it.
    ConsoleStaticMesh sound;
    ASSERT_TRUE(ReadRecord(sound, bytes.mRecord, false));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> record = bytes.mRecord;
        c.mChange(record);
        ConsoleStaticMesh mesh;
        // The captured reports are shared state; without clearing, the report of an earlier case
        // would satisfy the check below.
        SystemReportCapture::Clear();
        EXPECT_FALSE(ReadRecord(mesh, record, false));
        EXPECT_FALSE(mesh.IsCached());
        EXPECT_FALSE(SystemReportCapture::Reports().empty());
    }
}

// The report names the kind of mesh and where its record went wrong.
TEST(ConsoleStaticMeshTest, ARefusedRecordIsReportedWithWhereItWentWrong)
{
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), kLargeBlock, false);
    ASSERT_EQ(bytes.mBlocks.size(), 1u);
    // The batch count starts here. Cut at this point it is missing altogether; with 6 more bytes
    // the count of 1 is complete, but only 2 bytes are left for the batch it announces.
    const size_t blocksEnd = kFirstBlockInRecord + bytes.mBlocks[0].size();
    std::vector<uint8_t> unfit = bytes.mRecord;
    uint32_t offset = 0;
    std::memcpy(&offset, &unfit[kFirstBlockInRecord], 4);
    SetWord(unfit, kFirstBlockInRecord + offset + 12, 0);
    const struct
    {
        const char* mReport;
        std::vector<uint8_t> mRecord;
    } cases[] = {
        {"the mesh record ends before its batch count",
         std::vector<uint8_t>(bytes.mRecord.begin(), bytes.mRecord.begin() + long(blocksEnd))},
        {"the mesh record's batch count is larger than the record can hold",
         std::vector<uint8_t>(bytes.mRecord.begin(), bytes.mRecord.begin() + long(blocksEnd + 6))},
        {"the mesh record ends before its quantisation",
         std::vector<uint8_t>(bytes.mRecord.begin(), bytes.mRecord.end() - 1)},
        {"the mesh's packet tables do not fit its blocks", unfit},
    };
    SystemReportCapture reports;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mReport);
        SystemReportCapture::Clear();
        ConsoleStaticMesh mesh;
        EXPECT_FALSE(ReadRecord(mesh, c.mRecord, false));
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport));
    }
}

TEST(ConsoleStaticMeshTest, StreamedMeshCachesThroughTheEventsAndUnloadsWithTheDrawDelay)
{
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), 112, true);
    ConsoleStaticMesh mesh;
    // A streamed record is accepted without its packet data: the block sizes are known, which
    // gives the memory size below, but there are no tables to point at yet.
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, true));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
    EXPECT_EQ(mesh.GetBatches()[0]->mPacketAddresses, nullptr);
    uint32_t total = 0;
    for (const std::vector<uint8_t>& block : bytes.mBlocks)
    {
        total += static_cast<uint32_t>(block.size());
    }
    EXPECT_EQ(mesh.GetMemorySize(), total);

    FakeCacheMemory cache;
    Array<ReadChunk> chunks;
    EXPECT_FALSE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 0)) << "data before a load was started";
    EXPECT_EQ(mesh.GetBatches()[0]->mPacketAddresses, nullptr);

    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::Loading);
    ASSERT_EQ(chunks.GetCount(), mesh.GetBlocks().GetCount());
    // The refused start must also leave the chunk list alone, because the delivery below still
    // uses the list from the first start.
    EXPECT_FALSE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0)) << "a second start while loading";
    DeliverBlocks(chunks, bytes);
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 0));
    EXPECT_TRUE(mesh.IsCached());
    EXPECT_TRUE(chunks.IsEmpty());
    ExpectRelocated(mesh, bytes);

    struct Case
    {
        int32_t mLastDrawn;
        int32_t mNow;
        int mDelay;
    };
    // The delay is what remains of 4 frames since the last draw, and never below 0: drawn at 98
    // and unloaded at 100 leaves 4 - 2 = 2, while drawn at 90 gives 0 rather than -6.
    const Case cases[] = {{100, 100, 4}, {90, 100, 0}, {98, 100, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLastDrawn);
        // The first case finds the mesh cached from the load above; each later one has to load it
        // again after the previous unload.
        if (!mesh.IsCached())
        {
            ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0));
            DeliverBlocks(chunks, bytes);
            ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 0));
        }
        // Cleared so that the count and delays below cover this unload only.
        cache.mGivenBack.clear();
        mesh.SetLastDrawnFrame(c.mLastDrawn);
        ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamUnload, &chunks, c.mNow));
        EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
        // The tables live in block 0, so the pointers into it have to go when the block is given
        // back.
        EXPECT_EQ(mesh.GetBatches()[0]->mPacketAddresses, nullptr);
        ASSERT_EQ(cache.mGivenBack.size(), bytes.mBlocks.size());
        for (const auto& given : cache.mGivenBack)
        {
            EXPECT_EQ(given.second, c.mDelay);
        }
        for (const ResourceMemoryBlock* block : mesh.GetBlocks())
        {
            EXPECT_EQ(block->mAddress, nullptr);
        }
    }
}

TEST(ConsoleStaticMeshTest, AFailedLoadLeavesTheRecordsOwnDataWithTheMesh)
{
    SystemReportCapture reports;
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), 112, false);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, false));
    ASSERT_TRUE(mesh.IsCached());
    FakeCacheMemory cache;
    Array<ReadChunk> chunks;
    // Unloading keeps the heap blocks that came with the record; a load whose delivery does not match the blocks
    // must not drop them either.
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamUnload, &chunks, 0));
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0));
    // Emptying the list makes its length differ from the number of blocks, which StreamComplete
    // has to notice.
    chunks.Clear(false);
    EXPECT_FALSE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 0));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
    for (const ResourceMemoryBlock* block : mesh.GetBlocks())
    {
        EXPECT_NE(block->mAddress, nullptr);
        EXPECT_FALSE(block->mFromCache);
    }
    // One report, from the failed completion; the unload and the start before it must stay silent.
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
}

TEST(ConsoleStaticMeshTest, RefusedSecondBlockGivesTheFirstBackAndStaysNotCached)
{
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), 112, true);
    // With at least three blocks there is one left to ask for after the refusal; a start that
    // carried on would be served again and give back more than one block.
    ASSERT_GE(bytes.mBlocks.size(), 3u);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, true));
    FakeCacheMemory cache;
    cache.mRefuseQuery = 2;
    Array<ReadChunk> chunks;
    EXPECT_FALSE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
    EXPECT_TRUE(chunks.IsEmpty());
    ASSERT_EQ(cache.mGivenBack.size(), 1u);
    // Only the first request was granted before the refusal, so mHeld[0] is the block to expect.
    // Its delay is 0 because nothing can have been drawn from it.
    EXPECT_EQ(cache.mGivenBack[0].first, cache.mHeld[0]);
    EXPECT_EQ(cache.mGivenBack[0].second, 0);
}

TEST(ConsoleStaticMeshTest, StreamedDataThatFailsItsChecksIsGivenBackUnused)
{
    SystemReportCapture reports;
    StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), kLargeBlock, true);
    // The first packet's offset points past its block.
    const uint32_t outside = 0x10000;
    // Only the separate block bytes are changed, not the record, so Read succeeds and the fault
    // first comes to light when StreamComplete checks the delivered data.
    std::memcpy(bytes.mBlocks[0].data(), &outside, 4);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, true));
    FakeCacheMemory cache;
    Array<ReadChunk> chunks;
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0));
    DeliverBlocks(chunks, bytes);
    EXPECT_FALSE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 0));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
    EXPECT_EQ(mesh.GetBatches()[0]->mPacketAddresses, nullptr);
    EXPECT_EQ(cache.mGivenBack.size(), 1u);
    EXPECT_EQ(mesh.GetBlocks()[0]->mAddress, nullptr);
}

// Heap blocks that came with the record were never obtained from the cache memory, so unloading
// changes the state but leaves them in place and notifies nobody.
TEST(ConsoleStaticMeshTest, UnloadNeverHandsHeapBlocksOfARecordToTheProvider)
{
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), kLargeBlock, false);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, false));
    FakeCacheMemory cache;
    Array<ReadChunk> chunks;
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamUnload, &chunks, 0));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
    EXPECT_TRUE(cache.mGivenBack.empty());
    EXPECT_NE(mesh.GetBlocks()[0]->mAddress, nullptr) << "kept until the mesh goes";
}

TEST(ConsoleStaticMeshTest, AbortGivesEveryListedBlockBackAtOnce)
{
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), 112, true);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, true));
    FakeCacheMemory cache;
    Array<ReadChunk> chunks;
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0));
    // Aborting while loading returns one block for each listed chunk and empties the list, so no
    // destination of the dropped load stays behind.
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamAbort, &chunks, 0));
    EXPECT_EQ(mesh.GetCacheState(), StaticMeshCacheState::NotCached);
    EXPECT_TRUE(chunks.IsEmpty());
    EXPECT_EQ(cache.mGivenBack.size(), bytes.mBlocks.size());
    EXPECT_FALSE(mesh.HandleCacheEvent(cache, 7, &chunks, 0)) << "an unknown event";
}

TEST(ConsoleStaticMeshTest, MovedFirstBlockRebasesTablesAndItsChainsOnly)
{
    const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(MakeCube(), 112, true);
    ConsoleStaticMesh mesh;
    ASSERT_TRUE(ReadRecord(mesh, bytes.mRecord, true));
    FakeCacheMemory cache;
    Array<ReadChunk> chunks;
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamBegin, &chunks, 0));
    // With a null destination the call only asks whether the block may move: 0 means no, anything
    // else yes. While loading, the pending reads still target the listed addresses.
    EXPECT_EQ(mesh.Relocate(MemoryMove{chunks[0].mDestination, nullptr, nullptr}, 0), 0) << "loading: no move";
    DeliverBlocks(chunks, bytes);
    ASSERT_TRUE(mesh.HandleCacheEvent(cache, StreamComplete, &chunks, 0));
    ASSERT_NE(mesh.Relocate(MemoryMove{mesh.GetBlocks()[0]->mAddress, nullptr, nullptr}, 0), 0) << "cached: may move";

    const StaticMeshBatch& batch = *mesh.GetBatches()[0];
    // Saved beforehand, because Relocate rewrites the table entries of chains in the moved block.
    std::vector<uint32_t> before(batch.mPacketAddresses, batch.mPacketAddresses + batch.mPacketCount);
    uint8_t* oldStart = mesh.GetBlocks()[0]->mAddress;
    const uint32_t size = mesh.GetBlocks()[0]->mSize;
    auto* copy = static_cast<uint8_t*>(Heap::AllocateAligned(size, 64));
    // Handing the copy to the cache's list has it freed together with the queried blocks.
    cache.mHeld.push_back(copy);
    // The bytes must be in place before Relocate is called: the copied table still holds the old
    // addresses, which the call then adjusts in the copy.
    std::memcpy(copy, oldStart, size);
    mesh.SetLastDrawnFrame(50);
    // The result is again the rest of the 4 frames: last drawn at 50 and moved at 51 leaves 3.
    EXPECT_EQ(mesh.Relocate(MemoryMove{oldStart, oldStart + size, copy}, 51), 3);

    EXPECT_EQ(mesh.GetBlocks()[0]->mAddress, copy);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.mPacketAddresses), copy);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.mPacketBounds), copy + 24);
    EXPECT_EQ(batch.mPacketBlocks, copy + 96);
    for (uint32_t j = 0; j < batch.mPacketCount; ++j)
    {
        SCOPED_TRACE(j);
        if (batch.mPacketBlocks[j] == 0)
        {
            // A chain in the moved block keeps its distance from the block's start, so its address
            // shifts by the difference between the new and the old start.
            EXPECT_EQ(batch.mPacketAddresses[j], before[j] - GuestAddr(oldStart) + GuestAddr(copy));
        }
        else
        {
            // Chains in other blocks have not moved; shifting them too would point them outside
            // their blocks.
            EXPECT_EQ(batch.mPacketAddresses[j], before[j]);
        }
    }
}

} // namespace
