#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"

#include <cstdint>

// A growable list of 16-bit indices (the base library's array, with its growth rule), used to assemble index lists
// before they are copied into an IndexArray. Main thread only.
class UtilIndexArray
{
public:
    static RttiNode StaticRttiNode;

    void Add(uint16_t index) { mIndices.Add(index); }
    // The n - 2 triangles of a fan around vertex base, three indices each: base, base + 1 + i, base + 2 + i (the last
    // two exchanged when reversed). Fewer than three vertices append nothing.
    void AppendFan(int32_t vertexCount, uint16_t base, bool reverse);
    void Clear() { mIndices.Clear(true); }

    int32_t GetCount() const { return mIndices.GetCount(); }
    const uint16_t* GetData() const { return mIndices.GetData(); }
    uint16_t operator[](int index) const { return mIndices[index]; }

private:
    Array<uint16_t> mIndices;
};
