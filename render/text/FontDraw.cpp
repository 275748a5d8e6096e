#include "render/text/Font.h"

#include "base/image/PixelFormat.h"
#include "base/system/Assert.h"
#include "core/world/RendererFrameCounter.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsMemoryPages.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RenderState.h"
#include "render/core/RendererScratchpad.h"
#include "render/core/TextureBinding.h"
#include "render/text/TextState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

// Text goes to the GS as sprites: one GIF packet per batch of glyphs, passed on by a small composed program
// (INIT_DIRECT, RENDERSTATE, DIRECT_KICK_TO_GS). Pen positions are 8.8 fixed point, GS coordinates 12.4. The glyph
// list is built in fixed pieces of one batch, so a line of any length never needs more than one batch of room.
namespace
{
constexpr uint32_t kDisplayListReserve = 51200;
constexpr uint32_t kGlyphsPerBatch = 87;
constexpr uint32_t kRenderStateQwords = 3;
constexpr uint32_t kVuTextParameters = 0x1B8;
constexpr uint32_t kVuTextPacket = 0xB5;
constexpr uint32_t kPacketHeaderQwords = 6;
constexpr uint32_t kQwordBytes = 16;
constexpr uint64_t kTextPrim = kGsPrimitiveSprite | kGsPrimIip | kGsPrimTme | kGsPrimAbe | 0x100;
constexpr uint64_t kRgbaqQOne = uint64_t(0x3F800000) << 32;
constexpr uint64_t kGifRegUvXyzf2 = 0x43;
constexpr uint64_t kTex0KeptBits = uint64_t(7) << 34;
constexpr uint32_t kMaxZ = 0xFFFFFF;
constexpr int32_t kFixedShift = 8;
constexpr int32_t kPenToGs = 4;
constexpr uint32_t kUvHalfTexel = 8;
constexpr uint32_t kTextBuildOptions = 6;
constexpr uint32_t kV4_32Immediate = kVifUnpackUnsigned | kVifUnpackAddTops;
constexpr int kTabStop = Font::kTabStop;

// The two-pass form: glyphs at full texel width and twice the height into a scratch area in the depth buffer's memory
// (the third frame record, free once the 3D drawing is done), then drawn back at half size with bilinear filtering.
// Nothing is allocated: a render target of its own would make every texture and palette non-resident, twice a line.
constexpr uint32_t kGsRegTexflush = 0x3F;
constexpr uint64_t kGifRegXyzf2Only = 0x4;
constexpr uint16_t kScratchAlpha = 0x80A8;             // source colour only, FIX 1.0
constexpr uint64_t kScratchRgbaq = 0x3F80000080808080; // white, alpha 1.0
constexpr uint64_t kClearRgbaq = 0x3F80000000FFFFFF;   // white, alpha 0
constexpr uint64_t kClearPrim = kGsPrimitiveSprite | 0x100;
constexpr uint64_t kWholeScissor = 0x07FF000007FF0000;
constexpr uint64_t kAlphaBySourceAlpha = 0x44;
constexpr uint64_t kResolveTex1Bilinear = 0x61;
constexpr uint64_t kClampRegion = 2 | 2 << 2;
constexpr uint32_t kClearStripPixels = 32;
constexpr uint32_t kResolveStripTexels = 16;
constexpr uint32_t kClearRegisters = 8;
constexpr uint32_t kResolveRegisters = 13;
// The scratch keeps the glyphs' alpha for the resolve, so it is 32-bit whatever the frame's colour format.
constexpr uint32_t kScratchStorage = 0; // PSMCT32
constexpr uint32_t kMaxLog2Size = 10;
constexpr uint32_t kPagePixelsWide = 64;
// Parameter words of the render state (RenderStateBlock): ALPHA, FRAME's low word, TEST, ZBUF's high word.
constexpr uint32_t kStateAlphaWord = 0;
constexpr uint32_t kStateFrameWord = 2;
constexpr uint32_t kStateTestWord = 7;
constexpr uint32_t kStateZbufHighWord = 11;

struct GlyphEntry
{
    const FontGlyph* mGlyph;
    int32_t mX;
};

// The list of a line, walked one glyph at a time.
struct PenWalk
{
    const char* mText;
    const FontGlyphs& mGlyphs;
    bool mKerning;
    // 1 doubles every advance (the two-pass form), else 0.
    int32_t mShift;
    int32_t mLeft;
    int32_t mRight;
    int32_t mPen;

