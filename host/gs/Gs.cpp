/*
 * Holds the GS's registers and local memory, and turns register writes into primitives, CLUT loads
 * and image uploads. Position writes collect vertices in a short queue; a complete primitive goes
 * to the rasterizer with a draw state that is rebuilt from the registers when mStateDirty says so.
 * An upload needs BITBLTBUF, TRXPOS and TRXREG set before TRXDIR starts it, after which WriteImage
 * or HWREG supplies the pixels. Submitted drawing may still be outstanding, so code here that
 * reads or writes local memory first flushes the rasterizer or tells it which blocks it is about
 * to touch.
 */
#include "host/gs/Gs.h"

#include "host/gs/GsMemoryLayout.h"
#include "host/gs/GsRasterizer.h"
#include "host/gs/GsTexture.h"
#include "host/system/HostDisplay.h"
#include "host/system/HostReport.h"
#include "host/system/HostZeroedPages.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t kPrimTme = 1u << 4;

// Takes count bits from bit first upwards; count must stay below 64 and the result is cut to 32
// bits. Bits(0x1230, 4, 8) is 0x23.
uint32_t Bits(uint64_t value, uint32_t first, uint32_t count)
{
    return static_cast<uint32_t>((value >> first) & ((1ull << count) - 1));
}

// Reinterprets the bits rather than converting the number: 0x3F800000 gives 1.0. Copying the bytes
// avoids the undefined behaviour of a pointer cast.
float FloatBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool IsIndexed(uint32_t psm)
{
    return psm == kGsPsmT8 || psm == kGsPsmT4 || psm == kGsPsmT8H;
}

uint32_t ReadPixel(const uint8_t* memory, const GsPsmLayout& layout, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y)
{
    // The address counts in units of the mode (nibbles, bytes, halfwords or words), not in bytes.
    // A 4-bit address of 7 is the high nibble of byte 3. The 24-bit modes and T8H return the whole
    // word, so the caller must pick out its part.
    uint32_t address = GsPixelAddress(layout, bp, bw, x & 2047, y & 2047);
    switch (layout.mBitsPerPixel)
    {
        case 4:
        {
            uint32_t byte = memory[address >> 1];
            return (address & 1) != 0 ? byte >> 4 : byte & 15;
        }
        case 8:
            return memory[address];
        case 16:
            return reinterpret_cast<const uint16_t*>(memory)[address];
        default:
            return reinterpret_cast<const uint32_t*>(memory)[address];
    }
}

void WritePixel(uint8_t* memory, const GsPsmLayout& layout, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y,
                uint32_t value)
{
    uint32_t address = GsPixelAddress(layout, bp, bw, x & 2047, y & 2047);
    switch (layout.mBitsPerPixel)
    {
        case 4:
        {
            uint8_t& byte = memory[address >> 1];
            byte = (address & 1) != 0 ? static_cast<uint8_t>((byte & 0x0F) | (value & 15) << 4)
                                      : static_cast<uint8_t>((byte & 0xF0) | (value & 15));
            break;
        }
        case 8:
            memory[address] = static_cast<uint8_t>(value);
            break;
        case 16:
            reinterpret_cast<uint16_t*>(memory)[address] = static_cast<uint16_t>(value);
            break;
        case 24:
        {
            // A 24-bit pixel owns the low three bytes of its word. The top byte is kept because a
            // T8H image may be stored there; the T8H branch below keeps the low three for the same
            // reason.
            uint32_t& word = reinterpret_cast<uint32_t*>(memory)[address];
            word = (word & 0xFF000000u) | (value & 0xFFFFFFu);
            break;
        }
        default:
            if (layout.mPsm == kGsPsmT8H)
            {
                uint32_t& word = reinterpret_cast<uint32_t*>(memory)[address];
                word = (word & 0x00FFFFFFu) | (value & 0xFF) << 24;
            }
            else
            {
                reinterpret_cast<uint32_t*>(memory)[address] = value;
            }
            break;
    }
}

// Bytes of a pixel as transferred.
uint32_t TransferBytesPerPixel(const GsPsmLayout& layout)
{
    // T8H occupies whole words in memory but sends one index byte per pixel. A 24-bit mode gives
    // 3; T4 would give 0, which is why WriteTransferBytes handles it before asking.
    if (layout.mPsm == kGsPsmT8H)
    {
        return 1;
    }
    return layout.mBitsPerPixel / 8;
}
} // namespace

Gs::Gs()
{
    // Zero pages: a program that draws little never pays for the rest.
    mMemory = HostMapZeroedPages(kGsMemoryBytes);
    // The rasterizer takes the memory pointer, so the pages must be mapped first. Reset comes last
    // because it uses both the rasterizer and the GIF.
    mRasterizer = std::make_unique<GsRasterizer>(mMemory);
    mDrawState = std::make_unique<GsDrawState>();
    mGif = std::make_unique<Gif>(*this);
    Reset();
}

Gs::~Gs()
{
    // The rasterizer works on the mapped pages, so it must be gone before they are unmapped.
    mRasterizer.reset();
    HostUnmapPages(mMemory, kGsMemoryBytes);
}

void Gs::Fault(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ++mErrorCount;
    HostReport("GS: %s", text);
}

void Gs::ReportUnsupported(uint32_t address, uint64_t value)
{
    // One report per register address until the next Reset: a program that repeats the write each
    // frame raises the error count once and does not flood the log.
    if (address < kGsRegisterCount && mReported[address] == 0)
    {
        mReported[address] = 1;
        Fault("register 0x%02X written with 0x%016llX, which this GS does not support; ignored", address,
              static_cast<unsigned long long>(value));
    }
}

