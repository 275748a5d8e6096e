#pragma once

#include <cstdint>

// A screen rectangle of integer corners.
struct IntRect
{
    int32_t mX0;
    int32_t mY0;
    int32_t mX1;
    int32_t mY1;
};

// Puts each corner pair in order, then moves the rectangle inside bounds keeping at least the minimum size.
// Returns rect.
IntRect& ClampRect(IntRect& rect, const IntRect& bounds, int minWidth, int minHeight);
