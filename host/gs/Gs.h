#pragma once

#include "host/gs/Gif.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class GsRasterizer;
struct GsDrawState;
// In host/gs/GsRasterizer.h, which callers of the rasterizer settings include.
struct GsRasterPaths;
struct GsRasterCounts;
struct GsPsmLayout;

// General register addresses (A+D addresses). The system draws with context 1 only.
enum GsRegister : uint32_t
{
    kGsPrim = 0x00,
    kGsRgbaq = 0x01,
    kGsSt = 0x02,
    kGsUv = 0x03,
    kGsXyzf2 = 0x04,
    kGsXyz2 = 0x05,
    kGsTex0_1 = 0x06,
    kGsTex0_2 = 0x07,
    kGsClamp_1 = 0x08,
    kGsClamp_2 = 0x09,
    kGsFog = 0x0A,
    kGsXyzf3 = 0x0C,
    kGsXyz3 = 0x0D,
    kGsTex1_1 = 0x14,
    kGsTex1_2 = 0x15,
    kGsTex2_1 = 0x16,
    kGsTex2_2 = 0x17,
    kGsXyoffset_1 = 0x18,
    kGsXyoffset_2 = 0x19,
    kGsPrmodecont = 0x1A,
    kGsPrmode = 0x1B,
    kGsTexclut = 0x1C,
    kGsScanmsk = 0x22,
    kGsMiptbp1_1 = 0x34,
    kGsMiptbp1_2 = 0x35,
    kGsMiptbp2_1 = 0x36,
    kGsMiptbp2_2 = 0x37,
    kGsTexa = 0x3B,
    kGsFogcol = 0x3D,
    kGsTexflush = 0x3F,
    kGsScissor_1 = 0x40,
    kGsScissor_2 = 0x41,
    kGsAlpha_1 = 0x42,
    kGsAlpha_2 = 0x43,
    kGsDimx = 0x44,
    kGsDthe = 0x45,
    kGsColclamp = 0x46,
    kGsTest_1 = 0x47,
    kGsTest_2 = 0x48,
    kGsPabe = 0x49,
    kGsFba_1 = 0x4A,
    kGsFba_2 = 0x4B,
    kGsFrame_1 = 0x4C,
    kGsFrame_2 = 0x4D,
    kGsZbuf_1 = 0x4E,
    kGsZbuf_2 = 0x4F,
    kGsBitbltbuf = 0x50,
    kGsTrxpos = 0x51,
    kGsTrxreg = 0x52,
    kGsTrxdir = 0x53,
    kGsHwreg = 0x54,
    kGsSignal = 0x60,
    kGsFinish = 0x61,
    kGsLabel = 0x62,
    kGsRegisterCount = 0x63,
};

// Privileged registers, at their console addresses.
enum GsPrivilegedRegister : uint32_t
{
    kGsPmode = 0x12000000,
    kGsSmode2 = 0x12000020,
    kGsDispfb1 = 0x12000070,
    kGsDisplay1 = 0x12000080,
    kGsDispfb2 = 0x12000090,
    kGsDisplay2 = 0x120000A0,
    kGsBgcolor = 0x120000E0,
    kGsCsr = 0x12001000,
};

// Primitive types (PRIM bits 0-2).
enum GsPrimitiveType : uint32_t
{
    kGsPrimPoint = 0,
    kGsPrimLine = 1,
    kGsPrimLineStrip = 2,
    kGsPrimTriangle = 3,
    kGsPrimTriangleStrip = 4,
    kGsPrimTriangleFan = 5,
    kGsPrimSprite = 6,
};

// One vertex as the GS holds it when a drawing kick takes it.
struct GsVertex
{
    // Primitive coordinates in 12.4 (before XYOFFSET).
    uint16_t mX;
    uint16_t mY;
    uint32_t mZ;
    uint8_t mF;
    uint8_t mR;
    uint8_t mG;
    uint8_t mB;
    uint8_t mA;
    float mQ;
    float mS;
    float mT;
    // 10.4 texel coordinates (UV register).
    uint16_t mU;
    uint16_t mV;
};

