#include "ui/menu/MenuListBox.h"

#include "ui/menu/MenuSelection.h"

#include "core/script/CoreScript.h"
#include "entity/control/PadKeys.h"
#include "tests/ui/menu/RunningMenuTest.h"
#include "ui/menu/ZORMenu.h"
#include "ui/widgets/MenuText.h"
#include "ui/widgets/TimedModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// A running menu set "T" whose frames the tests step with a scripted pad; the list boxes are made through its
// factory and shown on its page.
class MenuListBoxTest : public RunningMenuTest
{
protected:
    // A shown, fully visible list of text rows; the rows given false are disabled.
    MenuListBox* MakeList(const std::vector<bool>& enabled, int height = 200)
    {
        MenuListBox* list = mMenu->AddListBox(100, 100, 200, height);
        list->SetItemHeight(20);
        for (size_t row = 0; row < enabled.size(); ++row)
        {
            list->AddTextItem(String(std::to_string(row).c_str()));
            list->SetItemEnabled(int(row), enabled[row]);
        }
        list->Show();
        list->SetListVisibility(1.0f);
        return list;
    }
    void Frames(int count, std::initializer_list<int> buttons)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            mPad.mReadings.push_back(ScriptedPad::Holding(buttons));
            (void)mMenu->RunFrame();
        }
    }
    static std::vector<std::string> Texts(const MenuListBox& list, int column = 0)
    {
        std::vector<std::string> out;
        for (int row = 0; row < list.GetNumItems(); ++row)
        {
            const MenuText* text = RttiCast<MenuText>(list.GetItem(row, column));
            out.push_back(text != nullptr ? text->GetText().GetText() : "-");
        }
        return out;
    }
};

// Up and down walk the enabled rows and wrap; lists of 0 or 1 rows and lists without another enabled row keep their
// selection; a row without a first item counts as disabled.
TEST_F(MenuListBoxTest, UpAndDownWalkTheEnabledRowsAndWrap)
{
    struct Case
    {
        const char* mName;
        std::vector<bool> mEnabled;
        int mStart;
        std::initializer_list<int> mButtons;
        int mEnd;
        int mSounds;
    };
    const Case cases[] = {
        {"empty", {}, -1, {PadKeys::kDown}, -1, 0},
        {"one row", {true}, 0, {PadKeys::kDown}, 0, 0},
        {"down", {true, true, true}, 0, {PadKeys::kDown}, 1, 1},
        {"down wraps", {true, true, true}, 2, {PadKeys::kDown}, 0, 1},
        {"up wraps", {true, true, true}, 0, {PadKeys::kUp}, 2, 1},
        {"skips disabled", {true, false, true}, 0, {PadKeys::kDown}, 2, 1},
        {"last enabled wraps to first", {false, true, true, false}, 2, {PadKeys::kDown}, 1, 1},
        {"all disabled", {false, false, false}, 1, {PadKeys::kDown}, 1, 0},
        {"up wins", {true, true, true}, 1, {PadKeys::kUp, PadKeys::kDown}, 0, 1},
    };
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        MenuListBox* list = MakeList(c.mEnabled);
        if (c.mStart >= 0)
        {
            list->SelectItemByIndex(c.mStart);
        }
        const int sounds = mMenu->mMoveSoundRequests;
        Frames(1, c.mButtons);
        Frames(1, {});
        EXPECT_EQ(list->mSelectedRow == -1 ? -1 : list->GetSelectedItemIndex(), c.mEnd);
        EXPECT_EQ(mMenu->mMoveSoundRequests - sounds, c.mSounds);
        list->Hide();
    }
}

// The fault: a row holding only a second column had its missing first item read during the walk.
TEST_F(MenuListBoxTest, ARowWithoutAFirstItemIsSkipped)
{
    Start();
    MenuListBox* list = MakeList({true});
    list->SetTextItem(1, 1, String("only the second column"));
    list->AddTextItem(String("2"));
    EXPECT_FALSE(list->GetItemEnabled(1));
    Frames(1, {PadKeys::kDown});
    EXPECT_EQ(list->GetSelectedItemIndex(), 2);
    EXPECT_EQ(list->GetItem(1, 0), nullptr);
}

