/*
 * Turns register values and pixel data into GIF packets, feeds them to a Gs under test and reads
 * the result back as RGBA bytes. The small inline functions pack one register's fields each into a
 * 64-bit value, which goes either straight into WriteRegister or into a packet made by GifBuilder.
 * A packet reaches the Gs in one PATH3 write. An upload first sets the transfer registers and then
 * sends its pixels as IMAGE data in the same packet, so the order of those writes matters.
 */
#pragma once

#include "host/gs/Gif.h"
#include "host/gs/Gs.h"
#include "host/gs/GsMemoryLayout.h"
#include "host/gs/GsOutput.h"
#include "tests/support/GoldenPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A small xorshift generator for the tests' random streams and programs: the same sequence on every host.
class StreamRandom
{
public:
    // Xorshift never leaves a state of zero, so seed 0 is replaced by 1 and gives the same
    // sequence as seed 1.
    explicit StreamRandom(uint32_t seed) : mState(seed == 0 ? 1 : seed) {}
    uint32_t Next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    // Uses up one draw whatever the result; 0 is never true, and 100 or more is always true.
    bool Chance(uint32_t percent) { return Next() % 100 < percent; }

private:
    uint32_t mState;
};

// Builds GIF packets quadword by quadword.
struct GifBuilder
{
    std::vector<Qword> mData;

    void Raw(uint64_t low, uint64_t high)
    {
        mData.push_back(Qword{{static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32),
                               static_cast<uint32_t>(high), static_cast<uint32_t>(high >> 32)}});
    }
    void Words(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) { mData.push_back(Qword{{w0, w1, w2, w3}}); }
    // flg: 0 PACKED, 1 REGLIST, 2 IMAGE.
    void Tag(uint32_t nloop, bool eop, uint32_t flg, uint32_t nreg, uint64_t regs, bool pre = false, uint32_t prim = 0)
    {
        // NLOOP has the 15 bits below EOP (bit 15) and is not masked, so a count above 0x7FFF
        // would run into the flag. NREG is masked to four bits, where 0 stands for 16 registers.
        uint64_t low = nloop | (eop ? 0x8000ull : 0) | (pre ? 1ull << 46 : 0) | static_cast<uint64_t>(prim) << 47 |
                       static_cast<uint64_t>(flg) << 58 | static_cast<uint64_t>(nreg & 15) << 60;
        Raw(low, regs);
    }
    // In the A+D format the value fills the low half of the quadword and the register address
    // starts the high half.
    void Ad(uint32_t address, uint64_t value) { Raw(value, address); }
    // A whole A+D packet.
    void AdPacket(const std::vector<std::pair<uint32_t, uint64_t>>& writes, bool eop = true)
    {
        // One PACKED register per loop, descriptor 0xE (A+D), so NLOOP equals the number of
        // writes. Pass eop as false when another tag continues the packet.
        Tag(static_cast<uint32_t>(writes.size()), eop, 0, 1, 0xE);
        for (const auto& w : writes)
        {
            Ad(w.first, w.second);
        }
    }
};

inline void FeedPath3(Gs& gs, const GifBuilder& b)
{
    gs.GetGif().WritePath3(b.mData.data(), b.mData.size());
}

// XYZ2 raw value at pixel (x, y) in 1/16 (XYOFFSET 0 in the helpers).
inline uint64_t Xyz(int x16, int y16, uint32_t z)
{
    // Coordinates carry four fraction bits: pixel 10 is passed as 160. The masks keep a negative
    // value from spilling into the neighbouring fields.
    return static_cast<uint64_t>(x16 & 0xFFFF) | static_cast<uint64_t>(y16 & 0xFFFF) << 16 |
           static_cast<uint64_t>(z) << 32;
}
inline uint64_t Xyzf(int x16, int y16, uint32_t z, uint32_t f)
{
    return static_cast<uint64_t>(x16 & 0xFFFF) | static_cast<uint64_t>(y16 & 0xFFFF) << 16 |
           static_cast<uint64_t>(z & 0xFFFFFF) << 32 | static_cast<uint64_t>(f & 0xFF) << 56;
}
inline uint64_t Rgbaq(uint32_t r, uint32_t g, uint32_t b, uint32_t a, float q = 1.0f)
{
    uint32_t qb;
    std::memcpy(&qb, &q, sizeof qb);
    // The colour channels are not masked, so each must be at most 255. Q travels as the bit
    // pattern of the float, not as a converted integer.
    return r | g << 8 | b << 16 | static_cast<uint64_t>(a) << 24 | static_cast<uint64_t>(qb) << 32;
}
inline uint64_t St(float s, float t)
{
    uint32_t sb;
    uint32_t tb;
    std::memcpy(&sb, &s, sizeof sb);
    std::memcpy(&tb, &t, sizeof tb);
    return sb | static_cast<uint64_t>(tb) << 32;
}
inline uint64_t Uv(int u16, int v16)
{
    return static_cast<uint64_t>(u16 & 0x3FFF) | static_cast<uint64_t>(v16 & 0x3FFF) << 16;
}
inline uint64_t Frame(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t fbmsk = 0)
{
    return fbp | fbw << 16 | psm << 24 | static_cast<uint64_t>(fbmsk) << 32;
}
inline uint64_t Scissor(int x0, int x1, int y0, int y1)
{
    // Both ends are inclusive, which is why SetupTarget passes w - 1 and h - 1.
    return static_cast<uint64_t>(x0) | static_cast<uint64_t>(x1) << 16 | static_cast<uint64_t>(y0) << 32 |
           static_cast<uint64_t>(y1) << 48;
}
inline uint64_t Tex0(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, bool tcc, uint32_t tfx,
                     uint32_t cbp = 0, uint32_t cld = 0)
{
    // TH starts at bit 30 and crosses into the upper word, so the fields are widened before they
    // are shifted.
    return tbp | static_cast<uint64_t>(tbw) << 14 | static_cast<uint64_t>(psm) << 20 | static_cast<uint64_t>(tw) << 26 |
           static_cast<uint64_t>(th) << 30 | static_cast<uint64_t>(tcc) << 34 | static_cast<uint64_t>(tfx) << 35 |
           static_cast<uint64_t>(cbp) << 37 | static_cast<uint64_t>(cld) << 61;
}

