#pragma once

#include "base/system/Assert.h"
#include "host/gs/Vu1.h"
#include "render/core/Vu1Memory.h"
#include "render/core/Vu1ModuleMath.h"
#include "render/core/VuModuleId.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// What a module routine sees of the batch it runs on: TOPS (vi03), the output buffer named by the output base word
// and the other one, the batch header, the component streams, the constant block with the clip word, clip range and
// fog state, the parameter pointer (vi02) and the screen matrix (vf28-vf31). Every module routine (start, shade,
// combined, cull, mark and clip) uses it, inside one routine call on the main thread.
//
// The header words, the output base word and the clip range come from the display list and from mesh files, so
// nothing here trusts them: every address is taken modulo the data memory, the output base is held to one of the two
// buffers (0 or 512), and every loop end is bounded by the 60 vertices an output buffer holds, so a routine stays
// inside VU1 memory and its own buffer and always ends, whatever the batch says.

// Colours and alphas on the GS scale: 128 is full intensity and full opacity.
constexpr int32_t kVuFullAlpha = 128;
constexpr int32_t kVuUnlitColour = 128;

// A quadword's words as floats or as a vector, and back.
inline float VuQwordFloat(const Qword& q, int field)
{
    return VuWordToFloat(q.w[field & 3]);
}

inline VuVector VuQwordVector(const Qword& q)
{
    return {VuWordToFloat(q.w[0]), VuWordToFloat(q.w[1]), VuWordToFloat(q.w[2]), VuWordToFloat(q.w[3])};
}

inline void VuSetQwordXyz(Qword& q, float x, float y, float z)
{
    q.w[0] = VuFloatToWord(x);
    q.w[1] = VuFloatToWord(y);
    q.w[2] = VuFloatToWord(z);
}

// A word read as the 32-bit signed integer the modules' integer data is.
inline int32_t VuWordInt(uint32_t word)
{
    return static_cast<int32_t>(word);
}

// ITOF0: a 32-bit integer word as a float.
inline float VuWordItof(uint32_t word)
{
    return static_cast<float>(VuWordInt(word));
}

// ITOF0 of a quadword's four integer words.
inline VuVector VuQwordItof(const Qword& q)
{
    return {VuWordItof(q.w[0]), VuWordItof(q.w[1]), VuWordItof(q.w[2]), VuWordItof(q.w[3])};
}

// An integer result stored as a data word (two's complement).
inline uint32_t VuIntWord(int32_t value)
{
    return static_cast<uint32_t>(value);
}

// clamp(value, low, high) with a NaN passed through (the conversions turn it into 0).
inline float VuClamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// The vertices a loop walks for a header bound of 3 x count (H0.y or H0.z), bounded by the output buffer.
inline uint32_t VuLoopVertices(uint32_t bound)
{
    uint32_t vertices = bound / kVu1OutputVertexQwords + (bound % kVu1OutputVertexQwords != 0 ? 1u : 0u);
    return std::min(vertices, kVu1MaxBatchVertices);
}

class Vu1ModuleBatch
{
public:
    // The base word's other bits are dropped: the modules that flip it only ever write 0 or 512, and a corrupt word
    // must not move the buffer over the batch data of either half.
    explicit Vu1ModuleBatch(Vu1& vu)
        : mVu(vu), mTops(vu.GetVi(kVuRegTops)), mBase(vu.Data(kVu1OutputBaseWordAddress).w[3] & kVu1OutputBuffer1)
    {
        for (uint32_t row = 0; row < 4; ++row)
        {
            mScreen[row] = vu.GetVf(kVuRegScreenMatrix + row);
        }
    }

    Vu1& GetVu() const { return mVu; }
    uint32_t Tops() const { return mTops; }
    // B, the output buffer this pass writes; B', the one the previous pass wrote.
    uint32_t Base() const { return mBase; }
    uint32_t OtherBase() const { return mBase ^ kVu1OutputBuffer1; }

    // TOPS-relative quadwords.
    Qword& At(uint32_t offset) const { return mVu.Data(mTops + offset); }
    // Four TOPS-relative quadwords as the rows of a matrix.
    void LoadRows(uint32_t offset, VuVector rows[4]) const
    {
        for (uint32_t row = 0; row < 4; ++row)
        {
            rows[row] = mVu.GetVector(mTops + offset + row);
        }
    }
    uint32_t Header0(int field) const { return At(kVu1Header0).w[field & 3]; }
    uint32_t Header1(int field) const { return At(kVu1Header1).w[field & 3]; }
    VuVector Constant(uint32_t n) const { return mVu.GetVector(mTops + kVu1Constants + n); }
    Qword& ConstantQword(uint32_t n) const { return At(kVu1Constants + n); }

    // n (H0.x) as a count of output vertices, and the loop ends: H0.y (one vertex per step) and H0.z (four per step).
    uint32_t VertexCount() const { return std::min(Header0(0), kVu1MaxBatchVertices); }
    uint32_t SingleStepEnd() const { return VuLoopVertices(Header0(1)); }
    uint32_t FourStepEnd() const { return VuLoopVertices(Header0(2)); }

