/*
 * Draws one textured rectangle into a render target as a self-contained GS packet. BlitToScreen
 * makes the source resident and forms its TEX0, sizes a scratchpad packet, writes the drawing
 * registers, the sprite strips and a closing restore, then kicks the packet and frees it. Sprite
 * coordinates are the target's own pixels because the packet zeroes XYOFFSET and opens the
 * scissor; those two registers are the ones it puts back from the renderer, while the others keep
 * the blit's values at the end of the packet.
 */
#include "render/screen/TextureBlit.h"

#include "base/system/Assert.h"
#include "base/system/ScratchpadStack.h"
#include "render/core/HwPalette.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/TextureBinding.h"
#include "render/screen/ScreenPacket.h"

#include <cmath>

namespace
{
constexpr uint32_t kPacketBytes = 8192;
// Both counts serve as the loop count of a GIF tag and in the packet's size, so they must equal
// the number of PutAd calls behind each tag.
constexpr uint32_t kSetupRegisterCount = 12;
constexpr uint32_t kRestoreRegisterCount = 2;

// ALPHA_1 selectors packed as A | B << 2 | C << 4 | D << 6, FIX at bit 32.
constexpr uint64_t kAlphaFixOne = uint64_t(kGsAlphaFixOne) << 32;
// 0x68 is A 0 (source), B 2 (zero), C 2 (FIX) and D 1 (destination).
constexpr uint64_t kAlphaAdd = kAlphaFixOne | 0x68;  // source + destination
constexpr uint64_t kAlphaKeepDestination = 0x6A;     // destination (only alpha is written)
constexpr uint64_t kAlphaBySourceAlpha = 0x44;       // (source - destination) x source alpha + destination
constexpr uint64_t kAlphaDestinationBySource = 0x89; // destination x source alpha
constexpr uint64_t kAlphaMixByFix = 0x64;            // (source - destination) x FIX + destination

// CLAMP_1: region clamp in both directions and its limits.
constexpr uint64_t kClampRegionBoth = 2 | 2 << 2;
constexpr uint32_t kClampMinUShift = 4;
constexpr uint32_t kClampMaxUShift = 14;
constexpr uint32_t kClampMinVShift = 24;
constexpr uint32_t kClampMaxVShift = 34;
constexpr uint64_t kClampFieldMask = 0x3FF;

constexpr uint64_t kTex0AddressMask = kGsTex0BlockMask | kGsTex0BlockMask << kGsTex0PaletteShift;

// The register's upper limits are inclusive, hence the - 1: a region from 0 to 256 clamps to
// 0..255. Fractions are dropped, and each limit keeps its low 10 bits.
uint64_t ClampRegister(const TexelRect& r)
{
    auto field = [](float value) { return uint64_t(int64_t(value)) & kClampFieldMask; };
    return kClampRegionBoth | field(r.mU0) << kClampMinUShift | field(r.mU1 - 1) << kClampMaxUShift |
           field(r.mV0) << kClampMinVShift | field(r.mV1 - 1) << kClampMaxVShift;
}

uint64_t TargetTex0(const RenderTarget& target)
{
    return (target.mGsBlock & kGsTex0BlockMask) | uint64_t(target.mBufferWidth) << kGsTex0WidthShift |
           uint64_t(target.mPixelFormat) << kGsTex0FormatShift | uint64_t(target.mLog2Width) << kGsTex0Log2WidthShift |
           uint64_t(target.mLog2Height) << kGsTex0Log2HeightShift;
}

// The source's TEX0 without TCC and TFX, its size, made resident first when it is a texture.
uint64_t PrepareSource(const BlitSource& source, int& width, int& height)
{
    DROVMARK_ASSERT((source.mTexture != nullptr) != (source.mTarget != nullptr));
    if (source.mTexture)
    {
        DrawPair pair{};
        // The addresses put into TEX0 below are taken from the level and palette handles after
        // MakeResident, in place of those in the texture's stored TEX0. Without a palette its
        // address field stays zero.
        HwTexture::PrepareDrawPair(pair, source.mTexture, false);
        HwTexture::MakeResident(&pair, 1);
        const HwTexture& texture = *source.mTexture;
        width = texture.GetWidth();
        height = texture.GetHeight();
        uint64_t tex0 = (texture.GetTex0() & ~kTex0AddressMask & ~kGsTex0TccTfxMask) |
                        ((texture.GetLevel(0).mHandle >> 2) & kGsTex0BlockMask);
        if (pair.mPalette)
        {
            tex0 |= uint64_t((pair.mPalette->GetHandle() >> 2) & kGsTex0BlockMask) << kGsTex0PaletteShift;
        }
        return tex0;
    }
    width = source.mTarget->mWidth;
    height = source.mTarget->mHeight;
    return TargetTex0(*source.mTarget);
}

// An AlphaOnly blit asks for the mask that spares the colour channels; the other blends write all
// of them, as far as the renderer's own mask lets them.
uint64_t FrameRegisterFor(const HwRenderer& renderer, const RenderTarget& target, int32_t blend)
{
    uint64_t mask =
        renderer.GetColourWriteMask(blend == int32_t(BlitBlend::AlphaOnly) ? ColourWrite::AlphaOnly : ColourWrite::All);
    return target.GetPage() | uint64_t(target.mBufferWidth) << kGsFrameWidthShift |
           uint64_t(target.mPixelFormat) << kGsFrameFormatShift | (mask & kGsFrameMaskHalf);
}

// The GS's 1.0 is 128: a byte b becomes (b + 1) / 2.
uint64_t HalveByte(uint8_t value)
{
    // 255 becomes 128, exactly 1.0, so white with full alpha leaves the texture unchanged; 0 stays
    // 0.
    return uint64_t((uint32_t(value) + 1) / 2);
}

} // namespace

