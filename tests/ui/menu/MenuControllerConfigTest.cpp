#include "ui/menu/MenuControllerConfig.h"

#include "entity/control/ControllerBindings.h"
#include "entity/control/PadKeys.h"
#include "game/profile/PlayerProfile.h"
#include "tests/ui/menu/RunningMenuTest.h"
#include "ui/menu/MenuControllerDrawer.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

PlayerProfile* gProfile = nullptr;

PlayerProfile* TestProfile()
{
    return gProfile;
}

// The screen on a running menu, over a profile of the default layout (or none).
class MenuControllerConfigTest : public RunningMenuTest
{
protected:
    MenuControllerConfigTest()
    {
        mProfile = Counted<PlayerProfile>(new PlayerProfile());
        mProfile->Initialize(String("Tester"), 1);
        gProfile = mProfile.Get();
        mPrevious = MenuControllerConfig::SetProfileSource(&TestProfile);
        Start();
    }
    ~MenuControllerConfigTest() override
    {
        (void)MenuControllerConfig::SetProfileSource(mPrevious);
        gProfile = nullptr;
    }

    void MakeScreen()
    {
        mConfig = mMenu->AddControllerConfig();
        ASSERT_NE(mConfig, nullptr);
        mConfig->Show();
        mConfig->Appear(0.0f);
        Frame({});
    }
    std::array<int32_t, ControllerBindings::kCount> Bindings() const
    {
        std::array<int32_t, ControllerBindings::kCount> out{};
        for (int i = 0; i < ControllerBindings::kCount; ++i)
        {
            out[size_t(i)] = mProfile->GetBinding(i);
        }
        return out;
    }
    int32_t Binding(const char* function) const
    {
        for (int i = 0; i < ControllerBindings::kCount; ++i)
        {
            if (ControllerBindings::FunctionName(i) == function)
            {
                return mProfile->GetBinding(i);
            }
        }
        return ControllerBindings::kInvalidKey;
    }
    // "DoRemap", every button up, the key pressed and let go: the drawer opens on it.
    void Capture(int key)
    {
        mConfig->DoRemap();
        Frame({});
        Frame({key});
        Frame({});
        ASSERT_TRUE(mConfig->GetDrawer()->IsOpen());
    }
    // Presses each key for a frame with a frame of nothing after it.
    void Press(std::initializer_list<int> keys)
    {
        for (const int key : keys)
        {
            Frame({key});
            Frame({});
        }
    }

    Counted<PlayerProfile> mProfile;
    MenuControllerConfig::ProfileSource mPrevious = nullptr;
    MenuControllerConfig* mConfig = nullptr;
};

// From the default layout, cross given to Reload: Action loses cross and Triangle (Reload's key before) is free, the
// configuration not sane until Action gets a key again.
TEST_F(MenuControllerConfigTest, RemappingCrossToReloadUnbindsActionUntilItGetsAKey)
{
    MakeScreen();
    ASSERT_EQ(Binding("Action"), PadKeys::kCross);
    ASSERT_EQ(Binding("Reload"), PadKeys::kTriangle);
    EXPECT_TRUE(mConfig->IsConfigurationSane());
    Capture(PadKeys::kCross);
    EXPECT_EQ(mConfig->GetDrawer()->GetOriginalSlot(), 10) << "Action's slot";
    EXPECT_EQ(mConfig->GetDrawer()->GetHighlightSlot(), 5);
    Press({PadKeys::kRight, PadKeys::kCross});
    EXPECT_EQ(Binding("Reload"), PadKeys::kCross);
    EXPECT_EQ(Binding("Action"), ControllerBindings::kNoKey);
    EXPECT_EQ(MenuControllerConfig::FunctionNameOfKey(mProfile.Get(), PadKeys::kTriangle), "");
    EXPECT_FALSE(mConfig->GetDrawer()->IsOpen());
    EXPECT_EQ(mMenu->mInputFocus, nullptr);
    EXPECT_FALSE(mConfig->IsConfigurationSane());
    // Triangle to Action (slot 10: right, then down).
    Capture(PadKeys::kTriangle);
    Press({PadKeys::kRight, PadKeys::kDown, PadKeys::kCross});
    EXPECT_EQ(Binding("Action"), PadKeys::kTriangle);
    EXPECT_TRUE(mConfig->IsConfigurationSane());
}

