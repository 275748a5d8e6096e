#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "ui/widgets/MenuSelectionFrame.h"

class MenuDrawObject;

// The cursor of a menu page: its selectable widgets in groups (columns), the current group and each group's current
// item. Scripts move it with the menu keys of their choice; it skips disabled widgets, marks the selected widget,
// asks for the menu's move sound, and carries out the chosen item (a switch to its sub-menu page, or the widget's own
// Activate). It also holds how the widgets draw the selection frame. The menu manager owns it; it does not own the
// widgets. Main thread only, inside the running menu.
class MenuSelection : public CoreObject, public MenuSelectionFrame
{
    DROVMARK_DECLARE_CLASS(MenuSelection)

public:
    struct SelectionItem
    {
        MenuDrawObject* mWidget = nullptr;
        // The page the item opens; empty for a plain item.
        String mSubMenu;
    };
    struct SelectionGroup
    {
        Array<SelectionItem> mItems;
        int mIndex = 0;
    };

    MenuSelection();

    // Script methods.
    void AddSubMenu(MenuDrawObject* widget, const String& page);
    void AddItem(MenuDrawObject* widget);
    void AddNewGroup();
    // Null while the current group is empty.
    MenuDrawObject* GetSelection() const;
    int GetSelectionIndex() const;
    int GetSelectionGroup() const { return mCurrentGroup; }
    bool IsSelected(MenuDrawObject* widget) const;
    // The first item holding the widget becomes current; the selected marks follow at the next update.
    void Select(CoreObject* widget);
    // Moves inside the current group with the menu key slots given (the previous key wins when both are pressed).
    MenuDrawObject* Update(int previous, int next);
    // Moves between groups, keeping the row as far as the new group reaches.
    MenuDrawObject* UpdateGroup(int previous, int next);
    void ScriptUpdate(int previous, int next);
    void ScriptUpdateGroup(int previous, int next);
    void Activate();
    void SetStyle(int kind, const String& colour);
    void SetVisible(bool visible) { mFrameVisible = visible; }
    void SetWraparound(bool wraparound) { mWraparound = wraparound; }

    Array<SelectionGroup> mGroups;
    bool mWraparound = true;
    int mCurrentGroup = 0;

private:
    void Append(MenuDrawObject* widget, const String& page);
    MenuDrawObject* MarkSelected();
};
