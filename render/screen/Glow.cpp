#include "render/screen/Glow.h"

#include "base/files/Stream.h"
#include "base/system/Report.h"
#include "base/system/ScratchpadStack.h"
#include "render/core/HwPalette.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/TextureBinding.h"
#include "render/screen/ScreenPacket.h"
#include "render/screen/ScreenPasses.h"
#include "render/screen/SpriteStrips.h"
#include "render/screen/TextureBlit.h"

namespace
{
constexpr uint32_t kPacketBytes = 8192;
constexpr uint32_t kPaletteRegisterCount = 11;
constexpr int kPaletteEntries = 256;
constexpr uint32_t kFirstGlowIndex = 128;

// The upper byte of every 32-bit pixel read as an 8-bit index.
constexpr uint64_t kPsmT8H = 0x1B;
constexpr uint32_t kPagePixels = 64;
// RGBAQ: red, green, blue and alpha 1.0.
constexpr uint64_t kRgbaqHalfWhite = 0x80808080;

constexpr int kBlurPasses = 7;
constexpr float kBlurIntensity = 1.0f;
// The pass from the end of the first row of tiles to the start of the second is brighter.
constexpr float kRowChangeIntensity = 1.5f;

// The glow palette whose colours were set last; the renderer creates a new one on every start.
const HwPalette* gColouredPalette = nullptr;

uint32_t BlockOf(uint32_t handle)
{
    return (handle >> 2) & uint32_t(kGsTex0BlockMask);
}

// The palette pass: the source's index byte through the palette, at half size, into the work target's corner.
void DrawPalettePass(const IntRect& view, RenderTarget& work, const RenderTarget& source, const HwPalette& palette)
{
    const int32_t w = view.mX1 - view.mX0;
    const int32_t h = view.mY1 - view.mY0;
    uint64_t* packet = static_cast<uint64_t*>(ScratchpadStack::Allocate(kPacketBytes));
    uint64_t* out = packet;
    *out++ = GifTag(kPaletteRegisterCount, 1, false);
    *out++ = kGifRegAd;
    const uint64_t frame = work.GetPage() | uint64_t(work.mWidth / int32_t(kPagePixels)) << kGsFrameWidthShift |
                           uint64_t(work.mPixelFormat) << kGsFrameFormatShift;
    const uint64_t tex0 = (source.mGsBlock & kGsTex0BlockMask) |
                          uint64_t(source.mWidth / int32_t(kPagePixels)) << kGsTex0WidthShift |
                          kPsmT8H << kGsTex0FormatShift | uint64_t(source.mLog2Width) << kGsTex0Log2WidthShift |
                          uint64_t(source.mLog2Height) << kGsTex0Log2HeightShift |
                          uint64_t(BlockOf(palette.GetHandle())) << kGsTex0PaletteShift | kGsTex0LoadClut;
    PutAd(out, kGsRegAlpha, kScreenAlphaCopy);
    PutAd(out, kGsRegClamp, 0);
    PutAd(out, kGsRegFrame, frame);
    PutAd(out, kGsRegTex0, tex0);
    PutAd(out, kGsRegTex1, kScreenTex1FixedLevel | kScreenTex1Bilinear);
    PutAd(out, kGsRegTest, kGsTestDepthAlways);
    PutAd(out, kGsRegZbuf, kGsZbufNoWrite);
    PutAd(out, kGsRegPrim, kScreenSpritePrim);
    PutAd(out, kGsRegRgbaq, kRgbaqHalfWhite | kScreenRgbaqQOne);
    PutAd(out, kGsRegXyoffset, 0);
    PutAd(out, kGsRegScissor, kScreenScissorWhole);
    // 8 w sixteenths are w / 2 pixels: the half-size image. Sampling one texel right and down puts every bilinear
    // sample in the middle of a 2 x 2 block.
    const SpriteRect destination{0, 0, 8 * w, 8 * h};
    const TexelRect texels{float(view.mX0 + 1), float(view.mY0 + 1), float(view.mX1 + 1), float(view.mY1 + 1)};
    WriteSpriteStrips(out, destination, texels, source.mWidth, source.mHeight, true);
    MicroprogramCache::KickProgram(packet, uint32_t(out - packet) / 2);
    ScratchpadStack::Free(packet, kPacketBytes);
}

BlitRequest WorkBlit(HwRenderer& renderer, RenderTarget& work, RenderTarget* destination, BlitBlend blend)
{
    BlitRequest request{};
    request.mRenderer = &renderer;
    request.mSource.mTarget = &work;
    request.mDestination = destination;
    request.mBlend = int32_t(blend);
    request.mColourOnly = 1;
    request.mBilinear = 1;
    request.mColour = Colour(255, 255, 255, 255);
    return request;
}
} // namespace

