/*
 * Keeps a cursor over groups of widgets. Update moves it inside the current group and UpdateGroup
 * moves it between groups; both end in MarkSelected, which rewrites the widgets' mSelected flags
 * from the cursor. Activate acts on the item the cursor stands on. At least one group exists from
 * construction on, and the methods index the current group relying on that.
 */
#include "ui/menu/MenuSelection.h"

#include "ui/menu/ZORMenu.h"
#include "ui/widgets/MenuDrawObject.h"
#include "ui/widgets/MenuWidgetStyle.h"

#include <algorithm>

namespace
{

// -1 for the previous key, +1 for the next, 0 for neither, as the running menu reads them.
int Step(int previous, int next)
{
    const ZORMenu* menu = ZORMenu::Current;
    if (menu == nullptr)
    {
        return 0;
    }
    return menu->IsPressed(previous) ? -1 : menu->IsPressed(next) ? 1 : 0;
}

void PlayMoveSound()
{
    if (ZORMenu* menu = ZORMenu::Current)
    {
        menu->PlayMoveSound();
    }
}

} // namespace

DROVMARK_DEFINE_CLASS(MenuSelection, CoreObject)
{
    DROVMARK_CLASS_FLAGS(0x101);
    DROVMARK_SCRIPT_METHOD(AddSubMenu, "o{MenuDrawObject}s", "");
    DROVMARK_SCRIPT_METHOD(AddItem, "o{MenuDrawObject}", "");
    DROVMARK_SCRIPT_METHOD(AddNewGroup, "", "");
    DROVMARK_SCRIPT_METHOD(GetSelection, "", "o{MenuDrawObject}");
    DROVMARK_SCRIPT_METHOD(GetSelectionIndex, "", "i");
    DROVMARK_SCRIPT_METHOD(GetSelectionGroup, "", "i");
    DROVMARK_SCRIPT_METHOD(IsSelected, "o{MenuDrawObject}", "b");
    DROVMARK_SCRIPT_METHOD(Select, "o", "");
    DROVMARK_NAMED_SCRIPT_METHOD("Update", ScriptUpdate, "ii", "");
    DROVMARK_NAMED_SCRIPT_METHOD("UpdateGroup", ScriptUpdateGroup, "ii", "");
    DROVMARK_SCRIPT_METHOD(Activate, "", "");
    DROVMARK_SCRIPT_METHOD(SetStyle, "is", "");
    DROVMARK_SCRIPT_METHOD(SetVisible, "b", "");
    DROVMARK_SCRIPT_METHOD(SetWraparound, "b", "");
}

MenuSelection::MenuSelection()
{
    mGroups.Add(SelectionGroup());
}

void MenuSelection::Append(MenuDrawObject* widget, const String& page)
{
    // A null widget is dropped here, which lets the other methods use mWidget without a test.
    if (widget == nullptr)
    {
        return;
    }
    SelectionItem item;
    item.mWidget = widget;
    item.mSubMenu = page;
    mGroups[mGroups.GetCount() - 1].mItems.Add(item);
    widget->mSelection = this;
}

void MenuSelection::AddSubMenu(MenuDrawObject* widget, const String& page)
{
    Append(widget, page);
}

void MenuSelection::AddItem(MenuDrawObject* widget)
{
    Append(widget, String());
}

void MenuSelection::AddNewGroup()
{
    mGroups.Add(SelectionGroup());
}

MenuDrawObject* MenuSelection::GetSelection() const
{
    const SelectionGroup& group = mGroups[mCurrentGroup];
    return group.mItems.IsEmpty() ? nullptr : group.mItems[group.mIndex].mWidget;
}

int MenuSelection::GetSelectionIndex() const
{
    return mGroups[mCurrentGroup].mIndex;
}

bool MenuSelection::IsSelected(MenuDrawObject* widget) const
{
    return widget != nullptr && GetSelection() == widget;
}

// A widget that no group holds leaves the cursor where it is.
void MenuSelection::Select(CoreObject* widget)
{
    for (int group = 0; group < mGroups.GetCount(); ++group)
    {
        const Array<SelectionItem>& items = mGroups[group].mItems;
        for (int index = 0; index < items.GetCount(); ++index)
        {
            if (items[index].mWidget == widget)
            {
                mCurrentGroup = group;
                mGroups[group].mIndex = index;
                return;
            }
        }
    }
}

