/*
 * Keeps a table of menu widgets and drives it with the pad. Setters grow the row and column arrays
 * on demand, and SetItem is where a widget joins: it gets the shared selection group and leaves
 * the menu's pages. On each frame Update passes the time to the items and turns key slots into a
 * new mSelectedRow or an activation, UpdateScrolling moves the offset towards that row, and Draw
 * writes position, visibility and selected state into the items before drawing them. Appear and
 * Disappear set the fade channel that Draw reads for opacity and slide, so nothing shows before a
 * fade exists.
 */
#include "ui/menu/MenuListBox.h"

#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwRenderer.h"
#include "ui/menu/MenuAttributeEdit.h"
#include "ui/menu/MenuSelection.h"
#include "ui/menu/ZORMenu.h"
#include "ui/screen/MenuScreen.h"
#include "ui/widgets/MenuImage.h"
#include "ui/widgets/MenuText.h"
#include "ui/widgets/MenuWidgetContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// The slot that activates a row's items is fixed here, while the one IsFinished polls is
// mFinishKey. Both are 4 by default, but Initialize changes only the latter.
constexpr int kConfirmSlot = 4;
// Repeat delays in seconds: the first is the wait after a press, the second the interval between
// steps while the key stays held.
constexpr float kFirstRepeatSeconds = 0.3f;
constexpr float kRepeatSeconds = 0.1f;
constexpr float kItemAppearSeconds = 0.15f;
// The scroll stops within this of its target.
constexpr float kScrollSnap = 1.0f / 512.0f;
// Slide distances at full slide. Titles move half as far as the items.
constexpr float kSlideTitle = 10.0f;
constexpr float kSlideItem = 20.0f;
// Marks a background position that was never set. Draw tests for it before it places the filler.
constexpr int kNoOffset = std::numeric_limits<int>::max();

// With no menu running, no slot counts as pressed, so the callers need no check of their own.
bool Pressed(int slot)
{
    return ZORMenu::Current != nullptr && ZORMenu::Current->IsPressed(slot);
}

bool Held(int slot)
{
    return ZORMenu::Current != nullptr && ZORMenu::Current->IsHeld(slot);
}

// UpdateScrolling receives no elapsed time, so the frame's length is taken from the shared widget
// context and turned from milliseconds into seconds.
float FrameSeconds()
{
    return float(GetMenuWidgetContext().mElapsed) * 0.001f;
}

// An item's background offset from the list's: the list's default lies far off the screen, and the slide must not
// carry it past the int's range.
int OffsetBy(int offset, float delta)
{
    // A double holds each int exactly, which a float does not, so an offset near the limits
    // survives the addition and the clamp brings the sum back into range.
    const double moved = double(offset) + double(delta);
    return int(std::clamp(moved, double(std::numeric_limits<int>::min()), double(kNoOffset)));
}

// Null stays null, so the result of GetItem can be passed in unchecked. The const_cast only serves
// the cast's parameter; the result is const again.
const MenuText* AsText(const MenuDrawObject* widget)
{
    return widget != nullptr ? RttiCast<MenuText>(const_cast<MenuDrawObject*>(widget)) : nullptr;
}

} // namespace

