#include "base/files/FileSystem.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "effects/post/PostProcessPreset.h"
#include "host/adapters/HostFolderDevice.h"
#include "render/core/RenderTarget.h"
#include "render/texture/Texture.h"
#include "sound/movie/MoviePlayer.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/ui/menu/RunningMenuTest.h"
#include "ui/menu/MenuCharacterSelect.h"
#include "ui/menu/MenuCharacterSelectModel.h"
#include "ui/menu/MenuListBox.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

namespace
{

// The sum of the colour channels of the frame shown last.
uint64_t ShownBrightness()
{
    HwRenderer::Get()->WaitForFrameShown();
    GsPicture picture;
    EXPECT_TRUE(GraphicsPath::Get().GetOutput().Compose(picture));
    uint64_t sum = 0;
    for (size_t i = 0; i < picture.mRgba.size(); ++i)
    {
        sum += i % 4 != 3 ? picture.mRgba[i] : 0u;
    }
    return sum;
}

// A running menu over the headless screen, the sample disc mounted beside the lumps for its background movie.
class ZORMenuBackgroundTest : public RunningMenuTest
{
protected:
    ZORMenuBackgroundTest()
    {
        EXPECT_TRUE(mScreen.mStarted);
        EXPECT_TRUE(FileSystem::Mount("movies0:", new HostFolderDevice(DROVMARK_DISC_DIR, "movies0:"), false));
        Start();
    }
    ~ZORMenuBackgroundTest() override
    {
        // The menu's background goes while the renderer still runs.
        mMenu->End();
        mMenu = Counted<ZORMenu>();
        (void)FileSystem::Unmount(String("movies0:"));
    }

    HeadlessMenuScreen mScreen;
    SystemReportCapture mReports;
};

// The movie loops: once its pictures are through it starts again, and it is drawn every frame in place of the black.
TEST_F(ZORMenuBackgroundTest, TheBackgroundMovieRestartsWhenItEnds)
{
    mMenu->SetBackgroundMovie(String("movies0:MOVIE/MENUBACK"));
    ASSERT_NE(mMenu->mBackgroundMovie, nullptr);
    EXPECT_EQ(mMenu->mBackgroundMovieName, "movies0:MOVIE/MENUBACK");
    ASSERT_NE(mMenu->mMovieTarget, nullptr);
    // 30 pictures, one a frame.
    for (int frame = 0; frame < 75; ++frame)
    {
        Frame({});
    }
    EXPECT_EQ(mMenu->mBackgroundRestarts, 2);
    EXPECT_TRUE(mMenu->mBackgroundMovie->IsPlaying());
    EXPECT_EQ(mMenu->mBackgroundMovie->GetWidth(), 512);
    EXPECT_GT(ShownBrightness(), 0u) << "the movie's picture is shown";
    // Replaced by a movie the disc lacks, the background falls back to black.
    mMenu->SetBackgroundMovie(String("movies0:MOVIE/NOWHERE"));
    EXPECT_EQ(mMenu->mBackgroundMovie, nullptr);
    EXPECT_EQ(mMenu->mMovieTarget, nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("cannot open the movie"));
    EXPECT_FALSE(mMenu->DrawBackground());
    Frame({});
    Frame({});
    EXPECT_EQ(ShownBrightness(), 0u) << "black without a background";
}

// The captured picture takes the preset's colours (bytes over 255), or keeps the defaults without a preset of that
// name, and is drawn with them every frame.
TEST_F(ZORMenuBackgroundTest, TheCapturedPictureTakesThePresetsColours)
{
    mMenu->SetBackgroundFromCurrent(String("Nothing"));
    ASSERT_NE(mMenu->mBackgroundImage, nullptr);
    EXPECT_EQ(mMenu->mBackgroundImage->mWidth, 256);
    EXPECT_EQ(mMenu->mBackgroundImage->mHeight, 224);
    const ScreenEffectSettings defaults = ZORMenu::GetDefaultBackgroundEffect();
    EXPECT_EQ(mMenu->mBackgroundEffect.mContrast, defaults.mContrast);
    EXPECT_EQ(mMenu->mBackgroundEffect.mIntensity, 0.5f);

    auto* preset = new PostProcessPreset();
    preset->SetName(String("Sepia"));
    preset->mContrast = 1.5f;
    preset->mBrightness = 0.8f;
    preset->mMixFactor = 0.75f;
    preset->mShadowColour = Colour(51, 0, 255, 255);
    gGlobalContext.mDatabase->AddObject(preset);
    RenderTarget* image = mMenu->mBackgroundImage;
    mMenu->SetBackgroundFromCurrent(String("Sepia"));
    EXPECT_EQ(mMenu->mBackgroundImage, image);
    EXPECT_EQ(mMenu->mBackgroundEffect.mContrast, 1.5f);
    EXPECT_EQ(mMenu->mBackgroundEffect.mBrightness, 0.8f);
    EXPECT_EQ(mMenu->mBackgroundEffect.mIntensity, 0.75f);
    EXPECT_FLOAT_EQ(mMenu->mBackgroundEffect.mDark.mRed, 0.2f);
    EXPECT_FLOAT_EQ(mMenu->mBackgroundEffect.mDark.mBlue, 1.0f);
    Frame({});
    Frame({});
}

} // namespace

namespace
{

// Over a background movie the character select blurs the backdrop, draws its view and lays the movie's bands over
// it: the left of the screen shows the movie, every frame.
TEST_F(ZORMenuBackgroundTest, TheCharacterSelectDrawsTheMovieOverItsView)
{
    mMenu->SetBackgroundMovie(String("movies0:MOVIE/MENUBACK"));
    ASSERT_NE(mMenu->mBackgroundMovie, nullptr);
    auto* resource = new MenuCharacterSelectResource();
    resource->SetName(String("Corwell"));
    gGlobalContext.mDatabase->AddObject(resource);
    MenuListBox* list = mMenu->AddListBox(100, 100, 200, 100);
    list->AddTextItem(String("Corwell"));
    MenuCharacterSelect* select = mMenu->AddCharacterSelect(list);
    ASSERT_NE(select, nullptr);
    select->Show();
    select->Appear(0.0f);
    const int passes = ZORMenu::sBackdropPasses;
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame({});
    }
    EXPECT_EQ(ZORMenu::sBackdropPasses - passes, 10);
    EXPECT_EQ(select->mMovieBandDraws, 10);
    EXPECT_EQ(select->mState, MenuCharacterSelect::kShown);
    EXPECT_GT(ShownBrightness(), 0u);
}

} // namespace
