/*
 * Checks how a controller option writes to a player profile: an on/off option flips its setting on
 * each activation, while a button option takes the menu's input focus and waits for a key. That
 * capture runs in order: a frame with nothing held arms it, the next accepted button is written to
 * the profile, and the release ends it and gives the focus back. The option finds the profile
 * through a replaceable source function, which the fixture points at its own profile.
 */
#include "ui/menu/MenuControllerOption.h"

#include "entity/control/ControllerBindings.h"
#include "entity/control/PadKeys.h"
#include "game/profile/PlayerProfile.h"
#include "tests/ui/menu/RunningMenuTest.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// SetProfileSource is given a plain function, which cannot carry the fixture along, so the profile
// reaches it through this global.
PlayerProfile* gProfile = nullptr;

PlayerProfile* TestProfile()
{
    return gProfile;
}

class MenuControllerOptionTest : public RunningMenuTest
{
protected:
    MenuControllerOptionTest()
    {
        mProfile = Counted<PlayerProfile>(new PlayerProfile());
        mProfile->Initialize(String("Tester"), 1);
        gProfile = mProfile.Get();
        mPrevious = MenuControllerOption::SetProfileSource(&TestProfile);
        Start();
    }
    // The previous source goes back while mProfile still holds the profile; members are released
    // only after this body.
    ~MenuControllerOptionTest() override
    {
        (void)MenuControllerOption::SetProfileSource(mPrevious);
        gProfile = nullptr;
    }
    std::string Setting(const char* option) const { return mProfile->ReadControllerSettings(String(option)).GetText(); }

    Counted<PlayerProfile> mProfile;
    MenuControllerOption::ProfileSource mPrevious = nullptr;
};

TEST_F(MenuControllerOptionTest, AnOnOffOptionTogglesOnActivate)
{
    MenuControllerOption* option = mMenu->AddControllerOption(0, 0, 200, 20, String("Invert Look"));
    EXPECT_EQ(option->mText, "Invert Look");
    const std::string before = Setting("Invert Look");
    option->Activate();
    EXPECT_NE(Setting("Invert Look"), before);
    option->Activate();
    EXPECT_EQ(Setting("Invert Look"), before);
    EXPECT_FALSE(option->mCapturing);
}

// Cross held from the choice is not captured; released and pressed again it is bound, and the function that had it
// is left without a key (its picture has no cell, so it shows red).
TEST_F(MenuControllerOptionTest, TheCaptureWaitsOutTheHeldCrossAndTakesTheKeyFromItsOldFunction)
{
    mProfile->WriteControllerSettings(String("Reload"), String("L1"));
    mProfile->WriteControllerSettings(String("Zoom"), ControllerBindings::KeyCodeToName(PadKeys::kCross));
    MenuControllerOption* reload = mMenu->AddControllerOption(0, 0, 200, 20, String("Reload"));
    Frame({PadKeys::kCross});
    reload->Activate();
    EXPECT_TRUE(reload->mCapturing);
    EXPECT_EQ(mMenu->mInputFocus, reload);
    Frame({PadKeys::kCross});
    Frame({PadKeys::kCross});
    EXPECT_EQ(Setting("Reload"), "L1");
    EXPECT_FALSE(reload->mCaptureArmed);
    Frame({});
    EXPECT_TRUE(reload->mCaptureArmed);
    Frame({PadKeys::kCross});
    EXPECT_EQ(Setting("Reload"), ControllerBindings::KeyCodeToName(PadKeys::kCross).GetText());
    EXPECT_EQ(Setting("Zoom"), "");
    EXPECT_EQ(MenuControllerOption::GetButtonCell(ControllerBindings::KeyNameToCode(String(""))), -1);
    // Held, the capture goes on and the page's keys stay off.
    Frame({PadKeys::kCross});
    EXPECT_TRUE(reload->mCapturing);
    EXPECT_FALSE(mMenu->IsHeld(8));
    Frame({});
    EXPECT_FALSE(reload->mCapturing);
    EXPECT_EQ(mMenu->mInputFocus, nullptr);
}

// The d-pad, start and select are never bound; the shoulder buttons are, and the first of the list wins.
TEST_F(MenuControllerOptionTest, OnlyTheListedButtonsAreBound)
{
    struct Case
    {
        std::initializer_list<int> mKeys;
        int32_t mBound; // -1: nothing
    };
    // {4, 5} gives 5 while {8, 9} gives 8: the order of the list decides, not the lower code.
    const Case cases[] = {
        {{PadKeys::kUp}, -1}, {{PadKeys::kStart}, -1}, {{8, 9}, 8}, {{PadKeys::kL3}, PadKeys::kL3}, {{4, 5}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mBound);
        // Each case starts from Square, so one that binds nothing must still read Square, and a
        // key bound by an earlier case cannot pass for it.
        mProfile->WriteControllerSettings(String("Reload"), String("Square"));
        MenuControllerOption* reload = mMenu->AddControllerOption(0, 0, 200, 20, String("Reload"));
        reload->Activate();
        Frame({});
        Frame(c.mKeys);
        EXPECT_EQ(reload->mCaptureDone, c.mBound >= 0);
        EXPECT_EQ(Setting("Reload"),
                  c.mBound >= 0 ? ControllerBindings::KeyCodeToName(c.mBound).GetText() : std::string("Square"));
        Frame({});
        // A refused button leaves the capture running and the option holding the focus; Square
        // ends it so that the next case starts free.
        if (reload->mCapturing)
        {
            Frame({PadKeys::kSquare});
            Frame({});
        }
        EXPECT_EQ(mMenu->mInputFocus, nullptr);
    }
}

TEST(MenuControllerOptionCells, KeysMapToTheirPictures)
{
    // The index is the key code: code 0 has cell 5, while codes 12 and 13 have no picture and give
    // -1, as do -1, -2 and 16 below.
    const int expected[] = {5, 4, 6, 7, 3, 2, 1, 0, 9, 11, 8, 10, -1, -1, 13, 12};
    for (int code = 0; code < 16; ++code)
    {
        EXPECT_EQ(MenuControllerOption::GetButtonCell(code), expected[code]) << code;
    }
    EXPECT_EQ(MenuControllerOption::GetButtonCell(-1), -1);
    EXPECT_EQ(MenuControllerOption::GetButtonCell(-2), -1);
    EXPECT_EQ(MenuControllerOption::GetButtonCell(16), -1);
}

} // namespace