// A drawn primitive with the registers that decided how, for the primitive recorder.
struct GsRecordedPrimitive
{
    uint32_t mPrim;
    uint32_t mVertexCount;
    GsVertex mVertices[3];
    uint64_t mFrame;
    uint64_t mZbuf;
    uint64_t mTest;
    uint64_t mAlpha;
    uint64_t mTex0;
    uint64_t mTex1;
    uint64_t mClamp;
    uint64_t mScissor;
    uint64_t mXyoffset;
    uint64_t mFogcol;
};

class GsObserver
{
public:
    virtual ~GsObserver() = default;
    // Every primitive the GS draws, in order, on the feeding thread.
    virtual void OnGsPrimitive(const GsRecordedPrimitive& primitive) = 0;
};

// The graphics synthesizer in software: 4 MiB of local memory with the hardware's arrangements, the general
// registers of context 1, host-to-local transfers, CLUT loading, the primitives, and the privileged registers that
// select what the display shows. Colours and alphas keep the hardware's scale: 128 is 1.0.
//
// Drawing is queued and run by the rasterizer on flush (a transfer that touches memory the queue uses, a CLUT load
// from memory it draws into, a read-back, the display); the pictures do not depend on the number of threads. The GS and
// its GIF are fed by one thread at a time; the rasterizer's own threads are invisible behind it.
class Gs
{
public:
    Gs();
    ~Gs();
    Gs(const Gs&) = delete;
    Gs& operator=(const Gs&) = delete;

    // The GIF that feeds this GS.
    Gif& GetGif() { return *mGif; }

    // A general register write (A+D or REGLIST form). Unused bits are ignored.
    void WriteRegister(uint32_t address, uint64_t value);
    // A vertex attribute register (RGBAQ, ST, UV, FOG), which only holds its value for the next vertex: the same as
    // WriteRegister, without its dispatch.
    void WriteAttribute(uint32_t address, uint64_t value) { mRegisters[address] = value; }
    // XYZ2, XYZF2, XYZ3 or XYZF3, which kick a vertex: the same as WriteRegister, without its dispatch.
    void WritePosition(uint32_t address, uint64_t value);
    // The last value written (reset defaults for COLCLAMP, TEXA, PRMODECONT).
    uint64_t GetRegister(uint32_t address) const;

    // IMAGE data of a host-to-local transfer.
    void WriteImage(const Qword* data, size_t count);
    // True while a transfer expects more data.
    bool IsTransferActive() const { return mTransfer.mActive; }

    void WritePrivileged(uint32_t address, uint64_t value);
    uint64_t ReadPrivileged(uint32_t address) const;

    // The GS reset: registers back to their defaults, the vertex queue and any transfer dropped. Memory is kept.
    void Reset();

    // The graphics library's reset of the GS and the video output: Reset, display circuits off, SMODE2 interlace and
    // field/frame reading as asked, the video standard remembered for the display's refresh.
    void ResetGraph(bool interlaced, bool ntsc, bool fieldMode);
    bool IsNtsc() const { return mNtsc; }

    // Runs every queued primitive.
    void Flush();

    // Rasterizer threads (1 = the calling thread only). Pictures are the same for every count.
    void SetThreadCount(int count);
    int GetThreadCount() const;

    // The rasterizer's fast paths (all on by default). Pictures are the same with any of them off; what is queued is
    // drawn first.
    void SetRasterPaths(const GsRasterPaths& paths);
    GsRasterPaths GetRasterPaths() const;
    // Spans drawn, and by which path, since construction or ResetRasterCounts (what is queued is drawn first).
    GsRasterCounts GetRasterCounts();
    void ResetRasterCounts();

    // Local memory (flushed first, so that it holds everything drawn). Writes through GetMemoryForWriting's pointer
    // belong to that call: take it again for later writes, so that the memory generation counts them.
    const uint8_t* GetMemory();
    uint8_t* GetMemoryForWriting();

    // Grows with everything that may change local memory (a primitive queued, transfer data, GetMemoryForWriting):
    // while it stays the same, so does the memory, and a picture read from it can be kept.
    uint64_t GetMemoryGeneration() const { return mMemoryGeneration; }