    // The next listed glyph, or false at the end of the text.
    bool Next(GlyphEntry& entry)
    {
        for (; *mText != '\0'; ++mText)
        {
            int c = uint8_t(mText[0]);
            if (c == '\t')
            {
                mPen = ((mPen - mLeft + kTabStop - 1) & ~(kTabStop - 1)) + mLeft;
                continue;
            }
            if (c < kFontFirstCode || c > mGlyphs.mMaxChar)
            {
                continue;
            }
            const FontGlyph& glyph = mGlyphs.mGlyphs[c - kFontFirstCode];
            int32_t advance = glyph.mAdvance;
            if (mKerning && !mGlyphs.mKerning.IsEmpty())
            {
                advance += Font::GetKerning(mGlyphs, mText[0], mText[1]);
            }
            int32_t old = mPen;
            mPen += advance << mShift;
            if (mPen < mLeft || mRight < old)
            {
                continue;
            }
            entry = {&glyph, old >> kPenToGs};
            ++mText;
            return true;
        }
        return false;
    }
};

ComposedProgram* TextProgram()
{
    TextState& text = GetTextState();
    // A reset of the cache frees every program, the permanent ones too.
    if (text.mProgram != nullptr && text.mProgramRemovals != MicroprogramCache::GetRemovalCount())
    {
        text.mProgram = nullptr;
    }
    if (text.mProgram == nullptr)
    {
        ModuleList list;
        list.Add(ModuleRef::Make(VuModuleId::InitDirect, 0));
        ModuleRef state = ModuleRef::Make(VuModuleId::RenderState);
        state.mParameterKind = kParameterKindRenderState;
        state.mParameterCount = kRenderStateQwords;
        list.Add(state);
        list.Add(ModuleRef::Make(VuModuleId::DirectKickToGs));
        text.mProgram = MicroprogramCache::FindOrBuild(list, 0, kTextBuildOptions, 0);
        if (text.mProgram != nullptr)
        {
            text.mProgram->mPermanent = 1;
        }
        text.mProgramRemovals = MicroprogramCache::GetRemovalCount();
    }
    return text.mProgram;
}

uint64_t TextRgbaq(Colour colour)
{
    uint64_t r = uint64_t(colour.GetRed()) * 128 / 255;
    uint64_t g = uint64_t(colour.GetGreen()) * 128 / 255;
    uint64_t b = uint64_t(colour.GetBlue()) * 128 / 255;
    uint64_t a = uint64_t(colour.GetAlpha()) * 128 / 510;
    return r | g << 8 | b << 16 | a << 24 | kRgbaqQOne;
}

void PutPair(uint64_t*& out, uint64_t data, uint64_t address)
{
    out[0] = data;
    out[1] = address;
    out += 2;
}

uint64_t GsXy(uint32_t x, uint32_t y)
{
    return uint64_t(x & 0xFFFF) | uint64_t(y & 0xFFFF) << 16;
}

// Where the two-pass form draws: the scratch area and the renderer's offsets it works against.
struct TwoPass
{
    RenderTarget mScratch = {};
    int32_t mWidth = 0;  // pixels of the scratch that hold the text
    int32_t mHeight = 0; // rows
    uint64_t mXyoffset = 0;
};

uint32_t Log2Size(uint32_t pixels)
{
    return std::min(uint32_t(std::bit_width(std::max(pixels, 1u) - 1)), kMaxLog2Size);
}

// The scratch area for text of the pass's size: the depth buffer's first pages seen as a 32-bit buffer just wide
// enough for the line, so that a tall line on a small frame still fits. False when the text would run past the
// depth buffer's pages into the textures' (the line is then drawn in one pass).
bool FindScratch(HwRenderer& renderer, TwoPass& pass)
{
    const RenderTarget* depth = renderer.GetFrameBuffer(2);
    if (depth == nullptr || pass.mWidth <= 0 || pass.mHeight <= 0)
    {
        return false;
    }
    // The resolve's filter reaches one texel past the text on the right and at the bottom.
    const uint32_t columns = uint32_t(pass.mWidth) + 1;
    const uint32_t rows = uint32_t(pass.mHeight) + 1;
    const uint32_t bufferWidth = (columns + kPagePixelsWide - 1) / kPagePixelsWide;
    if (GsPagesForBuffer(bufferWidth * kPagePixelsWide, rows, kScratchStorage) > depth->mOwnedPages)
    {
        return false;
    }
    pass.mScratch = {depth->mGsBlock,
                     bufferWidth,
                     kScratchStorage,
                     Log2Size(bufferWidth * kPagePixelsWide),
                     Log2Size(rows),
                     0,
                     int32_t(bufferWidth * kPagePixelsWide),
                     int32_t(rows)};
    return true;
}

// The scratch area cleared to white with alpha 0, in 32-pixel strips; the renderer's offset restored after.
void ClearScratch(const HwRenderer& renderer, const TwoPass& pass)
{
    const RenderTarget& scratch = pass.mScratch;
    const uint32_t strips = (uint32_t(pass.mWidth) + kClearStripPixels - 1) / kClearStripPixels;
    const uint32_t qwords = 1 + kClearRegisters + 1 + strips + 2;
    alignas(16) uint64_t packet[2 * (1 + kClearRegisters + 1 + 2048 / kClearStripPixels + 2)];
    DROVMARK_ASSERT(qwords * 2 <= std::size(packet));
    uint64_t* out = packet;
    PutPair(out, GifTag(kClearRegisters, 1, false), kGifRegAd);
    PutPair(out, 0, kGsRegTexflush);
    PutPair(out,
            (renderer.GetColourWriteMask(ColourWrite::All) & kGsFrameMaskHalf) | scratch.GetPage() |
                uint64_t(scratch.mBufferWidth) << kGsFrameWidthShift,
            kGsRegFrame);
    PutPair(out, kGsTestDepthAlways, kGsRegTest);
    PutPair(out, kGsZbufNoWrite, kGsRegZbuf);
    PutPair(out, kClearPrim, kGsRegPrim);
    PutPair(out, kClearRgbaq, kGsRegRgbaq);
    PutPair(out, 0, kGsRegXyoffset);
    PutPair(out, kWholeScissor, kGsRegScissor);
    PutPair(out, GifTag(2 * strips, 1, false) | kGifTagRegList, kGifRegXyzf2Only);
    for (uint32_t k = 0; k < strips; ++k)
    {
        out[0] = GsXy(k * kClearStripPixels * 16, 0);
        out[1] = GsXy((k + 1) * kClearStripPixels * 16, uint32_t(pass.mHeight) * 16);
        out += 2;
    }
    PutPair(out, GifTag(1, 1, true), kGifRegAd);
    PutPair(out, pass.mXyoffset, kGsRegXyoffset);
    MicroprogramCache::KickProgram(packet, uint32_t(out - packet) / 2);
}

// The scratch drawn back at half its size with bilinear filtering, blended by its alpha, at (x0, y0) of the target;
// the renderer's offset and scissor restored after.
void ResolveScratch(const HwRenderer& renderer, const TwoPass& pass, uint64_t frame, uint64_t rgbaq, int32_t x0,
                    int32_t y0)
{
    const RenderTarget& scratch = pass.mScratch;
    const uint32_t w = uint32_t(pass.mWidth);
    const uint32_t h = uint32_t(pass.mHeight);
    const uint32_t strips = (w + kResolveStripTexels - 1) / kResolveStripTexels;
    alignas(16) uint64_t packet[2 * (1 + kResolveRegisters + 1 + 2 * (2048 / kResolveStripTexels) + 3)];
    DROVMARK_ASSERT((1 + kResolveRegisters + 1 + 2 * strips + 3) * 2 <= std::size(packet));
    const IntRect& scissor = renderer.GetScissor();
    uint64_t* out = packet;
    PutPair(out, GifTag(kResolveRegisters, 1, false), kGifRegAd);
    PutPair(out, 0, kGsRegTexflush);
    PutPair(out, kAlphaBySourceAlpha, kGsRegAlpha);
    // Region clamp to the text's texels, so that the filter never reads the scratch target's unused rest.
    PutPair(out, kClampRegion | uint64_t(w) << 14 | uint64_t(h) << 34, kGsRegClamp);
    PutPair(out, (renderer.GetColourWriteMask(ColourWrite::All) & kGsFrameMaskHalf) | (frame & 0xFFFFFFFF),
            kGsRegFrame);
    PutPair(out, 0, kGsRegTexclut);
    PutPair(out,
            (uint64_t(scratch.mGsBlock) & kGsTex0BlockMask) | uint64_t(scratch.mBufferWidth) << kGsTex0WidthShift |
                uint64_t(scratch.mPixelFormat) << kGsTex0FormatShift |
                uint64_t(scratch.mLog2Width) << kGsTex0Log2WidthShift |
                uint64_t(scratch.mLog2Height) << kGsTex0Log2HeightShift | uint64_t(1) << kGsTex0TccShift,
            kGsRegTex0);
    PutPair(out, kResolveTex1Bilinear, kGsRegTex1);
    PutPair(out, kGsTestDepthAlways, kGsRegTest);
    PutPair(out, kGsZbufNoWrite, kGsRegZbuf);
    PutPair(out, kTextPrim, kGsRegPrim);
    PutPair(out, rgbaq, kGsRegRgbaq);
    PutPair(out, 0, kGsRegXyoffset);
    PutPair(out,
            uint64_t(uint32_t(scissor.mX0) & 0x7FF) | uint64_t(uint32_t(scissor.mX1) & 0x7FF) << 16 |
                uint64_t(uint32_t(scissor.mY0) & 0x7FF) << 32 | uint64_t(uint32_t(scissor.mY1) & 0x7FF) << 48,
            kGsRegScissor);
    PutPair(out, GifTag(2 * strips, 2, false) | kGifTagRegList, kGifRegUvXyzf2);
    const uint32_t dx = uint32_t(x0) * 16;
    const uint32_t dy = uint32_t(y0) * 16;
    for (uint32_t u = 16; u < w * 16 + 16; u += kResolveStripTexels * 16)
    {
        const uint32_t u1 = std::min(u + kResolveStripTexels * 16, w * 16 + 16);
        PutPair(out, uint64_t(u) | uint64_t(16) << 16, GsXy(dx + (u - 16) / 2, dy));
        PutPair(out, uint64_t(u1) | uint64_t(h * 16 + 16) << 16, GsXy(dx + (u1 - 16) / 2, dy + h * 8));
    }
    PutPair(out, GifTag(2, 1, true), kGifRegAd);
    PutPair(out, pass.mXyoffset, kGsRegXyoffset);
    PutPair(out,
            uint64_t(uint32_t(scissor.mX0) & 0x7FF) | uint64_t(uint32_t(scissor.mX1 - 1) & 0x7FF) << 16 |
                uint64_t(uint32_t(scissor.mY0) & 0x7FF) << 32 | uint64_t(uint32_t(scissor.mY1 - 1) & 0x7FF) << 48,
            kGsRegScissor);
    MicroprogramCache::KickProgram(packet, uint32_t(out - packet) / 2);
}
} // namespace

