#pragma once

#include "base/math/Vector.h"

#include <cstdint>

// A drawable's lighting for the view being drawn: the ambient cube and the lights and projectors assigned to it. The
// lighting subsystem fills one per drawable before the drawable draws; the material passes only read it. Plain data,
// copied as two 16-byte words; main thread only.
struct alignas(16) LightingRecord
{
    static constexpr uint8_t kEmptySlot = 255;
    static constexpr int kSlotCount = 4;
    static constexpr int kAmbientCount = 6;

    // Ambient colours for the six axis directions, -x, +x, -y, +y, -z, +z (0xAARRGGBB).
    uint32_t mAmbient[kAmbientCount] = {};
    // Frame light indices, nearest first, and projector table indices; a shorter list ends with kEmptySlot.
    uint8_t mLightSlots[kSlotCount] = {kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
    uint8_t mProjectorSlots[kSlotCount] = {kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};

    // Back to the construction state: no ambient light, every slot empty.
    void Reset() { *this = LightingRecord(); }
    // The used projector slots: those before the first empty one.
    int CountProjectorSlots() const
    {
        int count = 0;
        while (count < kSlotCount && mProjectorSlots[count] != kEmptySlot)
        {
            ++count;
        }
        return count;
    }
};

static_assert(sizeof(LightingRecord) == 32, "the lighting record is copied as two 16-byte words");

// A light of the renderer's frame light table (the drawables' light slots index it), set by index by the lighting code:
// colour 0..1, position in world space, range.
struct HwLightRecord
{
    float mColour[4];
    Vector3 mPosition;
    float mRange;
};
static_assert(sizeof(HwLightRecord) == 32, "a light record is two quadwords");