    // Output vertex quadwords (which = kVu1OutputStq, kVu1OutputRgba or kVu1OutputXyzf).
    Qword& Output(uint32_t vertex, uint32_t which) const
    {
        return mVu.Data(mBase + kVu1OutputVertexQwords * vertex + which);
    }
    Qword& OtherOutput(uint32_t vertex, uint32_t which) const
    {
        return mVu.Data(OtherBase() + kVu1OutputVertexQwords * vertex + which);
    }
    // The vertex's STQ w word: q, 1 / clip w.
    float VertexQ(uint32_t vertex) const { return VuQwordFloat(Output(vertex, kVu1OutputStq), 3); }
    // The vertex's XYZF w word: the mark bits and F.
    uint32_t& Marks(uint32_t vertex) const { return Output(vertex, kVu1OutputXyzf).w[3]; }

    // Component streams: vertex i of the component whose address H1 names (x XYZ_OBJ, y NORMAL, z DIFFUSE, w the
    // first texture-coordinate pair).
    Qword& Component(int field, uint32_t vertex) const { return At(Header1(field) + vertex); }
    Qword& PositionQword(uint32_t vertex) const { return Component(0, vertex); }
    Qword& NormalQword(uint32_t vertex) const { return Component(1, vertex); }
    Qword& DiffuseQword(uint32_t vertex) const { return Component(2, vertex); }
    // Vertex i's XYZ_OBJ position as a point (w 1), from H1.x or from another start of the stream.
    VuVector Position(uint32_t vertex) const { return PositionAt(Header1(0), vertex); }
    VuVector PositionAt(uint32_t positions, uint32_t vertex) const
    {
        VuVector p = VuQwordVector(At(positions + vertex));
        p.w = 1.0f;
        return p;
    }
    VuVector Normal(uint32_t vertex) const { return VuQwordVector(NormalQword(vertex)); }

    // q10.x, and the clip range over the vertices marked for clipping.
    uint32_t ClipWord() const { return ConstantQword(kVuQClipWord).w[kVuClipWordField]; }
    void ResetClipRange() const
    {
        Qword& range = ConstantQword(kVuQClipWord);
        range.w[kVuClipRangeFirstField] = kVuNoClippedVertex;
        range.w[kVuClipRangeLastField] = 0;
        range.w[kVuClipRangePositionsField] = kVuNoClippedVertex;
    }
    // Takes vertex j into the clip range; the clip modules find the first marked vertex's position from its w.
    void WidenClipRange(uint32_t vertex) const
    {
        Qword& range = ConstantQword(kVuQClipWord);
        int32_t slot = static_cast<int32_t>(kVu1OutputVertexQwords * vertex);
        int32_t position = static_cast<int32_t>(Header1(0) + vertex + kClipRangePositionBias);
        uint32_t& first = range.w[kVuClipRangeFirstField];
        uint32_t& last = range.w[kVuClipRangeLastField];
        uint32_t& positions = range.w[kVuClipRangePositionsField];
        first = static_cast<uint32_t>(std::min(static_cast<int32_t>(first), slot));
        last = static_cast<uint32_t>(std::max(static_cast<int32_t>(last), slot));
        positions = static_cast<uint32_t>(std::min(static_cast<int32_t>(positions), position));
    }
    // How far the clip range's w is ahead of the first marked vertex's XYZ_OBJ offset.
    static constexpr uint32_t kClipRangePositionBias = 3;

    // q8.w, the fog-state word.
    uint32_t& FogState() const { return ConstantQword(kVuQCamera).w[kVuFogStateField]; }

    // The parameter quadword at vi02; Take moves vi02 past it.
    Qword Parameter() const { return mVu.Data(mVu.GetVi(kVuRegParameters)); }
    Qword TakeParameter() const
    {
        uint32_t pointer = mVu.GetVi(kVuRegParameters);
        Qword value = mVu.Data(pointer);
        mVu.SetVi(kVuRegParameters, pointer + 1);
        return value;
    }
    VuVector TakeFloatParameter() const { return VuQwordVector(TakeParameter()); }

    const VuVector* ScreenMatrix() const { return mScreen; }

private:
    Vu1& mVu;
    uint32_t mTops;
    uint32_t mBase;
    VuVector mScreen[4];
};

// Runs a per-vertex step over the batch: the modules that handle four vertices per step to H0.z (they write up to
// three vertices past n), the others to H0.y.
enum class VuSteps
{
    Single,
    Four,
};

template <typename Step>
void VuWalkVertices(Vu1& vu, VuSteps steps, Step step)
{
    Vu1ModuleBatch batch(vu);
    uint32_t end = steps == VuSteps::Four ? batch.FourStepEnd() : batch.SingleStepEnd();
    for (uint32_t i = 0; i < end; ++i)
    {
        step(batch, i);
    }
}

// A module family's routines, put behind their host calls.
struct Vu1ModuleRoutine
{
    VuModuleId mId;
    Vu1HostCall mRoutine;
};

template <size_t kCount>
void RegisterVu1Routines(const Vu1ModuleRoutine (&routines)[kCount])
{
    for (const Vu1ModuleRoutine& routine : routines)
    {
        bool registered = Vu1::RegisterHostCall(VuModuleHostCall(routine.mId), routine.mRoutine);
        DROVMARK_ASSERT(registered);
        static_cast<void>(registered);
    }
}
