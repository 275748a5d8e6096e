/*
 * Converts names to flag bits, flag bits to character codes, and codes back to names. The name and
 * bit tables are parallel, so an index must stand for the same character in both.
 */
#include "entity/view/PlayableCharacterNames.h"

#include "base/containers/String.h"
#include "entity/core/EntityFlags.h"

const char* const kPlayableCharacterNames[kPlayableCharacterNameCount] = {
    "Corwell", "Kovra", "Velnir", "Yrsel", "UCFonline", "DRKonline",
};

namespace
{

// The bit each entry gives, in the table's order: the online characters are Corwell's.
constexpr uint32_t kNameBits[kPlayableCharacterNameCount] = {
    kEntityCorwell, kEntityKovra, kEntityVelnir, kEntityYrsel, kEntityCorwell, kEntityCorwell,
};

} // namespace

uint32_t CharacterBitOfName(const String& name)
{
    for (int i = 0; i < kPlayableCharacterNameCount; ++i)
    {
        // This is a substring test, so "kovra_02" matches entry 1 and gives kEntityKovra. With
        // several matches, the lowest index wins.
        if (name.FindNoCase(kPlayableCharacterNames[i]) >= 0)
        {
            return kNameBits[i];
        }
    }
    return 0;
}

uint32_t WithCharacterOfName(uint32_t flags, const String& name)
{
    // An unmatched name adds 0, so the old character bits are still cleared: 0x123 becomes 0x103.
    return (flags & ~kCharacterBitsMask) | CharacterBitOfName(name);
}

int CharacterOfFlags(uint32_t flags)
{
    if ((flags & kEntityCorwell) != 0)
    {
        return kCharacterCorwell;
    }
    if ((flags & kEntityKovra) != 0)
    {
        return kCharacterKovra;
    }
    if ((flags & kEntityVelnir) != 0)
    {
        return kCharacterVelnir;
    }
    if ((flags & kEntityYrsel) != 0)
    {
        return kCharacterYrsel;
    }
    return kCharacterNone;
}

const char* CharacterName(int character)
{
    switch (character)
    {
        case kCharacterKovra:
            return kPlayableCharacterNames[1];
        case kCharacterVelnir:
            return kPlayableCharacterNames[2];
        case kCharacterYrsel:
            return kPlayableCharacterNames[3];
        default:
            // kCharacterNone lands here too, so flags without a character bit end up as "Corwell".
            return kPlayableCharacterNames[0];
    }
}
