/*
 * Drives MenuSelection directly with TestWidget items, setting the pressed keys by hand in a
 * ZORMenu that is made current. Press replaces the pressed slots and AddGroup fills the
 * selection's newest group; the tests then call Update to move inside a group or UpdateGroup to
 * move between groups. Besides the chosen widget they check the menu's count of move sound
 * requests, which adds up until a test sets it back to 0.
 */
#include "ui/menu/MenuSelection.h"

#include "tests/ui/widgets/MenuWidgetTestSupport.h"
#include "ui/menu/ZORMenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A menu that is current with no set: the keys are pressed by hand.
class MenuSelectionTest : public ::testing::Test
{
protected:
    // The selections are built without a menu, so Current is what ties them to the keys and the
    // sound count in mMenu.
    MenuSelectionTest() { ZORMenu::Current = &mMenu; }
    // Runs before mMenu is destroyed, so Current does not go on pointing at a dead menu in the
    // next test.
    ~MenuSelectionTest() override { ZORMenu::Current = nullptr; }

    void Press(std::initializer_list<int> slots)
    {
        // Cleared first, so a second Press in a test replaces the earlier keys instead of adding
        // to them.
        std::fill(std::begin(mMenu.mPadPressed), std::end(mMenu.mPadPressed), false);
        for (int slot : slots)
        {
            mMenu.mPadPressed[slot] = true;
        }
    }
    // A group of n widgets, those at the indexes given disabled.
    void AddGroup(int n, std::initializer_list<int> disabled = {})
    {
        for (int i = 0; i < n; ++i)
        {
            // The selection is given raw pointers. Each widget has its own allocation, so they
            // stay valid when the vector grows.
            mWidgets.push_back(std::make_unique<TestWidget>());
            // The index counts within this call, not within mWidgets: AddGroup(3, {1}) enables the
            // call's widgets 0 and 2 and disables 1.
            mWidgets.back()->mEnabled = std::find(disabled.begin(), disabled.end(), i) == disabled.end();
            mSelection.AddItem(mWidgets.back().get());
        }
    }

    static constexpr int kUp = 2;
    static constexpr int kDown = 3;
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;

    ZORMenu mMenu;
    MenuSelection mSelection;
    std::vector<std::unique_ptr<TestWidget>> mWidgets;
};

TEST_F(MenuSelectionTest, ADisabledItemIsSteppedOverWithOneMoveSound)
{
    AddGroup(3, {1});
    Press({kDown});
    // Down from 0 meets the disabled 1 and goes on to 2 within the same press, which is why only
    // one sound is asked for.
    EXPECT_EQ(mSelection.Update(kUp, kDown), mWidgets[2].get());
    EXPECT_EQ(mSelection.GetSelectionIndex(), 2);
    EXPECT_EQ(mMenu.mMoveSoundRequests, 1);
    EXPECT_TRUE(mWidgets[2]->mSelected);
    EXPECT_FALSE(mWidgets[0]->mSelected);
    EXPECT_EQ(mWidgets[0]->mSelection, &mSelection);
}

TEST_F(MenuSelectionTest, TheEndsWrapOnlyWithWraparound)
{
    struct Case
    {
        bool mWraparound;
        int mIndex;
        int mSounds;
    };
    // Up from index 0 of 4: without wraparound it stays at 0 silently, with it the selection goes
    // to 3 with one sound.
    for (const Case& test : {Case{false, 0, 0}, Case{true, 3, 1}})
    {
        SCOPED_TRACE(test.mWraparound);
        MenuSelection selection;
        std::vector<std::unique_ptr<TestWidget>> widgets;
        for (int i = 0; i < 4; ++i)
        {
            widgets.push_back(std::make_unique<TestWidget>());
            selection.AddItem(widgets.back().get());
        }
        selection.SetWraparound(test.mWraparound);
        mMenu.mMoveSoundRequests = 0;
        Press({kUp});
        selection.Update(kUp, kDown);
        EXPECT_EQ(selection.GetSelectionIndex(), test.mIndex);
        EXPECT_EQ(mMenu.mMoveSoundRequests, test.mSounds);
    }
}

