/*
 * Holds the constant name tables for animation actions, variables, set prefixes and event texts,
 * with linear searches over them. Actions are looked up from name to id by scanning records that
 * carry their own id, while variables go from id to name by direct indexing. Nothing here changes
 * at run time, so the lookups need no set-up and no order of calls.
 */
#include "entity/animated/AnimationNames.h"

#include <cstring>

namespace
{

// The id is stored rather than taken from the position, because the two differ: "Hit" is entry 35
// counting from 0 but has id 38.
struct NamedId
{
    int mId;
    const char* mName;
};

// In table order: the first match wins, so "Stop Reload" (25) is met before "Grenade" (24). Ids 35 to 37 do not
// occur.
constexpr NamedId kActions[] = {
    {0, "Prone"},
    {1, "Crouch"},
    {2, "Stand"},
    {3, "Idle"},
    {4, "Tactical"},
    {5, "Combat"},
    {6, "Cover"},
    {7, "Peek"},
    {8, "Move"},
    {9, "Sprint"},
    {10, "Dismount"},
    {11, "Allow dismount"},
    {12, "Prevent dismount"},
    {13, "Reload"},
    {14, "Reload Primary"},
    {15, "Reload Secondary"},
    {16, "Special Attack"},
    {17, "Use"},
    {18, "Grab"},
    {19, "Arm"},
    {20, "Stow"},
    {21, "Fire"},
    {22, "Fire Primary"},
    {23, "Fire Secondary"},
    {25, "Stop Reload"},
    {24, "Grenade"},
    {26, "Mount Top"},
    {27, "Mount Bottom"},
    {28, "Dismount Top"},
    {29, "Dismount Bottom"},
    {30, "Move Down"},
    {31, "Move Up"},
    {32, "Dodge"},
    {33, "Turn"},
    {34, "Gesture"},
    {38, "Hit"},
    {39, "Hit 1"},
    {40, "Hit 2"},
    {41, "Die"},
    {42, "Headshot"},
    {43, "Stun"},
    {44, "Vault"},
    {45, "Crawl"},
    {46, "Close Combat Attack"},
    {47, "Close Combat Hit"},
    {48, "Throw"},
};

// Indexed by id.
constexpr const char* kVariables[kAnimationVariableCount] = {
    "Move Heading",
    "Speed",
    "Special Heading",
    "Aim Heading Normalizing",
    "Vault Switch",
    "Reload Primary Variant",
    "Fire Secondary Variant",
    "Reload Secondary Variant",
    "Hit 1 Location",
    "Hit 2 Location",
    "Death Location",
    "Stun Variant",
    "Aim Heading",
    "Aim Heading Moving",
    "Aim Pitch",
    "Ladder Top Switch",
    "Close Combat Direction",
    "Close Combat Variant",
    "Special Attack Variant",
    "DismountLength",
    "Last Bullet",
    "Clip Is Empty",
    "Bullets Left",
    "Mount Stance",
    "Shake",
    "Bank",
    "Pitch",
    "Gesture Variant",
    "Scan",
    "Cover Direction",
    "Pose Stand",
    "Arm Lift",
    "Arm Sway",
    "Gun Tilt",
    "Scan Pan",
    "Scan Tilt",
    "Wing Lift",
    "Wing Sway",
};

} // namespace

// The size comes from the header's count, so change both together: an extra string fails to
// compile, and a missing one leaves a null pointer at the end.
const char* const kAnimationSetPrefixes[kAnimationSetPrefixCount] = {
    "Crawl.", "Ladder.", "Peek.", "Rope.", "Dismount.", "Sequence.",
};

const char* const kAnimationEventTexts[kAnimationEventTextCount] = {
    "Allow dismount",
    "Prevent dismount",
    "Fire Primary",
    "Prevent Firing",
    "Allow Firing",
    "Stow Start",
    "Stow End",
    "Grab Start",
    "Grab End",
    "Reload Start",
    "Reload End",
    "Reload Secondary Start",
    "Reload Secondary End",
    "Abort Reload",
    "Release",
    "Start",
    "Melee Damage",
    "Reset Heading",
    "Free camera orientation",
    "Restrict camera orientation",
    "Eject Clip",
    "Insert Clip",
    "Load Chamber",
    "Insert Ammo",
    "CockGun",
    "Do Now",
    "System Switch",
    "Close Combat",
    "Gravity On",
    "Done",
    "FOV 60",
    "FOV 90",
    "Filter On",
    "Filter Off",
};

// Whole names are compared, so "reload primary" gives 14 and is not caught by the earlier "Reload"
// (13).
int LookupAnimationAction(const String& name)
{
    for (const NamedId& action : kActions)
    {
        if (name.EqualsNoCase(action.mName))
        {
            return action.mId;
        }
    }
    return -1;
}

int LookupAnimationAction(const char* name)
{
    // Null is answered before a String is built. The explicit String selects the other overload;
    // passing the pointer on would call this function again.
    return name != nullptr ? LookupAnimationAction(String(name)) : -1;
}

const char* GetAnimationVariableName(int id)
{
    // Both ends are checked before indexing: 37 gives "Wing Sway", while -1 and 38 give the empty
    // string, never null.
    return id >= 0 && id < kAnimationVariableCount ? kVariables[id] : "";
}

bool LookupAnimationVariable(int id, String& name)
{
    // The caller's string is overwritten even when the answer is false.
    name = GetAnimationVariableName(id);
    return name.GetLength() != 0;
}

bool IsAnimationEventText(const String& text)
{
    for (const char* known : kAnimationEventTexts)
    {
        if (text == known)
        {
            return true;
        }
    }
    // The mark may stand anywhere in the text, and its case matters: "Message:Open" passes,
    // "message:Open" does not.
    return strstr(text.GetText(), kAnimationMessageEventMark) != nullptr;
}
