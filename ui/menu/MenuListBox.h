#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "render/text/StyledText.h"
#include "render/texture/Texture.h"
#include "ui/screen/FadeTrackSet.h"
#include "ui/widgets/MenuDrawObject.h"

class MenuSelection;

// A table of widgets: rows of items in columns under optional column titles, one selected row that the player moves
// with the pad (skipping rows whose first item is disabled, wrapping at both ends, repeating while a key is held on a
// list that scrolls), row cookies for the scripts, and sorting on a column by text or by a script function. The items
// leave the page's widget list when they enter the table: only the list box updates and draws them. A row without a
// first item counts as disabled. Main thread only, inside the running menu.
class MenuListBox : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuListBox)

public:
    // A column's title, copied with its column when the table grows.
    class ColumnTitle : public StyledText
    {
    public:
        ColumnTitle() = default;
        ColumnTitle(const ColumnTitle& other) : StyledText(other) {}
        ColumnTitle& operator=(const ColumnTitle& other)
        {
            StyledText::operator=(other);
            return *this;
        }
    };
    struct Column
    {
        ColumnTitle mTitle;
        float mOffset = 0.0f;
        // -1 left, 0 centred, 1 right.
        int mAlignment = -1;
        // A global function of the menu's script; empty compares the texts.
        String mSortFunction;
    };
    struct Row
    {
        int mCookie = 0;
        // One slot per column; a slot may be empty.
        Array<Counted<MenuDrawObject>> mItems;
    };

    MenuListBox();
    ~MenuListBox() override;

    void Update(int32_t elapsedMs) override;
    void Draw() override;
    void Appear(float seconds) override;
    bool HasAppeared() const override;
    void Disappear(float seconds) override;
    bool HasDisappeared() const override;
    float GetContentHeight() const override;
    void UpdateScrolling() override;

    // Script methods. Row and column indexes outside the table are ignored by the setters; the getters answer nil,
    // -1 or false for them.
    void Initialize(int up, int down, int finish, int cancel);
    bool IsFinished() const;
    bool IsCancelled() const;
    void SetBackgroundImages(const String& normal, const String& selected, const String& filler, int x, int y);
    void SetInactiveBackgroundImages(const String& inactive, const String& inactiveSelected);
    void SetItemHeight(int height) { mItemHeight = height; }
    void Clear();
    void SetColumn(int column, float offset, int alignment, const String& title, const String& sortFunction);
    void SetItem(int row, int column, MenuDrawObject* widget);
    MenuDrawObject* GetItem(int row, int column) const;
    void SetItemCookie(int row, int cookie);
    int GetItemCookie(int row) const;
    void SetTextItem(int row, int column, const String& text);
    void AddTextItem(const String& text);
    // Splits the text at any of the separators (runs count as one) into the first column's rows; the columns stay.
    void SetTextItems(const String& text, const String& separators);
    void SetAttributeItem(int row, int column, CoreObject* object, const String& list, const String& label);
    void AddAttributeItem(CoreObject* object, const String& list, const String& label);
    String GetSelectedItemText() const;
    int GetSelectedItemCookie() const;
    int GetSelectedItemIndex() const;
    int GetNumItems() const { return mRows.GetCount(); }
    int FindItem(int cookie) const;
    // The selection stays on its row, or on the new last row when it was past the end.
    void RemoveItem(int row);
    void SetListVisibility(float visibility);
    void SetListAppearManually(bool manually);
    void SetItemEnabled(int row, bool enabled);
    bool GetItemEnabled(int row) const;
    void SelectItemByIndex(int row);
    void SetSelectionVisible(bool visible) { mSelectionVisible = visible; }
    void SortOnColumn(int column);

    bool IsValidRow(int row) const { return row >= 0 && row < mRows.GetCount(); }
    // A row is selectable when its first item exists and is enabled.
    bool IsRowEnabled(int row) const;
    // The first selectable row from the row in the direction (-1 up, 1 down), wrapping; the row itself when none.
    int StepSelection(int from, int direction) const;
    // A column's comparison of two rows by their indexes.
    bool IsRowLess(int a, int b, int column) const;

    int mUpKey = 2;
    int mDownKey = 3;
    int mFinishKey = 4;
    int mCancelKey = 5;
    Array<Column> mColumns;
    Array<Row> mRows;
    Counted<Texture> mFillerImage;
    String mItemImage;
    String mItemImageAlt;
    String mItemInactiveImage;
    String mItemInactiveImageAlt;
    // -1: taken from the first item at the first draw.
    int mItemHeight = -1;
    int mSelectedRow = -1;
    // Channel 0 the list's fade and slide; event 0 set once it disappears.
    FadeTrackSet mFade;
    Counted<MenuSelection> mSelectionGroup;
    bool mAppearing = true;
    bool mSelectionVisible = true;
    float mScrollTarget = 0.0f;
    float mRepeatTimer = 0.0f;
    // Plain text rows at rest are not updated (IsAtRest); switchable so that the benchmark times both in one run.
    bool mSkipRestingRows = true;

private:
    void Partition(int first, int last, int column, uint32_t& state, int& pivot);
    void Sort(int first, int last, int column, uint32_t& state);
    void DrawTitles(float fade, float slide);
    void DrawRow(int row, float top, float fade, float slide);
};