// Held down, a list that scrolls moves on the press, after 0.3 s, then every 0.1 s; one that does not scroll only on
// the press. Frames of 40 ms: the moves fall on frames 0, 8, 11 and 14.
TEST_F(MenuListBoxTest, AHeldKeyRepeatsOnlyOnAListThatScrolls)
{
    Start();
    for (const int scroll : {1, 0})
    {
        SCOPED_TRACE(scroll);
        MenuListBox* list = MakeList(std::vector<bool>(20, true), 100);
        list->SetScrollable(scroll);
        std::vector<int> moves;
        for (int frame = 0; frame < 16; ++frame)
        {
            const int before = list->GetSelectedItemIndex();
            Frames(1, {PadKeys::kDown});
            if (list->GetSelectedItemIndex() != before)
            {
                moves.push_back(frame);
            }
        }
        EXPECT_EQ(moves, scroll != 0 ? std::vector<int>({0, 8, 11, 14}) : std::vector<int>({0}));
        Frames(1, {});
        list->Hide();
    }
}

// The confirm key activates the enabled items of the selected row; finish needs a selection, cancel none.
TEST_F(MenuListBoxTest, FinishNeedsASelectionAndCancelDoesNot)
{
    Start();
    const auto button = [](int32_t key)
    { return PadKeys::IsKeyDown(ScriptedPad::Holding({PadKeys::kCross}), key) ? PadKeys::kCross : PadKeys::kTriangle; };
    MenuListBox* list = MakeList({});
    mPad.mReadings.push_back(ScriptedPad::Holding({button(PadKeys::kConfirm)}));
    (void)mMenu->RunFrame();
    EXPECT_FALSE(list->IsFinished());
    list->AddTextItem(String("a"));
    mPad.mReadings.push_back(PadReading{});
    mPad.mReadings.push_back(ScriptedPad::Holding({button(PadKeys::kConfirm)}));
    (void)mMenu->RunFrame();
    (void)mMenu->RunFrame();
    EXPECT_TRUE(list->IsFinished());
    mPad.mReadings.push_back(ScriptedPad::Holding({button(PadKeys::kCancel)}));
    (void)mMenu->RunFrame();
    EXPECT_TRUE(list->IsCancelled());
}

// Rows take their index as cookie; the selection follows additions and removals and never points past the end.
TEST_F(MenuListBoxTest, CookiesAndTheSelectionFollowTheRows)
{
    Start();
    MenuListBox* list = mMenu->AddListBox(0, 0, 100, 100);
    EXPECT_EQ(list->GetSelectedItemIndex(), -1);
    EXPECT_EQ(list->GetSelectedItemCookie(), -1);
    list->AddTextItem(String("a"));
    EXPECT_EQ(list->GetSelectedItemIndex(), 0);
    list->AddTextItem(String("b"));
    list->AddTextItem(String("c"));
    EXPECT_EQ(list->GetItemCookie(2), 2);
    list->SetItemCookie(2, 77);
    EXPECT_EQ(list->FindItem(77), 2);
    EXPECT_EQ(list->FindItem(5), -1);
    list->SelectItemByIndex(2);
    list->SelectItemByIndex(3);
    EXPECT_EQ(list->GetSelectedItemIndex(), 2);
    // The fault: the selection stayed on row 2 of two rows.
    list->RemoveItem(2);
    EXPECT_EQ(list->GetSelectedItemIndex(), 1);
    EXPECT_EQ(list->GetSelectedItemText(), "b");
    EXPECT_EQ(list->GetSelectedItemCookie(), 1);
    list->RemoveItem(9);
    list->RemoveItem(-1);
    EXPECT_EQ(list->GetNumItems(), 2);
    list->RemoveItem(0);
    list->RemoveItem(0);
    EXPECT_EQ(list->GetSelectedItemIndex(), -1);
    EXPECT_EQ(list->mSelectedRow, -1);
    // Indexes outside the table are ignored or answered with nothing.
    list->SetItemCookie(4, 1);
    list->SetItemEnabled(4, false);
    EXPECT_EQ(list->GetItemCookie(4), -1);
    EXPECT_FALSE(list->GetItemEnabled(4));
    EXPECT_EQ(list->GetItem(0, 0), nullptr);
    EXPECT_EQ(list->GetItem(-1, -1), nullptr);
}