uint64_t GetBlitAlphaRegister(int32_t blend, uint8_t colourAlpha)
{
    switch (BlitBlend(blend))
    {
        case BlitBlend::Copy:
            return kScreenAlphaCopy;
        case BlitBlend::Add:
            return kAlphaAdd;
        case BlitBlend::AlphaOnly:
            return kAlphaKeepDestination;
        case BlitBlend::SourceAlpha:
            return kAlphaBySourceAlpha;
        case BlitBlend::Modulate:
            return kAlphaDestinationBySource;
        case BlitBlend::FixedMix:
            // FIX comes from the request's full alpha byte, rounded down, so 255 gives 127 and the
            // source never quite reaches 128.
            return uint64_t(colourAlpha / 2) << 32 | kAlphaMixByFix;
    }
    // A blend outside the enumeration gets 0, which selects (source - source) x source alpha +
    // source: the source alone.
    return 0;
}

uint64_t GetRendererXyoffset(const HwRenderer& renderer)
{
    // The offset centres the target in the GS's primitive space, with half of the space left over
    // on either side. It is what the renderer's own drawing needs back after a blit has set
    // XYOFFSET to 0.
    IntRect rect = renderer.GetRenderTargetRect();
    int32_t width = rect.mX1 - rect.mX0;
    int32_t height = rect.mY1 - rect.mY0;
    return uint64_t((kGsPrimitiveSpace - uint32_t(width)) / 2) << kGsCoordinateShift |
           uint64_t((kGsPrimitiveSpace - uint32_t(height)) / 2) << (32 + kGsCoordinateShift);
}

uint64_t GetRendererScissor(const HwRenderer& renderer)
{
    const IntRect& s = renderer.GetScissor();
    // GS scissor edges are inclusive, while the rectangle's far edges lie one past the last pixel.
    return GsScissor(s.mX0, s.mX1 - 1, s.mY0, s.mY1 - 1);
}

