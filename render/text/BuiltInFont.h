#pragma once

#include <cstdint>

// The font the program carries for when no other can be used (and for the crash screen): a 128 x 128 ".ctx" image
// with its 16-byte magic, 16 coverage levels of white, and the {u, v, w} picture of each code 32-127 in rows 14
// pixels high; a glyph's advance is its picture width. Made by tools/fontgen --builtin from a free monospaced face.

constexpr int kBuiltInFontGlyphCount = 96;
constexpr int kBuiltInFontHeight = 14;

extern const uint8_t kBuiltInFontTexture[];
extern const uint32_t kBuiltInFontTextureBytes;
extern const uint8_t kBuiltInFontGlyphs[kBuiltInFontGlyphCount][3];
