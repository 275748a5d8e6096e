#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The vertex components that composed programs read, with what the primitive batches need to upload them: the
// sort key that orders a program's list (and so places each component's data in VU1 memory), the vertex-array
// stream it comes from and the VIF UNPACK that widens it. Component lists are kept in ascending sort key, with a
// set pair (STQ0 and STQ1, STQ2 and STQ3) merged into one component.

enum class VertexComponent : uint8_t
{
    None = 0,
    XyzObj = 1,
    Normal = 2,
    Diffuse = 3,
    Stq0 = 4,
    Stq1 = 5,
    Stq2 = 6,
    Stq3 = 7,
    Stq01 = 8,
    Stq23 = 9,
    Alpha0 = 10,
    Alpha1 = 11,
    Alpha2 = 12,
    Alpha3 = 13,
};

constexpr uint32_t kVertexComponentCount = 14;

constexpr uint8_t ComponentId(VertexComponent component)
{
    return static_cast<uint8_t>(component);
}

// How a component's data goes to VU1: its UNPACK code byte (with the unsigned and add-TOPS bits of the immediate) and
// its packed bytes per vertex; 0 bytes for a component this renderer does not upload.
struct VertexComponentUpload
{
    uint32_t mUnpackCode;
    uint32_t mImmediateFlags;
    uint32_t mBytesPerVertex;
};

// "-" for 0, the component's name, an empty string for any other id.
String GetVertexComponentName(uint8_t id);
// 255 for 0 and for ids outside the table.
uint8_t GetVertexComponentSortKey(uint8_t id);
const VertexComponentUpload& GetVertexComponentUpload(uint8_t id);

// A list of component ids with its count, in ascending sort key.
struct VertexComponentList
{
    // Inserts the component in its place unless it is there already (a single set also when its pair is), then merges
    // STQ0 + STQ1 into STQ0&1 and STQ2 + STQ3 into STQ2&3. Ids 0 and outside the table are ignored; false (nothing
    // changed) when the list is full.
    static bool Insert(uint8_t* ids, uint8_t& count, uint32_t capacity, uint8_t component);
};
