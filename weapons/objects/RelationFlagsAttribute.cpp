/*
 * Reads and prints a relation-flags value as words, leaving the caller's value untouched when a
 * text yields no flags.
 */
#include "weapons/objects/RelationFlagsAttribute.h"

#include "base/system/Report.h"
#include "entity/core/EntityFlags.h"

bool RelationFlagsAttributeTraits::Parse(const String& text, uint32_t& value)
{
    // Parsing fills a local, so value changes only once a nonzero word is known.
    uint32_t flags = 0;
    (void)ParseRelationFlags(text, flags);
    if (flags == 0)
    {
        ReportUnder("Weapons", "The relation flags \"%s\" name no kind, faction or class; the value stays as it was",
                    text.GetText());
        return false;
    }
    value = flags;
    return true;
}

bool RelationFlagsAttributeTraits::Print(const uint32_t& value, String& text)
{
    text.Clear();
    return FormatRelationFlags(value, text);
}
