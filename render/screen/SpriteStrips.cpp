/*
 * Turns one rectangle copy into sprite vertices behind a REGLIST tag; a vertex is an ST word and
 * an XYZF2 word, so one quadword and one loop. WriteSpriteStrips and CountSpriteStripQwords share
 * the shrink test and the strip stepping, and must go on doing so, or packets sized by the count
 * would not fit what is written.
 */
#include "render/screen/SpriteStrips.h"

#include "render/core/GsRegisters.h"

#include <algorithm>
#include <cstring>

namespace
{
// REGLIST registers ST (2) then XYZF2 (4).
constexpr uint64_t kStXyzf2Registers = 0x42;
constexpr uint32_t kStripRegisters = 2;

bool IsOneSprite(const SpriteRect& d, const TexelRect& s)
{
    // Only the widths are compared, the destination brought from sixteenths to pixels; equal
    // widths are not a shrink and go as strips.
    return s.mU1 - s.mU0 > float(d.mX1 - d.mX0) / float(1 << kGsCoordinateShift);
}

uint64_t StWord(float s, float t)
{
    uint32_t sb = 0;
    uint32_t tb = 0;
    std::memcpy(&sb, &s, sizeof(sb));
    std::memcpy(&tb, &t, sizeof(tb));
    return uint64_t(sb) | uint64_t(tb) << 32;
}

// XYZF2 with depth and fog 0.
uint64_t XyWord(int32_t x, int32_t y)
{
    return uint64_t(uint16_t(x)) | uint64_t(uint16_t(y)) << 16;
}

void WriteVertex(uint64_t*& out, float s, float t, int32_t x, int32_t y)
{
    *out++ = StWord(s, t);
    *out++ = XyWord(x, y);
}

int32_t NextStripEnd(int32_t x, int32_t x1)
{
    // A start on a boundary moves on to the next one, 512 to 1024, so the callers' loops advance.
    int32_t boundary = (x / kSpriteStripWidth + 1) * kSpriteStripWidth;
    return std::min(boundary, x1);
}
} // namespace

void WriteSpriteStrips(uint64_t*& out, const SpriteRect& d, const TexelRect& s, int textureWidth, int textureHeight,
                       bool endOfPacket)
{
    const float tw = float(textureWidth);
    const float th = float(textureHeight);
    // The tag's place is kept here and filled last, once the loops are counted.
    uint64_t* tag = out;
    out += 2;
    uint32_t loops = 0;
    if (IsOneSprite(d, s))
    {
        WriteVertex(out, s.mU0 / tw, s.mV0 / th, d.mX0, d.mY0);
        WriteVertex(out, s.mU1 / tw, s.mV1 / th, d.mX1, d.mY1);
        loops = 2;
    }
    else if (d.mX1 > d.mX0)
    {
        const float step = (s.mU1 - s.mU0) / tw / float(d.mX1 - d.mX0);
        float u = s.mU0 / tw;
        for (int32_t x = d.mX0; x < d.mX1;)
        {
            int32_t end = NextStripEnd(x, d.mX1);
            float next = u + step * float(end - x);
            WriteVertex(out, u, s.mV0 / th, x, d.mY0);
            WriteVertex(out, next, s.mV1 / th, end, d.mY1);
            loops += 2;
            // Adjoining strips share the very same coordinate, so rounding opens no seam between
            // them.
            u = next;
            x = end;
        }
    }
    tag[0] = GifTag(loops, kStripRegisters, endOfPacket) | kGifTagRegList;
    tag[1] = kStXyzf2Registers;
}

uint32_t CountSpriteStripQwords(const SpriteRect& d, const TexelRect& s)
{
    if (IsOneSprite(d, s))
    {
        return 1 + 2;
    }
    uint32_t strips = 0;
    for (int32_t x = d.mX0; x < d.mX1; x = NextStripEnd(x, d.mX1))
    {
        ++strips;
    }
    // A copy 640 pixels wide from x 0 is 10240 / 512 = 20 strips, so 41 quadwords.
    return 1 + 2 * strips;
}