// Start keeps the captured key's own function.
TEST_F(MenuControllerConfigTest, StartInTheDrawerKeepsTheCapturedKeysFunction)
{
    MakeScreen();
    ASSERT_EQ(Binding("SelectWeapon"), PadKeys::kCircle);
    const auto before = Bindings();
    Capture(PadKeys::kCircle);
    EXPECT_EQ(mConfig->GetDrawer()->GetOriginalSlot(), 5);
    Press({PadKeys::kLeft, PadKeys::kStart});
    EXPECT_EQ(Bindings(), before);
    EXPECT_FALSE(mConfig->GetDrawer()->IsOpen());
}

// A kept key that had no function in the grid (L3 on Zoom, which the grid does not offer) has no slot to keep: the
// drawer closes and nothing changes, Zoom keeps L3.
TEST_F(MenuControllerConfigTest, KeepingAKeyWithoutASlotChangesNothing)
{
    MakeScreen();
    mProfile->UnbindControllerKey(PadKeys::kL3);
    mProfile->SetBinding(15, PadKeys::kL3);
    ASSERT_EQ(Binding("Zoom"), PadKeys::kL3);
    const auto before = Bindings();
    Capture(PadKeys::kL3);
    EXPECT_EQ(mConfig->GetDrawer()->GetOriginalSlot(), -1);
    Frame({PadKeys::kStart});
    EXPECT_EQ(mConfig->GetDrawer()->GetSelectedFunction(), -1);
    Frame({});
    Frame({});
    EXPECT_EQ(Bindings(), before);
    EXPECT_FALSE(mConfig->GetDrawer()->IsOpen());
    EXPECT_EQ(mMenu->mInputFocus, nullptr);
}