// Each entry pairs a method with its argument letters and its result letter, for example "ifiss"
// for SetColumn's int, float, int and two strings. The letters have to change together with the
// C++ signature.
DROVMARK_DEFINE_CLASS(MenuListBox, MenuDrawObject)
{
    DROVMARK_SCRIPT_METHOD(Initialize, "iiii", "");
    DROVMARK_SCRIPT_METHOD(IsFinished, "", "b");
    DROVMARK_SCRIPT_METHOD(IsCancelled, "", "b");
    DROVMARK_SCRIPT_METHOD(SetBackgroundImages, "sssii", "");
    DROVMARK_SCRIPT_METHOD(SetInactiveBackgroundImages, "ss", "");
    DROVMARK_SCRIPT_METHOD(SetItemHeight, "i", "");
    DROVMARK_SCRIPT_METHOD(Clear, "", "");
    DROVMARK_SCRIPT_METHOD(SetColumn, "ifiss", "");
    DROVMARK_SCRIPT_METHOD(SetItem, "iio{MenuDrawObject}", "");
    DROVMARK_SCRIPT_METHOD(GetItem, "ii", "o");
    DROVMARK_SCRIPT_METHOD(SetItemCookie, "ii", "");
    DROVMARK_SCRIPT_METHOD(GetItemCookie, "i", "i");
    DROVMARK_SCRIPT_METHOD(SetTextItem, "iis", "");
    DROVMARK_SCRIPT_METHOD(AddTextItem, "s", "");
    DROVMARK_SCRIPT_METHOD(SetTextItems, "ss", "");
    DROVMARK_SCRIPT_METHOD(SetAttributeItem, "iioss", "");
    DROVMARK_SCRIPT_METHOD(AddAttributeItem, "oss", "");
    DROVMARK_SCRIPT_METHOD(GetSelectedItemText, "", "s");
    DROVMARK_SCRIPT_METHOD(GetSelectedItemCookie, "", "i");
    DROVMARK_SCRIPT_METHOD(GetSelectedItemIndex, "", "i");
    DROVMARK_SCRIPT_METHOD(GetNumItems, "", "i");
    DROVMARK_SCRIPT_METHOD(FindItem, "i", "i");
    DROVMARK_SCRIPT_METHOD(RemoveItem, "i", "");
    // Scripts call these two under the base class's method names but reach the list's versions,
    // which pass the value on to the items as well.
    DROVMARK_NAMED_SCRIPT_METHOD("SetVisibility", SetListVisibility, "f", "");
    DROVMARK_NAMED_SCRIPT_METHOD("SetAppearManually", SetListAppearManually, "b", "");
    DROVMARK_SCRIPT_METHOD(SetItemEnabled, "ib", "");
    DROVMARK_SCRIPT_METHOD(GetItemEnabled, "i", "b");
    DROVMARK_SCRIPT_METHOD(SelectItemByIndex, "i", "");
    DROVMARK_SCRIPT_METHOD(SetSelectionVisible, "b", "");
    DROVMARK_SCRIPT_METHOD(SortOnColumn, "i", "");
}

MenuListBox::MenuListBox() : mSelectionGroup(new MenuSelection)
{
    // The items draw no frame: the selected row shows through their selected state alone.
    mSelectionGroup->mFrameKind = 2;
    mSelectionGroup->mFrameColour = Colour(0u);
    mBackgroundOffset[0] = kNoOffset;
    mBackgroundOffset[1] = kNoOffset;
}

MenuListBox::~MenuListBox()
{
    Clear();
}

void MenuListBox::Initialize(int up, int down, int finish, int cancel)
{
    mUpKey = up;
    mDownKey = down;
    mFinishKey = finish;
    mCancelKey = cancel;
}

// Answers for the current frame's press only, so a script has to poll it every frame. It stays
// false while mSelectedRow is -1.
bool MenuListBox::IsFinished() const
{
    return Pressed(mFinishKey) && mSelectedRow != -1;
}

bool MenuListBox::IsCancelled() const
{
    return Pressed(mCancelKey);
}

// The two item image names are only stored; SetItem hands them to a widget as it enters column 0.
// They must therefore be set before the rows are filled, since items already in the table keep
// what they had. The filler texture is looked up at once and is null for an empty name or without
// a database.
void MenuListBox::SetBackgroundImages(const String& normal, const String& selected, const String& filler, int x, int y)
{
    mItemImage = normal;
    mItemImageAlt = selected;
    ObjectDatabase* database = gGlobalContext.mDatabase;
    mFillerImage = Counted<Texture>(
        database != nullptr && filler.GetLength() > 0
            ? RttiCast<Texture>(database->FindObject(&Texture::StaticClassDescriptor, filler, String(), true))
            : nullptr);
    mBackgroundOffset[0] = x;
    mBackgroundOffset[1] = y;
}

void MenuListBox::SetInactiveBackgroundImages(const String& inactive, const String& inactiveSelected)
{
    mItemInactiveImage = inactive;
    mItemInactiveImageAlt = inactiveSelected;
}

void MenuListBox::Clear()
{
    mColumns.Clear(true);
    mRows.Clear(true);
    mSelectedRow = -1;
}

void MenuListBox::SetColumn(int column, float offset, int alignment, const String& title, const String& sortFunction)
{
    if (column < 0)
    {
        ReportUnder("Menu", "A list box has no column %d", column);
        return;
    }
    while (mColumns.GetCount() <= column)
    {
        mColumns.Add(Column());
    }
    // The reference is taken after the growth, because adding to the array may move its elements.
    Column& c = mColumns[column];
    (void)c.mTitle.SetText(ExpandLocalizedText(title));
    c.mTitle.SetTypeface(mTypeface.Get());
    c.mTitle.SetParser(GetMenuWidgetContext().mParser);
    c.mOffset = offset;
    c.mAlignment = alignment;
    c.mSortFunction = sortFunction;
}

