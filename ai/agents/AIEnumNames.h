#pragma once

#include "base/containers/String.h"

#include <cstddef>
#include <cstdint>

// The enumerations the AI's resources read from text: a value is its name's index in a fixed table, names compared
// ignoring case.

// False, and the value unchanged, for text that names none.
template <size_t N>
bool AIEnumFromText(const char* const (&names)[N], const String& text, int32_t& value)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (text.EqualsNoCase(names[i]))
        {
            value = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// False for a value outside the table.
template <size_t N>
bool AIEnumToText(const char* const (&names)[N], int32_t value, String& text)
{
    if (value < 0 || value >= static_cast<int32_t>(N))
    {
        return false;
    }
    text = String(names[value]);
    return true;
}