MenuDrawObject* MenuSelection::MarkSelected()
{
    // All groups are cleared, not just the current one, because Select and UpdateGroup may have
    // moved the cursor out of the group that was marked last.
    for (const SelectionGroup& group : mGroups)
    {
        for (const SelectionItem& item : group.mItems)
        {
            item.mWidget->mSelected = false;
        }
    }
    MenuDrawObject* selected = GetSelection();
    if (selected != nullptr)
    {
        selected->mSelected = true;
    }
    return selected;
}

MenuDrawObject* MenuSelection::Update(int previous, int next)
{
    SelectionGroup& group = mGroups[mCurrentGroup];
    const int n = group.mItems.GetCount();
    if (n == 0)
    {
        return nullptr;
    }
    const int step = Step(previous, next);
    const int old = group.mIndex;
    int i = old + step;
    // Adding n keeps the remainder from going negative: with 4 items, 0 - 1 becomes 3 and 3 + 1
    // becomes 0. Without wraparound the clamp leaves the cursor at the end.
    i = mWraparound ? (i + n) % n : std::clamp(i, 0, n - 1);
    // Disabled widgets are passed over, around the ends whatever the wraparound says.
    while (!group.mItems[i].mWidget->mEnabled && i != old)
    {
        // The step is not 0 here, since i would then equal old. The walk ends at the latest when
        // it is back at old, so a group with no other enabled widget keeps its item. With 4 items,
        // item 3 disabled and old at 2, a step of 1 goes on to item 0.
        i = ((i + step) % n + n) % n;
    }
    group.mIndex = i;
    if (i != old)
    {
        PlayMoveSound();
    }
    return MarkSelected();
}

MenuDrawObject* MenuSelection::UpdateGroup(int previous, int next)
{
    const int row = mGroups[mCurrentGroup].mIndex;
    const int count = mGroups.GetCount();
    const int start = mCurrentGroup;
    const int key = Step(previous, next);
    // A step back is written as count - 1 so that the remainder stays positive: with 3 groups, a
    // step of 2 from group 0 lands on group 2.
    const int step = key < 0 ? count - 1 : key;
    int g = start;
    // The body runs once even for a step of 0, where g is back at start at once. Otherwise it
    // passes over groups without an enabled widget, empty ones included, until it finds one or
    // returns to the start.
    do
    {
        g = (g + step) % count;
    } while (g != start && std::none_of(mGroups[g].mItems.begin(), mGroups[g].mItems.end(),
                                        [](const SelectionItem& item) { return item.mWidget->mEnabled; }));
    mCurrentGroup = g;
    if (g != start)
    {
        PlayMoveSound();
    }
    SelectionGroup& group = mGroups[g];
    // The row is cut to the new group's length: row 5 of a long group becomes row 2 in a group of
    // three.
    group.mIndex = group.mItems.IsEmpty() ? 0 : std::clamp(row, 0, group.mItems.GetCount() - 1);
    return MarkSelected();
}

void MenuSelection::ScriptUpdate(int previous, int next)
{
    (void)Update(previous, next);
}

void MenuSelection::ScriptUpdateGroup(int previous, int next)
{
    (void)UpdateGroup(previous, next);
}

void MenuSelection::Activate()
{
    const SelectionGroup& group = mGroups[mCurrentGroup];
    if (group.mItems.IsEmpty())
    {
        return;
    }
    const SelectionItem& item = group.mItems[group.mIndex];
    if (!item.mWidget->mEnabled)
    {
        return;
    }
    if (item.mSubMenu.GetLength() > 0)
    {
        if (ZORMenu* menu = ZORMenu::Current)
        {
            // The page being left goes on the menu's history, so ReturnToPreviousMenu leads back
            // to it. The widget's own Activate is not called for such an item.
            menu->SwitchToMenu(item.mSubMenu, true);
        }
        return;
    }
    item.mWidget->Activate();
}

void MenuSelection::SetStyle(int kind, const String& colour)
{
    mFrameKind = kind;
    (void)ParseColourText(colour, mFrameColour);
}