void Gs::Reset()
{
    // Drawing already submitted is finished before the registers change. Local memory and the
    // privileged display registers are left as they are; ResetGraph clears the latter.
    mRasterizer->Flush();
    std::memset(mRegisters, 0, sizeof mRegisters);
    mRegisters[kGsColclamp] = 1;
    mRegisters[kGsPrmodecont] = 1;
    mRegisters[kGsTexa] = 0x80ull << 32;
    mQueueCount = 0;
    mTransfer = Transfer();
    // No 14-bit block number equals this, so the first conditional CLUT load (CLD 4 or 5) after a
    // reset does load.
    mClutCbp0 = ~0ull;
    mClutCbp1 = ~0ull;
    mStateDirty = true;
    mErrorCount = 0;
    std::memset(mReported, 0, sizeof mReported);
    mGif->Reset();
}

// A full Reset, then the display side: both read circuits are off until PMODE is written again.
// (false, true, false) leaves SMODE2 at 2, which is non-interlaced with the frame bit set, and
// selects NTSC.
void Gs::ResetGraph(bool interlaced, bool ntsc, bool fieldMode)
{
    Reset();
    mPmode = 0;
    mDispfb[0] = mDispfb[1] = 0;
    mDisplay[0] = mDisplay[1] = 0;
    // SMODE2: INT (bit 0) interlaced, FFMD (bit 1) 1 = every line of a frame, 0 = fields.
    mSmode2 = (interlaced ? 1u : 0u) | (fieldMode ? 0u : 2u);
    mNtsc = ntsc;
}

void Gs::Flush()
{
    mRasterizer->Flush();
}

void Gs::SetThreadCount(int count)
{
    mRasterizer->SetThreadCount(count);
}

int Gs::GetThreadCount() const
{
    return mRasterizer->GetThreadCount();
}

void Gs::SetRasterPaths(const GsRasterPaths& paths)
{
    mRasterizer->SetPaths(paths);
}

GsRasterPaths Gs::GetRasterPaths() const
{
    return mRasterizer->GetPaths();
}

// Flushing first makes the counts include all primitives submitted so far; ResetRasterCounts
// flushes so that earlier ones do not land in the new counts.
GsRasterCounts Gs::GetRasterCounts()
{
    mRasterizer->Flush();
    return mRasterizer->GetCounts();
}

void Gs::ResetRasterCounts()
{
    mRasterizer->Flush();
    mRasterizer->ResetCounts();
}

// The contents are up to date at the time of the call. After more drawing is submitted, call again
// rather than reuse the pointer, since that drawing may not have reached memory.
const uint8_t* Gs::GetMemory()
{
    mRasterizer->Flush();
    return mMemory;
}

uint8_t* Gs::GetMemoryForWriting()
{
    // The marks below are set once, before the caller writes. A caller that keeps the pointer and
    // writes again after later drawing must ask for it again, or the next primitive will not know
    // that memory changed.
    mRasterizer->Flush();
    mStateDirty = true;
    ++mMemoryGeneration;
    return mMemory;
}

uint64_t Gs::GetRegister(uint32_t address) const
{
    return address < kGsRegisterCount ? mRegisters[address] : 0;
}

void Gs::WriteRegister(uint32_t address, uint64_t value)
{
    if (address >= kGsRegisterCount)
    {
        Fault("register address 0x%02X does not exist; ignored", address);
        return;
    }
    switch (address)
    {
        case kGsPrim:
            mRegisters[address] = value & 0x7FF;
            // A new PRIM starts a new primitive: vertices still waiting are dropped. This also
            // keeps the queue from holding more vertices than the new type expects.
            mQueueCount = 0;
            // Bit 9 selects context 2. The write is reported but kept, and drawing goes on with
            // the context 1 registers.
            if (Bits(value, 9, 1) != 0)
            {
                ReportUnsupported(address, value);
            }
            return;
        case kGsXyzf2:
        case kGsXyzf3:
        case kGsXyz2:
        case kGsXyz3:
            WritePosition(address, value);
            return;
        // The CLUT load is a side effect of this write, so the palette must already be in local
        // memory when TEX0 arrives.
        case kGsTex0_1:
            mRegisters[address] = value;
            mStateDirty = true;
            LoadClut(value);
            return;
        // These do not mark the draw state dirty, because BuildDrawState does not read them:
        // vertex attributes are picked up at the kick, XYOFFSET at the draw and the transfer
        // registers at TRXDIR. Marking them would force a rebuild for nearly each vertex.
        case kGsRgbaq:
        case kGsSt:
        case kGsUv:
        case kGsFog:
        case kGsXyoffset_1:
        case kGsTexclut:
        case kGsBitbltbuf:
        case kGsTrxpos:
        case kGsTrxreg:
        case kGsDimx:
            mRegisters[address] = value;
            return;
        // BuildDrawState decodes all of these, so a register added there must also be marked dirty
        // here, or primitives keep using its old value.
        case kGsClamp_1:
        case kGsTex1_1:
        case kGsMiptbp1_1:
        case kGsTexa:
        case kGsFogcol:
        case kGsScissor_1:
        case kGsAlpha_1:
        case kGsColclamp:
        case kGsFba_1:
        case kGsFrame_1:
        case kGsZbuf_1:
            mRegisters[address] = value;
            mStateDirty = true;
            return;
        case kGsTest_1:
            mRegisters[address] = value;
            mStateDirty = true;
            if (Bits(value, 14, 1) != 0)
            {
                ReportUnsupported(address, value);
            }
            return;
        case kGsTexflush:
            // Texture reads go to memory directly; there is no cache to flush.
            return;
        case kGsTrxdir:
            mRegisters[address] = value;
            StartTransfer(Bits(value, 0, 2));
            return;
        case kGsHwreg:
        {
            uint8_t bytes[8];
            std::memcpy(bytes, &value, sizeof bytes);
            if (!mTransfer.mActive)
            {
                Fault("HWREG data without an active transfer; dropped");
                return;
            }
            // A short count means that the transfer ended inside these eight bytes. Unlike
            // WriteImage, which allows for padding in the last quadword, this path reports even
            // one unused byte.
            if (WriteTransferBytes(bytes, sizeof bytes) < sizeof bytes)
            {
                Fault("HWREG data past the end of the transfer; dropped");
            }
            return;
        }
        case kGsDthe:
        case kGsPabe:
            mRegisters[address] = value;
            if ((value & 1) != 0)
            {
                ReportUnsupported(address, value);
            }
            return;
        case kGsPrmodecont:
            mRegisters[address] = value;
            if ((value & 1) == 0)
            {
                ReportUnsupported(address, value);
            }
            return;
        default:
            // Context 2, PRMODE, TEX2, MIPTBP2, SCANMSK, SIGNAL, FINISH, LABEL: the system never uses them.
            mRegisters[address] = value;
            ReportUnsupported(address, value);
            return;
    }
}

