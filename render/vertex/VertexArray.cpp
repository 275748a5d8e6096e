/*
 * Keeps vertex components as separate streams, one after another in a single 16-byte aligned heap
 * block. The constructor turns the format word into element sizes and marks the streams present,
 * then Resize gives them their offsets and memory; later calls of Resize take the same path and
 * carry the old vertices over. An offset of -1 marks an absent stream throughout. Writers such as
 * MoveVertices work between Lock and Unlock through the mapped pointer, which Resize clears.
 */
#include "render/vertex/VertexArray.h"

#include "base/system/Heap.h"
#include "base/system/Report.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
constexpr uint32_t kQwordBytes = 16;
constexpr uint32_t kFloatBytes = 4;
constexpr uint32_t kPositionBytes = 3 * kFloatBytes;
constexpr uint32_t kPositionWBytes = 4 * kFloatBytes;
constexpr uint32_t kNormalBytes = 3 * kFloatBytes;
constexpr uint32_t kDiffuseBytes = 4;
constexpr uint32_t kAlphaBytes = 1;
constexpr uint32_t kDimensionCodeBits = 2;
constexpr uint32_t kDimensionCodeMask = 0x3;

// Rounds a stream up to whole quadwords so that the next one starts aligned: 5 vertices of 12
// bytes are 60 bytes and take 64.
uint32_t StreamBytes(uint32_t elementSize, int32_t vertexCount)
{
    return (elementSize * uint32_t(vertexCount) + kQwordBytes - 1) & ~(kQwordBytes - 1);
}
} // namespace

constinit RttiNode VertexArray::StaticRttiNode("VertexArray", int32_t(sizeof(VertexArray)), false,
                                               &RttiNode::EmptyLazyInit);

// Code 0 means two floats, so a format with no dimension bits set gets plain S and T pairs. Bits
// above the code are masked off, which lets callers pass a merely shifted format word.
uint32_t VertexArray::TexCoordElementSize(uint32_t dimensionCode)
{
    switch (dimensionCode & kDimensionCodeMask)
    {
        case 1:
            return kFloatBytes;
        case 2:
            return 3 * kFloatBytes;
        case 3:
            return 4 * kFloatBytes;
        default:
            return 2 * kFloatBytes;
    }
}

// The count starts at 0 for Resize to see a change. Asked for 0 vertices, or a refused number, the
// array has no block and GetStream returns null.
VertexArray::VertexArray(int32_t vertexCount, uint32_t format, uint32_t usage)
    : mFormat(format), mUsage(usage), mVertexCount(0), mMappedData(nullptr),
      mDataSize(-1), mElementSizes{}, mLock{0, 0, 0}, mAlignedData(nullptr), mDataBlock(nullptr)
{
    std::fill(std::begin(mStreamOffsets), std::end(mStreamOffsets), -1);
    auto select = [this](int stream, uint32_t size)
    {
        // Zero only marks the stream as present; Resize works out the real offset.
        mStreamOffsets[stream] = 0;
        mElementSizes[stream] = uint8_t(size);
    };

    uint32_t positionKind = format >> kVertexFormatPositionKindShift & kVertexFormatPositionKindMask;
    if (positionKind == kVertexPositionKindFourFloats)
    {
        select(kVertexStreamPositionW, kPositionWBytes);
    }
    else
    {
        select(kVertexStreamPosition, kPositionBytes);
        if (positionKind >= kVertexPositionKindFirstWeighted)
        {
            // The first weighted kind has one weight of 4 bytes, the next has two in 8 bytes, and
            // so on.
            select(kVertexStreamBlendWeights, (positionKind - kVertexPositionKindFirstWeighted + 1) * kFloatBytes);
        }
    }
    if (format & kVertexFormatNormal)
    {
        select(kVertexStreamNormal, kNormalBytes);
    }
    if (format & kVertexFormatDiffuse)
    {
        select(kVertexStreamDiffuse, kDiffuseBytes);
    }

    uint32_t alphaStreams = format >> kVertexFormatAlphaCountShift & kVertexFormatAlphaCountMask;
    uint32_t sets = format & kVertexFormatSetCountMask;
    if (alphaStreams > uint32_t(kVertexMaxAlphaStreams) || sets > uint32_t(kVertexMaxTexCoordSets))
    {
        ReportUnder("Renderer",
                    "Vertex format 0x%08X asks for %u texture-coordinate sets and %u alpha streams; an array holds at "
                    "most %d and %d, the rest are left out",
                    format, sets, alphaStreams, kVertexMaxTexCoordSets, kVertexMaxAlphaStreams);
        alphaStreams = std::min(alphaStreams, uint32_t(kVertexMaxAlphaStreams));
        sets = std::min(sets, uint32_t(kVertexMaxTexCoordSets));
    }
    for (uint32_t i = 0; i < alphaStreams; ++i)
    {
        select(kVertexStreamAlpha0 + int(i), kAlphaBytes);
    }
    for (uint32_t i = 0; i < sets; ++i)
    {
        // Two bits per set: the code of set 2 lies 4 bits above that of set 0.
        uint32_t code = format >> (kVertexFormatDimensionShift + kDimensionCodeBits * i);
        select(kVertexStreamTexCoord0 + int(i), TexCoordElementSize(code));
    }
    mLock.mFlags = kVertexLockInitial;
    Resize(vertexCount);
}

