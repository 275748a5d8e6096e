#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"

#include <cstdint>

class Actor;
class AIWeaponInterface;
class CoreObject;
class WeaponFunctionInstance;
class WeaponFunctionService;

// What the AI makes of a weapon, by the weapon type code of its fire modes: the fixed fire-mode names of each type
// (which pickups report, so that the AI can tell whether a pickup supplies its fire modes) and the AI weapons an actor
// gets for a weapon it receives, each with its ranges, burst lengths, fire button and turning flag. The names are built
// once and kept until exit; the AI weapons are made by class name ("AIWeaponGun", "AIWeaponGrenade", "AIWeaponRocket",
// "AIWeaponMelee"), so a program without those classes makes none. Main thread only.
namespace AIWeaponTypes
{

constexpr int kFireModeNameCount = 30;

// The fire-mode name of an index below kFireModeNameCount, in the table's order ("melee" first); the empty name
// outside it.
const String& GetFireModeName(int index);

} // namespace AIWeaponTypes

// Empties the list, then appends the type's fire-mode names in order; true for the types 2 to 30 (some of which have
// no names), false for any other (the list stays empty).
bool GetFireModeNames(int32_t weaponType, Array<String>& names);

// Appends to the list the AI weapons of the primary fire mode's weapon type, bound to the actor and the fire modes and
// configured as the table says; the secondary fire mode's AI weapon only when one is given, and the melee weapon of the
// types that have one last. Nothing without a primary fire mode or for a type without AI weapons.
void BuildAIWeapons(Actor* actor, WeaponFunctionInstance* primary, WeaponFunctionInstance* secondary,
                    Array<Counted<AIWeaponInterface>>& weapons);

// The same for the fire modes of a weapon as the entities hand them over (AIMountedWeaponService): the actor is the
// primary fire mode's holder. Fire modes that are not the weapons library's give nothing.
void CreateInterfaces(WeaponFunctionService* primary, WeaponFunctionService* secondary,
                      Array<Counted<CoreObject>>& interfaces);
// The fire mode an AI weapon serves, null for any other object.
WeaponFunctionService* GetInterfaceFireMode(CoreObject* interface);
// The actor's weapon slot an AI weapon fires through (AIWeaponInterfaceZor::GetWeaponSlot), -1 for another kind.
int32_t GetAIWeaponSlot(const AIWeaponInterface* weapon);

// Hands the game's bodies (AIGameWeapons.h) the builder, the slots and the mounted guns' interfaces above, unless
// hooks are installed already.
void InstallAIWeaponHooks();