// Grows the table to reach the cell: with an empty table, row 2 and column 1 make three rows, of
// which only the last has item slots, and two columns. The first row ever added also becomes the
// selected one.
void MenuListBox::SetItem(int row, int column, MenuDrawObject* widget)
{
    if (row < 0 || column < 0)
    {
        ReportUnder("Menu", "A list box has no cell (%d, %d)", row, column);
        return;
    }
    if (mRows.IsEmpty())
    {
        mSelectedRow = 0;
    }
    while (mRows.GetCount() <= row)
    {
        mRows.Add(Row());
    }
    // Valid to the end of the method, because only mColumns and this row's own items grow from
    // here on, not mRows.
    Row& r = mRows[row];
    while (r.mItems.GetCount() <= column)
    {
        r.mItems.Add(Counted<MenuDrawObject>());
    }
    // Every call resets the row's cookie to its index, so SetItemCookie has to come after the last
    // SetItem for that row. Changing an existing text through SetTextItem does not pass here and
    // keeps the cookie.
    r.mCookie = row;
    // The table takes its reference before the widget is taken off the pages below, so the widget
    // is held throughout the move.
    r.mItems[column] = Counted<MenuDrawObject>(widget);
    while (mColumns.GetCount() <= column)
    {
        mColumns.Add(Column());
    }
    // A null widget has emptied the cell and grown the table by now; only the widget's own setup
    // is left out.
    if (widget == nullptr)
    {
        return;
    }
    widget->mSelection = mSelectionGroup.Get();
    if (ZORMenu::Current != nullptr)
    {
        ZORMenu::Current->TakeOffPages(widget);
    }
    // Only the first column's item carries the row's background, so a row of several columns gets
    // it once.
    if (column == 0)
    {
        widget->SetBackgroundImage(mItemImage, mItemImageAlt, 0, 0);
        widget->SetInactiveBackgroundImage(mItemInactiveImage, mItemInactiveImageAlt);
    }
}

MenuDrawObject* MenuListBox::GetItem(int row, int column) const
{
    if (!IsValidRow(row) || column < 0 || column >= mRows[row].mItems.GetCount())
    {
        return nullptr;
    }
    return mRows[row].mItems[column].Get();
}

void MenuListBox::SetItemCookie(int row, int cookie)
{
    if (IsValidRow(row))
    {
        mRows[row].mCookie = cookie;
    }
}

int MenuListBox::GetItemCookie(int row) const
{
    return IsValidRow(row) ? mRows[row].mCookie : -1;
}

// An existing text widget only has its text changed and keeps its state. A cell holding another
// kind of widget is reported and left alone, and an empty cell gets a new widget.
void MenuListBox::SetTextItem(int row, int column, const String& text)
{
    if (row < 0 || column < 0)
    {
        ReportUnder("Menu", "A list box has no cell (%d, %d)", row, column);
        return;
    }
    if (MenuDrawObject* existing = GetItem(row, column))
    {
        if (MenuText* widget = RttiCast<MenuText>(existing))
        {
            widget->SetText(text);
        }
        else
        {
            ReportUnder("Menu", "The list box's cell (%d, %d) holds no text", row, column);
        }
        return;
    }
    SendCreateCallback create(gGlobalContext.mDatabase);
    Counted<MenuText> widget(RttiCast<MenuText>(ClassRegistry::CreateObject(&MenuText::StaticClassDescriptor, create)));
    if (widget.Get() == nullptr)
    {
        return;
    }
    // The zero rectangle is enough, because DrawRow assigns the cell's rectangle before each draw.
    widget->SetupWidget(0, 0, 0, 0, ZORMenu::Current != nullptr ? ZORMenu::Current->mStyle : MenuWidgetStyle());
    widget->SetText(text);
    widget->SetAppearManually(mAppearManually);
    // An item added after the list's own Appear would have no fade of its own, so it is started
    // here. While the list is disappearing or appears manually, this is skipped.
    if (mAppearing)
    {
        widget->Appear(kItemAppearSeconds);
    }
    SetItem(row, column, widget.Get());
}

void MenuListBox::AddTextItem(const String& text)
{
    // The row count is the index just past the end, so SetTextItem appends one row.
    SetTextItem(mRows.GetCount(), 0, text);
}