// XYZF carries a 24-bit Z and its own fog in the top byte; XYZ carries a 32-bit Z and takes its
// fog from the FOG register. XYZF's fog does not change that register. The XYZ2 and XYZF2 forms
// may draw, the others just queue.
void Gs::WritePosition(uint32_t address, uint64_t value)
{
    mRegisters[address] = value;
    if (address == kGsXyzf2 || address == kGsXyzf3)
    {
        KickVertex(static_cast<uint32_t>(value), Bits(value, 32, 24), static_cast<uint8_t>(value >> 56),
                   address == kGsXyzf2);
        return;
    }
    KickVertex(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32),
               static_cast<uint8_t>(mRegisters[kGsFog] >> 56), address == kGsXyz2);
}

void Gs::KickVertex(uint32_t xy, uint32_t z, uint8_t f, bool drawing)
{
    // At most two vertices are waiting on entry, since a completed primitive is trimmed below and
    // a PRIM write empties the queue; the new one therefore lands in slot 2 at the latest.
    GsVertex& v = mQueue[mQueueCount];
    uint64_t rgbaq = mRegisters[kGsRgbaq];
    uint64_t st = mRegisters[kGsSt];
    uint64_t uv = mRegisters[kGsUv];
    v.mX = static_cast<uint16_t>(xy);
    v.mY = static_cast<uint16_t>(xy >> 16);
    v.mZ = z;
    v.mF = f;
    v.mR = static_cast<uint8_t>(rgbaq);
    v.mG = static_cast<uint8_t>(rgbaq >> 8);
    v.mB = static_cast<uint8_t>(rgbaq >> 16);
    v.mA = static_cast<uint8_t>(rgbaq >> 24);
    v.mQ = FloatBits(static_cast<uint32_t>(rgbaq >> 32));
    v.mS = FloatBits(static_cast<uint32_t>(st));
    v.mT = FloatBits(static_cast<uint32_t>(st >> 32));
    v.mU = static_cast<uint16_t>(Bits(uv, 0, 14));
    v.mV = static_cast<uint16_t>(Bits(uv, 16, 14));
    // The serial moves along with its vertex when a strip or fan shifts the queue, so a vertex
    // shared by two primitives keeps the same number in both.
    mQueueSerials[mQueueCount] = ++mVertexSerial;
    ++mQueueCount;

    uint32_t type = Bits(mRegisters[kGsPrim], 0, 3);
    // Vertices needed by PRIM type 0 to 7: point, line, line strip, triangle, triangle strip,
    // triangle fan, sprite, and the undefined type 7.
    static const uint32_t kNeeded[8] = {1, 2, 2, 3, 3, 3, 2, 1};
    if (mQueueCount < kNeeded[type])
    {
        return;
    }
    // A non-drawing kick still advances the queue. In a strip A B C D with D sent as XYZ3, the
    // triangle BCD is skipped but C and D stay, so the next vertex E draws CDE. This is how strips
    // are joined or broken.
    if (drawing)
    {
        DrawPrimitive(kNeeded[type]);
    }
    // What stays in the queue for the next vertex.
    switch (type)
    {
        case kGsPrimLineStrip:
            mQueue[0] = mQueue[1];
            mQueueSerials[0] = mQueueSerials[1];
            mQueueCount = 1;
            break;
        case kGsPrimTriangleStrip:
            mQueue[0] = mQueue[1];
            mQueue[1] = mQueue[2];
            mQueueSerials[0] = mQueueSerials[1];
            mQueueSerials[1] = mQueueSerials[2];
            mQueueCount = 2;
            break;
        case kGsPrimTriangleFan:
            // The first vertex stays: it is the fan's centre.
            mQueue[1] = mQueue[2];
            mQueueSerials[1] = mQueueSerials[2];
            mQueueCount = 2;
            break;
        default:
            mQueueCount = 0;
            break;
    }
}

