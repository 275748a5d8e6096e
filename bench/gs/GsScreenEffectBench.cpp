/*
 * Times the screen effect's three drawing passes, singly and in sequence, on 1 and 16 threads.
 * Luminance derives brightness from the frame at page 0 into the pages from kDepthPage on,
 * PageSprites rewrites those pages in place, and Blend uses their top byte as palette indices to
 * colour the frame. The passes are linked only by GS memory and by registers, which keep their
 * values between passes, so their order matters. No pass draws over the palettes, which hold
 * whatever the pseudo-random fill put there.
 */
#include "host/gs/Gs.h"
#include "host/gs/GsMemoryLayout.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// The screen effect's work in the GS at the game's 512 x 512 display, written straight to the GS registers as the
// effect's packets write them: the luminance passes (the 16-bit column copy and the three 32-bit strip passes), the
// page sprites that move each page's bytes through the 8-bit palette path, and the palette blend over the frame. Each
// pass runs from the same memory (fixed pseudo-random bytes), and the label gives a hash of local memory afterwards,
// so that a change to the GS's drawing that moves a single bit shows as another label.

namespace
{
constexpr int32_t kWidth = 512;
constexpr int32_t kHeight = 512;
constexpr uint64_t kFbw = kWidth / 64;
constexpr uint64_t kFramePage = 0;
// A 512 x 512 picture of 32-bit pixels takes 8 x 16 = 128 pages, so the frame ends at page 127 and
// this area at page 383, below the palettes at page 400.
constexpr uint64_t kDepthPage = 256;
constexpr uint64_t kIdentityClut = 400 * 32;
constexpr uint64_t kEffectClut = 400 * 32 + 4;

constexpr uint64_t kPsmCt32 = 0x00;
constexpr uint64_t kPsmCt16 = 0x02;
constexpr uint64_t kPsmT8 = 0x13;
constexpr uint64_t kPsmT8H = 0x1B;
constexpr uint64_t kTex0Size = uint64_t(10) << 26 | uint64_t(10) << 30;
constexpr uint64_t kTex0Tcc = uint64_t(1) << 34;
constexpr uint64_t kTex0Decal = uint64_t(1) << 35;
constexpr uint64_t kTex0LoadClut = uint64_t(1) << 61;
constexpr uint64_t kPrimUvSprite = 0x156;
// The alpha test is set so that no pixel passes, and a failing pixel still writes the frame but
// not depth.
constexpr uint64_t kTestFrameOnly = 0x31001;
constexpr uint64_t kTestDepthAlways = 0x30000;
constexpr uint64_t kAlphaSourceFix = 0x800000002A;
constexpr uint64_t kRgbaqOne = 0x3F80000080808080;

uint64_t Tex0(uint64_t page, uint64_t width, uint64_t psm)
{
    return page * 32 | width << 14 | psm << 20 | kTex0Size | kTex0Tcc;
}

// The load bit makes the TEX0 write itself fetch the palette, so its entries must be in memory by
// then.
uint64_t Clut(uint64_t block)
{
    return block << 37 | kTex0LoadClut;
}

// Each XYZF2 write takes the UV written just before it, and the second one draws the sprite.
// Coordinates are in sixteenths: 512.5 becomes 8200, which fits the 14 bits of a UV field.
void Sprite(Gs& gs, float u0, float v0, float u1, float v1, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    auto uv = [](float u, float v)
    { return (uint64_t(int32_t(u * 16.0f)) & 0x3FFF) | (uint64_t(int32_t(v * 16.0f)) & 0x3FFF) << 16; };
    auto xy = [](int32_t x, int32_t y) { return uint64_t(uint32_t(x) * 16) | uint64_t(uint32_t(y) * 16) << 16; };
    gs.WriteRegister(kGsUv, uv(u0, v0));
    gs.WriteRegister(kGsXyzf2, xy(x0, y0));
    gs.WriteRegister(kGsUv, uv(u1, v1));
    gs.WriteRegister(kGsXyzf2, xy(x1, y1));
}

void Strips(Gs& gs)
{
    for (int32_t k = 0; k < kWidth / 32; ++k)
    {
        const float u = 0.5f + float(32 * k);
        Sprite(gs, u, 0.5f, u + 32.0f, float(kHeight) + 0.5f, 32 * k, 0, 32 * (k + 1), kHeight);
    }
}

// Copies the left 8 pixels of every 16 onto the right 8: column 1 reads x 16 to 23 and writes 24
// to 31. In the 16-bit page layout these are the low and high halves of the same 32-bit words, so
// red and green land in blue and alpha.
void Columns(Gs& gs, int32_t rows)
{
    for (int32_t c = 0; c < kWidth / 16; ++c)
    {
        const float u = 0.5f + float(16 * c);
        Sprite(gs, u, 0.5f, u + 8.0f, float(rows) + 0.5f, 8 + 16 * c, 0, 16 * (c + 1), rows);
    }
}

void Luminance(Gs& gs)
{
    const uint64_t z = kDepthPage;
    gs.WriteRegister(kGsAlpha_1, kAlphaSourceFix);
    gs.WriteRegister(kGsClamp_1, 0);
    gs.WriteRegister(kGsFrame_1, z | kFbw << 16 | kPsmCt16 << 24);
    gs.WriteRegister(kGsZbuf_1, z | uint64_t(0x0A) << 24 | uint64_t(1) << 32);
    gs.WriteRegister(kGsTest_1, kTestFrameOnly);
    gs.WriteRegister(kGsTex0_1, Tex0(kFramePage, kFbw, kPsmCt16) | kTex0Decal);
    // A set 16-bit alpha bit expands to 0x80 and a clear one to 0, so the copy keeps the top bit
    // of each halfword.
    gs.WriteRegister(kGsTexa, 0x8000000000);
    gs.WriteRegister(kGsTex1_1, 1);
    gs.WriteRegister(kGsXyoffset_1, 0);
    gs.WriteRegister(kGsScissor_1, 0x07FF000007FF0000);
    gs.WriteRegister(kGsPrim, kPrimUvSprite);
    gs.WriteRegister(kGsRgbaq, kRgbaqOne);
    Columns(gs, 512);
    // A 16-bit page has 64 rows, so the first 512 rows cover 64 pages; the second copy does the
    // other 64 of the 128.
    const uint64_t further = kWidth / 8;
    gs.WriteRegister(kGsFrame_1, (z + further) | kFbw << 16 | kPsmCt16 << 24);
    gs.WriteRegister(kGsTex0_1, Tex0(kFramePage + further, kFbw, kPsmCt16) | kTex0Decal);
    Columns(gs, 2 * kHeight - 512);
    const uint64_t frame32 = z | kFbw << 16;
    gs.WriteRegister(kGsFrame_1, frame32);
    gs.WriteRegister(kGsZbuf_1, z | uint64_t(1) << 32);
    gs.WriteRegister(kGsTex0_1, Tex0(z, kFbw, kPsmCt32));
    gs.WriteRegister(kGsAlpha_1, 0x20);
    // Modulation divides by 128, so blue (the frame's red) is scaled by 38/128 and alpha (its
    // green) by 75/128.
    gs.WriteRegister(kGsRgbaq, 0x3F8000004B268080);
    Strips(gs);
    // Alpha is masked from here on, as the palette strips below read it as their index while
    // drawing over the same pages.
    gs.WriteRegister(kGsFrame_1, frame32 | uint64_t(0xFF000000) << 32);
    gs.WriteRegister(kGsTex0_1, Tex0(kFramePage, kFbw, kPsmCt32));
    // Adds the source to what is there, with the frame's blue scaled by 14/128; the three weights
    // sum to 127/128.
    gs.WriteRegister(kGsAlpha_1, 0x8000000068);
    gs.WriteRegister(kGsRgbaq, 0x3F800000800E8080);
    Strips(gs);
    gs.WriteRegister(kGsTex0_1, Tex0(z, kFbw, kPsmT8H) | kTex0Decal | Clut(kIdentityClut));
    Strips(gs);
    gs.WriteRegister(kGsTexa, 0x8000000000);
    gs.WriteRegister(kGsTest_1, kTestDepthAlways);
    gs.WriteRegister(kGsAlpha_1, kAlphaSourceFix);
}

void PageSprites(Gs& gs)
{
    for (uint64_t page = 0; page < uint64_t(kWidth / 64) * uint64_t(kHeight / 32); ++page)
    {
        const uint64_t at = kDepthPage + page;
        // The mask leaves bits 16 to 23 of each pixel as they were.
        gs.WriteRegister(kGsFrame_1, at | kFbw << 16 | uint64_t(0x00FF0000) << 32);
        gs.WriteRegister(kGsTex0_1, at * 32 | uint64_t(2) << 14 | kPsmT8 << 20 | kTex0Size | kTex0Tcc | kTex0Decal |
                                        Clut(kIdentityClut));
        gs.WriteRegister(kGsRgbaq, kRgbaqOne);
        gs.WriteRegister(kGsPrim, kPrimUvSprite);
        // Region repeat turns U into (U & 247) | 8: 8 to 15 stay, 16 to 23 become 24 to 31, and 4
        // to 7 become 12 to 15.
        gs.WriteRegister(kGsClamp_1, 135027);
        for (int k = 0; k < 16; ++k)
        {
            const float v = 0.5f + 4.0f * float(k);
            const int32_t y = 2 * k;
            const int across = k % 2 == 0 ? 4 : 8;
            const int32_t width = 64 / across;
            for (int j = 0; j < across; ++j)
            {
                // Even rows of sprites are 16 wide and odd ones 8, with different starts. For k =
                // 1, j = 2, U runs from 36.5 to 44.5 and the sprite covers x 16 to 23, y 2 and 3.
                const float u = (k % 2 == 0 ? 8.5f : 4.5f) + float(2 * width * j);
                Sprite(gs, u, v, u + float(width), v + 2.0f, width * j, y, width * j + width, y + 2);
            }
        }
    }
}

void Blend(Gs& gs)
{
    gs.WriteRegister(kGsClamp_1, 5);
    gs.WriteRegister(kGsFrame_1, kFramePage | kFbw << 16);
    gs.WriteRegister(kGsTex0_1, Tex0(kDepthPage, kFbw, kPsmT8H) | kTex0Decal | Clut(kEffectClut));
    gs.WriteRegister(kGsTest_1, kTestFrameOnly);
    // Mixes palette colour and frame by the palette entry's alpha, where 128 means the palette
    // colour alone.
    gs.WriteRegister(kGsAlpha_1, 0x8000000044);
    gs.WriteRegister(kGsPrim, kPrimUvSprite);
    Strips(gs);
}

void FillMemory(Gs& gs)
{
    uint8_t* memory = gs.GetMemoryForWriting();
    // The seed must not be zero, since the shifts and XORs would then yield only zeros.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint32_t i = 0; i < kGsMemoryBytes; i += 8)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(memory + i, &x, sizeof x);
    }
}

