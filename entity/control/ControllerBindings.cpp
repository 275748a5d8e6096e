/*
 * Translates pad key codes to and from names and edits a caller's table of 18 codes, one per
 * controller function, in place. Name lookups walk a fixed table from the front, so the first
 * match wins. Layout edits work on the numbers alone: changing hands swaps a code for its partner,
 * and inverting the look sets a sign. No state is kept between calls.
 */
#include "entity/control/ControllerBindings.h"

#include "entity/control/PadKeys.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
struct KeyName
{
    int32_t mCode;
    const char* mName;
};

// The first entry of a code gives its name.
constexpr KeyName kKeyNames[] = {
    {8, "L1"},
    {10, "L2"},
    {14, "L3"},
    {9, "R1"},
    {11, "R2"},
    {15, "R3"},
    {5, "Circle"},
    {7, "Square"},
    {4, "Triangle"},
    {6, "Cross"},
    {2, "Up"},
    {1, "Left"},
    {3, "Down"},
    {0, "Right"},
    {12, "Select"},
    {13, "Start"},
    {200, "TRC-Confirm"},
    {201, "TRC-Cancel"},
    {100, "LeftX"},
    {-100, "LeftXInv"},
    {101, "LeftY"},
    {-101, "LeftYInv"},
    {103, "RightX"},
    {-103, "RightXInv"},
    {102, "RightY"},
    {-102, "RightYInv"},
    {-1, ""},
    {-2, "Invalid"},
};

// The names of the control lists of dialog boxes.
constexpr KeyName kMenuListNames[] = {
    {0, "JOY_RIGHT"},          {1, "JOY_LEFT"},          {2, "JOY_UP"},       {3, "JOY_DOWN"},
    {4, "JOY_TRIANGLE"},       {5, "JOY_CIRCLE"},        {6, "JOY_CROSS"},    {7, "JOY_SQUARE"},
    {12, "JOY_DSHOCK_SELECT"}, {13, "JOY_DSHOCK_START"}, {200, "JOY_SELECT"}, {201, "JOY_CANCEL"},
};

// The pad controllers read the same table: one list of defaults for both.
static_assert(ControllerBindings::kCount == PadKeys::kActionCount);
} // namespace

namespace ControllerBindings
{
String KeyCodeToName(int32_t code)
{
    for (const KeyName& key : kKeyNames)
    {
        if (key.mCode == code)
        {
            return String(key.mName);
        }
    }
    return String();
}

int32_t KeyNameToCode(const String& name)
{
    // A miss ends in kInvalidKey, not kNoKey, so an unknown name can be told from an unbound
    // entry.
    for (const KeyName& key : kKeyNames)
    {
        if (name.EqualsNoCase(key.mName))
        {
            return key.mCode;
        }
    }
    return kInvalidKey;
}

int32_t MenuListKeyToCode(const String& name)
{
    std::string upper(name.GetText(), size_t(name.GetLength()));
    for (char& c : upper)
    {
        // A plain char outside ASCII can be negative, for which toupper is undefined, hence the
        // cast to unsigned char.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const KeyName& key : kMenuListNames)
    {
        if (upper == key.mName)
        {
            return key.mCode;
        }
    }
    return kNoKey;
}

// Each pair is tried both ways, so mirroring twice gives the code back: 8 becomes 9, and 9 becomes
// 8. Inverted axes have their own pairs and stay inverted: -100 becomes -103.
int32_t Mirror(int32_t code)
{
    const int32_t pairs[][2] = {{8, 9}, {10, 11}, {14, 15}, {100, 103}, {101, 102}, {-100, -103}, {-101, -102}};
    for (const auto& pair : pairs)
    {
        if (code == pair[0])
        {
            return pair[1];
        }
        if (code == pair[1])
        {
            return pair[0];
        }
    }
    return code;
}

void SetDefaults(int32_t bindings[kCount])
{
    for (int i = 0; i < kCount; ++i)
    {
        bindings[i] = PadKeys::kDefaultBindings[i];
    }
}

bool IsLeftHanded(const int32_t bindings[kCount])
{
    return bindings[1] != 100;
}

void SetLeftHanded(int32_t bindings[kCount], bool leftHanded)
{
    if (IsLeftHanded(bindings) == leftHanded)
    {
        return;
    }
    // Strafe decides for the whole table: when it holds 100 and leftHanded is true, it becomes 103
    // and the other entries change sides with it.
    for (int i = 0; i < kCount; ++i)
    {
        bindings[i] = Mirror(bindings[i]);
    }
}

void SetInvertLook(int32_t bindings[kCount], bool invert)
{
    // A stored table may hold any value: the most negative one has no positive counterpart, and it is no key anyway.
    if (bindings[2] == INT32_MIN)
    {
        return;
    }
    // Starting from the magnitude makes repeated calls agree: 102 and -102 both end as -102 when
    // inverting, and as 102 otherwise.
    const int32_t magnitude = std::abs(bindings[2]);
    bindings[2] = invert ? -magnitude : magnitude;
}

void Unbind(int32_t bindings[kCount], int32_t code)
{
    for (int i = 0; i < kCount; ++i)
    {
        // The sign counts: unbinding 102 leaves -102 alone. The loop goes on after a match because
        // several functions may share a key.
        if (bindings[i] == code)
        {
            bindings[i] = kNoKey;
        }
    }
}

String FunctionName(int index)
{
    // Same order as the binding table: index 1 is the entry IsLeftHanded reads, index 2 the one
    // SetInvertLook changes.
    static const char* const kNames[kCount] = {
        "Walk",        "Strafe",        "Pitch",    "Turn",         "AllowLook",    "Sprint",
        "PrimaryFire", "SecondaryFire", "Action",   "SelectWeapon", "GrenadeThrow", "SpecialItem",
        "Reload",      "StanceChange",  "ZoomMode", "Zoom",         "Select",       "Start"};
    return index >= 0 && index < kCount ? String(kNames[index]) : String();
}
bool KeyBinding::EqualsName(const String& text) const
{
    const String name = GetName();
    return name.GetLength() == text.GetLength() && name.EqualsNoCase(text);
}

void GetEntries(KeyBinding table[kCount], KeyBinding* entries[kCount])
{
    for (int i = 0; i < kCount; ++i)
    {
        entries[i] = &table[i];
    }
}

} // namespace ControllerBindings
