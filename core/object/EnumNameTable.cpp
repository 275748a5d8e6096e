/*
 * Converts between enumerator values and names by scanning the entries from the front and stopping
 * at the first match.
 */
#include "core/object/EnumNameTable.h"

bool EnumNameTable::FromText(const String& text, int32_t& value) const
{
    // Written before the search, so a text without a match still overwrites the caller's value.
    value = kInvalidValue;
    for (int i = 0; i < mCount; ++i)
    {
        if (text.EqualsNoCase(mEntries[i].mName))
        {
            value = mEntries[i].mValue;
            break;
        }
    }
    return value != kInvalidValue;
}

bool EnumNameTable::ToText(int32_t value, String& text) const
{
    text.Clear();
    for (int i = 0; i < mCount; ++i)
    {
        if (mEntries[i].mValue == value)
        {
            text = mEntries[i].mName;
            break;
        }
    }
    return text.GetLength() != 0;
}
