#pragma once

#include <cstdint>

// What the console mesh records (static and skinned) read alike: little-endian words and halves from their bytes,
// alignment of table offsets, and the walk over a stored DMA chain before it is trusted. A stored chain is
// position-independent: CNT tags that continue in place, ending with a RET tag, every tag's data wholly inside its
// block.

namespace ConsoleMeshBytes
{

inline constexpr uint32_t kChainQuadwordBytes = 16;
inline constexpr uint32_t kChainTagCnt = 1;
inline constexpr uint32_t kChainTagRet = 6;
inline constexpr uint32_t kChainTagIdShift = 28;
inline constexpr uint32_t kChainTagIdMask = 7;
inline constexpr uint32_t kChainTagQuadwordCountMask = 0xffff;

inline uint32_t LoadWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline uint16_t LoadHalf(const uint8_t* bytes)
{
    return static_cast<uint16_t>(uint16_t(bytes[0]) | uint16_t(bytes[1]) << 8);
}

// The alignment is a power of two.
inline uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// The end (from the block's start) of the stored chain at the offset, or 0 when none lies there.
inline uint64_t FindChainEnd(const uint8_t* block, uint32_t size, uint32_t offset)
{
    uint64_t position = offset;
    while (position + kChainQuadwordBytes <= size)
    {
        const uint32_t tag = LoadWord(block + position);
        const uint32_t id = (tag >> kChainTagIdShift) & kChainTagIdMask;
        const uint64_t quadwords = tag & kChainTagQuadwordCountMask;
        const uint64_t end = position + kChainQuadwordBytes + quadwords * kChainQuadwordBytes;
        if ((id != kChainTagCnt && id != kChainTagRet) || end > size)
        {
            return 0;
        }
        if (id == kChainTagRet)
        {
            return end;
        }
        position = end;
    }
    return 0;
}

inline bool IsValidChain(const uint8_t* block, uint32_t size, uint32_t offset)
{
    return FindChainEnd(block, size, offset) != 0;
}

} // namespace ConsoleMeshBytes