void Font::DrawTextAtLineHeight(const char* text, const FontGlyphs& glyphs, Colour colour, bool kerning, float x,
                                float y, float depth)
{
    DrawText(text, glyphs, colour, kerning, x, y, depth, glyphs.mLineHeight);
}

void Font::DrawText(const char* text, const FontGlyphs& glyphs, Colour colour, bool kerning, float x, float y,
                    float depth, float height)
{
    HwRenderer* renderer = HwRenderer::Get();
    if (glyphs.mTexture == nullptr || renderer == nullptr || text == nullptr)
    {
        return;
    }
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    if (builder.GetBytesLeft() <= kDisplayListReserve)
    {
        return;
    }
    const IntRect& viewport = renderer->GetGsViewport();
    int32_t left = viewport.mX0 << kFixedShift;
    int32_t top = viewport.mY0 << kFixedShift;
    int32_t right = viewport.mX1 << kFixedShift;
    int32_t bottom = viewport.mY1 << kFixedShift;
    int32_t textTop = top + int32_t(y * 256.0f);
    if (bottom < textTop || textTop + int32_t(glyphs.mLineHeight * 256.0f) < top)
    {
        return;
    }
    int32_t start = left + (glyphs.mOversampled ? int32_t(x * 256.0f) : int32_t(x) << kFixedShift);

    // Nothing is set up for a line that lists no glyph.
    GlyphEntry entry;
    PenWalk probe = {text, glyphs, kerning, 0, left, right, start};
    if (!probe.Next(entry))
    {
        return;
    }

    // The two-pass form needs room for the text's scratch; without it the text is drawn in one pass.
    TwoPass pass;
    bool twoPass = false;
    if (glyphs.mOversampled && GetTextState().mOversampledTwoPass)
    {
        PenWalk measure = {text, glyphs, kerning, 1, left, right + (right - left), start};
        while (measure.Next(entry))
        {
        }
        pass.mWidth = ((((measure.mPen - start) >> kFixedShift) + 1) & ~1) + 2;
        pass.mHeight = ((int32_t(2.0f * height + 0.5f) + 1) & ~1) + 2;
        const IntRect& gsView = renderer->GetGsViewport();
        const IntRect& view = renderer->GetViewport();
        pass.mXyoffset = uint64_t(uint32_t(gsView.mX0 - view.mX0) * 16) | uint64_t(uint32_t(gsView.mY0 - view.mY0) * 16)
                                                                              << 32;
        twoPass = FindScratch(*renderer, pass);
    }
    const int32_t shift = twoPass ? 1 : 0;
    if (twoPass)
    {
        right += right - left;
    }

    HwLayer layer = renderer->GetCurrentLayer();
    layer.mTexture = glyphs.mTexture;
    layer.mTextured = 1;
    renderer->ApplyBlendMode(layer);
    int format = glyphs.mTexture->GetFormat();
    bool alphaOnly = format == PixelFormat::ALPHA_4 || format == PixelFormat::ALPHA_8 || format == PixelFormat::GLOW_8;
    DrawPair pair = {glyphs.mTexture, alphaOnly ? nullptr : glyphs.mTexture->GetPalette()};
    HwTexture::MakeResident(&pair, 1);

    ComposedProgram* program = TextProgram();
    if (program == nullptr || program->mParameterBlock == nullptr)
    {
        return;
    }
    program->mLastUseFrame = gRendererFrameCounter;
    RenderStateBlock block = GetRenderStateBlock();
    block.mTexclut = 0;
    block.mTex0 &= kTex0KeptBits;
    block.mMiptbp1[0] = 0;
    block.mMiptbp1[1] = 0;
    std::memcpy(program->mParameterBlock, &block, sizeof(block));
    ParameterQword parameters[kRenderStateQwords] = {};
    uint32_t count = 0;
    if (!ComposedProgram::WriteParameters(*program, parameters, kRenderStateQwords, &layer, 0, &pair, 1, count, 1.0f))
    {
        return;
    }
    uint32_t address = MicroprogramCache::MakeResident(*program);
    if (address == kVuNotResident)
    {
        return;
    }
    const uint64_t targetFrame = block.mFrame;
    if (twoPass)
    {
        // The glyphs replace the scratch's pixels, depth neither tested (the scratch is no part of the depth
        // buffer's picture) nor written.
        auto word = [&parameters](uint32_t index) -> uint32_t& { return parameters[index / 4].mWords[index % 4]; };
        word(kStateAlphaWord) = (word(kStateAlphaWord) & 0xFFFF0000) | kScratchAlpha;
        word(kStateFrameWord) = pass.mScratch.GetPage() | pass.mScratch.mBufferWidth << kGsFrameWidthShift |
                                pass.mScratch.mPixelFormat << kGsFrameFormatShift;
        word(kStateTestWord) = uint32_t(kGsTestDepthAlways);
        word(kStateZbufHighWord) |= kRenderStateZbufNoWrite;
        ClearScratch(*renderer, pass);
    }

    // The two-pass glyphs start at the scratch's left edge and keep only the fraction of a pixel of y, at twice the
    // size.
    const float glyphY = twoPass ? 2.0f * (y - std::trunc(y)) : y;
    const float glyphHeight = twoPass ? 2.0f * height : height;
    const int32_t glyphOffset = twoPass ? int32_t(pass.mXyoffset & 0xFFFF) - (start >> kPenToGs) : 0;
    const float glyphTop = twoPass ? float(pass.mXyoffset >> 32 & 0xFFFF) / 16.0f : float(top) / 256.0f;
    int32_t gsTop = int32_t((glyphTop + glyphY) * 16.0f);
    int32_t gsBottom = gsTop + int32_t((glyphHeight - 0.5f) * 16.0f);
    int32_t vSpan = int32_t((glyphs.mGlyphHeight - 0.5f) * 16.0f);
    int widthShift = glyphs.mOversampled && !twoPass ? 3 : 4;
    float projected = renderer->ProjectZ(depth);
    uint64_t z = projected > 0.0f ? uint64_t(std::min(projected, float(kMaxZ))) : 0;
    const uint64_t textRgbaq = TextRgbaq(colour);
    uint64_t rgbaq = twoPass ? kScratchRgbaq : textRgbaq;
    const IntRect& scissor = renderer->GetScissor();
    uint64_t scissorWord =
        twoPass ? kWholeScissor
                : uint64_t(uint32_t(scissor.mX0) & 0x7FF) | uint64_t(uint32_t(scissor.mX1 - 1) & 0x7FF) << 16 |
                      uint64_t(uint32_t(scissor.mY0) & 0x7FF) << 32 | uint64_t(uint32_t(scissor.mY1 - 1) & 0x7FF) << 48;

    PenWalk walk = {text, glyphs, kerning, shift, left, right, start};
    GlyphEntry batch[kGlyphsPerBatch];
    uint32_t k = 0;
    bool more = true;
    while (more)
    {
        more = walk.Next(entry);
        if (more)
        {
            batch[k++] = entry;
        }
        if (k == 0 || (more && k < kGlyphsPerBatch))
        {
            continue;
        }
        uint32_t qwords = 2 * k + kPacketHeaderQwords;
        // A batch's own room, with the reserve kept for whatever the frame draws after the text.
        if (builder.GetBytesLeft() <= (qwords + kRenderStateQwords + 4) * kQwordBytes + kDisplayListReserve / 2)
        {
            break;
        }
        builder.EnsureCnt();
        builder.AppendWord(kVifStcycl44);
        builder.AppendDataCode(VifUnpackV4_32(kRenderStateQwords, kVuTextParameters | kV4_32Immediate));
        builder.AppendQwords(parameters, kRenderStateQwords);
        builder.AppendDataCode(VifUnpackV4_32(qwords, kVuTextPacket | kV4_32Immediate));
        uint8_t* room = builder.Reserve(qwords * kQwordBytes);
        if (room == nullptr)
        {
            break;
        }
        alignas(16) uint64_t packet[2 * (2 * kGlyphsPerBatch + kPacketHeaderQwords)] = {};
        uint64_t* out = packet;
        PutPair(out, (2 * k + 8) & ~uint64_t(3), 0);
        PutPair(out, GifTag(3, 1, false), kGifRegAd);
        PutPair(out, kTextPrim, kGsRegPrim);
        PutPair(out, rgbaq, kGsRegRgbaq);
        PutPair(out, scissorWord, kGsRegScissor);
        PutPair(out, GifTag(2 * k, 2, true) | kGifTagRegList, kGifRegUvXyzf2);
        for (uint32_t i = 0; i < k; ++i)
        {
            const FontGlyph& glyph = *batch[i].mGlyph;
            uint64_t x0 = uint64_t(uint32_t(batch[i].mX + glyphOffset) & 0xFFFF);
            uint64_t x1 = (x0 + (uint64_t(glyph.mWidth) << widthShift)) & 0xFFFF;
            uint64_t u0 = uint64_t(glyph.mU) * 16 + kUvHalfTexel;
            uint64_t v0 = uint64_t(glyph.mV) * 16 + kUvHalfTexel;
            uint64_t u1 = u0 + uint64_t(glyph.mWidth) * 16;
            uint64_t v1 = v0 + uint64_t(int64_t(vSpan));
            out[0] = (u0 & 0x3FFF) | (v0 & 0x3FFF) << 16;
            out[1] = x0 | (uint64_t(uint32_t(gsTop)) & 0xFFFF) << 16 | z << 32;
            out[2] = (u1 & 0x3FFF) | (v1 & 0x3FFF) << 16;
            out[3] = x1 | (uint64_t(uint32_t(gsBottom)) & 0xFFFF) << 16 | z << 32;
            out += 4;
        }
        std::memcpy(room, packet, qwords * kQwordBytes);
        builder.AppendWord(VifMscal(address));
        builder.mVu1Buffer ^= kVu1BufferFlip;
        k = 0;
    }
    if (twoPass)
    {
        const IntRect& view = renderer->GetViewport();
        ResolveScratch(*renderer, pass, targetFrame, textRgbaq, view.mX0 + int32_t(x), view.mY0 + int32_t(y));
    }
}