    // Read-backs of the 32-bit modes (PSMCT32, PSMCT24, PSMZ32, PSMZ24) a block row at a time rather than through the
    // general pixel address of every pixel; on by default. The results are the same either way.
    void SetRowReads(bool on) { mRowReads = on; }
    bool GetRowReads() const { return mRowReads; }

    // Reads the w x h rectangle at (x, y) of the image at page fbp (FRAME and DISPFB units) with buffer width fbw
    // (64-pixel units) in storage mode psm into rgba (4 x w x h bytes, rows from the top). Colour modes give their
    // colours (16-bit channels widened by << 3; CT24 and 16-bit without alpha give 255 for a set bit or no alpha);
    // PSMT8, PSMT8H and PSMT4 give the index in all four bytes; depth modes give the depth value's bytes, low first.
    // False (and nothing written) for an unknown mode or a rectangle outside 0..2047.
    [[nodiscard]] bool ReadImage(uint32_t fbp, uint32_t fbw, uint32_t psm, int x, int y, int w, int h, uint8_t* rgba);
    // The same at a block address (texture and CLUT units).
    [[nodiscard]] bool ReadImageAtBlock(uint32_t bp, uint32_t bw, uint32_t psm, int x, int y, int w, int h,
                                        uint8_t* rgba);

    void SetObserver(GsObserver* observer) { mObserver = observer; }

    // Faults seen (bad transfers, image data without a transfer, unsupported registers), since construction or Reset.
    uint32_t GetErrorCount() const { return mErrorCount; }

    // The CLUT buffer (256 entries, 0xAABBGGRR), for tests.
    const uint32_t* GetClut() const { return mClut; }

private:
    struct Transfer
    {
        bool mActive = false;
        // The destination passes the end of memory: the data is taken and dropped.
        bool mDiscard = false;
        uint32_t mBp = 0;
        uint32_t mBw = 0;
        uint32_t mPsm = 0;
        uint32_t mX0 = 0;
        uint32_t mY0 = 0;
        uint32_t mWidth = 0;
        uint32_t mHeight = 0;
        uint32_t mX = 0;
        uint32_t mY = 0;
        // Bytes of a pixel split across quadwords (PSMCT24).
        uint8_t mCarry[4] = {};
        uint32_t mCarryCount = 0;
    };

    void Fault(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportUnsupported(uint32_t address, uint64_t value);
    void KickVertex(uint32_t xyz, uint32_t z, uint8_t f, bool drawing);
    void DrawPrimitive(uint32_t count);
    void BuildDrawState();
    void StartTransfer(uint32_t direction);
    // Returns the bytes taken; the rest lies past the end of the transfer.
    size_t WriteTransferBytes(const uint8_t* bytes, size_t count);
    size_t WriteTransferRuns(const uint8_t* bytes, size_t count);
    void EndTransferPixel();
    void LoadClut(uint64_t tex0);
    void ReadRows32(const GsPsmLayout& layout, uint32_t bp, uint32_t bw, int x, int y, int w, int h, uint8_t* rgba);

    std::unique_ptr<Gif> mGif;
    std::unique_ptr<GsRasterizer> mRasterizer;
    uint8_t* mMemory = nullptr;
    uint64_t mRegisters[kGsRegisterCount] = {};
    uint64_t mPmode = 0;
    uint64_t mSmode2 = 0;
    uint64_t mDispfb[2] = {};
    uint64_t mDisplay[2] = {};
    bool mNtsc = true;
    GsVertex mQueue[3] = {};
    // Each kicked vertex's serial number, so that the rasterizer queues a vertex that primitives share once.
    uint64_t mQueueSerials[3] = {};
    uint64_t mVertexSerial = 0;
    uint32_t mQueueCount = 0;
    std::unique_ptr<GsDrawState> mDrawState;
    bool mStateDirty = true;
    // Counts the draw states built; the rasterizer takes a new copy when it changes.
    uint64_t mStateGeneration = 0;
    Transfer mTransfer;
    uint32_t mClut[256] = {};
    uint64_t mClutCbp0 = ~0ull;
    uint64_t mClutCbp1 = ~0ull;
    GsObserver* mObserver = nullptr;
    uint32_t mErrorCount = 0;
    uint64_t mMemoryGeneration = 0;
    bool mRowReads = true;
    uint8_t mReported[kGsRegisterCount] = {};
};
