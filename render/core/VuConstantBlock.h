#pragma once

#include "base/math/Vector.h"
#include "render/core/Vu1Memory.h"

#include <bit>
#include <cstdint>

// The VU1 constant block q0-q27 as the main processor keeps it in the scratchpad: the transform, viewport, fog, clip
// word, ambient cube and object lights of the current draw, written by the renderer's transform, fog and light
// operations and copied into VU1 data memory (kVu1Constants) with each batch that needs it. Words are floats except
// where the quadword's map says integer (q9.w, q10.x). Main thread only.
struct alignas(16) VuConstantBlock
{
    uint32_t mWords[kVu1ConstantQwords][4];

    Vector4 GetVector(uint32_t q) const
    {
        return Vector4(GetFloat(q, 0), GetFloat(q, 1), GetFloat(q, 2), GetFloat(q, 3));
    }
    float GetFloat(uint32_t q, int field) const { return std::bit_cast<float>(mWords[q][field]); }
    void SetVector(uint32_t q, const Vector4& v)
    {
        SetFloat(q, 0, v.x);
        SetFloat(q, 1, v.y);
        SetFloat(q, 2, v.z);
        SetFloat(q, 3, v.w);
    }
    // x, y and z; w is left as it is.
    void SetVector3(uint32_t q, const Vector3& v)
    {
        SetFloat(q, 0, v.x);
        SetFloat(q, 1, v.y);
        SetFloat(q, 2, v.z);
    }
    void SetFloat(uint32_t q, int field, float value) { mWords[q][field] = std::bit_cast<uint32_t>(value); }
};
static_assert(sizeof(VuConstantBlock) == kVu1ConstantQwords * 16, "the constant block is 28 quadwords");

// q10.x of a draw whose object bounds lie wholly outside the view.
constexpr int32_t kVuClipWordCulled = -1;
