/*
 * Registers the group's slot count as an attribute and removes sound instances from its member
 * list.
 */
#include "sound/MuteGroup.h"

#include "core/object/AttributeTypes.h"

DROVMARK_DEFINE_CLASS(MuteGroup, Resource)
{
    DROVMARK_CLASS_FLAGS(MuteGroup::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Slots", mSlots, 4);
}

void MuteGroup::RemoveInstance(SoundInstance* instance)
{
    int i = 0;
    while (i < mMembers.GetCount())
    {
        if (mMembers[i] == instance)
        {
            mMembers[i] = mMembers[mMembers.GetCount() - 1];
            mMembers.RemoveAt(mMembers.GetCount() - 1);
            // The moved entry is unchecked, so i stays: removing A from [A, B, A] gives [A, B],
            // then [B].
            continue;
        }
        ++i;
    }
    if (mMembers.GetCount() == 0)
    {
        mMembers.Clear(false);
    }
}