// Decodes the context 1 registers and the loaded CLUT into the form the rasterizer takes. It runs
// from DrawPrimitive when the state is dirty, so any number of register writes between two
// primitives cost one rebuild.
void Gs::BuildDrawState()
{
    GsDrawState& s = *mDrawState;
    uint64_t frame = mRegisters[kGsFrame_1];
    s.mFbp = Bits(frame, 0, 9);
    s.mFbw = Bits(frame, 16, 6);
    s.mFpsm = Bits(frame, 24, 6);
    s.mFbmsk = static_cast<uint32_t>(frame >> 32);
    uint64_t zbuf = mRegisters[kGsZbuf_1];
    s.mZbp = Bits(zbuf, 0, 9);
    s.mZpsm = Bits(zbuf, 24, 4);
    s.mZmsk = Bits(zbuf, 32, 1) != 0;
    uint64_t test = mRegisters[kGsTest_1];
    s.mAte = Bits(test, 0, 1) != 0;
    s.mAtst = Bits(test, 1, 3);
    s.mAref = Bits(test, 4, 8);
    s.mAfail = Bits(test, 12, 2);
    s.mZte = Bits(test, 16, 1) != 0;
    s.mZtst = Bits(test, 17, 2);
    uint64_t alpha = mRegisters[kGsAlpha_1];
    s.mBlendA = Bits(alpha, 0, 2);
    s.mBlendB = Bits(alpha, 2, 2);
    s.mBlendC = Bits(alpha, 4, 2);
    s.mBlendD = Bits(alpha, 6, 2);
    s.mFix = Bits(alpha, 32, 8);
    s.mColclamp = (mRegisters[kGsColclamp] & 1) != 0;
    s.mFba = (mRegisters[kGsFba_1] & 1) != 0;
    uint64_t fogcol = mRegisters[kGsFogcol];
    s.mFogcol = static_cast<uint32_t>(fogcol & 0xFFFFFF);
    uint64_t scissor = mRegisters[kGsScissor_1];
    s.mScissor[0] = static_cast<int32_t>(Bits(scissor, 0, 11));
    s.mScissor[1] = static_cast<int32_t>(Bits(scissor, 16, 11));
    s.mScissor[2] = static_cast<int32_t>(Bits(scissor, 32, 11));
    s.mScissor[3] = static_cast<int32_t>(Bits(scissor, 48, 11));

    uint64_t tex0 = mRegisters[kGsTex0_1];
    uint64_t tex1 = mRegisters[kGsTex1_1];
    uint64_t clamp = mRegisters[kGsClamp_1];
    uint64_t miptbp1 = mRegisters[kGsMiptbp1_1];
    uint64_t texa = mRegisters[kGsTexa];
    s.mTfx = Bits(tex0, 35, 2);
    s.mTcc = Bits(tex0, 34, 1) != 0;
    s.mLcm = Bits(tex1, 0, 1) != 0;
    s.mMxl = Bits(tex1, 2, 3);
    // Levels beyond 3 would come from MIPTBP2, which the system never sets.
    s.mMxl = s.mMxl > 3 ? 3 : s.mMxl;
    s.mMmag = Bits(tex1, 5, 1);
    s.mMmin = Bits(tex1, 6, 3);
    s.mL = Bits(tex1, 19, 2);
    int32_t k = static_cast<int32_t>(Bits(tex1, 32, 12));
    // K is a signed 12-bit number with four fraction bits: 0xFF0 is 4080, which becomes -16, a
    // level bias of -1.0.
    s.mK = k >= 2048 ? k - 4096 : k;

    GsTextureSetup& t = s.mTexture;
    t.mPsm = Bits(tex0, 20, 6);
    t.mWms = Bits(clamp, 0, 2);
    t.mWmt = Bits(clamp, 2, 2);
    t.mTa0 = Bits(texa, 0, 8);
    t.mTa1 = Bits(texa, 32, 8);
    t.mAem = Bits(texa, 15, 1) != 0;
    uint32_t tw = Bits(tex0, 26, 4);
    uint32_t th = Bits(tex0, 30, 4);
    // Texture sides are held to 1024 texels (2 to the 10th), the largest the GS allows, even
    // though the fields can hold up to 15.
    tw = tw > 10 ? 10 : tw;
    th = th > 10 ? 10 : th;
    const GsPsmLayout* layout = GsGetPsmLayout(t.mPsm);
    if (layout == nullptr || layout->mPsm >= kGsPsmZ32)
    {
        // Not a texture mode of the system: sample it as CT32 so that drawing stays defined.
        if ((mRegisters[kGsPrim] & kPrimTme) != 0 && layout == nullptr)
        {
            ReportUnsupported(kGsTex0_1, tex0);
        }
        layout = GsGetPsmLayout(kGsPsmCt32);
        t.mPsm = kGsPsmCt32;
    }
    // A block is 2048 bits: 64 words in CT32, 128 halfwords in a 16-bit mode, 256 bytes in T8, 512
    // nibbles in T4. A 24-bit pixel takes a whole word, so it counts as 32. Block 10 of a CT32
    // texture thus starts at unit 640.
    uint32_t unitsPerBlock = 2048 / (layout->mBitsPerPixel == 24 ? 32 : layout->mBitsPerPixel);
    uint32_t minU = Bits(clamp, 4, 10);
    uint32_t maxU = Bits(clamp, 14, 10);
    uint32_t minV = Bits(clamp, 24, 10);
    uint32_t maxV = Bits(clamp, 34, 10);
    t.mLevelCount = s.mMxl + 1;
    for (uint32_t level = 0; level < 4; ++level)
    {
        GsTextureLevel& lv = t.mLevels[level];
        uint32_t bp;
        uint32_t bw;
        if (level == 0)
        {
            bp = Bits(tex0, 0, 14);
            bw = Bits(tex0, 14, 6);
        }
        else
        {
            // MIPTBP1 packs three levels of 20 bits each, a 14-bit base and a 6-bit width: level 2
            // has its base at bit 20 and its width at bit 34.
            bp = Bits(miptbp1, (level - 1) * 20, 14);
            bw = Bits(miptbp1, (level - 1) * 20 + 14, 6);
        }
        lv.mBase = bp * unitsPerBlock;
        // The buffer width counts 64 pixels, but a T8 page is 128 wide: a width of 10 is ten CT32
        // pages in a row and five T8 pages.
        lv.mPagesPerRow = bw * 64 / layout->mPageWidth;
        // Sides halve per level and stop at one texel: tw = 2 gives 4, 2, 1, 1. The test also
        // keeps the shift count from going below zero.
        lv.mWidth = static_cast<int32_t>(tw >= level ? 1u << (tw - level) : 1u);
        lv.mHeight = static_cast<int32_t>(th >= level ? 1u << (th - level) : 1u);
        // Region clamp scales with the level; region repeat works on the bits as they are.
        uint32_t shift = t.mWms == 2 ? level : 0;
        lv.mMinU = static_cast<int32_t>(minU >> shift);
        lv.mMaxU = static_cast<int32_t>(maxU >> shift);
        shift = t.mWmt == 2 ? level : 0;
        lv.mMinV = static_cast<int32_t>(minV >> shift);
        lv.mMaxV = static_cast<int32_t>(maxV >> shift);
    }
    // The state holds its own copy of the palette and t.mClut points into that copy, not into the
    // buffer LoadClut writes. LoadClut must therefore mark the state dirty for a new palette to be
    // used.
    std::memcpy(s.mClut, mClut, sizeof mClut);
    // A T4 texture uses one of sixteen 16-entry palettes: CSA 3 starts at entry 48. The 8-bit
    // modes use all 256 entries from the start.
    uint32_t csa = t.mPsm == kGsPsmT4 ? Bits(tex0, 56, 5) & 15 : 0;
    t.mClut = s.mClut + csa * 16;
    GsPrepareDrawState(s);
}

