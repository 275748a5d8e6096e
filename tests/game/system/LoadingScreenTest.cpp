#include "game/system/LoadingScreen.h"

#include "base/system/ScratchpadStack.h"
#include "core/objectfile/LoadProgress.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/HostInterrupts.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/MicroprogramCache.h"
#include "render/texture/Texture.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/GoldenPicture.h"
#include "tools/ctx/CtxWriter.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
TEST(LoadingBar, GeometryFollowsAspectVideoModeAndTradeShow)
{
    const struct
    {
        int32_t mAspect;
        int32_t mVideoMode;
        bool mShowfloor;
        int32_t mRow;
        int32_t mHeight;
    } cases[] = {
        {0, 0, false, 328, 6}, {1, 0, false, 364, 8}, {0, 1, false, 398, 7},
        {1, 1, false, 439, 9}, {1, 1, true, 407, 9},  {0, 0, true, 407, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mAspect << " " << c.mVideoMode << " " << c.mShowfloor);
        LoadingBarGeometry geometry = GetLoadingBarGeometry(c.mAspect, c.mVideoMode, c.mShowfloor);
        EXPECT_EQ(geometry.mRow, c.mRow);
        EXPECT_EQ(geometry.mHeight, c.mHeight);
    }
}

// The target is the reader's fraction clamped to the load's part of the bar, times the bar's 298 pixels in 1/256
// pixel; the shown value moves 1/64 of the way there per field.
TEST(LoadingBar, TargetIsClampedToTheLoadsPartAndTheBarEasesTowardsIt)
{
    InterruptStateGuard interrupts;
    ResetLoadingScreen();
    LoadProgress progress(String("Test"));
    BeginLoadProgress(progress, kLoadProgressContinue, 0.0f, 0.3f);
    progress.Update(0.5f, 1.0f);
    EXPECT_EQ(GetLoadingBarTarget(), 22886);
    EXPECT_EQ(GetLoadingBarTarget() / 256, 89);
    std::vector<int32_t> shown;
    for (int field = 0; field < 3; ++field)
    {
        DrawLoadingBar();
        shown.push_back(GetLoadingBarShown());
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{22886 / 64, (357 * 63 + 22886) / 64, (709 * 63 + 22886) / 64}));
    EndLoadProgress();

    // A later load's part starts where the earlier one ended.
    BeginLoadProgress(progress, kLoadProgressContinue, 0.3f, 0.6f);
    progress.Update(0.1f, 1.0f);
    EXPECT_EQ(GetLoadingBarTarget(), 22886);
    EndLoadProgress();

    // The drawer alone eases the bar at each field until it is removed.
    InstallLoadingBarDrawer();
    InstallLoadingBarDrawer();
    const int32_t before = GetLoadingBarShown();
    HostRaiseIntc(HostIntcCause::VblankStart);
    HostPoll();
    EXPECT_GT(GetLoadingBarShown(), before);
    RemoveLoadingBarDrawer();
    const int32_t after = GetLoadingBarShown();
    HostRaiseIntc(HostIntcCause::VblankStart);
    HostPoll();
    EXPECT_EQ(GetLoadingBarShown(), after);

    // Mode 0 shows nothing: its record reports to nobody.
    BeginLoadProgress(progress, kLoadProgressNone, 0.0f, 1.0f);
    progress.Update(1.0f, 1.0f);
    EXPECT_EQ(GetLoadingBarTarget(), 22886);
    ResetLoadingScreen();
}
} // namespace

namespace
{
// The loading screen drawn the whole way: the renderer on a 512 x 448 display, the background lump on the cache
// device (an 8 x 8 palettised texture whose first pixel carries the bar's colour), the bar drawn at vertical blank.
class LoadingScreenTest : public LumpWorld
{
protected:
    LoadingScreenTest()
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ResetLoadingScreen();
    }
    ~LoadingScreenTest() override
    {
        ReleaseBackgroundLump();
        ResetLoadingScreen();
        HwRenderer* renderer = HwRenderer::Get();
        if (renderer->IsInitialised())
        {
            renderer->Shutdown();
        }
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }

    static void StartRenderer()
    {
        DisplaySettings settings;
        settings.mWidth = 512;
        settings.mHeight = 448;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = 256 * 1024;
        settings.mMicroprogramBudget = 262144;
        ASSERT_EQ(HwRenderer::Get()->Init(settings), 1);
        Poll(4000);
    }

