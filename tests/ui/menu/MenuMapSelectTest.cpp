#include "ui/menu/MenuMapSelect.h"

#include "base/math/Random.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "tests/ui/menu/RunningMenuTest.h"
#include "ui/menu/ZORMenu.h"
#include "ui/screen/MenuScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr int kUp = 2;
constexpr int kDown = 3;

// A running menu whose database holds the pictures "Map0" to "Map4".
class MenuMapSelectTest : public RunningMenuTest
{
protected:
    MenuMapSelectTest()
    {
        UpdateMenuScreenScale(0, 0);
        Start();
        for (int i = 0; i < 5; ++i)
        {
            Texture* picture = new Texture();
            picture->SetName(String(("Map" + std::to_string(i)).c_str()));
            gGlobalContext.mDatabase->AddObject(picture);
        }
        mSelect = mMenu->AddMapSelect(0, 100, 512, 200);
        mSelect->Show();
    }
    void AddFive()
    {
        for (int i = 0; i < 5; ++i)
        {
            mSelect->AddMap(String(("Map" + std::to_string(i)).c_str()), String("$Maps.Name"), i != 1);
        }
    }

    MenuMapSelect* mSelect = nullptr;
};

TEST_F(MenuMapSelectTest, AMapWithoutItsPictureIsNotAdded)
{
    EXPECT_EQ(mSelect->GetSelectedMapName(), "");
    mSelect->AddMap(String("Nowhere"), String("x"), true);
    EXPECT_EQ(mSelect->mMaps.GetCount(), 0);
    mSelect->AddMap(String("Map3"), String("x"), true);
    EXPECT_EQ(mSelect->mMaps.GetCount(), 1);
    EXPECT_EQ(mSelect->GetSelectedMapName(), "Map3");
    mSelect->Clear();
    EXPECT_EQ(mSelect->mMaps.GetCount(), 0);
}

// The selection clamps at both ends and slides the stack: with map 2 chosen map 3 starts 150 below the top and map 4
// has alpha 0.6.
TEST_F(MenuMapSelectTest, TheSelectionClampsAndTheStackSlides)
{
    AddFive();
    mSelect->Appear(0.2f);
    struct Step
    {
        int mKey;
        int mSelected;
    };
    const Step steps[] = {{kUp, 0}, {kDown, 1}, {kDown, 2}, {kDown, 3}, {kDown, 4}, {kDown, 4}, {kUp, 3}, {kUp, 2}};
    for (const Step& step : steps)
    {
        Frame({step.mKey});
        Frame({});
        EXPECT_EQ(mSelect->GetSelectedMapIndex(), step.mSelected);
    }
    for (int frame = 0; frame < 20; ++frame)
    {
        Frame({});
    }
    const float top = ToScreenRectF(mSelect->mDisplayRect, kAdjustCentre).mTop;
    EXPECT_FLOAT_EQ(mSelect->mMaps[3].mLayout.mY - top, 150.0f);
    EXPECT_FLOAT_EQ(mSelect->mMaps[2].mLayout.mHeight, 128.0f);
    EXPECT_FLOAT_EQ(mSelect->mMaps[3].mLayout.mHeight, 8.0f);
    EXPECT_NEAR(mSelect->mMaps[4].mLayout.mColour[3], 0.6f * 255.0f, 0.01f);
    // The unavailable map 1 is tinted and dimmer.
    EXPECT_NEAR(mSelect->mMaps[1].mLayout.mColour[3], 0.9f * 0.8f * 255.0f, 0.01f);
    EXPECT_NEAR(mSelect->mMaps[1].mLayout.mColour[0], 0.404f * 255.0f, 0.01f);
    EXPECT_EQ(mSelect->GetSelectedMapName(), "Map2");
}

// The selected map's pan draws from the global generator: the same seed gives the same pan.
TEST_F(MenuMapSelectTest, ThePanFollowsTheGlobalGenerator)
{
    AddFive();
    SetRandomSeed(1234);
    const MenuMapSelect::Layout first = mSelect->ComputeLayout(0);
    SetRandomSeed(1234);
    const MenuMapSelect::Layout again = mSelect->ComputeLayout(0);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(first.mPan[k], again.mPan[k]);
    }
    // The zoomed region stays inside the picture.
    EXPECT_GE(first.mPan[0], 0.0f);
    EXPECT_LE(first.mPan[2], 1.0f);
    EXPECT_LT(first.mPan[2] - first.mPan[0], 0.951f);
}

// Leaving freezes the stack: the keys no longer move it.
TEST_F(MenuMapSelectTest, DisappearFreezesTheStack)
{
    AddFive();
    mSelect->Appear(0.1f);
    Frame({});
    mSelect->Disappear(0.1f);
    const float y = mSelect->mMaps[1].mLayout.mY;
    Frame({kDown});
    Frame({});
    EXPECT_EQ(mSelect->GetSelectedMapIndex(), 0);
    EXPECT_FLOAT_EQ(mSelect->mMaps[1].mLayout.mY, y);
}

} // namespace
