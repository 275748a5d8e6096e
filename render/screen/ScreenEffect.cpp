/*
 * Tints the frame by its own brightness: a luminance per pixel is built in the depth buffer's
 * memory, looked up in a palette and blended over the frame. DrawScreenEffect has Setup build
 * packets and palettes when there are none or the display geometry changed, then fills the
 * palette, patches palette addresses into the packets and queues them with a VU1 program. That
 * program kicks the luminance packet, two packets per page that move the result into the alpha
 * byte, then the blend packet. State kept between draws lives in GetScreenState().mEffect until
 * ReleaseScreenEffect. The depth values are lost, so depth-tested drawing comes first.
 */
#include "render/screen/ScreenEffect.h"

#include "base/containers/Array.h"
#include "base/image/PixelFormat.h"
#include "base/system/Assert.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "host/gs/Vu1.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsMemoryPages.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwPalette.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/TextureBinding.h"
#include "render/core/VuModuleId.h"
#include "render/screen/ScreenPacket.h"
#include "render/screen/ScreenState.h"
#include "render/screen/TextureBlit.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace
{
constexpr int kHalfEntries = kScreenEffectPaletteEntries / 2;
constexpr float kGsOne = 128.0f;
constexpr float kBrightnessScale = 256.0f;
constexpr int kRampShift = 8; // the ramp steps by 2 / 256 of the colour difference per entry
constexpr int kMidpoint = 128;

// Clamps before converting, because a float outside the int range has no defined conversion. The
// fraction is then cut off: 254.9 gives 254.
int ClampByte(float value)
{
    return int(std::clamp(value, 0.0f, 255.0f));
}

Colour ToColour(const ScreenEffectColour& c)
{
    return Colour::FromFloats(c.mRed, c.mGreen, c.mBlue, c.mAlpha);
}

// One channel of entry i of a half: the lerp in integers, then contrast and brightness.
uint8_t Grade(int from, int to, int i, float contrast, int base)
{
    // Multiplying before dividing keeps small colour differences from vanishing. From 0 to 200 at
    // i = 64: 128 * 200 / 256 = 100; contrast 1.5 and base 128 then give (100 - 128) * 1.5 + 128 =
    // 86. At i = 0 the ramp is exactly `from`; it would meet `to` only at i = 128.
    const int lerped = from + (2 * i * (to - from)) / (1 << kRampShift);
    return uint8_t(ClampByte(float(lerped - kMidpoint) * contrast + float(base)));
}
} // namespace

// A palette in the settings is copied as it is, and the three colours, contrast, brightness and
// intensity then have no effect. Otherwise the first half of the entries runs from dark to middle
// and the second from middle to bright, so the luminance used as an index selects the tint.
void FillScreenEffectPalette(const ScreenEffectSettings& s, HwPalette& palette)
{
    Array<Colour> entries;
    if (s.mPalette)
    {
        s.mPalette->GetColours(entries);
        palette.SetColours(entries);
        return;
    }
    // The alpha is the weight of the tint in the blend, and the GS takes 128 as 1.0: intensity 0.5
    // gives 64, and 1.0 gives 128, which replaces the frame's colour.
    const uint8_t alpha = uint8_t(ClampByte(s.mIntensity * kGsOne));
    // Brightness 1.0 leaves mid-grey at 128 and 1.25 moves it to 192. The base may lie outside a
    // byte here; Grade clamps only after adding it.
    const int base = int((s.mBrightness - 1.0f) * kBrightnessScale + float(kMidpoint));
    const Colour stops[3] = {ToColour(s.mDark), ToColour(s.mMiddle), ToColour(s.mBright)};
    entries.Resize(kScreenEffectPaletteEntries);
    for (int h = 0; h < 2; ++h)
    {
        const Colour& c0 = stops[h];
        const Colour& c1 = stops[h + 1];
        for (int i = 0; i < kHalfEntries; ++i)
        {
            // The alpha of the three stops is not used: the whole palette takes the one from the
            // intensity.
            entries[h * kHalfEntries + i] = Colour(Grade(c0.GetRed(), c1.GetRed(), i, s.mContrast, base),
                                                   Grade(c0.GetGreen(), c1.GetGreen(), i, s.mContrast, base),
                                                   Grade(c0.GetBlue(), c1.GetBlue(), i, s.mContrast, base), alpha);
        }
    }
    palette.SetColours(entries);
}

// The effect's packets, palettes and program.