// The items leave the page: only the list box updates and draws them.
TEST_F(MenuListBoxTest, ItemsLeaveThePage)
{
    Start();
    MenuText* text = mMenu->AddText(0, 0, 10, 10, String("x"));
    text->Show();
    ASSERT_TRUE(mMenu->GetShownWidgets().Contains(text));
    MenuListBox* list = mMenu->AddListBox(0, 0, 100, 100);
    list->SetItem(0, 2, text);
    EXPECT_FALSE(mMenu->GetShownWidgets().Contains(text));
    EXPECT_EQ(list->GetItem(0, 2), text);
    EXPECT_EQ(list->mColumns.GetCount(), 3);
    EXPECT_EQ(text->mSelection, static_cast<MenuSelectionFrame*>(list->mSelectionGroup.Get()));
}

// Sorting without a function orders by the texts' bytes; the shuffle of the pivots leaves no trace in the order.
TEST_F(MenuListBoxTest, SortingOrdersTheRowsByText)
{
    Start();
    std::vector<std::string> many;
    uint32_t state = 7;
    for (int i = 0; i < 60; ++i)
    {
        state = state * 1103515245u + 12345u;
        many.push_back(std::string(1, char('A' + (state >> 16) % 50)) + std::to_string(i % 4));
    }
    const std::vector<std::vector<std::string>> cases = {
        {"b", "B", "a", "C"}, {"a", "b"}, {"b", "a"}, {"x"}, {}, {"c", "c", "a", "c"}, many,
    };
    for (const std::vector<std::string>& texts : cases)
    {
        SCOPED_TRACE(texts.size());
        MenuListBox* list = mMenu->AddListBox(0, 0, 100, 100);
        list->SetColumn(0, 0.0f, -1, String("Name"), String());
        for (const std::string& text : texts)
        {
            list->AddTextItem(String(text.c_str()));
        }
        list->SortOnColumn(0);
        std::vector<std::string> sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Texts(*list), sorted);
        // A column outside the table does nothing.
        list->SortOnColumn(3);
        EXPECT_EQ(Texts(*list), sorted);
    }
}

// A column's script function decides the order; it sees the items, the cookies and the column.
TEST_F(MenuListBoxTest, ASortFunctionDecidesTheOrder)
{
    Start("gSeen = 0\n"
          "function ByCookieDown(a, ca, b, cb, column) gSeen = column return ca > cb end\n"
          "function GetSeen() return gSeen end");
    MenuListBox* list = mMenu->AddListBox(0, 0, 100, 100);
    list->SetColumn(0, 0.0f, -1, String(), String());
    list->SetColumn(1, 50.0f, -1, String(), String("ByCookieDown"));
    for (const char* text : {"a", "b", "c", "d"})
    {
        list->AddTextItem(String(text));
    }
    list->SortOnColumn(1);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"d", "c", "b", "a"}));
    int seen = -1;
    ASSERT_TRUE(mMenu->mScript->GetContext().CallFunctionWithResult("GetSeen", 'i', &seen));
    EXPECT_EQ(seen, 1);
}

// Clear takes the column titles too; SetTextItems keeps them and splits at runs of separators.
TEST_F(MenuListBoxTest, SetTextItemsKeepsTheColumnsAndClearDoesNot)
{
    Start();
    struct Case
    {
        const char* mText;
        const char* mSeparators;
        std::vector<std::string> mRows;
    };
    const Case cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {",,a,,b,", ",", {"a", "b"}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {"abc", "", {"abc"}},
        {",,,", ",", {}},
        {"", ",", {}},
    };
    MenuListBox* list = mMenu->AddListBox(0, 0, 100, 100);
    list->SetColumn(0, 0.0f, -1, String("Title"), String());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        list->AddTextItem(String("old"));
        list->SetTextItems(String(c.mText), String(c.mSeparators));
        EXPECT_EQ(Texts(*list), c.mRows);
        EXPECT_EQ(list->mColumns.GetCount(), 1);
        EXPECT_EQ(list->GetSelectedItemIndex(), c.mRows.empty() ? -1 : 0);
    }
    list->Clear();
    EXPECT_EQ(list->mColumns.GetCount(), 0);
    EXPECT_EQ(list->GetNumItems(), 0);
}

