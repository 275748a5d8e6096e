#pragma once

#include "base/containers/String.h"

#include <cstdint>

// One name of an enumerated value.
struct EnumName
{
    int32_t mValue;
    const char* mName;
};

// The names of an enumeration: {value, name} pairs searched in order, the first being the invalid value's. A table
// is declared with room for a number of entries; only the first `count` are in use, and a lookup never looks past
// them. The enumerated attribute types convert their values through one table each (EnumerationAttribute), so every
// enumeration of the engine reads and writes its text the same way:
//
//     constexpr EnumName kPingFilterNames[] = {{-1, "Invalid"}, {0, "Excellent"}, {1, "Average"}, {2, "Poor"}};
//     constexpr EnumNameTable kPingFilterTable(kPingFilterNames);
class EnumNameTable
{
public:
    static constexpr int32_t kInvalidValue = -1;

    template <int N>
    constexpr explicit EnumNameTable(const EnumName (&entries)[N]) : mEntries(entries), mCount(N)
    {
    }
    constexpr EnumNameTable(const EnumName* entries, int count) : mEntries(entries), mCount(count) {}

    // The value of the first entry whose name equals the whole text ignoring case, else the invalid value; true when
    // the value written is not the invalid one (so the invalid entry's own name gives false).
    bool FromText(const String& text, int32_t& value) const;
    // The name of the first entry with the value, else the empty text; true when the text is not empty.
    bool ToText(int32_t value, String& text) const;

    int GetCount() const { return mCount; }
    const EnumName& GetEntry(int index) const { return mEntries[index]; }

private:
    const EnumName* mEntries;
    int mCount;
};
