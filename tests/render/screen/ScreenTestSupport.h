#pragma once

#include "render/core/GsRegisters.h"
#include "render/screen/TextureBlit.h"
#include "tests/render/vertex/BatchTestSupport.h"

#include <vector>

// Screen passes drawn the whole way on the small display (128 x 64, 32-bit): rectangles of plain colour written
// straight to the GS as the passes' sources, and pixels read back.
class ScreenTest : public BatchTest
{
protected:
    ScreenTest() { StartRenderer(); }

    // A sprite of the colour (red, green, blue, alpha bytes stored as they are) over target pixels x0..x1, y0..y1
    // of the renderer's current frame, in the frame being built.
    static void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        const uint64_t offset = GetRendererXyoffset(*HwRenderer::Get());
        const uint64_t ox = offset & 0xFFFF;
        const uint64_t oy = offset >> 32 & 0xFFFF;
        auto xy = [&](int32_t x, int32_t y) { return (ox + uint64_t(x) * 16) | (oy + uint64_t(y) * 16) << 16; };
        alignas(16) const uint64_t packet[] = {
            GifTag(5, 1, true),
            kGifRegAd,
            kGsTestDepthAlways,
            kGsRegTest,
            kGsPrimitiveSprite,
            kGsRegPrim,
            uint64_t(r) | uint64_t(g) << 8 | uint64_t(b) << 16 | uint64_t(a) << 24,
            kGsRegRgbaq,
            xy(x0, y0),
            kGsRegXyz2,
            xy(x1, y1),
            kGsRegXyz2,
        };
        MicroprogramCache::KickProgram(packet, sizeof(packet) / 16);
    }

    // Red, green, blue, alpha of a pixel of a picture.
    static std::vector<int> Pixel(const GsPicture& picture, int x, int y)
    {
        const uint8_t* p = &picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};