// Both keys at once: the previous key wins.
TEST_F(MenuSelectionTest, BothKeysAtOnceMoveBack)
{
    AddGroup(3);
    mSelection.Select(mWidgets[1].get());
    Press({kUp, kDown});
    EXPECT_EQ(mSelection.Update(kUp, kDown), mWidgets[0].get());
}

TEST_F(MenuSelectionTest, GroupsKeepTheRowAsFarAsTheyReach)
{
    AddGroup(5);
    mSelection.AddNewGroup();
    AddGroup(3);
    mSelection.Select(mWidgets[4].get());
    EXPECT_EQ(mSelection.GetSelectionGroup(), 0);
    Press({kRight});
    // The first group fills mWidgets 0 to 4 and the second 5 to 7. Row 4 is beyond a group of
    // three, so its last row, 2, is taken: 5 + 2 = 7.
    EXPECT_EQ(mSelection.UpdateGroup(kLeft, kRight), mWidgets[7].get());
    EXPECT_EQ(mSelection.GetSelectionGroup(), 1);
    EXPECT_EQ(mSelection.GetSelectionIndex(), 2);
    EXPECT_EQ(mMenu.mMoveSoundRequests, 1);
    // A group whose widgets are all disabled is passed over: with only it beside, the group stays.
    MenuSelection other;
    std::vector<std::unique_ptr<TestWidget>> widgets;
    for (bool enabled : {true, false, false})
    {
        // Splits the widgets after the first: the enabled one is alone in group 0, both disabled
        // ones go to group 1.
        if (widgets.size() == 1)
        {
            other.AddNewGroup();
        }
        widgets.push_back(std::make_unique<TestWidget>());
        widgets.back()->mEnabled = enabled;
        other.AddItem(widgets.back().get());
    }
    Press({kLeft});
    other.UpdateGroup(kLeft, kRight);
    EXPECT_EQ(other.GetSelectionGroup(), 0);
}

TEST_F(MenuSelectionTest, ActivatingRunsTheWidgetUnlessItIsDisabled)
{
    struct Counting : TestWidget
    {
        void Activate() override { ++mActivations; }
        int mActivations = 0;
    };
    Counting first;
    Counting second;
    second.mEnabled = false;
    mSelection.AddItem(&first);
    mSelection.AddItem(&second);
    // Nothing was selected by hand: the first item added is already the selection.
    mSelection.Activate();
    EXPECT_EQ(first.mActivations, 1);
    mSelection.Select(&second);
    mSelection.Activate();
    EXPECT_EQ(second.mActivations, 0);
    // An empty group selects nothing and moves nowhere.
    MenuSelection empty;
    EXPECT_EQ(empty.GetSelection(), nullptr);
    EXPECT_EQ(empty.Update(kUp, kDown), nullptr);
    empty.Activate();
    EXPECT_FALSE(empty.IsSelected(&first));
}

TEST_F(MenuSelectionTest, TheFrameStyleIsTheScriptsOrKeptWhenItsColourIsRefused)
{
    mSelection.SetStyle(0, String("00FF0080"));
    EXPECT_EQ(mSelection.mFrameKind, 0);
    // The text's byte pairs stand in reverse order in the value: 00 FF 00 80 becomes 80 00 FF 00,
    // with the alpha on top.
    EXPECT_EQ(mSelection.mFrameColour.GetValue(), 0x8000FF00u);
    mSelection.SetStyle(1, String("12"));
    EXPECT_EQ(mSelection.mFrameKind, 1);
    // The refused colour does not hold back the kind, which has changed to 1.
    EXPECT_EQ(mSelection.mFrameColour.GetValue(), 0x8000FF00u);
}

} // namespace
