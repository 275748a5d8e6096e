#include "ui/widgets/VirtualKeyboard.h"

#include "tests/ui/menu/MenuTestSupport.h"
#include "tests/ui/widgets/MenuWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr int kTriangle = 4;
constexpr int kCircle = 5;
constexpr int kCross = 6;
constexpr int kSquare = 7;
constexpr int kL1 = 8;
constexpr int kR1 = 9;
constexpr int kL2 = 10;
constexpr int kR2 = 11;

// A pad reading: the stick at (x, y) and the keys held at full pressure.
PadReading Reading(float x, float y, std::initializer_list<int> keys)
{
    PadReading reading = {};
    reading.mStick[0] = x;
    reading.mStick[1] = y;
    for (int key : keys)
    {
        reading.mPressure[key] = 255;
    }
    return reading;
}

class VirtualKeyboardTest : public ::testing::Test
{
protected:
    VirtualKeyboardTest()
    {
        VirtualKeyboard::SetRegionOverride(1);
        mKeyboard.Open();
        // The first reading without keys starts the entry.
        Feed(Reading(0, 0, {}));
    }
    ~VirtualKeyboardTest() override { VirtualKeyboard::SetRegionOverride(-1); }

    void Feed(const PadReading& reading) { mKeyboard.HandleInput(reading, nullptr); }
    // A press and its release.
    void Tap(float x, float y, std::initializer_list<int> keys)
    {
        Feed(Reading(x, y, keys));
        Feed(Reading(x, y, {}));
    }
    std::string Text() const { return mKeyboard.mEditText.GetText(); }

    TestMenuContext mContext;
    VirtualKeyboard mKeyboard;
};

TEST_F(VirtualKeyboardTest, TheModeAndTheRegionDecideTheCharacters)
{
    struct Case
    {
        int mMode;
        int mRegion;
        const char* mText;
        uint8_t mChar;
        bool mAllowed;
    };
    const Case cases[] = {
        {1, 1, "", ' ', false}, {1, 1, "ab ", ' ', false}, {1, 1, "ab", ' ', true}, {1, 1, "", '5', false},
        {1, 2, "", '5', true},  {1, 1, "", 'Q', true},     {1, 1, "", 0xEA, false}, {1, 0, "", 'a', false},
        {0, 1, "", ' ', true},  {0, 1, "a ", ' ', true},   {0, 1, "", 0xEA, true},  {0, 1, "", 0xE9, false},
        {0, 1, "", '@', true},  {0, 1, "", '<', false},    {0, 1, "", 0, false},    {2, 1, "", '5', true},
        {2, 2, "", ' ', true},  {2, 1, "", '.', false},    {3, 0, "", 'a', false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mMode << " region " << c.mRegion << " text '" << c.mText
                                        << "' char " << int(c.mChar));
        VirtualKeyboard::SetRegionOverride(c.mRegion);
        mKeyboard.SetInputMode(c.mMode);
        mKeyboard.SetText(String(c.mText));
        EXPECT_EQ(mKeyboard.IsCharAllowed(c.mChar), c.mAllowed);
    }
}

// Names stop at 14 characters in region 1 and 15 in region 2 whatever the field's limit; free text at the field's.
TEST_F(VirtualKeyboardTest, TheLengthStopsByModeAndRegion)
{
    struct Case
    {
        int mMode;
        int mRegion;
        int mLimit;
        int mLength;
    };
    const Case cases[] = {{1, 1, 40, 14}, {1, 2, 40, 15}, {1, 2, 3, 15}, {0, 1, 5, 5}, {1, 0, 6, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mMode << " " << c.mRegion << " " << c.mLimit);
        VirtualKeyboard::SetRegionOverride(c.mRegion);
        mKeyboard.SetText(String());
        mKeyboard.SetInputMode(c.mMode);
        mKeyboard.SetMaxLength(c.mLimit);
        for (int i = 0; i < 30; ++i)
        {
            (void)mKeyboard.AddChar('a');
        }
        EXPECT_EQ(int(Text().size()), c.mLength);
    }
}

