#include "render/text/Font.h"

#include "base/image/PixelFormat.h"
#include "core/world/RendererFrameCounter.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RenderState.h"
#include "render/core/RendererScratchpad.h"
#include "render/vertex/TextureBinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

ComposedProgram* gTextMicroprogram = nullptr;
uint32_t gTextProgramRemovals = 0;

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
            mPen += advance;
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
    // A reset of the cache frees every program, the permanent ones too.
    if (gTextMicroprogram != nullptr && gTextProgramRemovals != MicroprogramCache::GetRemovalCount())
    {
        gTextMicroprogram = nullptr;
    }
    if (gTextMicroprogram == nullptr)
    {
        ModuleList list;
        list.Add(ModuleRef::Make(VuModuleId::InitDirect, 0));
        ModuleRef state = ModuleRef::Make(VuModuleId::RenderState);
        state.mParameterKind = kParameterKindRenderState;
        state.mParameterCount = kRenderStateQwords;
        list.Add(state);
        list.Add(ModuleRef::Make(VuModuleId::DirectKickToGs));
        gTextMicroprogram = MicroprogramCache::FindOrBuild(list, 0, kTextBuildOptions, 0);
        if (gTextMicroprogram != nullptr)
        {
            gTextMicroprogram->mPermanent = 1;
        }
        gTextProgramRemovals = MicroprogramCache::GetRemovalCount();
    }
    return gTextMicroprogram;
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
    PenWalk probe = {text, glyphs, kerning, left, right, start};
    if (!probe.Next(entry))
    {
        return;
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

    int32_t gsTop = int32_t((float(top) / 256.0f + y) * 16.0f);
    int32_t gsBottom = gsTop + int32_t((height - 0.5f) * 16.0f);
    int32_t vSpan = int32_t((glyphs.mGlyphHeight - 0.5f) * 16.0f);
    int widthShift = glyphs.mOversampled ? 3 : 4;
    float projected = renderer->ProjectZ(depth);
    uint64_t z = projected > 0.0f ? uint64_t(std::min(projected, float(kMaxZ))) : 0;
    uint64_t rgbaq = TextRgbaq(colour);
    const IntRect& scissor = renderer->GetScissor();
    uint64_t scissorWord = uint64_t(uint32_t(scissor.mX0) & 0x7FF) | uint64_t(uint32_t(scissor.mX1 - 1) & 0x7FF) << 16 |
                           uint64_t(uint32_t(scissor.mY0) & 0x7FF) << 32 |
                           uint64_t(uint32_t(scissor.mY1 - 1) & 0x7FF) << 48;

    PenWalk walk = {text, glyphs, kerning, left, right, start};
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
            return;
        }
        builder.EnsureCnt();
        builder.AppendWord(kVifStcycl44);
        builder.AppendDataCode(VifUnpackV4_32(kRenderStateQwords, kVuTextParameters | kV4_32Immediate));
        builder.AppendQwords(parameters, kRenderStateQwords);
        builder.AppendDataCode(VifUnpackV4_32(qwords, kVuTextPacket | kV4_32Immediate));
        uint8_t* room = builder.Reserve(qwords * kQwordBytes);
        if (room == nullptr)
        {
            return;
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
            uint64_t x0 = uint64_t(uint32_t(batch[i].mX) & 0xFFFF);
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
}