void MenuListBox::SetTextItems(const String& text, const String& separators)
{
    mRows.Clear(true);
    mSelectedRow = -1;
    const char* p = text.GetText();
    const char* end = p + text.GetLength();
    const auto isSeparator = [&](char c) { return std::memchr(separators.GetText(), c, separators.GetLength()); };
    int row = 0;
    // Each pass skips a run of separators and then takes the text up to the next one. With ";" as
    // separator, ";;a;b;" gives row 0 "a" and row 1 "b"; the last pass finds nothing after the
    // final separator and adds no row. Without separators the whole text becomes one row, and a
    // text of separators alone leaves the list empty with no selection.
    while (p < end)
    {
        while (p < end && isSeparator(*p) != nullptr)
        {
            ++p;
        }
        const char* start = p;
        while (p < end && isSeparator(*p) == nullptr)
        {
            ++p;
        }
        if (p > start)
        {
            SetTextItem(row++, 0, String(start, int(p - start)));
        }
    }
}

void MenuListBox::SetAttributeItem(int row, int column, CoreObject* object, const String& list, const String& label)
{
    if (ZORMenu::Current == nullptr)
    {
        return;
    }
    // The menu creates the edit widget with an empty rectangle. SetItem then takes it off the
    // pages and puts it under the table's control.
    if (MenuAttributeEdit* edit = ZORMenu::Current->AddAttributeEdit(0, 0, 0, 0, object, list, label))
    {
        SetItem(row, column, edit);
    }
}

void MenuListBox::AddAttributeItem(CoreObject* object, const String& list, const String& label)
{
    SetAttributeItem(mRows.GetCount(), 0, object, list, label);
}

// Reads column 0 only. No selection, an empty cell or a widget without text gives an empty string.
String MenuListBox::GetSelectedItemText() const
{
    const MenuText* text = AsText(GetItem(mSelectedRow, 0));
    return text != nullptr ? text->GetText() : String();
}

int MenuListBox::GetSelectedItemCookie() const
{
    return IsValidRow(mSelectedRow) ? mRows[mSelectedRow].mCookie : -1;
}

// mSelectedRow alone is not enough, since Draw sets it to 0 even when the table has no rows.
int MenuListBox::GetSelectedItemIndex() const
{
    return IsValidRow(mSelectedRow) ? mSelectedRow : -1;
}

// Returns the first match when several rows share a cookie. Cookies stay with their rows: after
// cookies 0, 1, 2 and the removal of row 0, FindItem(2) answers 1.
int MenuListBox::FindItem(int cookie) const
{
    for (int row = 0; row < mRows.GetCount(); ++row)
    {
        if (mRows[row].mCookie == cookie)
        {
            return row;
        }
    }
    return -1;
}

void MenuListBox::RemoveItem(int row)
{
    if (!IsValidRow(row))
    {
        return;
    }
    mRows.RemoveAt(row);
    if (mRows.IsEmpty())
    {
        mRows.Clear(false);
        mSelectedRow = -1;
    }
    else if (mSelectedRow >= mRows.GetCount())
    {
        // The selection would otherwise point past the end until the player moves.
        mSelectedRow = mRows.GetCount() - 1;
    }
}

void MenuListBox::SetListVisibility(float visibility)
{
    SetVisibility(visibility);
    for (Row& row : mRows)
    {
        for (Counted<MenuDrawObject>& item : row.mItems)
        {
            if (item.Get() != nullptr)
            {
                item->SetVisibility(visibility);
            }
        }
    }
}

void MenuListBox::SetListAppearManually(bool manually)
{
    SetAppearManually(manually);
    for (Row& row : mRows)
    {
        for (Counted<MenuDrawObject>& item : row.mItems)
        {
            if (item.Get() != nullptr)
            {
                item->SetAppearManually(manually);
            }
        }
    }
    // SetTextItem reads this flag to decide whether a later item starts fading in by itself.
    mAppearing = !manually;
}

void MenuListBox::SetItemEnabled(int row, bool enabled)
{
    if (!IsValidRow(row))
    {
        return;
    }
    for (Counted<MenuDrawObject>& item : mRows[row].mItems)
    {
        if (item.Get() != nullptr)
        {
            item->SetEnabled(enabled);
        }
    }
}

bool MenuListBox::GetItemEnabled(int row) const
{
    return IsRowEnabled(row);
}

// Only the first item decides, whatever the other columns hold. GetItem answers null for an index
// outside the table, so such a row counts as disabled too.
bool MenuListBox::IsRowEnabled(int row) const
{
    const MenuDrawObject* first = GetItem(row, 0);
    return first != nullptr && first->IsEnabled();
}

void MenuListBox::SelectItemByIndex(int row)
{
    if (IsValidRow(row))
    {
        mSelectedRow = row;
    }
}