namespace
{
// GS registers only the effect writes.
constexpr uint32_t kGsRegTexa = 0x3B;
constexpr uint32_t kGsRegTexflush = 0x3F;
constexpr uint64_t kGifRegUvXyzf2 = 0x43;
constexpr uint32_t kVertexRegisters = 2;

constexpr uint64_t kPsmCt32 = 0x00;
constexpr uint64_t kPsmCt16 = 0x02;
constexpr uint64_t kPsmT8 = 0x13;
constexpr uint64_t kPsmT8H = 0x1B;
// TEX0: a 1024 x 1024 texture, its colour and alpha taken, decal or modulate, the palette loaded when changed.
constexpr uint64_t kTex0Size = uint64_t(10) << kGsTex0Log2WidthShift | uint64_t(10) << kGsTex0Log2HeightShift;
constexpr uint64_t kTex0Tcc = uint64_t(1) << kGsTex0TccShift;
constexpr uint64_t kTex0Decal = uint64_t(1) << kGsTex0TfxShift;
constexpr uint64_t kTex0PaletteMask = kGsTex0BlockMask << kGsTex0PaletteShift;
// The page sprites read the work buffer as 8-bit texels, 128 wide.
constexpr uint64_t kPageSpriteTextureWidth = 2;

constexpr uint64_t kZbufFormat16S = 0x0A;
// TEST_1: the alpha test never passes and its failures write the frame only; depth always passes.
constexpr uint64_t kTestFrameOnly = 0x31001;
// ALPHA_1 selectors (A | B << 2 | C << 4 | D << 6, FIX at bit 32).
constexpr uint64_t kAlphaSourceFix = 0x800000002A;
constexpr uint64_t kAlphaSource = 0x20;
constexpr uint64_t kAlphaAdd = 0x8000000068;
// (source - destination) * source alpha / 128 + destination, so the palette's alpha mixes the tint
// with the frame.
constexpr uint64_t kAlphaBySourceAlpha = 0x8000000044;
// TEXA: alpha 0x80 for texels that carry none.
constexpr uint64_t kTexaOpaque = 0x8000000000;
// RGBAQ with Q 1.0: plain, the red and green weights of the luminance (alpha 75/128, blue 38/128), its blue weight.
constexpr uint64_t kRgbaqOne = 0x3F80000080808080;
// The weights sit on blue and alpha because the column copy has put the frame's red into the blue
// byte and its green into the alpha byte. With the blue weight of 14 they add up to 127 of 128, so
// white gives 75 + 27 + 149 = 251 and the sum stays within a byte.
constexpr uint64_t kRgbaqLumaRedGreen = 0x3F8000004B268080;
constexpr uint64_t kRgbaqLumaBlue = 0x3F800000800E8080;
// PRIM: a textured, blended sprite with UV coordinates.
constexpr uint64_t kPrimUvSprite = 0x156;
// CLAMP_1: U region repeat (mask 247, fix 8) and V repeat for the page sprites; clamp in both for the blend.
constexpr uint64_t kClampPageSprites = 135027;
constexpr uint64_t kClampBoth = 5;
// Bits set in the FRAME mask are protected from writing, so these two keep the named byte while
// the others are drawn.
constexpr uint64_t kFrameKeepBlue = uint64_t(0x00FF0000) << kGsFrameMaskShift;
constexpr uint64_t kFrameKeepAlpha = uint64_t(0xFF000000) << kGsFrameMaskShift;
// The FRAME and TEX0 words the program steps as floats: these high bits make both negative, so that adding the
// difference of two neighbouring values moves the page field by one and the block field by one page.
constexpr uint32_t kFrameStepBits = 0xC0000000;
constexpr uint32_t kPagePixelsWide = 64;

// Rows of the 16-bit view the first luminance section covers; the rest go in a second one a page row band lower.
constexpr int32_t kFirstSectionRows = 512;
constexpr int32_t kColumnPixels = 16;
constexpr int32_t kStripPixels = 32;
constexpr int kPageBands = 16;
// Vertices, two per sprite: 8 even bands of 4 sprites and 8 odd bands of 8 make 96 sprites. It has
// to change with BuildPageSprites.
constexpr uint64_t kPageSpriteLoops = 192;

// Where the program finds its state in VU1 data memory (quadwords).
constexpr uint32_t kVuPageCount = 0;
constexpr uint32_t kVuFrameStep = 1;
constexpr uint32_t kVuTex0Step = 2;
constexpr uint32_t kVuPageRegisters = 3;
constexpr uint32_t kVuPageFrame = 4;
constexpr uint32_t kVuPageTex0 = 6;
// The page register packet takes quadwords 3 to 9, a tag and six registers, so FRAME and TEX0 must
// stay its first and third register for the two positions above to hold.
constexpr uint32_t kVuPageSprites = 10;
constexpr uint32_t kVuLuminance = 0x100;
constexpr uint32_t kVuBlend = 0x300;
constexpr uint32_t kUnpackChunk = 255;
constexpr uint32_t kRestoreRegisters = 5;
constexpr uint32_t kQwordBytesEffect = 16;
constexpr uint32_t kInstructionBytesEffect = 8;

// UV coordinates have four fraction bits in a 14-bit field: 8.5 becomes 136, and 1024 would wrap
// to 0.
uint64_t Uv(float u, float v)
{
    return (uint64_t(int32_t(u * 16.0f)) & 0x3FFF) | (uint64_t(int32_t(v * 16.0f)) & 0x3FFF) << 16;
}

// Window coordinates have four fraction bits in 16, so pixels up to 4095 fit. The upper half of
// the word stays 0, which gives depth and fog 0.
uint64_t Xy(int32_t x, int32_t y)
{
    return (uint64_t(uint32_t(x) * 16) & 0xFFFF) | (uint64_t(uint32_t(y) * 16) & 0xFFFF) << 16;
}

void PutSprite(uint64_t*& out, float u0, float v0, float u1, float v1, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    *out++ = Uv(u0, v0);
    *out++ = Xy(x0, y0);
    *out++ = Uv(u1, v1);
    *out++ = Xy(x1, y1);
}

// In REGLIST mode a loop is one vertex, its UV and its XYZF2 word, and so exactly one quadword.
// The sprite count given here must match the PutSprite calls that follow, or the GIF takes the
// next tag for vertex data.
void PutVertexTag(uint64_t*& out, uint64_t sprites, bool end)
{
    *out++ = GifTag(uint32_t(2 * sprites), kVertexRegisters, end) | kGifTagRegList;
    *out++ = kGifRegUvXyzf2;
}

// `registers` must equal the number of PutAd calls that follow. `end` marks the last tag of a
// kick.
void PutAdTag(uint64_t*& out, uint32_t registers, bool end)
{
    *out++ = GifTag(registers, 1, end);
    *out++ = kGifRegAd;
}

// The full-height strips of the frame, 32 pixels wide.
void PutStrips(uint64_t*& out, int32_t width, int32_t height, bool end)
{
    // Width 640 gives 20 strips. The division drops a remainder, so pixels right of the last
    // multiple of 32 are not drawn.
    PutVertexTag(out, uint64_t(width / kStripPixels), end);
    for (int32_t k = 0; k < width / kStripPixels; ++k)
    {
        const float u = 0.5f + float(kStripPixels * k);
        PutSprite(out, u, 0.5f, u + float(kStripPixels), float(height) + 0.5f, kStripPixels * k, 0,
                  kStripPixels * (k + 1), height);
    }
}

// The left half of every 16-pixel column of the 16-bit view into its right half, rows 0..rows.
void PutColumns(uint64_t*& out, int32_t width, int32_t rows)
{
    PutVertexTag(out, uint64_t(width / kColumnPixels), false);
    for (int32_t c = 0; c < width / kColumnPixels; ++c)
    {
        // Texels 16 to 23 go to pixels 24 to 31 for c = 1. In the 16-bit view of 32-bit pixels the
        // left eight columns hold red and green and the right eight blue and alpha, so red lands
        // in the blue byte and green in the alpha byte. The 0.5 samples texel centres.
        const float u = 0.5f + float(kColumnPixels * c);
        PutSprite(out, u, 0.5f, u + 8.0f, float(rows) + 0.5f, 8 + kColumnPixels * c, 0, kColumnPixels * (c + 1), rows);
    }
}

// Buffer places in GS pages and the buffer width in units of 64 pixels, as FRAME takes them.
// mFramePage is in address order, not in the order drawn and shown.
struct EffectGeometry
{
    int32_t mWidth;
    int32_t mHeight;
    uint64_t mFbw;
    uint64_t mDepthPage;
    uint64_t mFramePage[2];
};

uint64_t Tex0(uint64_t page, uint64_t width, uint64_t psm)
{
    // FRAME counts in pages but TEX0 in blocks, hence the multiplication.
    return page * kGsBlocksPerPageCount | width << kGsTex0WidthShift | psm << kGsTex0FormatShift | kTex0Size | kTex0Tcc;
}

// Returns the word of the TEX0 value that reads the identity palette.
uint32_t BuildLuminancePacket(uint64_t* packet, const EffectGeometry& g, uint64_t frame)
{
    // Leaves the luminance in the blue byte of the work buffer. A pixel of red 200, green 100,
    // blue 50 goes through as follows: the column copy gives blue 200 and alpha 100, the weights
    // make them 59 and 58, the frame's blue adds 5 to make 64, and adding the alpha byte gives
    // 122. GS registers keep their values from tag to tag, so a later section sets only what
    // changes.
    uint64_t* out = packet;
    const uint64_t z = g.mDepthPage;
    const uint64_t fbw = g.mFbw;
    PutAdTag(out, 13, false);
    PutAd(out, kGsRegAlpha, kAlphaSourceFix);
    PutAd(out, kGsRegClamp, 0);
    PutAd(out, kGsRegFrame, z | fbw << kGsFrameWidthShift | kPsmCt16 << kGsFrameFormatShift);
    PutAd(out, kGsRegZbuf, z | kZbufFormat16S << kGsZbufFormatShift | kGsZbufNoWrite);
    PutAd(out, kGsRegTest, kTestFrameOnly);
    // The texture cache may still hold texels from before the last drawing into the same memory.
    // Each switch to a new source therefore comes with a TEXFLUSH, here and in the sections below.
    PutAd(out, kGsRegTexflush, 0);
    PutAd(out, kGsRegTex0, Tex0(frame, fbw, kPsmCt16) | kTex0Decal);
    // A 16-bit texel reads as alpha 0x80 with its top bit set and 0 without, so the copy carries
    // that bit over. It is the highest bit of the green byte.
    PutAd(out, kGsRegTexa, kTexaOpaque);
    PutAd(out, kGsRegTex1, kScreenTex1FixedLevel);
    PutAd(out, kGsRegXyoffset, 0);
    PutAd(out, kGsRegScissor, kScreenScissorWhole);
    PutAd(out, kGsRegPrim, kPrimUvSprite);
    PutAd(out, kGsRegRgbaq, kRgbaqOne);
    // The 16-bit view has twice the rows of the frame. A frame shorter than the first section's rows stops at its
    // own: going on would write past the depth buffer into whatever follows it in GS memory.
    const int32_t rows16 = 2 * g.mHeight;
    PutColumns(out, g.mWidth, std::min(rows16, kFirstSectionRows));
    if (rows16 > kFirstSectionRows)
    {
        // 512 rows of the 16-bit view are 8 rows of pages with width / 64 pages each, so width / 8
        // pages: 80 for a width of 640. A frame 448 high has 896 such rows and leaves 384 for this
        // section.
        const uint64_t further = uint64_t(g.mWidth) / 8;
        PutAdTag(out, 3, false);
        PutAd(out, kGsRegFrame, (z + further) | fbw << kGsFrameWidthShift | kPsmCt16 << kGsFrameFormatShift);
        PutAd(out, kGsRegTex0, Tex0(frame + further, fbw, kPsmCt16) | kTex0Decal);
        PutAd(out, kGsRegTexflush, 0);
        PutColumns(out, g.mWidth, rows16 - kFirstSectionRows);
    }
    const uint64_t frame32 = z | fbw << kGsFrameWidthShift;
    // Draws the work buffer onto itself, texel on its own pixel, to weight the copied red and
    // green. Without the decal flag TEX0 modulates by RGBAQ, where 128 is 1.0.
    PutAdTag(out, 7, false);
    PutAd(out, kGsRegFrame, frame32);
    PutAd(out, kGsRegZbuf, z | kGsZbufNoWrite);
    PutAd(out, kGsRegTest, kTestFrameOnly);
    PutAd(out, kGsRegTexflush, 0);
    PutAd(out, kGsRegTex0, Tex0(z, fbw, kPsmCt32));
    PutAd(out, kGsRegAlpha, kAlphaSource);
    PutAd(out, kGsRegRgbaq, kRgbaqLumaRedGreen);
    PutStrips(out, g.mWidth, g.mHeight, false);

    // Adds the weighted blue of the frame to the blue byte. The alpha byte is masked because it
    // still holds the weighted green.
    PutAdTag(out, 5, false);
    PutAd(out, kGsRegFrame, frame32 | kFrameKeepAlpha);
    PutAd(out, kGsRegTexflush, 0);
    PutAd(out, kGsRegTex0, Tex0(frame, fbw, kPsmCt32));
    PutAd(out, kGsRegAlpha, kAlphaAdd);
    PutAd(out, kGsRegRgbaq, kRgbaqLumaBlue);
    PutStrips(out, g.mWidth, g.mHeight, false);

    // Reads the alpha byte as an index; the identity palette turns it into a colour of the same
    // value. The mask and additive blend of the section before still apply, so the green share is
    // added to the blue byte.
    PutAdTag(out, 2, false);
    PutAd(out, kGsRegTexflush, 0);
    const uint32_t clut = uint32_t(out - packet);
    PutAd(out, kGsRegTex0, Tex0(z, fbw, kPsmT8H) | kTex0Decal | kGsTex0LoadClut);
    PutStrips(out, g.mWidth, g.mHeight, false);

    // The page packets set neither TEST nor ALPHA and depend on these: depth passes and the source
    // is copied unblended.
    PutAdTag(out, 5, true);
    PutAd(out, kGsRegTexflush, 0);
    PutAd(out, kGsRegFba, 0);
    PutAd(out, kGsRegTexa, kTexaOpaque);
    PutAd(out, kGsRegTest, uint64_t(kGsTestDepthAlways));
    PutAd(out, kGsRegAlpha, kAlphaSourceFix);
    DROVMARK_ASSERT(out - packet <= std::ptrdiff_t(2 * kScreenEffectLuminanceQwords));
    return clut;
}

// Returns the word of the TEX0 value that reads the effect palette.
uint32_t BuildBlendPacket(uint64_t* packet, const EffectGeometry& g, uint64_t frame)
{
    // Draws the work buffer's alpha byte through the effect palette over the frame. ZBUF is not
    // set here: the luminance packet has already turned depth writes off.
    uint64_t* out = packet;
    PutAdTag(out, 7, false);
    PutAd(out, kGsRegClamp, kClampBoth);
    PutAd(out, kGsRegFrame, frame | g.mFbw << kGsFrameWidthShift);
    PutAd(out, kGsRegTexflush, 0);
    const uint32_t clut = uint32_t(out - packet);
    PutAd(out, kGsRegTex0, Tex0(g.mDepthPage, g.mFbw, kPsmT8H) | kTex0Decal | kGsTex0LoadClut);
    PutAd(out, kGsRegTest, kTestFrameOnly);
    PutAd(out, kGsRegAlpha, kAlphaBySourceAlpha);
    PutAd(out, kGsRegPrim, kPrimUvSprite);
    PutStrips(out, g.mWidth, g.mHeight, true);
    DROVMARK_ASSERT(out - packet <= std::ptrdiff_t(2 * kScreenEffectBlendQwords));
    return clut;
}

// Sprites that move the bytes of one 64 x 32 page of the work buffer, read as 8-bit texels.
void BuildPageSprites(uint64_t* out)
{
    uint64_t* tag = out;
    out += 2;
    for (int k = 0; k < kPageBands; ++k)
    {
        // A band writes two pixel rows from two texel rows, four texel rows apart from band to
        // band. 16 bands cover the page's 32 pixel rows and its 64 rows of 8-bit texels.
        const float v = 0.5f + 4.0f * float(k);
        const int32_t y = 2 * k;
        if (k % 2 == 0)
        {
            for (int j = 0; j < 4; ++j)
            {
                // The clamp mode forces bit 3 of U on. For j = 0, U runs from 8 to 23 and reads
                // texels 8 to 15, then 24 to 31, for 16 pixels in a row.
                PutSprite(out, 8.5f + 32.0f * float(j), v, 24.5f + 32.0f * float(j), v + 2.0f, 16 * j, y, 16 * j + 16,
                          y + 2);
            }
        }
        else
        {
            for (int j = 0; j < 8; ++j)
            {
                // In odd bands the halves of a group are swapped: for j = 0, U runs from 4 to 11
                // and, with bit 3 forced on, reads texels 12 to 15, then 8 to 11.
                PutSprite(out, 4.5f + 16.0f * float(j), v, 12.5f + 16.0f * float(j), v + 2.0f, 8 * j, y, 8 * j + 8,
                          y + 2);
            }
        }
    }
    tag[0] = GifTag(uint32_t(kPageSpriteLoops), kVertexRegisters, true) | kGifTagRegList;
    tag[1] = kGifRegUvXyzf2;
}

void BuildBasePacket(uint64_t* base)
{
    uint64_t* out = base + 2 * kVuPageRegisters;
    PutAdTag(out, 6, true);
    PutAd(out, kGsRegFrame, 0);
    PutAd(out, kGsRegTexflush, 0);
    PutAd(out, kGsRegTex0, 0);
    PutAd(out, kGsRegRgbaq, kRgbaqOne);
    PutAd(out, kGsRegPrim, kPrimUvSprite);
    PutAd(out, kGsRegClamp, kClampPageSprites);
    BuildPageSprites(base + 2 * kVuPageSprites);
}

uint64_t* AllocatePacket(uint32_t qwords)
{
    auto* packet = static_cast<uint64_t*>(Heap::AllocateAligned(qwords * kQwordBytesEffect, kQwordBytesEffect));
    // The upload sends fixed sizes, so the part of a packet that its builder leaves unused goes
    // along and has to be defined.
    std::memset(packet, 0, qwords * kQwordBytesEffect);
    return packet;
}

float WordAsFloat(uint32_t word)
{
    return std::bit_cast<float>(word);
}

// The effect's VU1 program: the luminance, one pass of page sprites per page of the work buffer, the blend.
void RunScreenEffectProgram(Vu1& vu)
{
    const uint32_t pages = vu.Data(kVuPageCount).w[0];
    const float frameStep = WordAsFloat(vu.Data(kVuFrameStep).w[0]);
    const float tex0Step = WordAsFloat(vu.Data(kVuTex0Step).w[0]);
    vu.Xgkick(kVuLuminance);
    for (uint32_t page = 0; page < pages; ++page)
    {
        // The registers go first, as they aim FRAME and TEX0 at this page. Both then step on by
        // one page, so source and target remain the same page. Only the copy in VU1 memory is
        // stepped; the next draw uploads the start values again.
        vu.Xgkick(kVuPageRegisters);
        vu.Xgkick(kVuPageSprites);
        Qword& frame = vu.Data(kVuPageFrame);
        Qword& tex0 = vu.Data(kVuPageTex0);
        frame.w[0] = std::bit_cast<uint32_t>(WordAsFloat(frame.w[0]) + frameStep);
        tex0.w[0] = std::bit_cast<uint32_t>(WordAsFloat(tex0.w[0]) + tex0Step);
    }
    vu.Xgkick(kVuBlend);
}

bool Setup(const FrameGeometry& geometry, const EffectGeometry& g)
{
    ScreenEffectResources& view = GetScreenState().mEffect.mView;
    // mBase doubles as the mark that everything is built. The packets contain buffer addresses and
    // sizes, so a new display geometry means building them again.
    if (GetScreenState().mEffect.mBase != nullptr && view.mDisplayWidth == geometry.mDisplayWidth &&
        view.mDisplayHeight == geometry.mDisplayHeight && view.mDisplayFormat == geometry.mDisplayFormat)
    {
        return true;
    }
    // Frees the former packets and palettes first. The state is reset in place, so `view` still
    // refers to it afterwards.
    ReleaseScreenEffect();
    // The palettes and packets belong to this renderer: a renderer shut down takes them with it, so that the next one
    // builds its own.
    HwRenderer::AddShutdownHook(&ReleaseScreenEffect);
    Vu1::RegisterHostCall(kVuHostCallScreenEffect, RunScreenEffectProgram);
    view.mDisplayWidth = geometry.mDisplayWidth;
    view.mDisplayHeight = geometry.mDisplayHeight;
    view.mDisplayFormat = geometry.mDisplayFormat;
    GetScreenState().mEffect.mBase = AllocatePacket(kScreenEffectBaseQwords);
    BuildBasePacket(GetScreenState().mEffect.mBase);
    for (int f = 0; f < 2; ++f)
    {
        GetScreenState().mEffect.mLuminance[f] = AllocatePacket(kScreenEffectLuminanceQwords);
        GetScreenState().mEffect.mBlend[f] = AllocatePacket(kScreenEffectBlendQwords);
        GetScreenState().mEffect.mLuminanceClut[f] =
            BuildLuminancePacket(GetScreenState().mEffect.mLuminance[f], g, g.mFramePage[f]);
        GetScreenState().mEffect.mBlendClut[f] =
            BuildBlendPacket(GetScreenState().mEffect.mBlend[f], g, g.mFramePage[f]);
        view.mPalette[f] = HwPalette::Create(kScreenEffectPaletteEntries, PixelFormat::RGBA_8888);
        view.mLuminance[f] = GetScreenState().mEffect.mLuminance[f];
        view.mBlend[f] = GetScreenState().mEffect.mBlend[f];
    }
    view.mBase = GetScreenState().mEffect.mBase;
    view.mIdentity = HwPalette::Create(kScreenEffectPaletteEntries, PixelFormat::RGBA_8888);
    Array<Colour> identity;
    identity.Resize(kScreenEffectPaletteEntries);
    for (int i = 0; i < kScreenEffectPaletteEntries; ++i)
    {
        identity[i] = Colour(uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i));
    }
    view.mIdentity->SetColours(identity);
    const uint32_t codeBytes = kVuScreenEffectInstructions * kInstructionBytesEffect;
    GetScreenState().mEffect.mCode = static_cast<uint32_t*>(Heap::AllocateAligned(codeBytes, kQwordBytesEffect));
    std::memcpy(GetScreenState().mEffect.mCode, MicroprogramCache::GetScreenEffectCode(), codeBytes);
    GetScreenState().mEffect.mProgram = ComposedProgram{};
    GetScreenState().mEffect.mProgram.mCode = GetScreenState().mEffect.mCode;
    GetScreenState().mEffect.mProgram.mSize = kVuScreenEffectInstructions;
    // On false the caller must release what was made: mBase is already set, and the next call
    // would otherwise take the early return.
    return view.mPalette[0] != nullptr && view.mPalette[1] != nullptr && view.mIdentity != nullptr;
}

