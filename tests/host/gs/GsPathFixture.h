#pragma once

#include "base/system/Heap.h"
#include "host/gs/Dmac.h"
#include "host/gs/Gif.h"
#include "host/gs/Gs.h"
#include "host/gs/Vif1.h"
#include "host/gs/Vu1.h"
#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/GuestMemory.h"
#include "tests/support/HostReportCapture.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The front half of the graphics path wired to a GS, with recorders of what reaches the GIF and of the reports.
namespace gstest
{
// Everything the GIF receives, path by path.
struct GifRecord
{
    GifPath mPath;
    // 't' tag, 'r' register, 'i' image, 'e' error.
    char mKind;
    uint64_t mValue;   // register value, image quadwords, tag NLOOP
    uint32_t mAddress; // register address, tag FLG
};

class GifRecorder : public GifObserver
{
public:
    void OnGifTag(GifPath path, const GifTagInfo& tag) override
    {
        mRecords.push_back({path, 't', tag.mNloop, tag.mFlg});
    }
    void OnGifRegister(GifPath path, uint32_t address, uint64_t value) override
    {
        mRecords.push_back({path, 'r', value, address});
    }
    void OnGifImage(GifPath path, uint32_t qwords) override { mRecords.push_back({path, 'i', qwords, 0}); }
    void OnGifError(GifPath path, const char*) override { mRecords.push_back({path, 'e', 0, 0}); }

    // The register writes that arrived on a path, as (address, value).
    std::vector<std::pair<uint32_t, uint64_t>> Registers(GifPath path) const
    {
        std::vector<std::pair<uint32_t, uint64_t>> result;
        for (const GifRecord& record : mRecords)
        {
            if (record.mPath == path && record.mKind == 'r')
            {
                result.emplace_back(record.mAddress, record.mValue);
            }
        }
        return result;
    }

    std::vector<GifRecord> mRecords;
};

// The reports of the lowest layer while it lives; the graphics tests read them as one text (Text()).
using ReportCapture = HostReportCapture;

struct Path
{
    Path() { gif.SetObserver(&recorder); }
    HostGsRegisters registers = {};
    Gs gs;
    Gif gif{gs};
    Vu1 vu1{gif};
    Vif1 vif1{vu1, gif, registers};
    Dmac dmac{registers, vif1, gif};
    GifRecorder recorder;
};

inline std::unique_ptr<Path> MakePath()
{
    ReportCapture::Clear();
    return std::make_unique<Path>();
}

// A block of guest memory (the heap's arena) written quadword by quadword: DMA tags, VIF words, data.
class GuestBuffer
{
public:
    explicit GuestBuffer(size_t bytes) : mBytes(bytes)
    {
        mData = static_cast<uint8_t*>(Heap::AllocateAligned(bytes, 16));
        std::memset(mData, 0, bytes);
    }
    ~GuestBuffer() { Heap::Free(mData); }
    GuestBuffer(const GuestBuffer&) = delete;
    GuestBuffer& operator=(const GuestBuffer&) = delete;

    uint8_t* Data() { return mData; }
    // The DMA address of a byte offset.
    uint32_t Address(size_t offset) const { return DmaAddr(mData + offset); }
    size_t GetPosition() const { return mPosition; }
    void Seek(size_t offset) { mPosition = offset; }

    // A DMA tag quadword: the tag's low 64 bits (ID, count, address) and two VIF words.
    size_t Tag(uint32_t id, uint32_t qwords, uint32_t address = 0, uint32_t word2 = 0, uint32_t word3 = 0)
    {
        Align();
        size_t at = mPosition;
        Word(id << 28 | qwords);
        Word(address);
        Word(word2);
        Word(word3);
        return at;
    }
    void Word(uint32_t word)
    {
        std::memcpy(mData + mPosition, &word, 4);
        mPosition += 4;
    }
    void Words(std::initializer_list<uint32_t> words)
    {
        for (uint32_t word : words)
        {
            Word(word);
        }
    }
    void Align()
    {
        while (mPosition % 16)
        {
            Word(0);
        }
    }

private:
    uint8_t* mData;
    size_t mBytes;
    size_t mPosition = 0;
};

// Starts a VIF1 source chain with tag transfer at the address, as the renderer does (CHCR 0x145).
inline void StartVif1Chain(Path& path, uint32_t address)
{
    path.dmac.WriteQwc(DmaChannel::Vif1, 0);
    path.dmac.WriteTadr(DmaChannel::Vif1, address);
    path.dmac.WriteChcr(DmaChannel::Vif1, 0x145);
}
} // namespace gstest
