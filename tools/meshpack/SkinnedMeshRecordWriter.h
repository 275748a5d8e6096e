#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writes the extra data of a console skinned mesh record: one memory block holding every batch's element tables,
// then the bone tables (16-byte aligned, 32 bytes per bone) and the element chains, followed by the batch records and
// the flags. The data builders, the tests and the fuzzer's seeds use it.

struct PackedBone
{
    std::array<float, 3> mOrigin = {};
    uint32_t mBone = 0;
    std::array<float, 3> mExtent = {};
    uint32_t mBoneWord = 0;
};

struct PackedElement
{
    // A position-independent DMA chain (CNT tags ending with a RET tag), a multiple of 16 bytes.
    std::vector<uint8_t> mChain;
    std::vector<PackedBone> mBones;
};

struct PackedSkinnedBatch
{
    bool mFlag = false;
    uint32_t mValue = 0;
    // The material's index among the file's objects; 0 for none.
    uint32_t mMaterialReference = 0;
    std::vector<PackedElement> mElements;
};

struct PackedSkinnedMesh
{
    std::vector<PackedSkinnedBatch> mBatches;
    bool mLit = false;
    bool mDirectionalLights = false;
    bool mMaterialLightColors = false;
};

struct SkinnedMeshRecordBytes
{
    // The record's extra data, aligned from its first byte.
    std::vector<uint8_t> mRecord;
    // The block's data, also in the record unless it was written for streaming.
    std::vector<uint8_t> mBlock;
    // Empty when the record was written; otherwise why the engine would read another mesh, and nothing was written.
    std::string mError;
};

// The chain of the simplest element: a RET tag with no data.
std::vector<uint8_t> MakeEmptyElementChain();

// Lays the mesh out in one block and writes the record; with streamed set the block data is left out of the record. A
// mesh whose counts or table offsets do not fit their fields (16-bit element counts and table offsets, a byte per
// element's bone count) gives mError instead.
SkinnedMeshRecordBytes WriteSkinnedMeshRecord(const PackedSkinnedMesh& mesh, bool streamed);
