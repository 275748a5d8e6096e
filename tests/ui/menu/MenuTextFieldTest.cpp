#include "ui/menu/MenuTextField.h"

#include "game/text/QJLocalizer.h"
#include "tests/ui/menu/RunningMenuTest.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr int kUp = 2;
constexpr int kTriangle = 4;
constexpr int kCross = 6;

// A running menu set with a shown text field; the keyboard runs modally over the scripted pad.
class MenuTextFieldTest : public RunningMenuTest
{
protected:
    MenuTextFieldTest()
    {
        VirtualKeyboard::SetRegionOverride(1);
        Start();
        mField = mMenu->AddTextField(50, 50, 200, 20, String("$Menu.Name"));
        mField->Show();
    }
    ~MenuTextFieldTest() override { VirtualKeyboard::SetRegionOverride(-1); }
    void Pad(std::initializer_list<int> keys) { mPad.mReadings.push_back(ScriptedPad::Holding(keys)); }

    MenuTextField* mField = nullptr;
};

// Cross held from the choice is waited out; "a" typed; cross in the centre accepts once it is released.
TEST_F(MenuTextFieldTest, CrossAcceptsOnReleaseAndTriangleLeavesTheField)
{
    struct Case
    {
        int mEndButton;
        bool mHidden;
        const char* mField;
        const char* mShown;
    };
    const Case cases[] = {
        {kCross, false, "olda", "olda"},
        {kTriangle, false, "old", "old"},
        {kCross, true, "a", "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mEndButton << " " << c.mHidden);
        mField->SetFieldText(String("old"));
        mField->SetHiddenContent(c.mHidden, String("****"));
        mPad.mReadings.clear();
        mPad.mFrame = 0;
        Pad({kCross});
        Pad({kCross, kUp});
        Pad({});
        Pad({kUp, kTriangle});
        Pad({});
        Pad({c.mEndButton});
        Pad({c.mEndButton});
        Pad({});
        mField->Activate();
        EXPECT_EQ(mPad.mFrame, mPad.mReadings.size());
        EXPECT_EQ(std::string(mField->GetFieldText().GetText()), c.mField);
        EXPECT_FALSE(mField->mInputActive);
        EXPECT_EQ(mMenu->mInputFocus, nullptr);
        EXPECT_TRUE(mMenu->mInputEnabled);
        if (c.mHidden)
        {
            // The keyboard started empty.
            EXPECT_EQ(std::string(mField->mKeyboard.mEditText.GetText()), "a");
        }
    }
}

// The field shows its value escaped; the script gets the value as typed.
TEST_F(MenuTextFieldTest, TheValueIsShownEscaped)
{
    mField->SetFieldText(String("a$b<c>"));
    EXPECT_EQ(std::string(mField->GetFieldText().GetText()), "a$b<c>");
    EXPECT_NE(std::string(mField->mText.GetText()), "a$b<c>");
    EXPECT_EQ(std::string(ExpandLocalizedText(mField->mText).GetText()).find("$$"), std::string::npos);
    EXPECT_EQ(mField->mDescription, "$Menu.Name");
    EXPECT_EQ(mField->mDrawOrder, 750);
}

// DoInput from a script runs the keyboard in the mode given; the menus' USB keyboard types into it.
TEST_F(MenuTextFieldTest, DoInputTakesTheModeAndTheUsbKeyboard)
{
    mKeyboard.mFrames = {{}, {{4, '1', 1, 0, 0}, {5, 'b', 1, 0, 0}}};
    Pad({});
    Pad({});
    Pad({kCross});
    Pad({});
    mField->SetFieldText(String());
    mField->DoInput(0, 0, 1);
    // A name takes no digits in region 1.
    EXPECT_EQ(std::string(mField->GetFieldText().GetText()), "b");
}

} // namespace
