// gsdemo: draws a small scene through the program's graphics path (GraphicsPath), from a DMA chain in guest memory
// to a PNG.
//
//   gsdemo OUTPUT.png [--golden GOLDEN.png]
//
// The chain, sent to VIF1 the way the renderer sends its display lists (source chain with tag transfer), sets up
// VIF1 and uploads a two-module VU1 program (MPG, one upload referenced from the chain); clears the frame through
// GIF PATH2 (DIRECT); uploads a 16 x 16 texture by an IMAGE transfer whose data comes in a second DIRECT, referenced
// from the chain; then draws two batches through the program, each unpacked into its half of the double-buffered VU1
// memory (positions V2-32, colours V4-8, texture coordinates V2-16) and started with MSCAL: a Gouraud triangle, and
// a textured sprite blended over it. The program's modules are host calls; the second one builds a GIF packet in VU1
// memory and kicks it to PATH1. The frame is read back and written as a PNG; with --golden the PNG is read back and
// compared, pixel for pixel, with the golden picture.
//
// Exit status 0 when everything ran without a fault (and matched), 1 otherwise.

#include "base/system/Heap.h"
#include "host/commandline/OptionReader.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsMemoryLayout.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr uint32_t kFrameWidthUnits = kWidth / 64;
// The frame takes pages 0-5; the texture starts at page 8.
constexpr uint32_t kTextureBlock = 8 * kGsBlocksPerPage;
constexpr int kTextureSize = 16;
// XYOFFSET: the frame centred in the 4096 x 4096 primitive space, as the renderer has it.
constexpr uint32_t kOffsetX = (4096 - kWidth) / 2 * 16;
constexpr uint32_t kOffsetY = (4096 - kHeight) / 2 * 16;

// Host-call numbers of the demo's two modules.
constexpr uint32_t kInitCall = 1;
constexpr uint32_t kEmitCall = 2;
// The resident INIT module and the composed program, at the places the renderer gives them.
constexpr uint32_t kInitAddress = 0;
constexpr uint32_t kProgramAddress = 999;

// VU1 data memory of a batch, relative to TOP: header {n, PRIM, textured, 0}, then n positions (x, y floats in
// pixels), n colours (r, g, b, a), n texture coordinates (u, v in texels x 16); the packet is built at TOP + 0x100.
constexpr uint32_t kHeader = 0;
constexpr uint32_t kPositions = 1;
constexpr uint32_t kPacket = 0x100;

// INIT: vi03 = TOP, vi02 = the batch header.
void DemoInit(Vu1& vu)
{
    vu.SetVi(3, vu.GetTop());
    vu.SetVi(2, vu.GetTop() + kHeader);
}

// EMIT: one GIF packet with the batch's primitive: a PACKED tag (PRIM preset; UV when textured, RGBAQ, XYZ2 per
// vertex), built at TOP + 0x100 and kicked.
void DemoEmit(Vu1& vu)
{
    uint32_t top = vu.GetVi(3);
    const Qword& header = vu.Data(vu.GetVi(2));
    uint32_t n = header.w[0];
    uint32_t prim = header.w[1];
    bool textured = header.w[2] != 0;
    uint32_t colours = kPositions + n;
    uint32_t coordinates = colours + n;
    uint32_t out = top + kPacket;
    uint32_t nreg = textured ? 3 : 2;
    uint64_t regs = textured ? 0x513 : 0x51;
    uint64_t tag = uint64_t(n) | uint64_t(1) << 15 | uint64_t(1) << 46 | uint64_t(prim) << 47 | uint64_t(nreg) << 60;
    vu.Data(out++) = {{uint32_t(tag), uint32_t(tag >> 32), uint32_t(regs), 0}};
    for (uint32_t i = 0; i < n; ++i)
    {
        if (textured)
        {
            const Qword& uv = vu.Data(top + coordinates + i);
            vu.Data(out++) = {{uv.w[0], uv.w[1], 0, 0}};
        }
        vu.Data(out++) = vu.Data(top + colours + i);
        VuVector p = vu.GetVector(top + kPositions + i);
        vu.Data(out++) = {{kOffsetX + uint32_t(p.x * 16.0f), kOffsetY + uint32_t(p.y * 16.0f), 0, 0}};
    }
    vu.Xgkick(top + kPacket);
}

