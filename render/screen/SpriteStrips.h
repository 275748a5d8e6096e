#pragma once

#include <cstdint>

// GS sprites that copy a rectangle of a texture onto a rectangle of the frame. A copy that does not shrink its source
// is cut into strips no wider than 32 pixels that end on multiples of 32, so that each sprite stays within one column
// of GS pages; a shrinking copy is one sprite. The sprites go as a REGLIST GIF tag of ST and XYZF2 pairs (Q is the
// 1.0 of the RGBAQ the caller sets), appended at `out`, which is advanced past them.

// A destination rectangle in 1/16 pixels, GS coordinates as they are (no drawing offset applied).
struct SpriteRect
{
    int32_t mX0;
    int32_t mY0;
    int32_t mX1;
    int32_t mY1;
};

// A source rectangle in texels.
struct TexelRect
{
    float mU0;
    float mV0;
    float mU1;
    float mV1;
};

// The strips are 512 sixteenths (32 pixels) wide.
constexpr int32_t kSpriteStripWidth = 512;

// Writes the tag and the vertices; `out` is a quadword stream (two 64-bit words per quadword). The tag carries the
// end-of-packet bit when `endOfPacket` is set. An empty destination writes a tag with no loops.
void WriteSpriteStrips(uint64_t*& out, const SpriteRect& destination, const TexelRect& source, int textureWidth,
                       int textureHeight, bool endOfPacket);

// Quadwords WriteSpriteStrips appends for the rectangles (the tag included), for sizing packets.
uint32_t CountSpriteStripQwords(const SpriteRect& destination, const TexelRect& source);