// Frame at page fbp of width (64-pixel units) fbw, depth buffer at page zbp (Z24), depth test always, no blending,
// scissor over w x h, XYOFFSET 0.
inline void SetupTarget(Gs& gs, int w, int h, uint32_t fbp = 0, uint32_t fbw = 1, uint32_t psm = kGsPsmCt32,
                        uint32_t zbp = 100)
{
    gs.WriteRegister(kGsFrame_1, Frame(fbp, fbw, psm));
    gs.WriteRegister(kGsZbuf_1, zbp | 1ull << 24);
    gs.WriteRegister(kGsTest_1, 0x30000);
    gs.WriteRegister(kGsScissor_1, Scissor(0, w - 1, 0, h - 1));
    gs.WriteRegister(kGsXyoffset_1, 0);
    gs.WriteRegister(kGsAlpha_1, 0);
}

// Upload of pixels (tightly packed in the mode's transfer form) to (bp, bw, psm) at (0, 0), through the GIF.
inline void Upload(Gs& gs, uint32_t bp, uint32_t bw, uint32_t psm, int w, int h, const void* pixels, size_t bytes,
                   int x = 0, int y = 0)
{
    GifBuilder b;
    // The upper halves of BITBLTBUF and TRXPOS describe the destination. TRXDIR comes last because
    // writing it starts the transfer with the values set before it.
    b.AdPacket({{kGsBitbltbuf,
                 static_cast<uint64_t>(bp) << 32 | static_cast<uint64_t>(bw) << 48 | static_cast<uint64_t>(psm) << 56},
                {kGsTrxpos, static_cast<uint64_t>(x) << 32 | static_cast<uint64_t>(y) << 48},
                {kGsTrxreg, static_cast<uint64_t>(w) | static_cast<uint64_t>(h) << 32},
                {kGsTrxdir, 0}},
               false);
    // IMAGE data comes in whole quadwords: 20 bytes become 2 quadwords, the last 12 bytes being
    // zero.
    size_t qwords = (bytes + 15) / 16;
    b.Tag(static_cast<uint32_t>(qwords), true, 2, 0, 0);
    std::vector<uint8_t> padded(qwords * 16, 0);
    std::memcpy(padded.data(), pixels, bytes);
    for (size_t i = 0; i < qwords; ++i)
    {
        Qword q;
        std::memcpy(q.w, padded.data() + i * 16, 16);
        b.mData.push_back(q);
    }
    FeedPath3(gs, b);
}

inline GsPicture ReadPicture(Gs& gs, uint32_t fbp, uint32_t fbw, uint32_t psm, int w, int h)
{
    GsPicture p;
    p.mWidth = w;
    p.mHeight = h;
    p.mRgba.resize(static_cast<size_t>(w) * h * 4);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value; the picture is returned even after a failed read.
    EXPECT_TRUE(gs.ReadImage(fbp, fbw, psm, 0, 0, w, h, p.mRgba.data()));
    return p;
}

// Every word of local memory from the generator, for comparing two ways of reading it.
template <typename Generator>
void FillWithRandomWords(Gs& gs, Generator& random)
{
    // The generator is called without arguments and taken by reference, so the caller's sequence
    // moves on.
    uint8_t* memory = gs.GetMemoryForWriting();
    for (uint32_t i = 0; i < kGsMemoryBytes; i += 4)
    {
        uint32_t word = static_cast<uint32_t>(random());
        std::memcpy(memory + i, &word, 4);
    }
}

inline uint32_t PixelAt(const GsPicture& p, int x, int y)
{
    const uint8_t* c = p.mRgba.data() + (static_cast<size_t>(y) * p.mWidth + x) * 4;
    // The top byte is cast before the shift, because 255 << 24 does not fit a signed int.
    return c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24;
}