// Adding the count before the modulo keeps the upward step from going negative: with 3 rows, up
// from row 0 gives (0 - 1 + 3) % 3 = 2. The loop ends when it is back at its start, so a table
// whose other rows are all disabled returns the row it was given.
int MenuListBox::StepSelection(int from, int direction) const
{
    const int count = mRows.GetCount();
    if (count == 0)
    {
        return from;
    }
    const int start = IsValidRow(from) ? from : 0;
    for (int row = (start + direction + count) % count; row != start; row = (row + direction + count) % count)
    {
        if (IsRowEnabled(row))
        {
            return row;
        }
    }
    return from;
}

// The item height may still be -1 before the first draw. The product is then negative, and the
// scrolling tests treat the list as one that fits.
float MenuListBox::GetContentHeight() const
{
    return float(mRows.GetCount()) * float(mItemHeight);
}

void MenuListBox::Update(int32_t elapsedMs)
{
    const float dt = float(elapsedMs) * 0.001f;
    mFade.mTime += dt;
    MenuDrawObject::Update(elapsedMs);
    const bool single = mRows.GetCount() == 1;
    for (Row& row : mRows)
    {
        for (Counted<MenuDrawObject>& item : row.mItems)
        {
            // Of a long list nearly every row is at rest, and their updates led the list's frame; a row that still
            // fades or blends is updated wherever it lies. Only the plain text widget is known to do nothing more
            // in its update than the base.
            if (item.Get() == nullptr ||
                (mSkipRestingRows && item->GetClassDescriptor() == &MenuText::StaticClassDescriptor &&
                 item->IsAtRest()))
            {
                continue;
            }
            // A lone row is updated with a select size of 0, and its own value is put back right
            // after, so it applies again once a second row is added.
            const int selectSize = item->mSelectSize;
            if (single)
            {
                item->mSelectSize = 0;
            }
            item->Update(elapsedMs);
            item->mSelectSize = selectSize;
        }
    }
    // An inactive list, or one with fewer than two rows, handles neither movement nor
    // confirmation, though its items have been updated above.
    if (!mActive || mRows.GetCount() < 2)
    {
        return;
    }
    bool up = false;
    bool down = false;
    // Movement waits until the list is fully visible. Without the presses read here, up and down
    // stay false and the selection keeps its row.
    if (mVisibility == 1.0f)
    {
        up = Pressed(mUpKey);
        down = Pressed(mDownKey);
        const float visible = mDisplayRect.mBottom - mDisplayRect.mTop;
        // Held keys repeat only where the content overflows a scrolling list. At 16 ms a frame the
        // first repeat comes on the 19th frame after the press (18 x 0.016 = 0.288, still below
        // 0.3) and further ones every 7 frames.
        if (mScrollMode != 0 && GetContentHeight() > visible)
        {
            if (up || down)
            {
                mRepeatTimer = kFirstRepeatSeconds;
            }
            else if (Held(mUpKey) || Held(mDownKey))
            {
                mRepeatTimer -= dt;
                if (mRepeatTimer < 0.0f)
                {
                    mRepeatTimer = kRepeatSeconds;
                    up = Held(mUpKey);
                    down = Held(mDownKey);
                }
            }
        }
    }
    const int before = mSelectedRow;
    if (up)
    {
        mSelectedRow = StepSelection(mSelectedRow, -1);
    }
    else if (down)
    {
        mSelectedRow = StepSelection(mSelectedRow, 1);
    }
    // StepSelection returns the same row when there is no other to go to, and then no sound is
    // played.
    if (mSelectedRow != before && ZORMenu::Current != nullptr)
    {
        ZORMenu::Current->PlayMoveSound();
    }
    if (Pressed(kConfirmSlot) && IsValidRow(mSelectedRow))
    {
        // Activation may change the table (a script answering it): the row's items are held meanwhile.
        const Array<Counted<MenuDrawObject>> items = mRows[mSelectedRow].mItems;
        for (const Counted<MenuDrawObject>& item : items)
        {
            if (item.Get() != nullptr && item->IsEnabled())
            {
                item->Activate();
            }
        }
    }
}

void MenuListBox::UpdateScrolling()
{
    if (!mSelectionVisible)
    {
        MenuDrawObject::UpdateScrolling();
        return;
    }
    const float content = GetContentHeight();
    const float visible = mDisplayRect.mBottom - mDisplayRect.mTop;
    if (!mActive || mScrollMode == 0 || content <= visible || mRows.IsEmpty())
    {
        return;
    }
    // Spreads the overflow plus one row height evenly over the rows, so the view moves a little
    // with each step. With 10 rows of 20 and 100 visible, a row is worth (200 - 100 + 20) / 10 =
    // 12, and row 9 aims at 108.
    mScrollTarget = (content - visible + float(mItemHeight)) / float(mRows.GetCount()) * float(mSelectedRow);
    const float difference = mScrollTarget - mScrollOffset;
    if (std::fabs(difference) >= kScrollSnap)
    {
        // The speed is proportional to the distance left, so the movement slows towards the
        // target: a 16 ms frame covers 16 percent of the rest.
        mScrollVelocity = 10.0f * difference;
        mScrollOffset += mScrollVelocity * FrameSeconds();
    }
}