// The stick's direction picks the group, the face button the character, R1 capitals and R2 (also with R1) numbers.
TEST_F(VirtualKeyboardTest, StickAndButtonsPickTheCharacter)
{
    struct Case
    {
        float mX;
        float mY;
        std::initializer_list<int> mKeys;
        const char* mTyped;
    };
    const Case cases[] = {
        {0, -1, {kTriangle}, "a"},
        {0, -1, {kSquare}, "d"},
        {0.7f, -0.7f, {kCircle}, "f"},
        {1, 0, {kCross}, "k"},
        {0, 1, {kTriangle, kR1}, "Q"},
        {0, -1, {kTriangle, kR2}, "1"},
        {0, -1, {kTriangle, kR1, kR2}, "1"},
        {-1, 0, {kCross}, "."},
        {-0.7f, -0.7f, {kSquare}, "\xEA"},
        // Inside the dead zone the centre: circle a space, square a backspace of it.
        {0.1f, 0.1f, {kCircle}, " "},
        {0, 0, {kL1}, " "},
        // The d-pad moves the stick too.
        {0, 0, {2, kTriangle}, "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mX << "," << c.mY << " -> " << c.mTyped);
        mKeyboard.SetText(String());
        Tap(c.mX, c.mY, c.mKeys);
        EXPECT_EQ(Text(), c.mTyped);
    }
    Tap(0, 0, {kSquare});
    EXPECT_EQ(Text(), "");
}

// L2 cycles the last character through the accents the mode allows: e and ê, but a has none in the table.
TEST_F(VirtualKeyboardTest, L2CyclesTheAccentsTheModeAllows)
{
    struct Case
    {
        const char* mStart;
        std::vector<std::string> mAfterEachPress;
    };
    const Case cases[] = {
        {"e", {"\xEA", "e", "\xEA"}}, {"a", {"a"}}, {"xn", {"x\xF1", "xn"}}, {"C", {"\xC7", "C"}}, {"", {""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mStart);
        mKeyboard.SetText(String(c.mStart));
        for (const std::string& expected : c.mAfterEachPress)
        {
            Tap(0, 0, {kL2});
            EXPECT_EQ(Text(), expected);
        }
    }
    mKeyboard.SetText(String("a"));
    EXPECT_EQ(mKeyboard.GetNextAccent(), 'a');
}

// Keys held at the opening are waited out; enter and cancel end only on the release.
TEST_F(VirtualKeyboardTest, EnterAndCancelEndOnTheRelease)
{
    mKeyboard.Open();
    Feed(Reading(0, 0, {kCross}));
    Feed(Reading(0, 0, {kCross}));
    EXPECT_EQ(mKeyboard.mState, VirtualKeyboard::kWaitingForRelease);
    Feed(Reading(0, 0, {}));
    EXPECT_EQ(mKeyboard.mState, VirtualKeyboard::kEntering);
    Feed(Reading(0, 0, {kCross}));
    EXPECT_EQ(mKeyboard.mState, VirtualKeyboard::kEnterChosen);
    Feed(Reading(0, 0, {kCross}));
    EXPECT_FALSE(mKeyboard.IsDone());
    Feed(Reading(0, 0, {}));
    EXPECT_EQ(mKeyboard.mState, VirtualKeyboard::kAccepted);
    mKeyboard.Open();
    Feed(Reading(0, 0, {}));
    Tap(0, 0, {kTriangle});
    EXPECT_EQ(mKeyboard.mState, VirtualKeyboard::kCancelled);
}

// The USB keyboard types down events that are not repeats; its backspace removes.
TEST_F(VirtualKeyboardTest, TheUsbKeyboardTypesToo)
{
    ScriptedKeyboard keys;
    keys.mFrames = {{{4, 'h', 1, 0, 0},
                     {4, 'h', 1, 1, 0},
                     {5, 'i', 0, 0, 0},
                     {6, 'j', 1, 0, 0},
                     {42, 0, 1, 0, 0},
                     {7, 'k', 1, 0, 0},
                     {8, '<', 1, 0, 0}}};
    keys.Update();
    mKeyboard.HandleInput(Reading(0, 0, {}), &keys);
    EXPECT_EQ(Text(), "hk");
}

// Drawing the open keyboard with the stick pushed runs every piece, also without its texture and typeface.
TEST_F(VirtualKeyboardTest, DrawsWithoutItsTextureAndTypeface)
{
    mKeyboard.SetText(String("a b"));
    Feed(Reading(0.8f, -0.2f, {kR1}));
    for (int frame = 0; frame < 3; ++frame)
    {
        mKeyboard.Update(0.05f);
        mKeyboard.Draw();
    }
    EXPECT_TRUE(mKeyboard.mFirstFrameDone);
    EXPECT_EQ(mKeyboard.mGroup, 2);
    float heaviest = 0.0f;
    int heaviestGroup = -1;
    for (const VirtualKeyboard::Cell& cell : mKeyboard.mCells)
    {
        if (cell.mWeight > heaviest)
        {
            heaviest = cell.mWeight;
            heaviestGroup = cell.mGroup;
        }
    }
    EXPECT_EQ(heaviestGroup, 2);
}

} // namespace
