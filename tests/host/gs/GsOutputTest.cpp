#include "tests/host/gs/GsTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <unistd.h>

namespace
{
// DISPFB: page, width in 64-pixel units, mode, DBX, DBY. DISPLAY: the renderer's values for w x h.
uint64_t Dispfb(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t dby)
{
    return fbp | fbw << 9 | psm << 15 | static_cast<uint64_t>(dby) << 43;
}
uint64_t Display(uint32_t w, uint32_t h)
{
    // MAGH is 4 bits: below 171 pixels 2560 / w - 1 would spill into MAGV.
    uint32_t magh = std::min(2560 / w - 1, 15u);
    return 636 | 50 << 12 | static_cast<uint64_t>(magh) << 23 | static_cast<uint64_t>((magh + 1) * w - 1) << 32 |
           static_cast<uint64_t>(h - 1) << 44;
}

class CollectingPresenter : public GsPresenter
{
public:
    void Present(const GsPicture& picture, uint32_t background) override
    {
        mPicture = picture;
        mBackground = background;
        ++mCount;
    }
    GsPicture mPicture;
    uint32_t mBackground = 0;
    int mCount = 0;
};
} // namespace

// The renderer's display set-up: both read circuits on the same buffer, the second one line lower, merged at the
// fixed alpha 0x80 (the flicker filter); BGCOLOR borders it.
TEST(GsOutput, ShowsTheSelectedBufferThroughTheMergeCircuit)
{
    Gs gs;
    const int w = 512;
    const int h = 8;
    std::vector<uint32_t> rows(w * h);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            rows[y * w + x] = static_cast<uint32_t>(y * 20) | static_cast<uint32_t>(x % 64 * 4) << 8 | 0x80u << 24;
        }
    }
    Upload(gs, 3 * 32, 8, kGsPsmCt32, w, h, rows.data(), rows.size() * 4);
    gs.WritePrivileged(kGsPmode, 0x8063);
    gs.WritePrivileged(kGsSmode2, 1);
    gs.WritePrivileged(kGsDispfb1, Dispfb(3, 8, kGsPsmCt32, 0));
    gs.WritePrivileged(kGsDispfb2, Dispfb(3, 8, kGsPsmCt32, 1));
    gs.WritePrivileged(kGsDisplay1, Display(w, h));
    gs.WritePrivileged(kGsDisplay2, Display(w, h - 1));
    gs.WritePrivileged(kGsBgcolor, 0x00FFFF);
    EXPECT_EQ(gs.ReadPrivileged(kGsBgcolor), 0x00FFFFu);

    GsOutput output(gs);
    CollectingPresenter presenter;
    output.SetPresenter(&presenter);
    ASSERT_TRUE(output.Present());
    ASSERT_EQ(presenter.mCount, 1);
    EXPECT_EQ(presenter.mBackground, 0x00FFFFu);
    const GsPicture& p = presenter.mPicture;
    ASSERT_EQ(p.mWidth, w);
    ASSERT_EQ(p.mHeight, h);
    // Line y blends with line y + 1: red (20y x 128 + 20(y + 1) x 127 + 127) / 255.
    for (int y = 0; y < h - 1; ++y)
    {
        uint32_t red = (20 * y * 128 + 20 * (y + 1) * 127 + 127) / 255;
        EXPECT_EQ(PixelAt(p, 10, y) & 0xFF, red) << y;
        EXPECT_EQ((PixelAt(p, 10, y) >> 8) & 0xFF, 40u) << y;
    }
    // The last line has no second-circuit pixel: the background takes its place.
    EXPECT_EQ(PixelAt(p, 10, h - 1) & 0xFF, (140u * 128 + 255 * 127 + 127) / 255);

    // One circuit alone shows its buffer as it is.
    gs.WritePrivileged(kGsPmode, 0x8001);
    GsPicture single;
    ASSERT_TRUE(output.Compose(single));
    EXPECT_EQ(PixelAt(single, 5, 6), (120u | 20u << 8 | 0xFFu << 24));
    // No circuit: nothing to show.
    gs.WritePrivileged(kGsPmode, 0);
    EXPECT_FALSE(output.Compose(single));
}