void MenuListBox::Appear(float seconds)
{
    for (Row& row : mRows)
    {
        for (Counted<MenuDrawObject>& item : row.mItems)
        {
            if (item.Get() != nullptr)
            {
                item->Appear(seconds);
            }
        }
    }
    MenuDrawObject::Appear(seconds);
    // Draw picks the slide's direction by event 0, so the one left by an earlier Disappear has to
    // go before the list comes in again.
    mFade.ClearEvents();
    mFade.AddKey(0, 0.0f, 0.0f);
    // The list's own fade lasts twice as long as the time given to the items.
    mFade.AddKey(0, 2.0f * seconds, 1.0f);
    mAppearing = true;
}

void MenuListBox::Disappear(float seconds)
{
    // Cleared first, so that a text item added during the fade-out does not start to appear.
    mAppearing = false;
    for (Row& row : mRows)
    {
        for (Counted<MenuDrawObject>& item : row.mItems)
        {
            if (item.Get() != nullptr)
            {
                item->Disappear(seconds);
            }
        }
    }
    mFade.SetEvent(0, 0.0f);
    mFade.FadeTo(0, seconds, 0.0f);
    MenuDrawObject::Disappear(seconds);
}

// One item still fading in makes the whole list answer false; empty cells are passed over. The
// rest of the answer comes from the base, not from mFade.
bool MenuListBox::HasAppeared() const
{
    for (const Row& row : mRows)
    {
        for (const Counted<MenuDrawObject>& item : row.mItems)
        {
            if (item.Get() != nullptr && !item->HasAppeared())
            {
                return false;
            }
        }
    }
    return MenuDrawObject::HasAppeared();
}

bool MenuListBox::HasDisappeared() const
{
    for (const Row& row : mRows)
    {
        for (const Counted<MenuDrawObject>& item : row.mItems)
        {
            if (item.Get() != nullptr && !item->HasDisappeared())
            {
                return false;
            }
        }
    }
    return MenuDrawObject::HasDisappeared();
}

// The column must be in range, which SortOnColumn checks for the whole sort. A row too short for
// the column gives a null item, which still reaches a sort function as null together with its
// cookie.
bool MenuListBox::IsRowLess(int a, int b, int column) const
{
    MenuDrawObject* itemA = GetItem(a, column);
    MenuDrawObject* itemB = GetItem(b, column);
    const String& function = mColumns[column].mSortFunction;
    if (function.GetLength() > 0)
    {
        CoreScript* script = ZORMenu::Current != nullptr ? ZORMenu::Current->mScript : nullptr;
        bool result = false;
        // The script gets both items with their cookies and the column. Without a script, or when
        // the call fails, the row with the lower index counts as less.
        if (script == nullptr || !script->GetContext().CallFunctionWithArgsAndResult(
                                     function.GetText(), 'b', &result, "oioii", static_cast<CoreObject*>(itemA),
                                     mRows[a].mCookie, static_cast<CoreObject*>(itemB), mRows[b].mCookie, column))
        {
            return a < b;
        }
        return result;
    }
    const MenuText* textA = AsText(itemA);
    const MenuText* textB = AsText(itemB);
    if (textA != nullptr && textB != nullptr)
    {
        return std::strcmp(textA->mText.GetText(), textB->mText.GetText()) < 0;
    }
    return a < b;
}

// Rearranges the inclusive range around the row at last and returns that row's final index. The
// range must hold at least two rows, which Sort ensures; otherwise the modulo below would divide
// by zero.
void MenuListBox::Partition(int first, int last, int column, uint32_t& state, int& pivot)
{
    state = state * 1664525u + 1013904223u;
    // The offset is at most last - first - 1, so the swap never touches the row at last, against
    // which both scans compare by index.
    const int k = int((state >> 8) % uint32_t(last - first));
    std::swap(mRows[first], mRows[first + k]);
    int i = first;
    int j = last - 1;
    // Traced with texts c, a, b and no initial change: the scans stop at c and a and swap them,
    // giving a, c, b with i = 1 and j = 0. The loop ends, c is not below b, and the last swap
    // gives a, b, c with the pivot at 1.
    for (;;)
    {
        while (i < j && IsRowLess(i, last, column))
        {
            ++i;
        }
        while (j > i && IsRowLess(last, j, column))
        {
            --j;
        }
        if (i >= j)
        {
            break;
        }
        std::swap(mRows[i], mRows[j]);
        ++i;
        --j;
    }
    // Where both scans met on a row below the pivot, the pivot goes after it: else two rows in order would swap.
    if (i < last && IsRowLess(i, last, column))
    {
        ++i;
    }
    std::swap(mRows[i], mRows[last]);
    pivot = i;
}

