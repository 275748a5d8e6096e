#include "ui/menu/MenuAttributeSlider.h"

#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/control/PadKeys.h"
#include "tests/ui/widgets/MenuWidgetTestSupport.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// An object with the float attribute "General.Level" and an integer one.
class Levelled : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Levelled)

public:
    float mLevel = 0.25f;
    int32_t mCount = 3;
};

DROVMARK_DEFINE_CLASS(Levelled, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Level", mLevel, 0.25f);
    DROVMARK_INT_ATTRIBUTE("Count", mCount, 3);
}

class MenuAttributeSliderTest : public ::testing::Test
{
protected:
    MenuAttributeSliderTest() { ObjectReferenceTracker::Reset(); }
    ~MenuAttributeSliderTest() override { ObjectReferenceTracker::Destroy(); }

    TestMenuContext mContext;
};

// The fill covers the value's share of the bar between its caps, in whole units; a full bar has no empty track and an
// empty one no fill.
TEST(MenuAttributeSliderBar, ThePiecesFollowTheValue)
{
    using Piece = MenuAttributeSlider::BarPiece;
    struct Case
    {
        float mValue;
        std::vector<Piece> mPieces;
    };
    const Piece left = {0, 5, 0, 0, 4.5f, 32};
    const Piece right = {59, 64, 4.5f, 0, 0, 32};
    const Case cases[] = {
        {1.0f, {{5, 59, 5.5f, 0, 10.5f, 32}, left, right}},
        {0.0f, {{5, 59, 20, 0, 26.5f, 32}, left, right}},
        {0.5f, {{5, 32, 5.5f, 0, 10.5f, 32}, {32, 59, 20, 0, 26.5f, 32}, left, right}},
        // Less than a unit of fill draws none: the smoothing column alone shows it.
        {0.01f, {{5, 59, 20, 0, 26.5f, 32}, left, right}},
        {0.999f, {{5, 58, 5.5f, 0, 10.5f, 32}, {58, 59, 20, 0, 26.5f, 32}, left, right}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mValue);
        std::vector<Piece> pieces;
        MenuAttributeSlider::GetBarPieces(c.mValue, 0.0f, 64.0f, pieces);
        ASSERT_EQ(pieces.size(), c.mPieces.size());
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(pieces[i].mX0, c.mPieces[i].mX0);
            EXPECT_FLOAT_EQ(pieces[i].mX1, c.mPieces[i].mX1);
            EXPECT_FLOAT_EQ(pieces[i].mU0, c.mPieces[i].mU0);
            EXPECT_FLOAT_EQ(pieces[i].mU1, c.mPieces[i].mU1);
        }
    }
}

// Binding clamps the length to 1..10 and reads the attribute; only a float attribute of the object is read.
TEST_F(MenuAttributeSliderTest, BindingClampsTheLengthAndReadsTheValue)
{
    Counted<Levelled> object(new Levelled);
    struct Case
    {
        bool mObject;
        const char* mAttribute;
        float mLength;
        float mUsedLength;
        float mValue;
    };
    const Case cases[] = {
        {true, "General.Level", 0.5f, 1.0f, 0.25f},  {true, "General.Level", 12.0f, 10.0f, 0.25f},
        {true, "General.Level", 3.5f, 3.5f, 0.25f},  {true, "General.Count", 2.0f, 2.0f, 0.0f},
        {true, "General.Nothing", 2.0f, 2.0f, 0.0f}, {false, "General.Level", 2.0f, 2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mAttribute << " " << c.mLength);
        MenuAttributeSlider slider;
        slider.BindAttribute(c.mObject ? object.Get() : nullptr, String("Volume"), String(c.mAttribute), c.mLength,
                             2.0f);
        EXPECT_FLOAT_EQ(slider.mLength, c.mUsedLength);
        EXPECT_FLOAT_EQ(slider.mValue, c.mValue);
        EXPECT_FLOAT_EQ(slider.mSpeed, 2.0f);
    }
}

// A slide reaches 1.0 exactly and writes each step to the attribute; the velocity decays until it stops.
TEST_F(MenuAttributeSliderTest, ASlideStopsAtOneAndWritesTheAttribute)
{
    Counted<Levelled> object(new Levelled);
    MenuAttributeSlider slider;
    slider.BindAttribute(object.Get(), String(), String("General.Level"), 1.0f, 4.0f);
    slider.mVelocity = 1.0f;
    slider.Update(100);
    EXPECT_FLOAT_EQ(slider.mValue, 0.65f);
    EXPECT_FLOAT_EQ(object->mLevel, 0.65f);
    EXPECT_FLOAT_EQ(slider.mVelocity, 0.9f);
    for (int frame = 0; frame < 10; ++frame)
    {
        slider.Update(100);
    }
    EXPECT_EQ(slider.mValue, 1.0f);
    EXPECT_EQ(object->mLevel, 1.0f);
    // Unselected, a slide runs out: the velocity falls under the threshold and is zeroed.
    slider.mVelocity = -0.5f;
    for (int frame = 0; frame < 200 && slider.mVelocity != 0.0f; ++frame)
    {
        slider.Update(20);
    }
    EXPECT_EQ(slider.mVelocity, 0.0f);
    EXPECT_GT(slider.mValue, 0.0f);
    EXPECT_LT(slider.mValue, 1.0f);
    EXPECT_FLOAT_EQ(object->mLevel, slider.mValue);
}

// Selected and active, a held direction pushes the slide by the cube of its pressure; left wins over right, and an
// unselected or inactive slider ignores both.
TEST_F(MenuAttributeSliderTest, AHeldDirectionPushesByTheCubeOfItsPressure)
{
    ZORMenu menu;
    ZORMenu* const previous = ZORMenu::Current;
    ZORMenu::Current = &menu;
    struct Case
    {
        bool mSelected;
        bool mActive;
        bool mLeft;
        bool mRight;
        float mVelocity;
    };
    const float cube = (128.0f / 255.0f) * (128.0f / 255.0f) * (128.0f / 255.0f);
    const Case cases[] = {
        {true, true, false, true, cube},  {true, true, true, false, -cube}, {true, true, true, true, -cube},
        {false, true, false, true, 0.0f}, {true, false, false, true, 0.0f},
    };
    mContext.Press(PadKeys::kRight, 128);
    mContext.Press(PadKeys::kLeft, 128);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mSelected << c.mActive << c.mLeft << c.mRight);
        MenuAttributeSlider slider;
        slider.BindAttribute(nullptr, String(), String(), 1.0f, 1.0f);
        slider.mValue = 0.5f;
        slider.mSelected = c.mSelected;
        slider.mActive = c.mActive;
        menu.mPadHeld[0] = c.mLeft;
        menu.mPadHeld[1] = c.mRight;
        slider.Update(100);
        EXPECT_FLOAT_EQ(slider.mValue, 0.5f + c.mVelocity * 0.1f);
        EXPECT_FLOAT_EQ(slider.mVelocity, c.mVelocity * 0.9f);
    }
    ZORMenu::Current = previous;
}

} // namespace