// Writes a DMA chain into a guest memory block: tags, VIF codes, data.
class ChainWriter
{
public:
    explicit ChainWriter(size_t bytes)
    {
        mData = static_cast<uint8_t*>(Heap::AllocateAligned(bytes, 16));
        std::memset(mData, 0, bytes);
    }
    ~ChainWriter() { Heap::Free(mData); }
    ChainWriter(const ChainWriter&) = delete;
    ChainWriter& operator=(const ChainWriter&) = delete;

    uint32_t Address() const { return DmaAddr(mData); }

    // Opens a tag (closing the one before by patching its count), with its two VIF words.
    void Open(uint32_t id, uint32_t word2 = 0, uint32_t word3 = 0, uint32_t address = 0, uint32_t qwords = 0)
    {
        Close();
        Align();
        mOpen = mPosition;
        mOpenCounts = id == kDmaTagCnt || id == kDmaTagEnd;
        Words({id << 28 | qwords, address, word2, word3});
    }
    // A REF tag: its data lies elsewhere.
    void Reference(const void* data, uint32_t qwords, uint32_t word2, uint32_t word3)
    {
        Open(kDmaTagRef, word2, word3, DmaAddr(data), qwords);
    }
    void Close()
    {
        Align();
        if (mOpenCounts)
        {
            uint32_t qwords = uint32_t(mPosition - mOpen) / 16 - 1;
            uint32_t word;
            std::memcpy(&word, mData + mOpen, 4);
            word |= qwords;
            std::memcpy(mData + mOpen, &word, 4);
        }
        mOpenCounts = false;
    }
    void Word(uint32_t word)
    {
        std::memcpy(mData + mPosition, &word, 4);
        mPosition += 4;
    }
    void Words(std::initializer_list<uint32_t> words)
    {
        for (uint32_t word : words)
        {
            Word(word);
        }
    }
    // A code followed by quadword data: NOPs first, so that the code ends a quadword.
    void DataCode(uint32_t code)
    {
        while (mPosition % 16 != 12)
        {
            Word(0);
        }
        Word(code);
    }
    void Align()
    {
        while (mPosition % 16)
        {
            Word(0);
        }
    }
    // A GIF packet of A+D writes sent by DIRECT.
    void Direct(std::initializer_list<std::pair<uint32_t, uint64_t>> writes)
    {
        DataCode(0x50000000 | uint32_t(writes.size() + 1));
        Words({uint32_t(writes.size()) | 0x8000, 0x10000000, 0xE, 0});
        for (auto [address, value] : writes)
        {
            Words({uint32_t(value), uint32_t(value >> 32), address, 0});
        }
    }

private:
    uint8_t* mData;
    size_t mPosition = 0;
    size_t mOpen = 0;
    bool mOpenCounts = false;
};

struct Vertex
{
    float mX;
    float mY;
    uint8_t mRgba[4];
    uint16_t mU;
    uint16_t mV;
};

// One batch: header, positions (V2-32), colours (V4-8, unsigned), texture coordinates (V2-16, unsigned), all
// relative to TOPS, then MSCAL of the program.
void WriteBatch(ChainWriter& chain, uint32_t prim, bool textured, const std::vector<Vertex>& vertices)
{
    uint32_t n = uint32_t(vertices.size());
    chain.Word(0x01000404);
    chain.DataCode(0x6C000000 | 1 << 16 | 0xC000 | kHeader);
    chain.Words({n, prim, textured ? 1u : 0u, 0});
    chain.DataCode(0x64000000 | n << 16 | 0xC000 | kPositions);
    for (const Vertex& v : vertices)
    {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, &v.mX, 4);
        std::memcpy(&y, &v.mY, 4);
        chain.Words({x, y});
    }
    chain.Word(0x6E000000 | n << 16 | 0xC000 | (kPositions + n));
    for (const Vertex& v : vertices)
    {
        chain.Word(uint32_t(v.mRgba[0]) | v.mRgba[1] << 8 | v.mRgba[2] << 16 | uint32_t(v.mRgba[3]) << 24);
    }
    if (textured)
    {
        chain.Word(0x65000000 | n << 16 | 0xC000 | (kPositions + 2 * n));
        for (const Vertex& v : vertices)
        {
            chain.Word(uint32_t(v.mU) | uint32_t(v.mV) << 16);
        }
    }
    chain.Word(0x14000000 | kProgramAddress);
}

constexpr uint64_t Scissor(uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1)
{
    return x0 | x1 << 16 | y0 << 32 | y1 << 48;
}

uint64_t Rgbaq(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    uint32_t one;
    float q = 1.0f;
    std::memcpy(&one, &q, 4);
    return r | g << 8 | b << 16 | uint64_t(a) << 24 | uint64_t(one) << 32;
}