void Gs::DrawPrimitive(uint32_t count)
{
    uint64_t prim = mRegisters[kGsPrim];
    uint32_t type = Bits(prim, 0, 3);
    // The observer is called before the support check, so a recording also holds points and type
    // 7, which are not drawn.
    if (mObserver != nullptr)
    {
        GsRecordedPrimitive record;
        record.mPrim = static_cast<uint32_t>(prim);
        record.mVertexCount = count;
        for (uint32_t i = 0; i < 3; ++i)
        {
            record.mVertices[i] = i < count ? mQueue[i] : GsVertex{};
        }
        record.mFrame = mRegisters[kGsFrame_1];
        record.mZbuf = mRegisters[kGsZbuf_1];
        record.mTest = mRegisters[kGsTest_1];
        record.mAlpha = mRegisters[kGsAlpha_1];
        record.mTex0 = mRegisters[kGsTex0_1];
        record.mTex1 = mRegisters[kGsTex1_1];
        record.mClamp = mRegisters[kGsClamp_1];
        record.mScissor = mRegisters[kGsScissor_1];
        record.mXyoffset = mRegisters[kGsXyoffset_1];
        record.mFogcol = mRegisters[kGsFogcol];
        mObserver->OnGsPrimitive(record);
    }
    if (type == kGsPrimPoint || type == 7)
    {
        ReportUnsupported(kGsPrim, prim);
        return;
    }
    // The generation number passed to Submit moves just when the state was rebuilt, so primitives
    // submitted with equal numbers share one draw state.
    if (mStateDirty)
    {
        BuildDrawState();
        ++mStateGeneration;
        mStateDirty = false;
    }
    uint64_t offset = mRegisters[kGsXyoffset_1];
    // The offsets are in sixteenths of a pixel, like the vertex positions: 0x8000 means 2048
    // pixels. They go to the rasterizer unsubtracted, apart from the draw state, so changing them
    // costs no rebuild.
    int32_t ofx = static_cast<int32_t>(Bits(offset, 0, 16));
    int32_t ofy = static_cast<int32_t>(Bits(offset, 32, 16));
    uint32_t kind;
    switch (type)
    {
        case kGsPrimLine:
        case kGsPrimLineStrip:
            kind = 2;
            break;
        case kGsPrimSprite:
            kind = 1;
            break;
        default:
            kind = 0;
            break;
    }
    // Drawing changes local memory, so the generation moves even though no data was uploaded.
    ++mMemoryGeneration;
    mRasterizer->Submit(kind, static_cast<uint32_t>(prim), mQueue, mQueueSerials, ofx, ofy, *mDrawState,
                        mStateGeneration);
}

// Copies a palette from local memory into mClut if TEX0 names an indexed mode and its CLD field
// asks for a load. Only 32-bit palettes in the CSM1 arrangement are read; others are reported and
// leave mClut unchanged.
void Gs::LoadClut(uint64_t tex0)
{
    uint32_t psm = Bits(tex0, 20, 6);
    uint32_t cld = Bits(tex0, 61, 3);
    if (!IsIndexed(psm) || cld == 0)
    {
        return;
    }
    uint64_t cbp = Bits(tex0, 37, 14);
    // CLD 1 loads without remembering the address, 2 and 3 load and remember it in CBP0 or CBP1,
    // and 4 and 5 load if the address differs from the remembered one. A palette uploaded again to
    // the same block is thus not picked up by a repeated CLD 4.
    switch (cld)
    {
        case 1:
            break;
        case 2:
            mClutCbp0 = cbp;
            break;
        case 3:
            mClutCbp1 = cbp;
            break;
        case 4:
            if (cbp == mClutCbp0)
            {
                return;
            }
            mClutCbp0 = cbp;
            break;
        case 5:
            if (cbp == mClutCbp1)
            {
                return;
            }
            mClutCbp1 = cbp;
            break;
        default:
            return;
    }
    uint32_t cpsm = Bits(tex0, 51, 4);
    uint32_t csm = Bits(tex0, 55, 1);
    if (cpsm != 0 || csm != 0)
    {
        ReportUnsupported(kGsTexclut, tex0);
        return;
    }
    uint32_t bp = static_cast<uint32_t>(cbp);
    // The CLUT lies in the first page of a 32-bit image at block bp: its words are the page's offsets from bp, with
    // memory wrapping round at its end as block numbers do.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(mMemory);
    // A block is 64 words. The mask in entry wraps the sum at the end of memory and relies on the
    // word count being a power of two.
    const uint32_t base = bp * 64;
    auto entry = [&](uint32_t x, uint32_t y)
    { return words[(base + gGsPageOffsets.mCt32[y][x]) & (kGsMemoryWords - 1)]; };
    if (psm == kGsPsmT4)
    {
        // Sixteen entries are 8 x 2 pixels and lie within one block. The rasterizer must be told
        // before the read, as earlier drawing may still be going to write there.
        mRasterizer->PrepareMemoryRead(bp, 1);
        uint32_t csa = Bits(tex0, 56, 5) & 15;
        for (uint32_t i = 0; i < 16; ++i)
        {
            mClut[csa * 16 + i] = entry(i & 7, i >> 3);
        }
    }
    else
    {
        // 256 entries are 16 x 16 pixels, which in a 32-bit page are the four consecutive blocks
        // from bp.
        mRasterizer->PrepareMemoryRead(bp, 4);
        // The CSM1 arrangement of a 256-entry CLUT: in every 32 entries, 8-15 and 16-23 trade places.
        for (uint32_t i = 0; i < 256; ++i)
        {
            // Entry 8 comes from (0, 1) and entry 16 from (8, 0), where plain row order would have
            // them the other way round.
            uint32_t x = (i & 7) + 8 * ((i >> 4) & 1);
            uint32_t y = 2 * (i >> 5) + ((i >> 3) & 1);
            mClut[i] = entry(x, y);
        }
    }
    mStateDirty = true;
}

