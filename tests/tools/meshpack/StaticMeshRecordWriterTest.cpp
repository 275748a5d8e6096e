#include "tools/meshpack/StaticMeshRecordWriter.h"

#include "mesh/static/ConsoleStaticMesh.h"
#include "tools/meshpack/RecordBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr uint32_t kQuadword = 16;
constexpr uint32_t kTagCnt = 0x10000000;

// A valid chain of the given size (a multiple of 16, at least 32): a CNT tag over zero quadwords, then the empty RET.
std::vector<uint8_t> MakeChain(uint32_t bytes)
{
    std::vector<uint8_t> chain;
    PutWord(chain, kTagCnt | (bytes / kQuadword - 2));
    chain.resize(bytes - kQuadword, 0);
    const std::vector<uint8_t> end = MakeEmptyPacketChain();
    chain.insert(chain.end(), end.begin(), end.end());
    return chain;
}

PackedStaticMesh MakeMesh(const std::vector<size_t>& packetsPerBatch, const std::vector<uint8_t>& chain)
{
    PackedStaticMesh mesh;
    for (size_t packets : packetsPerBatch)
    {
        PackedBatch batch;
        batch.mPackets.resize(packets);
        for (PackedPacket& packet : batch.mPackets)
        {
            packet.mChain = chain;
        }
        mesh.mBatches.push_back(std::move(batch));
    }
    return mesh;
}

struct WriterCase
{
    const char* mName;
    std::vector<size_t> mPacketsPerBatch;
    uint32_t mChainBytes;
    uint32_t mBlockLimit;
    // Empty when the record must be written and load; otherwise a piece of the expected error.
    const char* mError;
};

TEST(StaticMeshRecordWriterTest, WritesOnlyRecordsTheEngineLoads)
{
    // A block holds the tables and no chain of this size, so every chain opens a block of its own.
    constexpr uint32_t kFullBlock = 0x2000;
    constexpr uint32_t kLargeBlock = 0x1000000;
    const WriterCase cases[] = {
        {"every packet's block index fits a byte", {255}, kFullBlock, kFullBlock, ""},
        {"a packet needs block 256", {256}, kFullBlock, kFullBlock, "blocks"},
        {"batches together need block 256", {100, 156}, kFullBlock, kFullBlock, "blocks"},
        {"a batch counts all its packets", {0xffff}, kQuadword * 2, kLargeBlock, ""},
        {"a batch has more packets than its count holds", {0x10000}, kQuadword * 2, kLargeBlock, "packets"},
    };
    for (const WriterCase& row : cases)
    {
        SCOPED_TRACE(row.mName);
        const StaticMeshRecordBytes bytes =
            WriteStaticMeshRecord(MakeMesh(row.mPacketsPerBatch, MakeChain(row.mChainBytes)), row.mBlockLimit, false);
        if (*row.mError != '\0')
        {
            EXPECT_NE(bytes.mError.find(row.mError), std::string::npos) << bytes.mError;
            EXPECT_TRUE(bytes.mRecord.empty());
            continue;
        }
        ASSERT_EQ(bytes.mError, "");
        ConsoleStaticMesh mesh;
        ConsoleStaticMeshByteSource source(bytes.mRecord.data(), bytes.mRecord.size(), false);
        ASSERT_TRUE(mesh.Read(source));
        EXPECT_TRUE(mesh.IsCached());
    }
}

} // namespace