void BlitToScreen(const BlitRequest& r)
{
    HwRenderer& renderer = *r.mRenderer;
    int width = 0;
    int height = 0;
    uint64_t tex0 = PrepareSource(r.mSource, width, height);
    // With TCC 0 the alpha comes from RGBAQ alone. FixedMix takes its weight from FIX, so the
    // texture's alpha is left out there too.
    const bool textureAlpha = r.mColourOnly == 0 && r.mBlend != int32_t(BlitBlend::FixedMix);
    tex0 |= uint64_t(textureAlpha ? 1 : 0) << kGsTex0TccShift | uint64_t(kGsTfxModulate) << kGsTex0TfxShift;

    // Pixels become sixteenths; anything finer is cut off toward zero.
    const SpriteRect destination{int32_t(r.mX0 * 16.0f), int32_t(r.mY0 * 16.0f), int32_t(r.mX1 * 16.0f),
                                 int32_t(r.mY1 * 16.0f)};
    // Tag, setup, strips, tag and restore: a 640-pixel-wide copy from x 0 that does not shrink
    // takes 1 + 12 + 41 + 1 + 2 = 57 quadwords, or 912 bytes, and so gets the 8192-byte minimum.
    // Only a packet of more than 512 quadwords asks for more.
    const uint32_t qwords =
        1 + kSetupRegisterCount + CountSpriteStripQwords(destination, r.mSourceRect) + 1 + kRestoreRegisterCount;
    const uint32_t bytes = qwords * 16 > kPacketBytes ? qwords * 16 : kPacketBytes;
    uint64_t* packet = static_cast<uint64_t*>(ScratchpadStack::Allocate(bytes));
    uint64_t* out = packet;

    const RenderTarget& target = *r.mDestination;
    // A colour-only blit ignores the request's alpha and puts 255 in RGBAQ, not halved.
    const uint8_t alpha = r.mColourOnly ? 255 : uint8_t(HalveByte(r.mColour.GetAlpha()));
    const uint64_t rgbaq = HalveByte(r.mColour.GetRed()) | HalveByte(r.mColour.GetGreen()) << 8 |
                           HalveByte(r.mColour.GetBlue()) << 16 | uint64_t(alpha) << 24 | kScreenRgbaqQOne;
    const RenderTarget* depth = renderer.GetFrameBuffer(2);
    // Depth writes are off and the depth test always passes, so page 0 can stand in when there is
    // no depth buffer.
    const uint64_t zbuf = (depth ? depth->GetPage() : 0) |
                          uint64_t(HwRenderer::GetFrameGeometry().mDepthFormat) << kGsZbufFormatShift | kGsZbufNoWrite;

    *out++ = GifTag(kSetupRegisterCount, 1, false);
    *out++ = kGifRegAd;
    PutAd(out, kGsRegAlpha, GetBlitAlphaRegister(r.mBlend, r.mColour.GetAlpha()));
    PutAd(out, kGsRegClamp, ClampRegister(r.mClampRegion));
    PutAd(out, kGsRegFrame, FrameRegisterFor(renderer, target, r.mBlend));
    // The palettes are laid out for CSM1, which reads no TEXCLUT; it is set all the same so that no earlier value
    // leaks into the copy.
    PutAd(out, kGsRegTexclut, 0);
    PutAd(out, kGsRegTex0, tex0);
    PutAd(out, kGsRegTex1, kScreenTex1FixedLevel | (r.mBilinear ? kScreenTex1Bilinear : 0));
    PutAd(out, kGsRegTest, kGsTestDepthAlways);
    PutAd(out, kGsRegZbuf, zbuf);
    PutAd(out, kGsRegPrim, kScreenSpritePrim);
    // Q is 1.0 here because the strips' ST values are already divided by the texture's size; it
    // has to be set before the first vertex.
    PutAd(out, kGsRegRgbaq, rgbaq);
    PutAd(out, kGsRegXyoffset, 0);
    PutAd(out, kGsRegScissor, kScreenScissorWhole);
    // No end-of-packet here: the restore tag that follows carries it.
    WriteSpriteStrips(out, destination, r.mSourceRect, width, height, false);
    *out++ = GifTag(kRestoreRegisterCount, 1, true);
    *out++ = kGifRegAd;
    PutAd(out, kGsRegXyoffset, GetRendererXyoffset(renderer));
    PutAd(out, kGsRegScissor, GetRendererScissor(renderer));
    // `out` counts 64-bit words, two to the quadword.
    MicroprogramCache::KickProgram(packet, uint32_t(out - packet) / 2);
    // Free gets the same byte count that Allocate was given, not the length written.
    ScratchpadStack::Free(packet, bytes);
}