bool LoadGlowPalette(Stream& stream)
{
    const uint64_t length = stream.GetLength();
    if (length < kGlowColourTableBytes)
    {
        ReportUnder("Renderer", "Glow palette: a colour table has at least %u bytes, not %llu", kGlowColourTableBytes,
                    static_cast<unsigned long long>(length));
        return false;
    }
    uint8_t bytes[kGlowColourTableBytes];
    if (!stream.Read(bytes, kGlowColourTableBytes))
    {
        ReportUnder("Renderer", "Glow palette: the colour table could not be read");
        return false;
    }
    Array<Colour> colours;
    colours.SetCount(kGlowColourCount);
    for (int i = 0; i < kGlowColourCount; ++i)
    {
        const uint8_t* triple = bytes + 3 * (kGlowColourCount - 1 - i);
        colours[i] = Colour(triple[0], triple[1], triple[2], 255);
    }
    SetGlowColours(colours);
    return true;
}

void SetGlowColours(const Array<Colour>& colours)
{
    HwPalette* palette = GetStandardPalette(StandardPalette::Glow256);
    if (!palette)
    {
        return;
    }
    Array<Colour> entries;
    entries.SetCount(kPaletteEntries);
    for (int i = 0; i < kPaletteEntries; ++i)
    {
        entries[i] = Colour(0);
    }
    const int count = colours.GetCount() < kGlowColourCount ? colours.GetCount() : kGlowColourCount;
    for (int i = 0; i < count; ++i)
    {
        const Colour& c = colours[i];
        entries[int(kFirstGlowIndex) + i] = Colour(c.GetRed(), c.GetGreen(), c.GetBlue(), uint8_t(kFirstGlowIndex + i));
    }
    palette->SetColours(entries);
    gColouredPalette = palette;
}

void DrawGlowPass(HwRenderer& renderer, RenderTarget* work, const RenderTarget* source, RenderTarget* destination,
                  HwPalette* palette)
{
    DrawPair pair{nullptr, palette};
    HwTexture::MakeResident(&pair, 1);

    const IntRect view = renderer.GetViewport();
    const int32_t a = (view.mX1 - view.mX0) / 2;
    const int32_t b = a / 2;
    const int32_t c = (view.mY1 - view.mY0) / 2;
    const int32_t d = c / 2;
    DrawPalettePass(view, *work, *source, *palette);

    BlitRequest reduce = WorkBlit(renderer, *work, work, BlitBlend::Copy);
    reduce.mSourceRect = {0.0f, 0.0f, float(a), float(c)};
    reduce.mClampRegion = reduce.mSourceRect;
    reduce.mX0 = float(a);
    reduce.mY0 = 0.0f;
    reduce.mX1 = float(a + b);
    reduce.mY1 = float(d);
    BlitToScreen(reduce);

    // Each pass reads one quarter-size tile and writes the next: four tiles in the first row, three in the second,
    // the first pass reading the reduced image.
    struct BlurPass
    {
        int32_t mX, mY;
        IntRect mSource;
        float mIntensity;
    };
    const BlurPass passes[kBlurPasses] = {
        {0, 0, {a, 0, a + b, d}, kBlurIntensity},          {b, 0, {0, 0, b, d}, kBlurIntensity},
        {2 * b, 0, {b, 0, 2 * b, d}, kBlurIntensity},      {3 * b, 0, {2 * b, 0, 3 * b, d}, kBlurIntensity},
        {0, d, {3 * b, 0, 4 * b, d}, kRowChangeIntensity}, {b, d, {0, d, b, 2 * d}, kBlurIntensity},
        {2 * b, d, {b, d, 2 * b, 2 * d}, kBlurIntensity},
    };
    OverlaySource tiles;
    tiles.mTarget = work;
    for (const BlurPass& pass : passes)
    {
        DrawOverlay(renderer, work, pass.mX, pass.mY, tiles, pass.mSource, pass.mIntensity);
    }

    BlitRequest compose = WorkBlit(renderer, *work, destination, BlitBlend::Add);
    compose.mSourceRect = {float(2 * b) + 0.5f, float(d) + 0.5f, float(3 * b) + 0.5f, float(c) + 0.5f};
    compose.mClampRegion = {float(2 * b), float(d), float(3 * b), float(c)};
    compose.mX0 = float(view.mX0);
    compose.mY0 = float(view.mY0);
    compose.mX1 = float(view.mX1);
    compose.mY1 = float(view.mY1);
    BlitToScreen(compose);
}

void DrawGlow(HwRenderer& renderer, RenderTarget* work)
{
    HwPalette* palette = GetStandardPalette(StandardPalette::Glow256);
    if (palette != gColouredPalette)
    {
        // Nothing set the glow colours of this palette (the colour table is missing): its white entries would light
        // the whole view, so the glow stays black instead.
        SetGlowColours(Array<Colour>());
    }
    RenderTarget* frame = renderer.GetFrameBuffer(0);
    DrawGlowPass(renderer, work, frame, frame, palette);
}