// Appear over 0.5 s fades the list in over 1 s; Disappear over 0.5 s out over 0.5 s, sliding the other way.
TEST_F(MenuListBoxTest, AppearFadesInOverTwiceTheTime)
{
    Start();
    MenuListBox* list = MakeList({true, true});
    list->Appear(0.5f);
    Frames(13, {});
    EXPECT_NEAR(list->mFade.GetValue(0), 0.5f, 0.05f);
    Frames(13, {});
    EXPECT_FLOAT_EQ(list->mFade.GetValue(0), 1.0f);
    EXPECT_TRUE(list->HasAppeared());
    list->Disappear(0.5f);
    EXPECT_TRUE(list->mFade.IsEventDue(0));
    Frames(13, {});
    EXPECT_FLOAT_EQ(list->mFade.GetValue(0), 0.0f);
    EXPECT_TRUE(list->HasDisappeared());
}

// Rows at rest are not updated, and nothing shows it: a list that skips them and one that updates every row, side by
// side through the same frames (selection moves down and back, the list made inactive and active again, a row far
// below the shown band fading out), hold the same state in every row at every frame; the fade runs to its end.
TEST_F(MenuListBoxTest, SkippingRowsAtRestChangesNoRowsState)
{
    Start();
    const std::vector<bool> rows(30, true);
    MenuListBox* skipping = MakeList(rows);
    MenuListBox* updating = MakeList(rows);
    updating->mSkipRestingRows = false;
    for (MenuListBox* list : {skipping, updating})
    {
        list->SetScrollable(1);
        list->SelectItemByIndex(0);
    }
    const auto same = [&](const char* step)
    {
        SCOPED_TRACE(step);
        for (int row = 0; row < 30; ++row)
        {
            const MenuDrawObject* a = skipping->GetItem(row, 0);
            const MenuDrawObject* b = updating->GetItem(row, 0);
            ASSERT_EQ(a->mSelected, b->mSelected) << row;
            ASSERT_EQ(a->mIndent, b->mIndent) << row;
            ASSERT_EQ(a->mActiveBlend, b->mActiveBlend) << row;
            ASSERT_EQ(a->mVisibility, b->mVisibility) << row;
            ASSERT_EQ(a->mModifiers.GetCount(), b->mModifiers.GetCount()) << row;
            for (int background = 0; background < 4; ++background)
            {
                ASSERT_EQ(a->mBackgroundWeight[background], b->mBackgroundWeight[background]) << row;
            }
        }
    };
    const auto frames = [&](int count, std::initializer_list<int> buttons, const char* step)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            Frames(1, buttons);
            same(step);
        }
    };
    frames(40, {}, "settling");
    frames(1, {PadKeys::kDown}, "down");
    frames(30, {}, "after down");
    frames(1, {PadKeys::kUp}, "up");
    frames(30, {}, "after up");
    for (MenuListBox* list : {skipping, updating})
    {
        list->SetActive(false);
    }
    frames(40, {}, "inactive");
    for (MenuListBox* list : {skipping, updating})
    {
        list->SetActive(true);
        MenuDrawObject* far = list->GetItem(25, 0);
        far->AddModifier(new WidgetVisibilityModifier(far, 0.0f, 0.2f), 0);
    }
    frames(30, {}, "fading a row outside the band");
    EXPECT_EQ(skipping->GetItem(25, 0)->mVisibility, 0.0f);
    EXPECT_TRUE(skipping->GetItem(25, 0)->mModifiers.IsEmpty());
    EXPECT_TRUE(skipping->GetItem(25, 0)->IsAtRest());
    EXPECT_EQ(skipping->GetSelectedItemIndex(), 0);
}

} // namespace