TEST(GsOutput, PngRoundTripAndDump)
{
    char folder[] = "/tmp/gs_output_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    GsPicture picture;
    picture.mWidth = 5;
    picture.mHeight = 3;
    for (int i = 0; i < 15; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            picture.mRgba.push_back(static_cast<uint8_t>(i * 17 + c * 3));
        }
    }
    std::string path = std::string(folder) + "/p.png";
    ASSERT_TRUE(GsWritePng(path.c_str(), 5, 3, picture.mRgba.data()));
    GsPicture back;
    ASSERT_TRUE(GsReadPng(path.c_str(), back));
    EXPECT_EQ(back.mWidth, 5);
    EXPECT_EQ(back.mHeight, 3);
    EXPECT_EQ(back.mRgba, picture.mRgba);
    EXPECT_FALSE(GsReadPng((std::string(folder) + "/missing.png").c_str(), back));
    std::remove(path.c_str());

    // Headless presentation writes one numbered picture per frame.
    Gs gs;
    gs.WritePrivileged(kGsPmode, 0x8001);
    gs.WritePrivileged(kGsDispfb1, Dispfb(0, 1, kGsPsmCt32, 0));
    gs.WritePrivileged(kGsDisplay1, Display(640, 4));
    GsOutput output(gs);
    output.SetDumpFolder(folder);
    ASSERT_TRUE(output.Present());
    ASSERT_TRUE(output.Present());
    for (const char* name : {"/frame_000000.png", "/frame_000001.png"})
    {
        std::string frame = std::string(folder) + name;
        EXPECT_TRUE(GsReadPng(frame.c_str(), back)) << frame;
        EXPECT_EQ(back.mWidth, 640);
        std::remove(frame.c_str());
    }
    // A folder that cannot be written is reported, not a crash.
    output.SetDumpFolder("/nonexistent-folder/x");
    EXPECT_FALSE(output.Present());
    rmdir(folder);
}

TEST(GsOutput, ResetGraphTurnsTheDisplayOff)
{
    Gs gs;
    gs.WritePrivileged(kGsPmode, 0x8063);
    gs.WriteRegister(kGsColclamp, 0);
    gs.ResetGraph(true, false, true);
    EXPECT_EQ(gs.ReadPrivileged(kGsPmode), 0u);
    EXPECT_EQ(gs.ReadPrivileged(kGsSmode2), 1u);
    EXPECT_FALSE(gs.IsNtsc());
    EXPECT_EQ(gs.GetRegister(kGsColclamp), 1u);
    EXPECT_EQ(gs.GetRegister(kGsTexa), 0x80ull << 32);
}

// The shown width is (DW + 1) / (MAGH + 1) with the 4-bit MAGH: the renderer's 640-wide display (MAGH 3, DW 2559)
// and a 128-wide one (MAGH 15, DW 2047) compose at their widths.
TEST(GsOutput, ShownWidthComesFromDwAndTheFourBitMagh)
{
    struct Case
    {
        uint32_t mWidth;
        uint32_t mMagh;
        uint32_t mDw;
    };
    const Case cases[] = {{640, 3, 2559}, {512, 4, 2559}, {128, 15, 2047}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWidth);
        uint64_t display = Display(c.mWidth, 4);
        EXPECT_EQ((display >> 23) & 0xF, c.mMagh);
        EXPECT_EQ((display >> 32) & 0xFFF, c.mDw);
        Gs gs;
        gs.WritePrivileged(kGsPmode, 0x1);
        gs.WritePrivileged(kGsDispfb1, Dispfb(0, 10, kGsPsmCt32, 0));
        gs.WritePrivileged(kGsDisplay1, display);
        GsOutput output(gs);
        GsPicture picture;
        ASSERT_TRUE(output.Compose(picture));
        EXPECT_EQ(picture.mWidth, static_cast<int>(c.mWidth));
        EXPECT_EQ(picture.mHeight, 4);
    }
}

// The whole-row read of the 32-bit modes gives the pixel-by-pixel read's picture on random memory and random display
// set-ups: any mode the output reads, buffers anywhere in memory (wrapping at its end), odd widths, DBX and DBY not
// on a block, one circuit or both merged.
TEST(GsOutput, RowReadsComposeTheSamePictureAsPixelReadsOnRandomFrames)
{
    Gs gs;
    std::mt19937 random(1234);
    FillWithRandomWords(gs, random);
    const uint32_t modes[] = {kGsPsmCt32, kGsPsmCt24, kGsPsmCt16, kGsPsmCt16S};
    auto randomDispfb = [&]()
    {
        return static_cast<uint64_t>(random() % 512) | static_cast<uint64_t>(random() % 33) << 9 |
               static_cast<uint64_t>(modes[random() % 4]) << 15 | static_cast<uint64_t>(random() % 2048) << 32 |
               static_cast<uint64_t>(random() % 2048) << 43;
    };
    auto randomDisplay = [&]()
    {
        uint32_t magh = random() % 16;
        // DW has 12 bits.
        uint32_t width = 1 + random() % std::min<uint32_t>(700, 4096 / (magh + 1));
        uint32_t height = 1 + random() % 120;
        return static_cast<uint64_t>(magh) << 23 | static_cast<uint64_t>((magh + 1) * width - 1) << 32 |
               static_cast<uint64_t>(height - 1) << 44;
    };
    GsOutput output(gs);
    int shown = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        SCOPED_TRACE(frame);
        gs.WritePrivileged(kGsPmode, (1 + random() % 3) | (random() % 2) << 5 | (random() % 2) << 7 |
                                         static_cast<uint64_t>(random() % 256) << 8);
        gs.WritePrivileged(kGsDispfb1, randomDispfb());
        gs.WritePrivileged(kGsDispfb2, randomDispfb());
        gs.WritePrivileged(kGsDisplay1, randomDisplay());
        gs.WritePrivileged(kGsDisplay2, randomDisplay());
        gs.WritePrivileged(kGsBgcolor, random() & 0xFFFFFF);
        GsPicture fast;
        GsPicture general;
        gs.SetRowReads(true);
        bool fastShown = output.Compose(fast);
        gs.SetRowReads(false);
        bool generalShown = output.Compose(general);
        ASSERT_EQ(fastShown, generalShown);
        EXPECT_EQ(fast.mWidth, general.mWidth);
        EXPECT_EQ(fast.mHeight, general.mHeight);
        EXPECT_TRUE(fast.mRgba == general.mRgba);
        shown += fastShown ? 1 : 0;
    }
    // Most set-ups show something: the comparison is not between two empty pictures.
    EXPECT_GT(shown, 25);
}

