/*
 * Translates between a relation text and the entity flag word. Parsing collects one constant per
 * matched word in a local and then overwrites the caller's flags; formatting masks the flag word
 * field by field and appends the matching words to the caller's text without clearing it first.
 */
#include "entity/core/EntityFlags.h"

#include "base/containers/String.h"

namespace
{

// Matches substrings, not whole words: "AI" is also found inside "captain".
bool HasWord(const String& text, const char* word)
{
    return text.FindNoCase(word) >= 0;
}

} // namespace

bool ParseRelationFlags(const String& text, uint32_t& flags)
{
    uint32_t result = 0;
    if (HasWord(text, "Player"))
    {
        result |= kEntityPlayer;
    }
    else if (HasWord(text, "AI"))
    {
        result |= kEntityAI;
    }
    if (HasWord(text, "Remote"))
    {
        result |= kEntityRemote;
    }
    // The first word found wins, in this order.
    static constexpr struct
    {
        const char* mWord;
        uint32_t mFaction;
    } kFactions[] = {
        {"DRASKARI", kEntityDraskari}, {"UCF", kEntityUCF}, {"FRIEND", kEntityFriend}, {"ENEMY", kEntityEnemy}};
    for (const auto& faction : kFactions)
    {
        if (HasWord(text, faction.mWord))
        {
            result |= faction.mFaction;
            break;
        }
    }
    if (HasWord(text, "OBJECT"))
    {
        result |= kEntityObject;
    }
    else if (HasWord(text, "ACTOR"))
    {
        result |= kEntityActor;
    }
    // "remote ai ucf actor" gives 0x8 | 0x4 | 0x100 | 0x20000000 = 0x2000010c. A text without
    // known words gives 0.
    flags = result;
    return true;
}

bool FormatRelationFlags(uint32_t flags, String& text)
{
    const uint32_t kind = flags & kEntityKindMask;
    if (kind == kEntityPlayer)
    {
        text += "Player ";
    }
    else if (kind == kEntityAI)
    {
        text += "AI ";
    }
    if ((flags & kEntityRemote) != 0)
    {
        text += "Remote ";
    }
    // The field is compared as a whole, so two factions at once, such as 0x300, reach the default
    // and add no word.
    switch (flags & kEntityFactionMask)
    {
        case kEntityDraskari:
            text += "DRASKARI ";
            break;
        case kEntityUCF:
            text += "UCF ";
            break;
        case kEntityEnemy:
            text += "ENEMY ";
            break;
        case kEntityFriend:
            text += "FRIEND ";
            break;
        default:
            break;
    }
    const uint32_t thing = flags & kEntityThingMask;
    if (thing == kEntityObject)
    {
        text += "OBJECT ";
    }
    else if (thing == kEntityActor)
    {
        text += "ACTOR ";
    }
    text.TrimRight(" \t");
    return true;
}
