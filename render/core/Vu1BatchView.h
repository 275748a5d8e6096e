#pragma once

#include "host/gs/Vu1.h"
#include "render/core/Vu1Memory.h"
#include "render/core/Vu1ModuleMath.h"

#include <cstdint>

// The current batch as the cull, mark and clip routines walk it: TOPS from vi03, the output buffer that the base word
// names, the vertex count from the batch header, the XYZ_OBJ positions and the constant block. Only module routines
// use it, inside a VU1 program run on the main thread.
//
// Every address it hands out is taken modulo the data memory, the output base is held to one of the two buffers and
// the vertex count to the batch limit, so a corrupt header, base word or clip range can never make a routine write
// outside the batch's output buffer.
class Vu1BatchView
{
public:
    explicit Vu1BatchView(Vu1& vu)
        : mVu(vu), mTops(vu.GetVi(kVuRegTops)), mBase(vu.Data(kVu1OutputBaseWordAddress).w[3] & kVu1OutputBuffer1)
    {
        // The modules loop while 3i is below H0.y.
        uint32_t bound = Header0().w[1];
        uint32_t count = bound / kVu1OutputVertexQwords + (bound % kVu1OutputVertexQwords != 0 ? 1 : 0);
        mCount = count < kVu1MaxBatchVertices ? count : kVu1MaxBatchVertices;
        mPositions = Header1().w[0];
    }

    Vu1& Vu() { return mVu; }
    uint32_t Tops() const { return mTops; }
    uint32_t Base() const { return mBase; }
    uint32_t Count() const { return mCount; }

    // TOPS-relative quadwords.
    Qword& At(uint32_t offset) { return mVu.Data(mTops + offset); }
    VuVector VectorAt(uint32_t offset) const { return mVu.GetVector(mTops + offset); }
    void LoadRows(uint32_t offset, VuVector rows[4]) const
    {
        for (uint32_t row = 0; row < 4; ++row)
        {
            rows[row] = VectorAt(offset + row);
        }
    }

    Qword& Header0() { return At(kVu1Header0); }
    Qword& Header1() { return At(kVu1Header1); }
    Qword& Constant(uint32_t n) { return At(kVu1Constants + n); }
    VuVector ConstantVector(uint32_t n) const { return VectorAt(kVu1Constants + n); }
    uint32_t ClipWord() { return Constant(kVuQClipWord).w[0]; }

    // Output vertex i of the current buffer.
    Qword& Output(uint32_t vertex, uint32_t which) { return mVu.Data(mBase + kVu1OutputVertexQwords * vertex + which); }
    uint32_t& MarkWord(uint32_t vertex) { return Output(vertex, kVu1OutputXyzf).w[3]; }

    // Vertex i's XYZ_OBJ position, from the header's component address or from another start.
    VuVector Position(uint32_t vertex) const { return PositionFrom(mPositions, vertex); }
    VuVector PositionFrom(uint32_t positions, uint32_t vertex) const
    {
        VuVector p = VectorAt(positions + vertex);
        p.w = 1.0f;
        return p;
    }
    uint32_t PositionsOffset() const { return mPositions; }

    // Takes vertex j into the clip range of q10: y the smallest 3j, z the largest, w the smallest XYZ_OBJ offset + j +
    // 3, so that the clip modules find the first marked vertex's position from w.
    void WidenClipRange(uint32_t vertex)
    {
        Qword& range = Constant(kVuQClipWord);
        int32_t slot = static_cast<int32_t>(kVu1OutputVertexQwords * vertex);
        int32_t position = static_cast<int32_t>(mPositions + vertex + kClipRangePositionBias);
        range.w[1] = static_cast<uint32_t>(Min(static_cast<int32_t>(range.w[1]), slot));
        range.w[2] = static_cast<uint32_t>(Max(static_cast<int32_t>(range.w[2]), slot));
        range.w[3] = static_cast<uint32_t>(Min(static_cast<int32_t>(range.w[3]), position));
    }

    // How far the clip range's w is ahead of the first marked vertex's XYZ_OBJ offset.
    static constexpr uint32_t kClipRangePositionBias = 3;

private:
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

    Vu1& mVu;
    uint32_t mTops;
    uint32_t mBase;
    uint32_t mCount = 0;
    uint32_t mPositions = 0;
};

// p times the matrix, p's w taken as 1.
inline VuVector VuTransform(const VuVector& p, const VuVector rows[4])
{
    return VuTransformPoint(p.x, p.y, p.z, rows);
}