    static void Poll(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            HostPoll();
        }
    }

    // The background's texture file and its lump.
    void SetBackground()
    {
        ctx::Image image = ctx::DrawImage(8, 8,
                                          [](uint32_t x, uint32_t y)
                                          {
                                              if (x == 0 && y == 0)
                                              {
                                                  return 0xFF3060E8u; // the bar's colour
                                              }
                                              return 0xFF000000u | (40 + 20 * (y / 2)) << 16 | (20 + 10 * x) << 8;
                                          });
        ctx::Options options;
        options.mFormat = ctx::kIndex8;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ctx::EncodeCtx(image, options, bytes, error)) << error;
        mDevice->SetFile("Backgrounds/LoadTest.ctx", std::string(bytes.begin(), bytes.end()));

        using namespace CoreFileType;
        CoreFileWriter writer;
        CoreFileWriter::Record& record = writer.AddRecord("Texture");
        record.AddEntry("General.Name", Code("STR "), kText).AddEntry("General.TextureFile", Code("STR "), kText);
        record.AddObject(1)
            .Set("General.Name", CoreFileValue::Text("Load.Test"))
            .Set("General.TextureFile", CoreFileValue::Text("Backgrounds/LoadTest"));
        std::string lump;
        ASSERT_TRUE(writer.Build(lump, error)) << error;
        SetLump("Background", "Load.Test", lump);
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    InterruptStateGuard mInterrupts;
    uint32_t mSavedFrameCounter = 0;
};

// The background picture's first pixel byte is a palette index: the bar takes that colour, and the byte takes the
// second byte's value so the marker does not show.
TEST_F(LoadingScreenTest, TheBackgroundsFirstPixelGivesTheBarItsColour)
{
    StartRenderer();
    SetBackground();
    LoadBackgroundLump(String("Load.Test"));
    ASSERT_EQ(GetBackgroundObjects().GetCount(), 1);
    LoadProgress progress(String("Test"));
    BeginLoadProgress(progress, kLoadProgressFresh, 0.0f, 1.0f);
    EndLoadProgress();
    Colour colour = GetLoadingBarColour();
    EXPECT_EQ(colour.GetRed(), 0xE8);
    EXPECT_EQ(colour.GetGreen(), 0x60);
    EXPECT_EQ(colour.GetBlue(), 0x30);
    ReleaseBackgroundLump();
    EXPECT_EQ(GetBackgroundObjects().GetCount(), 0);
    EXPECT_EQ(mDatabase->FindFirstObjectOfClass(&Texture::StaticClassDescriptor), nullptr);
}

// Without a background the screen is black with the bar's frame, in the bar's first colour.
TEST_F(LoadingScreenTest, WithoutABackgroundTheBarKeepsItsFirstColour)
{
    StartRenderer();
    LoadBackgroundLump(String("Load.Missing"));
    EXPECT_EQ(GetBackgroundObjects().GetCount(), 0);
    LoadProgress progress(String("Test"));
    BeginLoadProgress(progress, kLoadProgressFresh, 0.0f, 1.0f);
    EndLoadProgress();
    EXPECT_EQ(GetLoadingBarColour().GetValue(), Colour(104, 147, 140, 255).GetValue());
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}

// The screen with its background, then the bar at half its length drawn field by field over the frame on display.
TEST_F(LoadingScreenTest, BarGolden)
{
    StartRenderer();
    SetBackground();
    LoadBackgroundLump(String("Load.Test"));
    LoadProgress progress(String("Test"));
    BeginLoadProgress(progress, kLoadProgressFresh, 0.0f, 1.0f);
    Poll(4000);
    progress.Update(0.5f, 1.0f);
    EXPECT_EQ(GetLoadingBarTarget(), kLoadingBarUnits / 2);
    // Fields pass in virtual time until the bar has come as close as its easing gets.
    for (int i = 0; i < 2000000 && GetLoadingBarShown() <= kLoadingBarUnits / 2 - 64; ++i)
    {
        HostPoll();
    }
    EXPECT_GT(GetLoadingBarShown(), kLoadingBarUnits / 2 - 64);
    Poll(4000);
    GsPicture picture;
    ASSERT_TRUE(GraphicsPath::Get().GetOutput().Compose(picture));
    EndLoadProgress();
    ExpectGolden("game/loading_bar", picture);
    EXPECT_EQ(GraphicsPath::Get().GetGs().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetDmac().GetErrorCount(), 0u);
}
} // namespace