// The highlight moves only onto slots that hold a function: never out of columns 0 to 2, nor onto slot 3 or 11.
TEST_F(MenuControllerConfigTest, TheHighlightStaysOnSlotsWithAFunction)
{
    MakeScreen();
    struct Case
    {
        const char* mName;
        std::vector<int> mKeys;
        int mSlot;
    };
    const Case cases[] = {
        {"left", {PadKeys::kLeft}, 1},
        {"left from column 0", {PadKeys::kLeft, PadKeys::kLeft}, 1},
        {"right twice: from column 2", {PadKeys::kRight, PadKeys::kRight}, 9},
        {"up", {PadKeys::kUp}, 4},
        {"up onto the empty slot 3", {PadKeys::kUp, PadKeys::kUp}, 4},
        {"up from row 0", {PadKeys::kLeft, PadKeys::kUp, PadKeys::kUp}, 0},
        {"down from slot 2 onto slot 3", {PadKeys::kLeft, PadKeys::kDown, PadKeys::kDown}, 2},
        {"down from slot 10 onto slot 11", {PadKeys::kRight, PadKeys::kDown, PadKeys::kDown}, 10},
        {"down from the last row on into the next column", {PadKeys::kDown, PadKeys::kDown, PadKeys::kDown}, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Capture(PadKeys::kCircle);
        for (const int key : c.mKeys)
        {
            Press({key});
        }
        EXPECT_EQ(mConfig->GetDrawer()->GetHighlightSlot(), c.mSlot);
        Press({PadKeys::kStart});
        ASSERT_FALSE(mConfig->GetDrawer()->IsOpen());
    }
}

// A button held at "DoRemap" is not captured until every pressure is below 17 and it is pressed again; a button that
// cannot be remapped is not captured at all.
TEST_F(MenuControllerConfigTest, AHeldButtonIsCapturedOnlyAfterEverythingIsUp)
{
    MakeScreen();
    PadReading light = ScriptedPad::Holding({});
    light.mPressure[PadKeys::kSquare] = 17;
    mPad.mReadings.push_back(ScriptedPad::Holding({PadKeys::kCross}));
    (void)mMenu->RunFrame();
    mConfig->DoRemap();
    EXPECT_EQ(mMenu->mInputFocus, mConfig);
    Frame({PadKeys::kCross});
    mPad.mReadings.push_back(light);
    (void)mMenu->RunFrame();
    EXPECT_TRUE(mConfig->IsWaitingForRelease()) << "a pressure of 17 is a button down";
    EXPECT_EQ(mConfig->GetCapturedKey(), MenuControllerConfig::kNoCapture);
    light.mPressure[PadKeys::kSquare] = 16;
    mPad.mReadings.push_back(light);
    (void)mMenu->RunFrame();
    EXPECT_FALSE(mConfig->IsWaitingForRelease());
    Frame({PadKeys::kUp});
    Frame({PadKeys::kStart});
    EXPECT_EQ(mConfig->GetCapturedKey(), MenuControllerConfig::kNoCapture) << "not remappable";
    Frame({PadKeys::kR2});
    EXPECT_EQ(mConfig->GetCapturedKey(), PadKeys::kR2);
    EXPECT_FALSE(mConfig->GetDrawer()->IsOpen()) << "opens once the button is up";
    Frame({});
    EXPECT_TRUE(mConfig->GetDrawer()->IsOpen());
}

// The labels name the bound functions, and with a left-handed layout the stick captions swap.
TEST_F(MenuControllerConfigTest, LabelsFollowTheBindingsAndLeftHandedSwapsTheSticks)
{
    MakeScreen();
    ASSERT_EQ(mConfig->GetLabels().GetCount(), 10);
    const ControllerButtonLabel& cross = mConfig->GetLabels()[7];
    EXPECT_EQ(cross.mKey, PadKeys::kCross);
    EXPECT_EQ(cross.mLabelRect.mLeft, 392.0f);
    EXPECT_EQ(cross.mPictureRect.mRight, 392.0f);
    const ControllerButtonLabel& l2 = mConfig->GetLabels()[0];
    EXPECT_EQ(l2.mLabelRect.mLeft, 118.0f - 140.0f);
    EXPECT_EQ(l2.mPictureRect.mLeft, 118.0f);
    EXPECT_NE(std::string(cross.GetLabelText(mProfile.Get()).GetText()).find("<line align=left>"), std::string::npos);
    EXPECT_EQ(MenuControllerConfig::FunctionNameOfKey(mProfile.Get(), PadKeys::kCross), "Action");
    mProfile->UnbindControllerKey(PadKeys::kCross);
    EXPECT_EQ(MenuControllerConfig::FunctionNameOfKey(mProfile.Get(), PadKeys::kCross), "");
    const float leftStick = mConfig->GetMoveRect().mLeft;
    mProfile->SetLeftHanded(true);
    EXPECT_EQ(mConfig->GetLookRect().mLeft, leftStick);
    EXPECT_NE(mConfig->GetMoveRect().mLeft, leftStick);
}

// Without a profile the configuration is sane, the defaults do nothing, and a choice still closes the drawer.
TEST_F(MenuControllerConfigTest, WithoutAProfileNothingIsWrittenAndTheDrawerStillCloses)
{
    gProfile = nullptr;
    MakeScreen();
    EXPECT_TRUE(mConfig->IsConfigurationSane());
    mConfig->SetDefaults();
    EXPECT_EQ(MenuControllerConfig::FunctionNameOfKey(nullptr, PadKeys::kCross), "");
    Capture(PadKeys::kCross);
    EXPECT_EQ(mConfig->GetDrawer()->GetOriginalSlot(), -1);
    Press({PadKeys::kCross});
    EXPECT_FALSE(mConfig->GetDrawer()->IsOpen());
    EXPECT_EQ(mMenu->mInputFocus, nullptr);
}

TEST_F(MenuControllerConfigTest, SetDefaultsPutsTheDefaultLayoutBack)
{
    MakeScreen();
    const auto defaults = Bindings();
    mProfile->UnbindControllerKey(PadKeys::kCross);
    ASSERT_NE(Bindings(), defaults);
    mConfig->SetDefaults();
    EXPECT_EQ(Bindings(), defaults);
}

TEST(MenuControllerConfig, TheRemapPulseRunsBetweenHalfAndOne)
{
    EXPECT_FLOAT_EQ(MenuControllerConfig::RemapPulse(0.0f), 0.75f);
    EXPECT_FLOAT_EQ(MenuControllerConfig::RemapPulse(3.14159265f / 20.0f), 1.0f);
    EXPECT_FLOAT_EQ(MenuControllerConfig::RemapPulse(3.0f * 3.14159265f / 20.0f), 0.5f);
}

} // namespace