void Gs::StartTransfer(uint32_t direction)
{
    // The old transfer is reported and then abandoned: the pixels it received stay in memory and a
    // partly received pixel is lost.
    if (mTransfer.mActive)
    {
        Fault("a transfer started before the previous one received its %u x %u pixels (it stopped at row %u)",
              mTransfer.mWidth, mTransfer.mHeight, mTransfer.mY);
    }
    mTransfer = Transfer();
    // Direction 3 is the GS's way to switch transfers off, so it leaves none active and is no
    // fault.
    if (direction == 3)
    {
        return;
    }
    if (direction != 0)
    {
        ReportUnsupported(kGsTrxdir, direction);
        return;
    }
    uint64_t bitblt = mRegisters[kGsBitbltbuf];
    uint64_t pos = mRegisters[kGsTrxpos];
    uint64_t reg = mRegisters[kGsTrxreg];
    Transfer& t = mTransfer;
    // The upper half of BITBLTBUF describes the destination. The source half in the low bits is
    // not read, since transfers from local memory are not supported.
    t.mBp = Bits(bitblt, 32, 14);
    t.mBw = Bits(bitblt, 48, 6);
    t.mPsm = Bits(bitblt, 56, 6);
    t.mX0 = Bits(pos, 32, 11);
    t.mY0 = Bits(pos, 48, 11);
    t.mWidth = Bits(reg, 0, 12);
    t.mHeight = Bits(reg, 32, 12);
    const GsPsmLayout* layout = GsGetPsmLayout(t.mPsm);
    // An empty rectangle starts nothing; data sent for it is then reported as having no active
    // transfer.
    if (t.mWidth == 0 || t.mHeight == 0)
    {
        return;
    }
    t.mActive = true;
    if (layout == nullptr)
    {
        Fault("transfer in storage mode 0x%02X, which this GS does not support; its data is dropped", t.mPsm);
        // The transfer stays active so that its data is counted and swallowed instead of being
        // reported piece by piece. CT32 stands in because WriteTransferBytes needs a mode with a
        // layout.
        t.mDiscard = true;
        t.mPsm = kGsPsmCt32;
        return;
    }
    // The highest block the rectangle reaches, before any wrap.
    uint32_t maxBlock = 0;
    uint32_t minBlock = ~0u;
    uint32_t x1 = t.mX0 + t.mWidth - 1;
    uint32_t y1 = t.mY0 + t.mHeight - 1;
    // One look per block is enough, as the pixels of a block share its number. With 8-pixel
    // blocks, x from 10 to 29 visits bx 1 to 3.
    for (uint32_t by = t.mY0 / layout->mBlockHeight; by <= y1 / layout->mBlockHeight; ++by)
    {
        for (uint32_t bx = t.mX0 / layout->mBlockWidth; bx <= x1 / layout->mBlockWidth; ++bx)
        {
            uint32_t block = GsBlockNumber(*layout, t.mBp, t.mBw, bx * layout->mBlockWidth, by * layout->mBlockHeight);
            maxBlock = block > maxBlock ? block : maxBlock;
            minBlock = block < minBlock ? block : minBlock;
        }
    }
    // The rectangle is checked once here, at the start. One that does not fit is dropped whole
    // rather than written in part or wrapped over other data.
    if (maxBlock >= kGsBlockCount || x1 >= 2048 || y1 >= 2048)
    {
        Fault("transfer of %u x %u pixels at (%u, %u) of block 0x%04X (width %u, mode 0x%02X) passes the end of local "
              "memory; its data is dropped",
              t.mWidth, t.mHeight, t.mX0, t.mY0, t.mBp, t.mBw, t.mPsm);
        t.mDiscard = true;
        return;
    }
    // The range runs from the lowest to the highest block and may include blocks between them that
    // the rectangle does not touch. It must be announced before the first pixel is written.
    mRasterizer->PrepareMemoryAccess(minBlock, maxBlock - minBlock + 1);
}

void Gs::WriteImage(const Qword* data, size_t count)
{
    if (!mTransfer.mActive)
    {
        if (count != 0)
        {
            Fault("%zu quadwords of image data without an active transfer; dropped", count);
        }
        return;
    }
    ++mMemoryGeneration;
    size_t bytes = count * sizeof(Qword);
    size_t used = WriteTransferBytes(reinterpret_cast<const uint8_t*>(data), bytes);
    // The quadword in which the transfer ended is its own; whole quadwords after it are not.
    size_t extra = (bytes - used) / sizeof(Qword);
    // A transfer of 20 bytes sent as two quadwords leaves 12 bytes over, which is padding and
    // gives 0 here; with three quadwords, 28 are left and one is reported.
    if (extra != 0)
    {
        Fault("%zu quadwords of image data past the end of the transfer; dropped", extra);
    }
}

// Writes the bytes at the transfer's current position and returns how many it used, fewer than
// count if the rectangle filled up. Data may be split anywhere: position and partial pixel stay in
// mTransfer. The caller must have checked that a transfer is active.
size_t Gs::WriteTransferBytes(const uint8_t* bytes, size_t count)
{
    Transfer& t = mTransfer;
    const GsPsmLayout& layout = *GsGetPsmLayout(t.mPsm);
    bool write = !t.mDiscard;
    if (layout.mBitsPerPixel == 4 && layout.mPsm == kGsPsmT4)
    {
        size_t i = 0;
        for (; i < count && t.mActive; ++i)
        {
            // The low nibble is the left pixel. If the rectangle ends on it, the loop stops and
            // the high nibble is padding.
            for (uint32_t half = 0; half < 2 && t.mActive; ++half)
            {
                if (write)
                {
                    WritePixel(mMemory, layout, t.mBp, t.mBw, t.mX0 + t.mX, t.mY0 + t.mY, bytes[i] >> (4 * half));
                }
                EndTransferPixel();
            }
        }
        return i;
    }
    uint32_t size = TransferBytesPerPixel(layout);
    size_t done = 0;
    // The fast path assumes that the data starts on a pixel boundary, so it must wait while bytes
    // of a split pixel are carried. What it leaves, an incomplete pixel or a mode it does not
    // handle, goes through the loop below.
    if (write && t.mCarryCount == 0)
    {
        done = WriteTransferRuns(bytes, count);
        bytes += done;
        count -= done;
    }
    size_t i = 0;
    for (; i < count && t.mActive; ++i)
    {
        // A pixel may be split between calls: one quadword of CT24 holds five pixels and one byte,
        // which waits here for the next two.
        t.mCarry[t.mCarryCount++] = bytes[i];
        if (t.mCarryCount < size)
        {
            continue;
        }
        uint32_t value = 0;
        for (uint32_t b = 0; b < size; ++b)
        {
            value |= static_cast<uint32_t>(t.mCarry[b]) << (8 * b);
        }
        t.mCarryCount = 0;
        if (write)
        {
            WritePixel(mMemory, layout, t.mBp, t.mBw, t.mX0 + t.mX, t.mY0 + t.mY, value);
        }
        EndTransferPixel();
    }
    return done + i;
}

