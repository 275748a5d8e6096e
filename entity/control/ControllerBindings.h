#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The pad key codes by name and the 18-entry binding table of the controller functions (PadKeys::Action), as a player
// profile stores it: the default layout, the left-handed mirror, the inverted look and unbinding. Key names compare
// without regard to case. The pad controllers and the menus read the keys through PadKeys.
namespace ControllerBindings
{
constexpr int kCount = 18;
constexpr int32_t kNoKey = -1;
constexpr int32_t kInvalidKey = -2;

// The name of a key code; the empty text for a code without one.
String KeyCodeToName(int32_t code);
// The code of a key name; kInvalidKey for an unknown name.
int32_t KeyNameToCode(const String& name);
// The code of a key name of a dialog's control list ("JOY_SELECT", "JOY_CROSS", ...): the name in upper case compared
// exactly (no blanks removed); kNoKey for any other name.
int32_t MenuListKeyToCode(const String& name);
// The other side's counterpart of a code (L1 and R1, the two sticks' axes, ...); other codes stay.
int32_t Mirror(int32_t code);

void SetDefaults(int32_t bindings[kCount]);
// Binding 1 (strafe) is not the left stick's X axis.
bool IsLeftHanded(const int32_t bindings[kCount]);
// Mirrors every binding when the table's handedness differs from leftHanded.
void SetLeftHanded(int32_t bindings[kCount], bool leftHanded);
// The pitch binding (2) becomes negative when inverting, positive otherwise.
void SetInvertLook(int32_t bindings[kCount], bool invert);
// Every binding of exactly that code becomes unbound.
void Unbind(int32_t bindings[kCount], int32_t code);
// "Walk", "Strafe", ... "Start" by index; the empty text for any other index.
String FunctionName(int index);

// One entry of a binding table: a key code, set and read by code or by name.
struct KeyBinding
{
    int32_t mCode = kNoKey;

    void Set(int32_t code) { mCode = code; }
    // An unknown name gives kInvalidKey.
    void SetName(const String& name) { mCode = KeyNameToCode(name); }
    String GetName() const { return KeyCodeToName(mCode); }
    // The key's name against a text, without regard to case.
    bool EqualsName(const String& text) const;
    void Mirror() { mCode = ControllerBindings::Mirror(mCode); }
};
static_assert(sizeof(KeyBinding) == sizeof(int32_t), "a binding table is its codes");

// The addresses of the table's entries in index order, to change them one by one.
void GetEntries(KeyBinding table[kCount], KeyBinding* entries[kCount]);
} // namespace ControllerBindings
