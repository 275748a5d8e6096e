#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writes the extra data of a console static mesh record: the memory blocks (block 0 starting with every batch's
// packet tables, then the packet chains), the batch records, the flags and the quantisation. Chains go to block 0
// while it has room, then to further blocks of at most the block limit. The data builders and the tests use it.

// A box in quantised coordinates: minimum x, y, z, then maximum x, y, z.
using PackedBox = std::array<int16_t, 6>;

struct PackedPacket
{
    // A position-independent DMA chain (CNT and RET tags), a multiple of 16 bytes.
    std::vector<uint8_t> mChain;
    PackedBox mBounds = {};
};

struct PackedBatch
{
    // The material's index among the file's objects; 0 for none.
    uint32_t mMaterialReference = 0;
    uint32_t mWord = 0;
    uint8_t mSpare = 0;
    uint8_t mKeyByte = 0;
    PackedBox mBox = {};
    std::vector<PackedPacket> mPackets;
};

struct PackedStaticMesh
{
    std::vector<PackedBatch> mBatches;
    bool mLit = false;
    bool mDirectionalLights = false;
    bool mMaterialLightColors = false;
    // Row after row; the last row is the origin.
    std::array<float, 16> mQuantisationMatrix = {};
    std::array<float, 4> mQuantisationQuadword = {};
};

struct StaticMeshRecordBytes
{
    // The record's extra data, aligned from its first byte.
    std::vector<uint8_t> mRecord;
    // The blocks' data, also in the record unless it was written for streaming.
    std::vector<std::vector<uint8_t>> mBlocks;
    // Empty when the record was written; otherwise why the engine would refuse the mesh, and nothing was written.
    std::string mError;
};

// A packet names its block in one byte.
constexpr size_t kMaxStaticMeshBlocks = 256;

// The chain of the simplest packet: a RET tag that only carries the clip-flag code.
std::vector<uint8_t> MakeEmptyPacketChain();

// Lays the mesh out in blocks of at most blockLimit bytes (block 0 may be larger when its tables need it) and writes
// the record; with streamed set the block data is left out of the record. A mesh the engine could not load (more
// blocks than a packet can name, more packets than a batch can count) gives mError instead.
StaticMeshRecordBytes WriteStaticMeshRecord(const PackedStaticMesh& mesh, uint32_t blockLimit, bool streamed);
