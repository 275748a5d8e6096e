#pragma once

#include "base/containers/Array.h"
#include "base/image/Colour.h"

class HwPalette;
class HwRenderer;
class Stream;
struct RenderTarget;

// The glow post-process: an 8-bit channel of a source image (for the frame, the alpha byte of every pixel) read as
// indices into a 256-entry palette, halved, reduced to a quarter of the view, blurred by seven box filters and added
// over the view. All of it is GS sprite passes; the work target's region (0, 0)-(view width, view height / 2) is
// overwritten, so it must be at least that large (the depth buffer, once the 3D drawing is done). Main thread only.
//
// The renderer's glow palette (StandardPalette::Glow256) maps an index below 128 to black and 128 + i to glow
// colour i, with alpha 128 + i.

constexpr int kGlowColourCount = 128;
// A colour table: 256 red, green, blue triples, optionally followed by a 4-byte trailer (colour count, transparent
// index). Only the first 128 triples are glow colours.
constexpr uint32_t kColourTableBytes = 768;
constexpr uint32_t kColourTableWithTrailerBytes = 772;
constexpr uint32_t kGlowColourTableBytes = 3 * kGlowColourCount;

// Reads a colour table and sets the glow colours from its first 128 triples, in reverse order (the first triple is
// the colour of alpha 255); whatever follows them is not read, so a table of any length from 384 bytes up will do.
// A shorter stream, or one that cannot be read, is reported and the palette left as it was; false then.
[[nodiscard]] bool LoadGlowPalette(Stream& stream);

// Writes the 128 glow colours into the renderer's glow palette (fewer are taken as given, the rest black).
void SetGlowColours(const Array<Colour>& colours);

// The glow of `source` through `palette`, added over `destination` within the renderer's viewport.
void DrawGlowPass(HwRenderer& renderer, RenderTarget* work, const RenderTarget* source, RenderTarget* destination,
                  HwPalette* palette);

// The glow of the frame being drawn through the renderer's glow palette, added onto itself.
void DrawGlow(HwRenderer& renderer, RenderTarget* work);
