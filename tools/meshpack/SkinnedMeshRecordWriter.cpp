/*
 * Serialises a packed skinned mesh in two passes over one block, then builds the record around it.
 * The first pass reserves each batch's element table and checks the limits; the second appends
 * bone tables and chains and writes their places back into the tables through tableAt. The record
 * comes last because it needs the finished block's size and the table offsets. Offsets count from
 * the block's start, not the record's, so they hold whether or not the block is embedded.
 */
#include "tools/meshpack/SkinnedMeshRecordWriter.h"

#include "tools/meshpack/RecordBytes.h"

#include <cstring>
#include <string>
#include <utility>

namespace
{

constexpr size_t kQuadword = 16;
constexpr size_t kTableAlignment = 4;
constexpr uint32_t kTagRetEmpty = 0x60000000;
// The record's fields: a batch's element count and table offset are 16 bits, an element's bone count a byte.
constexpr size_t kMaxHalf = 0xffff;
constexpr size_t kMaxElementBones = 0xff;

// Overwrites four bytes that must already exist, low byte first; it never grows the vector.
void SetWord(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutWord(out, bits);
}

} // namespace

// Four words make one quadword, which keeps the chain a multiple of 16 bytes.
std::vector<uint8_t> MakeEmptyElementChain()
{
    std::vector<uint8_t> chain;
    PutWord(chain, kTagRetEmpty);
    PutWord(chain, 0);
    PutWord(chain, 0);
    PutWord(chain, 0);
    return chain;
}

SkinnedMeshRecordBytes WriteSkinnedMeshRecord(const PackedSkinnedMesh& mesh, bool streamed)
{
    SkinnedMeshRecordBytes result;
    // Drops what the first pass has already put in the block, so a refused mesh carries only its
    // message.
    auto Refuse = [&result](std::string error)
    {
        result = SkinnedMeshRecordBytes();
        result.mError = std::move(error);
        return result;
    };
    std::vector<uint8_t>& block = result.mBlock;
    // The element tables of every batch first; their offsets are filled in once bone tables and chains have places.
    std::vector<size_t> tableAt;
    for (const PackedSkinnedBatch& batch : mesh.mBatches)
    {
        PadTo(block, kTableAlignment);
        tableAt.push_back(block.size());
        const size_t n = batch.mElements.size();
        if (n > kMaxHalf)
        {
            return Refuse("a batch has " + std::to_string(n) + " elements; its count holds " +
                          std::to_string(kMaxHalf));
        }
        // Tested after padding, so this is the value stored later: 65532 is the last start that
        // fits, 65536 is refused. The table itself may run past the limit.
        if (block.size() > kMaxHalf)
        {
            return Refuse("a batch's element table starts at " + std::to_string(block.size()) +
                          ", past what its offset holds");
        }
        // Parallel arrays, 11 bytes per element: n words for bone table offsets, n words for chain
        // offsets, 2n bytes left zero, n bone counts. With n = 3 the chain offsets start at byte
        // 12, the counts at 30, and the next table at 36.
        block.resize(block.size() + 11 * n, 0);
        for (size_t i = 0; i < n; ++i)
        {
            if (batch.mElements[i].mBones.size() > kMaxElementBones)
            {
                return Refuse("an element has " + std::to_string(batch.mElements[i].mBones.size()) +
                              " bones; its count holds " + std::to_string(kMaxElementBones));
            }
            block[tableAt.back() + 10 * n + i] = static_cast<uint8_t>(batch.mElements[i].mBones.size());
        }
    }
    for (size_t b = 0; b < mesh.mBatches.size(); ++b)
    {
        const PackedSkinnedBatch& batch = mesh.mBatches[b];
        const size_t n = batch.mElements.size();
        for (size_t i = 0; i < n; ++i)
        {
            const PackedElement& element = batch.mElements[i];
            PadTo(block, kQuadword);
            // An element without bones gets this same offset for its chain, as nothing is appended
            // in between.
            SetWord(block, tableAt[b] + 4 * i, static_cast<uint32_t>(block.size()));
            for (const PackedBone& bone : element.mBones)
            {
                // Each bone fills two quadwords, three floats and a word in each.
                for (float value : bone.mOrigin)
                {
                    PutFloat(block, value);
                }
                PutWord(block, bone.mBone);
                for (float value : bone.mExtent)
                {
                    PutFloat(block, value);
                }
                PutWord(block, bone.mBoneWord);
            }
            PadTo(block, kQuadword);
            SetWord(block, tableAt[b] + 4 * n + 4 * i, static_cast<uint32_t>(block.size()));
            block.insert(block.end(), element.mChain.begin(), element.mChain.end());
        }
    }
    PadTo(block, kQuadword);

    std::vector<uint8_t>& out = result.mRecord;
    PutWord(out, 1);
    // The size is written even when streamed, when the data itself is left out.
    PutWord(out, static_cast<uint32_t>(block.size()));
    if (!streamed)
    {
        out.insert(out.end(), block.begin(), block.end());
    }
    PadTo(out, kTableAlignment);
    PutWord(out, static_cast<uint32_t>(mesh.mBatches.size()));
    for (size_t b = 0; b < mesh.mBatches.size(); ++b)
    {
        const PackedSkinnedBatch& batch = mesh.mBatches[b];
        PadTo(out, kTableAlignment);
        out.push_back(batch.mFlag ? 1 : 0);
        out.push_back(0); // every table lies in block 0
        // The cast keeps the 16 bits: 40000 passes as -25536, both 0x9C40. The checks in the first
        // pass ensure nothing is cut off.
        PutHalf(out, static_cast<int16_t>(tableAt[b]));
        PutHalf(out, static_cast<int16_t>(batch.mElements.size()));
        PadTo(out, kTableAlignment);
        PutWord(out, batch.mValue);
        PutWord(out, batch.mMaterialReference);
        PadTo(out, kTableAlignment);
    }
    out.push_back(mesh.mLit ? 1 : 0);
    out.push_back(mesh.mDirectionalLights ? 1 : 0);
    out.push_back(mesh.mMaterialLightColors ? 1 : 0);
    PadTo(out, kTableAlignment);
    return result;
}