// Presenting composes only for a consumer (a presenter or a dump), and only when what is shown may have changed: the
// display registers, or local memory through a transfer, a primitive or a direct write. Blanks that show the same
// frame hand on the picture composed before.
TEST(GsOutput, PresentComposesOnlyForAConsumerAndOnlyWhenTheShownFrameChanged)
{
    Gs gs;
    std::vector<uint32_t> colours(64 * 8, 0x80102030u);
    Upload(gs, 0, 1, kGsPsmCt32, 64, 8, colours.data(), colours.size() * 4);
    gs.WritePrivileged(kGsPmode, 0x1);
    gs.WritePrivileged(kGsDispfb1, Dispfb(0, 1, kGsPsmCt32, 0));
    gs.WritePrivileged(kGsDisplay1, Display(64, 8));
    GsOutput output(gs);

    // Nobody looks: nothing is composed.
    EXPECT_TRUE(output.Present());
    EXPECT_EQ(output.GetComposedCount(), 0u);

    CollectingPresenter presenter;
    output.SetPresenter(&presenter);
    ASSERT_TRUE(output.Present());
    ASSERT_TRUE(output.Present());
    EXPECT_EQ(presenter.mCount, 2);
    EXPECT_EQ(output.GetComposedCount(), 1u);
    EXPECT_EQ(PixelAt(presenter.mPicture, 5, 5), 0xFF102030u);

    struct Change
    {
        const char* mName;
        std::function<void()> mApply;
        uint32_t mShown;
    };
    std::vector<uint32_t> other(64 * 8, 0x80405060u);
    Upload(gs, 32, 1, kGsPsmCt32, 64, 8, other.data(), other.size() * 4);
    const Change changes[] = {
        {"transfer", [&]() { Upload(gs, 0, 1, kGsPsmCt32, 1, 1, &other[0], 4, 5, 5); }, 0xFF405060u},
        {"primitive",
         [&]()
         {
             SetupTarget(gs, 64, 8);
             gs.WriteRegister(kGsPrim, kGsPrimSprite);
             gs.WriteRegister(kGsRgbaq, Rgbaq(1, 2, 3, 0x80));
             gs.WriteRegister(kGsXyz2, Xyz(0, 0, 0));
             gs.WriteRegister(kGsXyz2, Xyz(64 * 16, 8 * 16, 0));
         },
         0xFF030201u},
        {"direct write",
         [&]()
         {
             uint32_t value = 0x00778899u;
             std::memcpy(gs.GetMemoryForWriting() + GsPixelAddress(*GsGetPsmLayout(kGsPsmCt32), 0, 1, 5, 5) * 4, &value,
                         4);
         },
         0xFF778899u},
        {"flip", [&]() { gs.WritePrivileged(kGsDispfb1, Dispfb(1, 1, kGsPsmCt32, 0)); }, 0xFF405060u},
        {"display off", [&]() { gs.WritePrivileged(kGsPmode, 0); }, 0},
        {"display on", [&]() { gs.WritePrivileged(kGsPmode, 1); }, 0xFF405060u},
    };
    uint32_t composed = output.GetComposedCount();
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.mName);
        change.mApply();
        bool shows = change.mShown != 0;
        EXPECT_EQ(output.Present(), shows);
        EXPECT_EQ(output.GetComposedCount(), ++composed);
        if (shows)
        {
            EXPECT_EQ(PixelAt(presenter.mPicture, 5, 5), change.mShown);
        }
        // The next blank shows the same frame: nothing new to compose.
        EXPECT_EQ(output.Present(), shows);
        EXPECT_EQ(output.GetComposedCount(), composed);
    }
}