// Returns the bytes used, in whole pixels; 0 for a mode not listed, such as CT24 or T8H, which
// tells the caller to go pixel by pixel. It must leave mX, mY and mActive just as EndTransferPixel
// would, because both can serve the same transfer.
size_t Gs::WriteTransferRuns(const uint8_t* bytes, size_t count)
{
    // Whole pixels of the 32-, 16- and 8-bit modes go straight to their page positions, a row run at a time.
    Transfer& t = mTransfer;
    const GsPageOffsets& o = gGsPageOffsets;
    const uint16_t* table;
    uint32_t pageWidth = 64;
    uint32_t pageHeight = 32;
    uint32_t size;
    switch (t.mPsm)
    {
        case kGsPsmCt32:
            table = &o.mCt32[0][0];
            size = 4;
            break;
        case kGsPsmZ32:
            table = &o.mZ32[0][0];
            size = 4;
            break;
        case kGsPsmCt16:
            table = &o.mCt16[0][0];
            size = 2;
            pageHeight = 64;
            break;
        case kGsPsmCt16S:
            table = &o.mCt16S[0][0];
            size = 2;
            pageHeight = 64;
            break;
        case kGsPsmZ16:
            table = &o.mZ16[0][0];
            size = 2;
            pageHeight = 64;
            break;
        case kGsPsmZ16S:
            table = &o.mZ16S[0][0];
            size = 2;
            pageHeight = 64;
            break;
        case kGsPsmT8:
            table = &o.mT8[0][0];
            size = 1;
            pageWidth = 128;
            pageHeight = 64;
            break;
        default:
            return 0;
    }
    const uint32_t unitsPerPage = kGsPageBytes / size;
    // Works as a wrap because memory size divided by a pixel size of 1, 2 or 4 is a power of two.
    const uint32_t unitMask = kGsMemoryBytes / size - 1;
    const uint32_t base = t.mBp * (kGsBlockBytes / size);
    const uint32_t pagesPerRow = t.mBw * 64 / pageWidth;
    size_t done = 0;
    while (t.mActive && count - done >= size)
    {
        uint32_t y = (t.mY0 + t.mY) & 2047;
        const uint16_t* row = table + (y % pageHeight) * pageWidth;
        uint32_t rowBase = base + (y / pageHeight) * pagesPerRow * unitsPerPage;
        uint32_t run = t.mWidth - t.mX;
        size_t available = (count - done) / size;
        // A run ends at the rectangle's edge or at the end of the data. Four quadwords of CT32
        // into a 64-pixel row write 16 pixels and leave mX at 16 for the next call.
        run = available < run ? static_cast<uint32_t>(available) : run;
        const uint8_t* source = bytes + done;
        for (uint32_t k = 0; k < run; ++k)
        {
            uint32_t x = (t.mX0 + t.mX + k) & 2047;
            uint32_t address = (rowBase + (x / pageWidth) * unitsPerPage + row[x % pageWidth]) & unitMask;
            std::memcpy(mMemory + static_cast<size_t>(address) * size, source + static_cast<size_t>(k) * size, size);
        }
        done += static_cast<size_t>(run) * size;
        t.mX += run;
        if (t.mX == t.mWidth)
        {
            t.mX = 0;
            if (++t.mY >= t.mHeight)
            {
                t.mActive = false;
                // Once the upload is complete, the next primitive rebuilds its state and gets a
                // new generation, as the texture it uses may have changed.
                mStateDirty = true;
            }
        }
    }
    return done;
}

// Moves to the next pixel, row by row from the top left, and closes the transfer after the last
// one. Callers must test mActive again before they write another pixel.
void Gs::EndTransferPixel()
{
    Transfer& t = mTransfer;
    if (++t.mX < t.mWidth)
    {
        return;
    }
    t.mX = 0;
    if (++t.mY >= t.mHeight)
    {
        t.mActive = false;
        mStateDirty = true;
    }
}

void Gs::WritePrivileged(uint32_t address, uint64_t value)
{
    switch (address)
    {
        case kGsPmode:
            mPmode = value;
            break;
        case kGsSmode2:
            mSmode2 = value;
            break;
        case kGsDispfb1:
            mDispfb[0] = value;
            break;
        case kGsDisplay1:
            mDisplay[0] = value;
            break;
        case kGsDispfb2:
            mDispfb[1] = value;
            break;
        case kGsDisplay2:
            mDisplay[1] = value;
            break;
        case kGsBgcolor:
            // The background colour is kept by the host display rather than in this class, so
            // ReadPrivileged asks for it there.
            HostSetBorderColour(static_cast<uint32_t>(value & 0xFFFFFF));
            break;
        case kGsCsr:
            // Bit 9 resets the GS; the other bits acknowledge events the system does not use.
            if ((value & 0x200) != 0)
            {
                // This reset does not touch PMODE, DISPFB or DISPLAY, so the picture settings
                // survive it.
                Reset();
            }
            break;
        default:
            break;
    }
}

