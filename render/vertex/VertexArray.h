#pragma once

#include "base/containers/RttiNode.h"
#include "render/vertex/ArrayLock.h"

#include <cstdint>

// The vertices of one primitive as planar streams (position, weights, normal, colour, texture-coordinate sets, alpha
// values), each on a 16-byte boundary of one heap block, chosen once by the format word given at construction; only
// the vertex count changes later. Readers and writers reach a stream through the mapped data while the array is
// locked; the primitive renderer reads through the aligned data. Main thread only; the array owns its data block.
//
// The format word and the vertex count may come from files: texture-coordinate sets beyond 7 and alpha streams
// beyond 4 (the 19 stream slots hold no more) are reported and left out, and a vertex count outside
// 0..kVertexArrayMaxVertices is reported and refused (the array keeps what it had). The usage word is stored, never
// read.

// Stream slots.
constexpr int kVertexStreamCount = 19;
constexpr int kVertexStreamPosition = 0;     // x, y, z floats
constexpr int kVertexStreamPositionW = 1;    // x, y, z, w floats (position kind 2)
constexpr int kVertexStreamBlendWeights = 2; // 1 to 5 floats (position kinds 3-7)
constexpr int kVertexStreamNormal = 6;       // x, y, z floats
constexpr int kVertexStreamDiffuse = 7;      // bytes blue, green, red, alpha
constexpr int kVertexStreamTexCoord0 = 8;    // set i at 8 + i, 1 to 4 floats
constexpr int kVertexStreamAlpha0 = 15;      // alpha value i at 15 + i, one byte
constexpr int kVertexMaxTexCoordSets = 7;
constexpr int kVertexMaxAlphaStreams = 4;

// The format word.
constexpr uint32_t kVertexFormatSetCountMask = 0xF;
constexpr uint32_t kVertexFormatDiffuse = 0x20;
constexpr uint32_t kVertexFormatNormal = 0x40;
constexpr uint32_t kVertexFormatPositionKindShift = 7;
constexpr uint32_t kVertexFormatPositionKindMask = 0x7;
constexpr uint32_t kVertexFormatAlphaCountShift = 13;
constexpr uint32_t kVertexFormatAlphaCountMask = 0x7;
constexpr uint32_t kVertexFormatDimensionShift = 16;
// Position kinds: 2 the four-float position; 3 to 7 positions with 1 to 5 blend weights.
constexpr uint32_t kVertexPositionKindFourFloats = 2;
constexpr uint32_t kVertexPositionKindFirstWeighted = 3;

// Lock flags.
constexpr uint32_t kVertexLockRead = ArrayLock::kRead;
constexpr uint32_t kVertexLockWrite = ArrayLock::kWrite;
constexpr uint32_t kVertexLockBoth = ArrayLock::kBoth;
// What construction stores in the lock flags (bit 4, which the arrays never look at).
constexpr uint32_t kVertexLockInitial = 16;

// The most vertices (and indices) an array holds: a 16-bit index names every one of them.
constexpr int32_t kVertexArrayMaxVertices = 65536;

class VertexArray
{
public:
    static RttiNode StaticRttiNode;

    VertexArray(int32_t vertexCount, uint32_t format, uint32_t usage);
    ~VertexArray();
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;

    // The renderer's factory.
    static VertexArray* Create(int32_t vertexCount, uint32_t format, uint32_t usage);

    // Makes room for vertexCount vertices, keeping the first min(old, new) of every stream; the array is left
    // unmapped. The same count changes nothing.
    void Resize(int32_t vertexCount);
    // flags: kVertexLockRead, kVertexLockWrite or both. The first lock maps; the unlock that ends the last unmaps.
    void Lock(uint32_t flags);
    void Unlock(uint32_t flags);
    void Map() { mMappedData = mAlignedData; }
    void Unmap() { mMappedData = nullptr; }
    // Moves count vertices of every stream from source to destination (the ranges may overlap).
    void MoveVertices(int32_t destination, int32_t source, int32_t count);

    uint32_t GetFormat() const { return mFormat; }
    uint32_t GetUsage() const { return mUsage; }
    int32_t GetVertexCount() const { return mVertexCount; }
    int32_t GetDataSize() const { return mDataSize; }
    uint32_t GetLockFlags() const { return mLock.mFlags; }
    uint8_t* GetMappedData() const { return mMappedData; }
    uint8_t* GetAlignedData() const { return mAlignedData; }
    bool HasStream(int stream) const { return mStreamOffsets[stream] >= 0; }
    int32_t GetStreamOffset(int stream) const { return mStreamOffsets[stream]; }
    uint32_t GetElementSize(int stream) const { return mElementSizes[stream]; }
    // The stream's first element through the aligned data (the primitive renderer's view), null when absent or
    // before the first Resize.
    const uint8_t* GetStream(int stream) const;
    // The stream's first element through the mapped data: null unless locked and the stream exists.
    uint8_t* GetMappedStream(int stream) const;

    // Bytes of one texture-coordinate element for a dimension code: 0 two floats, 1 one, 2 three, 3 four.
    static uint32_t TexCoordElementSize(uint32_t dimensionCode);

private:
    uint32_t mFormat;
    uint32_t mUsage;
    int32_t mVertexCount;
    uint8_t* mMappedData;
    int32_t mStreamOffsets[kVertexStreamCount];
    int32_t mDataSize;
    uint8_t mElementSizes[kVertexStreamCount];
    ArrayLock mLock;
    uint8_t* mAlignedData;
    uint8_t* mDataBlock;
};