uint64_t WithPalette(uint64_t tex0, const HwPalette& palette)
{
    // Clears the old address before setting the new one, so the same packet word can be patched on
    // each draw.
    return (tex0 & ~kTex0PaletteMask) | uint64_t((palette.GetHandle() >> 2) & kGsTex0BlockMask) << kGsTex0PaletteShift;
}

uint32_t FloatStep(uint32_t word, uint32_t by)
{
    // Within one exponent, neighbouring bit patterns are equally far apart as floats, so one
    // difference serves for all pages. 0xC00A0118 and 0xC00A0119 differ by -2^-22, and adding that
    // again gives 0xC00A011A.
    return std::bit_cast<uint32_t>(WordAsFloat(word + by) - WordAsFloat(word));
}
} // namespace

const ScreenEffectResources& GetScreenEffectResources()
{
    return GetScreenState().mEffect.mView;
}

void ReleaseScreenEffect()
{
    for (int f = 0; f < 2; ++f)
    {
        Heap::Free(GetScreenState().mEffect.mLuminance[f]);
        Heap::Free(GetScreenState().mEffect.mBlend[f]);
        if (GetScreenState().mEffect.mView.mPalette[f] != nullptr)
        {
            HwPalette::Release(GetScreenState().mEffect.mView.mPalette[f]);
        }
    }
    Heap::Free(GetScreenState().mEffect.mBase);
    Heap::Free(GetScreenState().mEffect.mCode);
    if (GetScreenState().mEffect.mView.mIdentity != nullptr)
    {
        HwPalette::Release(GetScreenState().mEffect.mView.mIdentity);
    }
    // Clears the pointers, so a second call finds nothing to release, and also the flag for the
    // depth report, which may then appear once more.
    GetScreenState().mEffect = ScreenEffectState{};
}

