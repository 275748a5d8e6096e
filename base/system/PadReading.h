#pragma once

#include <cstdint>

// One reading of a controller, as a pad device's Update writes it.
struct PadReading
{
    float mStick[4];       // left X, left Y, right X, right Y in -1..1 (0 inside the dead zone)
    float mSpare;          // always -1 for a pad
    uint8_t mPressure[12]; // right, left, up, down, triangle, circle, cross, square, L1, R1, L2, R2: 0..255
    uint8_t mDigital[4];   // select, start, L3, R3: 0 or 255
};

static_assert(sizeof(PadReading) == 36, "nine 32-bit words");
