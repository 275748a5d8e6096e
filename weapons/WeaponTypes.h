#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The weapon type and ammunition type codes and their fixed names, looked up both ways, and the two enumeration
// attribute types ("EWPT", "EAMT") through which resources hold them. Names match ignoring case over their whole
// length; each table is searched in its own entry order and the first match wins. The code 0 is no weapon type, and
// the ammunition "Default": it has a name, but reading it from a name counts as not found, so an "EAMT" attribute
// cannot be set to "Default" from text. Unknown names give 0 and false, unknown codes the empty name and false;
// nothing is reported.

constexpr uint32_t kTypeCodeWeaponType = 0x45575054u; // "EWPT"
constexpr uint32_t kTypeCodeAmmoType = 0x45414D54u;   // "EAMT"

bool WeaponTypeFromName(const String& name, int32_t& code);
bool WeaponTypeToName(int32_t code, String& name);
// The shared name (the shared empty string for an unknown code).
const String& GetWeaponTypeName(int32_t code);

bool AmmoTypeFromName(const String& name, int32_t& code);
bool AmmoTypeToName(int32_t code, String& name);

// The first-person animation family of a weapon type: 2 knives, 1 pistols and the SMG, 3 chain gun and squad cannon,
// 0 the others.
int GetWeaponAnimationClass(int32_t code);

// The text conversions of the two attribute types (EnumerationAttribute's pair of functions): a name that the lookup
// does not accept leaves the attribute unchanged, and a code without a name writes the empty text and fails.
bool ParseWeaponTypeAttribute(const String& text, int32_t& value);
bool PrintWeaponTypeAttribute(int32_t value, String& text);
bool ParseAmmoTypeAttribute(const String& text, int32_t& value);
bool PrintAmmoTypeAttribute(int32_t value, String& text);