// Sorts the part left of the pivot by recursion and goes on with the right part in the loop. The
// bounds are inclusive, so an empty list (0 to -1) or a single row ends at once.
void MenuListBox::Sort(int first, int last, int column, uint32_t& state)
{
    while (first < last)
    {
        int pivot = first;
        Partition(first, last, column, state, pivot);
        Sort(first, pivot - 1, column, state);
        first = pivot + 1;
    }
}

void MenuListBox::SortOnColumn(int column)
{
    if (column < 0 || column >= mColumns.GetCount())
    {
        return;
    }
    // Starting from the same state each time makes the sort repeatable for the same table. Whole
    // rows are swapped, so cookies travel with their items, while mSelectedRow keeps its index.
    uint32_t state = 0;
    Sort(0, mRows.GetCount() - 1, column, state);
}

void MenuListBox::DrawTitles(float fade, float slide)
{
    const float left = mDisplayRect.mLeft;
    for (int c = 0; c < mColumns.GetCount(); ++c)
    {
        Column& column = mColumns[c];
        (void)ApplyTextState(column.mTitle, Colour(0xFFFFFFFFu), String("header"));
        const TextLayout& layout = column.mTitle.GetLayout();
        // Columns added merely to reach a cell have no title and are skipped here.
        if (layout.mLines.GetCount() == 0)
        {
            continue;
        }
        const float x0 = left + column.mOffset;
        const float x1 = c + 1 < mColumns.GetCount() ? left + mColumns[c + 1].mOffset : mDisplayRect.mRight;
        // The column runs to the next one's offset, or to the table's right edge for the last.
        // Between 100 and 200, a title 40 wide starts at 130 when centred and at 160 when
        // right-aligned.
        const float x = column.mAlignment == 0   ? x0 + (x1 - x0 - layout.mWidth) * 0.5f
                        : column.mAlignment == 1 ? x1 - layout.mWidth
                                                 : x0;
        const float y = ToScreenY(mDisplayRect.mTop - layout.mHeight - 4.0f, 0);
        Colour white(0xFFFFFFFFu);
        white.SetAlpha(Colour::SaturateByte(255.0f * mVisibility * fade));
        column.mTitle.Draw(white, x + kSlideTitle * slide, y, MenuTextScale, 1.0f);
    }
}

// Writes the list's state into each item just before drawing it. Rectangle, visibility, activity
// and selection set on an item elsewhere therefore last only until the next draw.
void MenuListBox::DrawRow(int row, float top, float fade, float slide)
{
    const float left = mDisplayRect.mLeft;
    const float height = float(mItemHeight);
    Row& r = mRows[row];
    for (int c = 0; c < r.mItems.GetCount(); ++c)
    {
        MenuDrawObject* item = r.mItems[c].Get();
        if (item == nullptr)
        {
            continue;
        }
        const float x0 = left + (c < mColumns.GetCount() ? mColumns[c].mOffset : 0.0f);
        const float x1 = c + 1 < mColumns.GetCount() ? left + mColumns[c + 1].mOffset : mDisplayRect.mRight;
        if (c == 0)
        {
            // The background offset gets the opposite of the cell's shift: at slide -0.75 the cell
            // moves 15 to the left and the offset grows by 15.
            item->mBackgroundOffset[0] = OffsetBy(mBackgroundOffset[0], -kSlideItem * slide);
            item->mBackgroundOffset[1] = mBackgroundOffset[1];
        }
        item->mVisibility = fade;
        MenuRectF cell;
        // An image keeps its own size and is aligned inside the cell; other widgets are stretched
        // over it. The size is read from mRect, which is overwritten below, but the new rectangle
        // has the same width and height, so repeated draws do not change it.
        if (item->GetClassDescriptor() == &MenuImage::StaticClassDescriptor)
        {
            const float w = item->mRect.mRight - item->mRect.mLeft;
            const float h = item->mRect.mBottom - item->mRect.mTop;
            const float x = item->mHorizontalAlign == 0   ? x0 + (x1 - x0 - w) * 0.5f
                            : item->mHorizontalAlign == 1 ? x1 - w
                                                          : x0;
            const float y = item->mVerticalAlign == 0   ? top + (height - h) * 0.5f
                            : item->mVerticalAlign == 1 ? top + height - h
                                                        : top;
            cell = MenuRectF{x + kSlideItem * slide, y, x + kSlideItem * slide + w, y + h};
        }
        else
        {
            cell = MenuRectF{x0 + kSlideItem * slide, top, x1 + kSlideItem * slide, top + height};
        }
        item->mRect = cell;
        item->mDisplayRect = cell;
        item->mActive = mActive;
        item->mSelected = row == mSelectedRow && mSelectionVisible;
        item->mInactiveColour = mInactiveColour;
        item->Draw();
    }
}