uint64_t Xyz(uint32_t x, uint32_t y)
{
    return (kOffsetX + x * 16) | uint64_t(kOffsetY + y * 16) << 16;
}

bool sDone = false;

void OnVif1Done(DmaChannel, void*)
{
    sDone = true;
}

int Run(const char* output, const char* golden)
{
    Vu1::RegisterHostCall(kInitCall, DemoInit);
    Vu1::RegisterHostCall(kEmitCall, DemoEmit);

    GraphicsPath& path = GraphicsPath::Get();
    Gs& gs = path.GetGs();
    Gif& gif = path.GetGif();
    Vu1& vu1 = path.GetVu1();
    Vif1& vif1 = path.GetVif1();
    Dmac& dmac = path.GetDmac();
    dmac.SetCompletionHandler(DmaChannel::Vif1, OnVif1Done, nullptr);
    dmac.SetInterruptEnabled(DmaChannel::Vif1, true);

    // The composed program: call the resident INIT (IADDIU/JALR, returning through its JR vi15), EMIT inline, end.
    uint32_t* program = static_cast<uint32_t*>(Heap::AllocateAligned(8 * 8, 16));
    const uint32_t code[16] = {VuIaddiuWord(1, 0, kInitAddress),
                               kVuUpperNop,
                               VuJalrWord(15, 1),
                               kVuUpperNop,
                               kVuLowerNop,
                               kVuUpperNop,
                               VuHostCallWord(kEmitCall),
                               kVuUpperNop,
                               kVuLowerNop,
                               kVuUpperNop,
                               kVuLowerNop,
                               kVuUpperNop | kVuUpperEBit,
                               kVuLowerNop,
                               kVuUpperNop,
                               kVuLowerNop,
                               kVuUpperNop};
    std::memcpy(program, code, sizeof(code));

    // The texture: a checker of 4 x 4 texel cells, opaque yellow and half-transparent magenta (128 = opaque).
    uint32_t* texels = static_cast<uint32_t*>(Heap::AllocateAligned(kTextureSize * kTextureSize * 4, 16));
    for (int y = 0; y < kTextureSize; ++y)
    {
        for (int x = 0; x < kTextureSize; ++x)
        {
            bool light = ((x / 4) + (y / 4)) % 2 == 0;
            texels[y * kTextureSize + x] = light ? 0x8000F0F0 : 0x40F000F0;
        }
    }
    const uint32_t textureQwords = kTextureSize * kTextureSize / 4;

    ChainWriter chain(4096);
    // VIF1 set-up and the resident INIT module (host call, a NOP, then its return: JR vi15 and a NOP).
    chain.Open(kDmaTagCnt);
    chain.Words({0x01000404, 0x03000000, 0x02000200, 0x04000000, 0x20000000, 0, 0x05000000, 0x10000000});
    chain.DataCode(0x4A040000 | kInitAddress);
    chain.Words({VuHostCallWord(kInitCall), kVuUpperNop, kVuLowerNop, kVuUpperNop, VuJrWord(15), kVuUpperNop,
                 kVuLowerNop, kVuUpperNop});
    // The program, uploaded by reference as the renderer uploads its programs.
    chain.Reference(program, 4, 0x10000000, 0x4A080000 | kProgramAddress);
    // Frame set-up and clear.
    chain.Open(kDmaTagCnt);
    chain.Direct({{kGsFrame_1, uint64_t(kFrameWidthUnits) << 16 | uint64_t(kGsPsmCt32) << 24},
                  {kGsZbuf_1, uint64_t(1) << 32 | 64},
                  {kGsXyoffset_1, kOffsetX | uint64_t(kOffsetY) << 32},
                  {kGsScissor_1, Scissor(0, kWidth - 1, 0, kHeight - 1)},
                  {kGsTest_1, 0x30000},
                  {kGsPrim, kGsPrimSprite},
                  {kGsRgbaq, Rgbaq(0x18, 0x20, 0x40, 0x80)},
                  {kGsXyz2, Xyz(0, 0)},
                  {kGsXyz2, Xyz(kWidth, kHeight)}});
    // The texture transfer: its registers and the IMAGE tag here, the texels by reference in a DIRECT of their own.
    chain.Direct({{kGsBitbltbuf, uint64_t(kTextureBlock) << 32 | uint64_t(1) << 48 | uint64_t(kGsPsmCt32) << 56},
                  {kGsTrxpos, 0},
                  {kGsTrxreg, uint64_t(kTextureSize) | uint64_t(kTextureSize) << 32},
                  {kGsTrxdir, 0}});
    chain.DataCode(0x50000001);
    chain.Words({textureQwords | 0x8000, 0x08000000, 0, 0});
    chain.Reference(texels, textureQwords, 0, 0x50000000 | textureQwords);
    // The triangle: Gouraud, no texture.
    chain.Open(kDmaTagCnt);
    chain.Direct({{kGsTexflush, 0}});
    WriteBatch(
        chain, kGsPrimTriangle | 0x08, false,
        {{10, 84, {255, 32, 32, 128}, 0, 0}, {64, 8, {32, 255, 32, 128}, 0, 0}, {118, 84, {32, 64, 255, 128}, 0, 0}});
    // The sprite: textured (modulated by colour 128, texture alpha), blended (Cs - Cd) x As + Cd.
    uint64_t tex0 = kTextureBlock | uint64_t(1) << 14 | uint64_t(kGsPsmCt32) << 20 | uint64_t(4) << 26 |
                    uint64_t(4) << 30 | uint64_t(1) << 34;
    chain.Direct({{kGsTex0_1, tex0}, {kGsTex1_1, 0}, {kGsClamp_1, 0x5}, {kGsAlpha_1, 0x44}});
    WriteBatch(chain, kGsPrimSprite | 0x10 | 0x40 | 0x100, true,
               {{32, 24, {128, 128, 128, 128}, 0, 0}, {96, 88, {128, 128, 128, 128}, 16 * 16, 16 * 16}});
    chain.Open(kDmaTagEnd, 0x11000000, 0x13000000);
    chain.Close();

    dmac.WriteQwc(DmaChannel::Vif1, 0);
    dmac.WriteTadr(DmaChannel::Vif1, chain.Address());
    dmac.WriteChcr(DmaChannel::Vif1, 0x145);
    for (int polls = 0; !sDone && polls < 1000; ++polls)
    {
        HostPoll();
    }
    Heap::Free(program);
    Heap::Free(texels);

    int status = 0;
    if (!sDone)
    {
        std::fprintf(stderr, "gsdemo: the chain did not end\n");
        status = 1;
    }
    uint32_t faults =
        dmac.GetErrorCount() + vif1.GetErrorCount() + vu1.GetErrorCount() + gif.GetErrorCount() + gs.GetErrorCount();
    if (faults != 0)
    {
        std::fprintf(stderr, "gsdemo: %u faults on the way\n", faults);
        status = 1;
    }

    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    if (!gs.ReadImage(0, kFrameWidthUnits, kGsPsmCt32, 0, 0, kWidth, kHeight, rgba.data()))
    {
        std::fprintf(stderr, "gsdemo: the frame could not be read\n");
        return 1;
    }
    // The picture is the frame's colours; its alpha (the GS's own, 128 = opaque) is not part of it.
    for (size_t i = 3; i < rgba.size(); i += 4)
    {
        rgba[i] = 255;
    }
    if (!GsWritePng(output, kWidth, kHeight, rgba.data()))
    {
        std::fprintf(stderr, "gsdemo: %s could not be written\n", output);
        return 1;
    }
    if (golden)
    {
        GsPicture written;
        GsPicture expected;
        if (!GsReadPng(output, written))
        {
            std::fprintf(stderr, "gsdemo: %s could not be read back\n", output);
            return 1;
        }
        if (!GsReadPng(golden, expected))
        {
            std::fprintf(stderr, "gsdemo: the golden picture %s could not be read\n", golden);
            return 1;
        }
        if (written.mWidth != expected.mWidth || written.mHeight != expected.mHeight || written.mRgba != expected.mRgba)
        {
            int differing = 0;
            for (size_t i = 0; i < written.mRgba.size() && i < expected.mRgba.size(); i += 4)
            {
                differing += std::memcmp(&written.mRgba[i], &expected.mRgba[i], 4) != 0;
            }
            std::fprintf(stderr, "gsdemo: %s differs from %s (%dx%d against %dx%d, %d pixels differ)\n", output, golden,
                         written.mWidth, written.mHeight, expected.mWidth, expected.mHeight, differing);
            return 1;
        }
    }
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    std::string golden;
    OptionReader reader("gsdemo", "gsdemo OUTPUT.png [--golden GOLDEN.png]");
    reader.Text("--golden", golden);
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    return Run(reader.Positional()[0].c_str(), golden.empty() ? nullptr : golden.c_str());
}