VertexArray::~VertexArray()
{
    Heap::Free(mDataBlock);
}

VertexArray* VertexArray::Create(int32_t vertexCount, uint32_t format, uint32_t usage)
{
    return new VertexArray(vertexCount, format, usage);
}

// A refused count leaves the array as it was. A successful change moves the data to a new block,
// so stream pointers obtained earlier must be fetched again.
void VertexArray::Resize(int32_t vertexCount)
{
    if (vertexCount == mVertexCount)
    {
        return;
    }
    if (vertexCount < 0 || vertexCount > kVertexArrayMaxVertices)
    {
        ReportUnder("Renderer", "A vertex array of %d vertices is refused: it holds 0 to %d", vertexCount,
                    kVertexArrayMaxVertices);
        return;
    }
    int32_t offsets[kVertexStreamCount];
    uint32_t total = 0;
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        offsets[s] = -1;
        if (mStreamOffsets[s] >= 0)
        {
            // Streams follow in the order of their numbers: two 12-byte streams of 5 vertices land
            // at 0 and 64, for a total of 128.
            offsets[s] = int32_t(total);
            total += StreamBytes(mElementSizes[s], vertexCount);
        }
    }
    // At least one quadword is requested, so an array shrunk to 0 vertices still has a block.
    uint8_t* block = static_cast<uint8_t*>(Heap::AllocateAligned(std::max(total, kQwordBytes), kQwordBytes));
    int32_t kept = std::min(mVertexCount, vertexCount);
    if (mAlignedData)
    {
        for (int s = 0; s < kVertexStreamCount; ++s)
        {
            if (offsets[s] >= 0)
            {
                // The rounded size can include padding but stays inside both blocks, as kept
                // exceeds neither count and both layouts round alike. Vertices beyond kept are not
                // filled in here.
                std::memcpy(block + offsets[s], mAlignedData + mStreamOffsets[s], StreamBytes(mElementSizes[s], kept));
            }
        }
    }
    // Must come after the copy, which still reads the old block by its old offsets.
    std::copy(std::begin(offsets), std::end(offsets), std::begin(mStreamOffsets));
    Heap::Free(mDataBlock);
    mDataBlock = block;
    mAlignedData = block;
    mDataSize = int32_t(total);
    mVertexCount = vertexCount;
    mMappedData = nullptr;
}

void VertexArray::Lock(uint32_t flags)
{
    if (mLock.Lock(flags))
    {
        Map();
    }
}

void VertexArray::Unlock(uint32_t flags)
{
    if (mLock.Unlock(flags))
    {
        Unmap();
    }
}

void VertexArray::MoveVertices(int32_t destination, int32_t source, int32_t count)
{
    if (count <= 0)
    {
        return;
    }
    // Comparing with the count subtracted avoids the overflow that destination + count could have;
    // a count above the array's makes the right side negative and is refused too.
    if (destination < 0 || source < 0 || destination > mVertexCount - count || source > mVertexCount - count)
    {
        ReportUnder("Renderer", "Moving %d vertices from %d to %d of a vertex array of %d is refused", count, source,
                    destination, mVertexCount);
        return;
    }
    Lock(kVertexLockBoth);
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        if (uint8_t* stream = GetMappedStream(s))
        {
            uint32_t size = mElementSizes[s];
            // The two ranges may overlap, as when vertices shift up by one, hence memmove.
            std::memmove(stream + uint32_t(destination) * size, stream + uint32_t(source) * size,
                         uint32_t(count) * size);
        }
    }
    Unlock(kVertexLockBoth);
}

const uint8_t* VertexArray::GetStream(int stream) const
{
    return mAlignedData && mStreamOffsets[stream] >= 0 ? mAlignedData + mStreamOffsets[stream] : nullptr;
}

// Unlike GetStream this needs a mapping, so it returns null when the array is not mapped as well
// as for an absent stream.
uint8_t* VertexArray::GetMappedStream(int stream) const
{
    return mMappedData && mStreamOffsets[stream] >= 0 ? mMappedData + mStreamOffsets[stream] : nullptr;
}