void DrawScreenEffect(HwRenderer& renderer, const ScreenEffectSettings& settings)
{
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    // Checked before anything is appended, so the effect is left out whole and never half written
    // to the list.
    if (builder.GetBytesLeft() <= kScreenEffectListReserve)
    {
        return;
    }
    const FrameGeometry& geometry = HwRenderer::GetFrameGeometry();
    const RenderTarget* drawn = renderer.GetFrameBuffer(0);
    const RenderTarget* shown = renderer.GetFrameBuffer(1);
    const RenderTarget* depth = renderer.GetFrameBuffer(2);
    EffectGeometry g{};
    g.mWidth = geometry.mTargetWidth;
    g.mHeight = geometry.mTargetHeight;
    g.mFbw = uint64_t(g.mWidth) / kPagePixelsWide;
    g.mDepthPage = depth->GetPage();
    // Sorting by address gives each frame buffer a fixed index, whichever is drawn at the moment,
    // so the packets built for it in Setup stay right when the two swap.
    g.mFramePage[0] = std::min(drawn->GetPage(), shown->GetPage());
    g.mFramePage[1] = std::max(drawn->GetPage(), shown->GetPage());
    const int f = drawn->GetPage() == g.mFramePage[0] ? 0 : 1;
    // The work goes page by page over a frame's worth of the depth buffer's memory: a smaller depth buffer (16-bit
    // depth) would have the effect write over whatever follows it.
    if (depth->mOwnedPages < uint32_t(g.mFramePage[1] - g.mFramePage[0]))
    {
        if (!GetScreenState().mEffect.mReportedSmallDepth)
        {
            ReportUnder("Renderer",
                        "The screen effect needs a depth buffer as large as a frame buffer (%u pages, "
                        "not %u); it is not drawn",
                        uint32_t(g.mFramePage[1] - g.mFramePage[0]), depth->mOwnedPages);
            GetScreenState().mEffect.mReportedSmallDepth = true;
        }
        return;
    }
    if (!Setup(geometry, g))
    {
        ReportUnder("Renderer", "The screen effect's palettes cannot be made; it is not drawn");
        ReleaseScreenEffect();
        return;
    }
    ScreenEffectResources& view = GetScreenState().mEffect.mView;

    // Uploaded on every call: the ring may have reused its place since the last one.
    GetScreenState().mEffect.mProgram.mResidentPosition =
        MicroprogramCache::GetRingPosition() - kVuMicroInstructionCount;
    const uint32_t address = MicroprogramCache::MakeResident(GetScreenState().mEffect.mProgram, builder);

    FillScreenEffectPalette(settings, *view.mPalette[f]);
    DrawPair pairs[2] = {{nullptr, view.mIdentity}, {nullptr, view.mPalette[f]}};
    (void)HwTexture::MakeResident(pairs, 2);
    uint64_t* luminance = GetScreenState().mEffect.mLuminance[f];
    uint64_t* blend = GetScreenState().mEffect.mBlend[f];
    // The palettes' places are read after MakeResident and written anew on each draw, since the
    // packets were built with no palette address.
    luminance[GetScreenState().mEffect.mLuminanceClut[f]] =
        WithPalette(luminance[GetScreenState().mEffect.mLuminanceClut[f]], *view.mIdentity);
    blend[GetScreenState().mEffect.mBlendClut[f]] =
        WithPalette(blend[GetScreenState().mEffect.mBlendClut[f]], *view.mPalette[f]);

    // With a width of 640 and depth page 280 the word is 0xC00A0118. The two added bits lie above
    // the fields of FRAME, so they do not change what it selects.
    const uint32_t frameWord = uint32_t(g.mDepthPage | g.mFbw << kGsFrameWidthShift) | kFrameStepBits;
    const uint64_t tex0 =
        WithPalette(g.mDepthPage * kGsBlocksPerPageCount | kPageSpriteTextureWidth << kGsTex0WidthShift |
                        kPsmT8 << kGsTex0FormatShift | kTex0Size | kTex0Tcc | kTex0Decal | kGsTex0LoadClut,
                    *view.mIdentity);
    const uint32_t tex0Word = uint32_t(tex0);
    auto* words = reinterpret_cast<uint32_t*>(GetScreenState().mEffect.mBase);
    words[4 * kVuPageCount] = uint32_t(g.mFramePage[1] - g.mFramePage[0]);
    words[4 * kVuPageCount + 1] = 0;
    words[4 * kVuFrameStep] = FloatStep(frameWord, 1);
    words[4 * kVuTex0Step] = FloatStep(tex0Word, kGsBlocksPerPageCount);
    // The write mask is in the upper word, which the program's stepping of the lower word leaves
    // alone.
    GetScreenState().mEffect.mBase[2 * kVuPageFrame] = frameWord | kFrameKeepBlue;
    GetScreenState().mEffect.mBase[2 * kVuPageTex0] = tex0;

    builder.EnsureCnt();
    // Waits until VU1 and the transfers to the GS are idle, because the uploads below overwrite
    // fixed addresses that earlier drawing may still be using.
    builder.AppendWord(kVifFlusha);
    builder.AppendDataCode(VifUnpackV4_32(kUnpackChunk, kVifUnpackUnsigned));
    builder.AppendQwords(GetScreenState().mEffect.mBase, kUnpackChunk);
    for (uint32_t done = 0; done < kScreenEffectLuminanceQwords;)
    {
        // An UNPACK counts its quadwords in 8 bits, so longer data is split. The packet starts at
        // 0x100 and has to end before the blend packet at 0x300.
        const uint32_t chunk = std::min(kUnpackChunk, kScreenEffectLuminanceQwords - done);
        builder.AppendDataCode(VifUnpackV4_32(chunk, kVifUnpackUnsigned | (kVuLuminance + done)));
        builder.AppendQwords(luminance + 2 * done, chunk);
        done += chunk;
    }
    builder.AppendDataCode(VifUnpackV4_32(kUnpackChunk, kVifUnpackUnsigned | kVuBlend));
    builder.AppendQwords(blend, kUnpackChunk);
    builder.AppendWord(kVifFlusha);
    builder.AppendWord(VifMscal(address));
    // MSCAL makes the VIF swap its double buffer even though this program uses fixed addresses;
    // the builder's record has to follow or later batches would go to the wrong half.
    builder.mVu1Buffer ^= kVu1BufferFlip;

    // Points drawing back at the current frame buffer with the renderer's scissor and offset. ZBUF
    // is written without the no-write bit, so depth writes are on again. TEST, ALPHA, CLAMP and
    // PRIM are not among the registers put back here.
    alignas(16) uint64_t restore[2 * (kRestoreRegisters + 1)];
    uint64_t* out = restore;
    PutAdTag(out, kRestoreRegisters, true);
    PutAd(out, kGsRegTexflush, 0);
    PutAd(out, kGsRegScissor, GetRendererScissor(renderer));
    PutAd(out, kGsRegFrame,
          drawn->GetPage() | g.mFbw << kGsFrameWidthShift | uint64_t(geometry.mColourFormat) << kGsFrameFormatShift);
    PutAd(out, kGsRegZbuf, g.mDepthPage | uint64_t(geometry.mDepthFormat) << kGsZbufFormatShift);
    PutAd(out, kGsRegXyoffset, GetRendererXyoffset(renderer));
    MicroprogramCache::KickProgram(builder, restore, kRestoreRegisters + 1);
}