uint64_t HashMemory(Gs& gs)
{
    const uint8_t* memory = gs.GetMemory();
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < kGsMemoryBytes; ++i)
    {
        h = (h ^ memory[i]) * 1099511628211ull;
    }
    return h;
}

enum Pass
{
    kLuminance,
    kPages,
    kBlend,
    kAll,
};

void Run(Gs& gs, int pass)
{
    if (pass == kLuminance || pass == kAll)
    {
        Luminance(gs);
    }
    if (pass == kPages || pass == kAll)
    {
        // A pass run alone sets the registers that the preceding pass leaves behind in a full run,
        // to the same values.
        if (pass == kPages)
        {
            gs.WriteRegister(kGsZbuf_1, kDepthPage | uint64_t(1) << 32);
            gs.WriteRegister(kGsTest_1, kTestDepthAlways);
            gs.WriteRegister(kGsAlpha_1, kAlphaSourceFix);
            gs.WriteRegister(kGsTexa, 0x8000000000);
            gs.WriteRegister(kGsTex1_1, 1);
            gs.WriteRegister(kGsScissor_1, 0x07FF000007FF0000);
        }
        PageSprites(gs);
    }
    if (pass == kBlend || pass == kAll)
    {
        if (pass == kBlend)
        {
            gs.WriteRegister(kGsZbuf_1, kDepthPage | uint64_t(1) << 32);
            gs.WriteRegister(kGsTex1_1, 1);
            gs.WriteRegister(kGsScissor_1, 0x07FF000007FF0000);
            gs.WriteRegister(kGsRgbaq, kRgbaqOne);
        }
        Blend(gs);
    }
    gs.Flush();
}

// Arguments: the pass, the rasterizer's threads.
void BM_ScreenEffect(benchmark::State& state)
{
    Gs gs;
    gs.SetThreadCount(int(state.range(1)));
    const int pass = int(state.range(0));
    FillMemory(gs);
    // The label comes from one run over the fresh fill, so it does not depend on the iteration
    // count; the timed runs continue from the memory that run left.
    Run(gs, pass);
    char label[64];
    std::snprintf(label, sizeof label, "memory %016llx", static_cast<unsigned long long>(HashMemory(gs)));
    for (auto _ : state)
    {
        Run(gs, pass);
    }
    state.SetLabel(label);
}

BENCHMARK(BM_ScreenEffect)
    ->ArgNames({"pass", "threads"})
    ->ArgsProduct({{kLuminance, kPages, kBlend, kAll}, {1, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
