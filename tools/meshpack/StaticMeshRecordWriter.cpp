/*
 * Builds the record in two passes over the batches. The first reserves each batch's tables at the
 * head of block 0, the second places the chains and writes each one's offset and block index back
 * into those tables. Only then is the record put together, since it starts with the block count
 * and sizes, which are not known until the last chain is placed.
 */
#include "tools/meshpack/StaticMeshRecordWriter.h"

#include "tools/meshpack/RecordBytes.h"

#include <cstring>
#include <string>
#include <utility>

namespace
{

constexpr uint32_t kQuadword = 16;
constexpr uint32_t kTagRetEmpty = 0x60000000;
constexpr uint32_t kClipFlagsUnpack = 0x6501C1EE;
// A batch's packet count is stored in 16 bits.
constexpr size_t kMaxBatchPackets = 0xffff;

// Overwrites four bytes that must already exist, low byte first: 0x120 becomes 20 01 00 00.
void SetWord(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::vector<uint8_t> MakeEmptyPacketChain()
{
    std::vector<uint8_t> chain;
    PutWord(chain, kTagRetEmpty);
    PutWord(chain, 0);
    PutWord(chain, 0);
    PutWord(chain, kClipFlagsUnpack);
    return chain;
}

StaticMeshRecordBytes WriteStaticMeshRecord(const PackedStaticMesh& mesh, uint32_t blockLimit, bool streamed)
{
    StaticMeshRecordBytes result;
    // Drops whatever was built so far, so a refused mesh returns no blocks and no record, only the
    // error.
    auto Refuse = [&result](std::string error)
    {
        result = StaticMeshRecordBytes();
        result.mError = std::move(error);
        return result;
    };
    // Block 0 exists even for a mesh without batches, which is then written as one block of size
    // 0.
    result.mBlocks.emplace_back();
    std::vector<uint8_t>& first = result.mBlocks[0];
    // Tables first; the address and block-index entries are filled in once the chains have places.
    struct TablePlace
    {
        size_t mAddresses;
        size_t mBlocks;
    };
    std::vector<TablePlace> places;
    for (const PackedBatch& batch : mesh.mBatches)
    {
        if (batch.mPackets.size() > kMaxBatchPackets)
        {
            return Refuse("a batch has " + std::to_string(batch.mPackets.size()) + " packets; its count holds " +
                          std::to_string(kMaxBatchPackets));
        }
        // A batch takes 17 table bytes per packet: 4 for the address, 12 for the bounds, 1 for the
        // block index. With 3 packets the parts start at 0, 12 and 48 and end at 51, so the next
        // batch's addresses start at 52.
        PadTo(first, 4);
        TablePlace place;
        place.mAddresses = first.size();
        first.resize(first.size() + 4 * batch.mPackets.size());
        for (const PackedPacket& packet : batch.mPackets)
        {
            for (int16_t value : packet.mBounds)
            {
                PutHalf(first, value);
            }
        }
        place.mBlocks = first.size();
        first.resize(first.size() + batch.mPackets.size());
        places.push_back(place);
    }
    PadTo(first, kQuadword);
    for (size_t b = 0; b < mesh.mBatches.size(); ++b)
    {
        const PackedBatch& batch = mesh.mBatches[b];
        for (size_t j = 0; j < batch.mPackets.size(); ++j)
        {
            const std::vector<uint8_t>& chain = batch.mPackets[j].mChain;
            std::vector<uint8_t>* target = &result.mBlocks.back();
            // An empty block takes its first chain whatever the length. With a limit of 1024, a
            // block holding 960 bytes still takes a chain of 64, but one of 80 opens the next
            // block.
            if (!target->empty() && target->size() + chain.size() > blockLimit)
            {
                result.mBlocks.emplace_back();
                target = &result.mBlocks.back();
            }
            const size_t blockIndex = result.mBlocks.size() - 1;
            if (blockIndex >= kMaxStaticMeshBlocks)
            {
                return Refuse("the mesh needs more than " + std::to_string(kMaxStaticMeshBlocks) +
                              " blocks; raise the block size");
            }
            // The address is the chain's offset within its own block, so it is taken before the
            // chain is appended. Block 0 is looked up anew because adding a block may move the
            // vectors and leave the earlier reference dangling.
            SetWord(result.mBlocks[0], places[b].mAddresses + 4 * j, static_cast<uint32_t>(target->size()));
            result.mBlocks[0][places[b].mBlocks + j] = static_cast<uint8_t>(blockIndex);
            target->insert(target->end(), chain.begin(), chain.end());
            PadTo(*target, kQuadword);
        }
    }

    std::vector<uint8_t>& out = result.mRecord;
    PutWord(out, static_cast<uint32_t>(result.mBlocks.size()));
    for (const std::vector<uint8_t>& block : result.mBlocks)
    {
        PutWord(out, static_cast<uint32_t>(block.size()));
    }
    if (!streamed)
    {
        for (const std::vector<uint8_t>& block : result.mBlocks)
        {
            out.insert(out.end(), block.begin(), block.end());
        }
    }
    PadTo(out, 4);
    PutWord(out, static_cast<uint32_t>(mesh.mBatches.size()));
    for (const PackedBatch& batch : mesh.mBatches)
    {
        PutWord(out, batch.mMaterialReference);
        PutWord(out, batch.mWord);
        const uint16_t count = static_cast<uint16_t>(batch.mPackets.size());
        // Counts above 32767 turn negative here but keep their 16 bits.
        PutHalf(out, static_cast<int16_t>(count));
        out.push_back(batch.mSpare);
        out.push_back(batch.mKeyByte);
        for (int16_t value : batch.mBox)
        {
            PutHalf(out, value);
        }
    }
    out.push_back(mesh.mLit ? 1 : 0);
    out.push_back(mesh.mDirectionalLights ? 1 : 0);
    out.push_back(mesh.mMaterialLightColors ? 1 : 0);
    PadTo(out, 4);
    for (float value : mesh.mQuantisationMatrix)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        PutWord(out, bits);
    }
    for (float value : mesh.mQuantisationQuadword)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        PutWord(out, bits);
    }
    return result;
}