uint64_t Gs::ReadPrivileged(uint32_t address) const
{
    switch (address)
    {
        case kGsPmode:
            return mPmode;
        case kGsSmode2:
            return mSmode2;
        case kGsDispfb1:
            return mDispfb[0];
        case kGsDisplay1:
            return mDisplay[0];
        case kGsDispfb2:
            return mDispfb[1];
        case kGsDisplay2:
            return mDisplay[1];
        case kGsBgcolor:
            return HostGetBorderColour();
        case kGsCsr:
            // Everything is drawn when asked: the FIFO always reads empty.
            return 0x4000;
        default:
            return 0;
    }
}

bool Gs::ReadImage(uint32_t fbp, uint32_t fbw, uint32_t psm, int x, int y, int w, int h, uint8_t* rgba)
{
    // The frame base counts pages, as in the FRAME register, while the reader below counts blocks.
    return ReadImageAtBlock(fbp * kGsBlocksPerPage, fbw, psm, x, y, w, h, rgba);
}

// Converts a rectangle to four bytes per pixel, tightly packed, so rgba must have room for w * h *
// 4 bytes. An unknown mode, a negative value or a rectangle past 2048 returns false and leaves
// rgba untouched; an empty one succeeds and writes nothing.
bool Gs::ReadImageAtBlock(uint32_t bp, uint32_t bw, uint32_t psm, int x, int y, int w, int h, uint8_t* rgba)
{
    const GsPsmLayout* layout = GsGetPsmLayout(psm);
    if (layout == nullptr || x < 0 || y < 0 || w < 0 || h < 0 || x + w > 2048 || y + h > 2048)
    {
        return false;
    }
    mRasterizer->Flush();
    bool word32 = psm == kGsPsmCt32 || psm == kGsPsmCt24 || psm == kGsPsmZ32 || psm == kGsPsmZ24;
    // A faster route for the four word-sized modes. It must give the same bytes as the loop below,
    // including alpha 0xFF for CT24 and 0 for Z24.
    if (mRowReads && word32)
    {
        ReadRows32(*layout, bp, bw, x, y, w, h, rgba);
        return true;
    }
    for (int row = 0; row < h; ++row)
    {
        for (int column = 0; column < w; ++column)
        {
            uint32_t value =
                ReadPixel(mMemory, *layout, bp, bw, static_cast<uint32_t>(x + column), static_cast<uint32_t>(y + row));
            uint32_t out;
            switch (psm)
            {
                case kGsPsmCt32:
                case kGsPsmZ32:
                    out = value;
                    break;
                case kGsPsmCt24:
                    out = (value & 0xFFFFFF) | 0xFF000000u;
                    break;
                case kGsPsmZ24:
                    out = value & 0xFFFFFF;
                    break;
                case kGsPsmCt16:
                case kGsPsmCt16S:
                    out = GsExpand16(value, 0, 0xFF, false);
                    break;
                case kGsPsmZ16:
                case kGsPsmZ16S:
                    out = value;
                    break;
                case kGsPsmT8H:
                    // ReadPixel returns the whole word for T8H, so the index is shifted down
                    // first. The multiplication repeats it in all four bytes: 0x5A becomes
                    // 0x5A5A5A5A.
                    out = (value >> 24) * 0x01010101u;
                    break;
                default:
                    out = value * 0x01010101u;
                    break;
            }
            uint8_t* p = rgba + (static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(column)) * 4;
            p[0] = static_cast<uint8_t>(out);
            p[1] = static_cast<uint8_t>(out >> 8);
            p[2] = static_cast<uint8_t>(out >> 16);
            p[3] = static_cast<uint8_t>(out >> 24);
        }
    }
    return true;
}

void Gs::ReadRows32(const GsPsmLayout& layout, uint32_t bp, uint32_t bw, int x, int y, int w, int h, uint8_t* rgba)
{
    // The 32-bit modes keep a pixel's bytes in RGBA order in one little-endian word, so a row is copied word by word;
    // only the block changes every block width, and the word inside it comes from the column table.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(mMemory);
    uint32_t fill = 0;
    if (layout.mPsm == kGsPsmCt24)
    {
        fill = 0xFF000000u;
    }
    // The top byte of a 24-bit pixel belongs to other data and is masked off before fill supplies
    // the alpha.
    uint32_t keep = layout.mBitsPerPixel == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
    // Every 32-bit mode has 64 x 32 pages of 8 x 8 blocks, eight across; only the block order differs.
    constexpr uint32_t kPageWidth = 64;
    constexpr uint32_t kPageHeight = 32;
    constexpr uint32_t kBlockSide = 8;
    constexpr uint32_t kWordsPerBlock = kGsBlockBytes / 4;
    for (int row = 0; row < h; ++row)
    {
        uint32_t py = static_cast<uint32_t>(y + row);
        const uint8_t* columns = kGsColumnTable32[py % kBlockSide];
        const uint8_t* blocks = layout.mBlockTable + (py % kPageHeight) / kBlockSide * (kPageWidth / kBlockSide);
        uint32_t rowBlock = bp + (py / kPageHeight) * bw * kGsBlocksPerPage;
        uint8_t* out = rgba + static_cast<size_t>(row) * static_cast<size_t>(w) * 4;
        int column = 0;
        while (column < w)
        {
            uint32_t px = static_cast<uint32_t>(x + column);
            uint32_t blockNumber =
                (rowBlock + px / kPageWidth * kGsBlocksPerPage + blocks[px % kPageWidth / kBlockSide]) % kGsBlockCount;
            const uint32_t* block = words + static_cast<size_t>(blockNumber) * kWordsPerBlock;
            uint32_t bx = px % kBlockSide;
            // A run stops at the block's right edge, since the next block can lie anywhere in the
            // page. For x = 5 and w = 20 the runs are 3, 8, 8 and 1 pixels.
            int run = std::min(w - column, static_cast<int>(kBlockSide - bx));
            for (int i = 0; i < run; ++i, ++bx)
            {
                uint32_t value = (block[columns[bx]] & keep) | fill;
                std::memcpy(out + static_cast<size_t>(column + i) * 4, &value, 4);
            }
            column += run;
        }
    }
}