void MenuListBox::Draw()
{
    if (mSelectedRow == -1)
    {
        mSelectedRow = 0;
    }
    if (mItemHeight == -1)
    {
        // Measured once. If the first item's height changes later, the list keeps this value until
        // SetItemHeight is called.
        const MenuDrawObject* first = GetItem(0, 0);
        mItemHeight = first != nullptr ? int(first->GetHeight()) : 0;
    }
    if (!mFade.HasTrack(0))
    {
        return;
    }
    const float fade = mFade.GetValue(0);
    // Appearing, the slide runs from -1 to 0, so the list comes in from the left. Once Disappear
    // has set the event, it runs from 0 to 1 and the list leaves to the right.
    const float slide = mFade.IsEventDue(0) ? 1.0f - fade : -(1.0f - fade);
    DrawTitles(fade, slide);
    HwRenderer* renderer = HwRenderer::Get();
    const bool clipped = mScrollMode != 0 && renderer != nullptr;
    const IntRect screen = renderer != nullptr ? renderer->GetRenderTargetRect() : IntRect{0, 0, 0, 0};
    if (clipped)
    {
        const MenuRectF band = ToScreenRectF(mDisplayRect, mAdjust);
        // Only the top and bottom are clipped; the band spans the full width of the target, so
        // items can slide past the table's sides.
        renderer->SetScissor(IntRect{0, int32_t(band.mTop), screen.mX1 - screen.mX0, int32_t(band.mBottom)});
    }
    const MenuRectF saved = mDisplayRect;
    const int rows = mRows.GetCount();
    // A zero height (no first item yet, or an empty one) shows every row on one line rather than dividing by it.
    const int visibleRows = mItemHeight > 0 ? int((mRect.mBottom - mRect.mTop) / float(mItemHeight)) : rows;
    // Without scrolling, only whole rows that fit are drawn: a height of 100 with rows of 30 shows
    // 3.
    const int drawn = mScrollMode == 0 ? std::min(visibleRows, rows) : rows;
    float top = mDisplayRect.mTop - mScrollOffset * MenuScreenScale;
    for (int row = 0; row < drawn; ++row)
    {
        // A scrolling list draws every row under the scissor: those wholly outside the band would leave nothing.
        const bool outside = clipped && (top + float(mItemHeight) < mDisplayRect.mTop || top > mDisplayRect.mBottom);
        if (!outside)
        {
            DrawRow(row, top, fade, slide);
        }
        // Skipped rows advance the position as well, or the rows after them would move up. After
        // the loop it marks the bottom of the last row, where the filler begins.
        top += float(mItemHeight);
    }
    mDisplayRect = saved;
    if (drawn != visibleRows && mFillerImage.Get() != nullptr && mBackgroundOffset[0] != kNoOffset)
    {
        SetTextureOf(mFillerImage.Get());
        const float x0 = mDisplayRect.mLeft + float(mBackgroundOffset[0]);
        const MenuRectF filler{x0, top + float(mBackgroundOffset[1]), x0 + std::max(mWidth, 0.0f),
                               mRect.mBottom + float(mBackgroundOffset[1])};
        Colour colour(0xFFFFFFFFu);
        colour.SetAlpha(Colour::SaturateByte(255.0f * mVisibility * fade));
        DrawQuadRect(colour, ToScreenRectF(filler, mAdjust), 0.0f, 0.0f, std::max(mWidth, 0.0f),
                     std::max(mHeight, 0.0f));
    }
    // The scissor belongs to the renderer and would go on cutting whatever is drawn next, so a
    // return added between setting it and this point has to restore it too.
    if (clipped)
    {
        renderer->SetScissor(IntRect{0, 0, screen.mX1 - screen.mX0, screen.mY1 - screen.mY0});
    }
}
