#pragma once

#include <cstdint>

// The description of a texture's top level: what a texture resource reports and a hardware texture is made from.
// Plain data.

struct SurfaceInfo
{
    int32_t mWidth;
    int32_t mHeight;
    int32_t mFormat;
    int32_t mReserved;
};
