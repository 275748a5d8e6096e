#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"

#include <cstdint>

class Actor;
class AIWeaponInterface;
class CoreObject;
class WeaponFunctionInstance;
class WeaponFunctionService;

// What the game's bodies ask of the game's AI weapons: the AI weapons an actor gets for a weapon it receives, the
// actor weapon slot an AI weapon fires through, and the interfaces and fire modes the mounted guns trade. The AI
// weapons' registration installs them; until it does an actor gets no AI weapons and a weapon has no slot (-1).
// Main thread only.
namespace AIGameWeapons
{

struct Hooks
{
    void (*mBuild)(Actor* actor, WeaponFunctionInstance* primary, WeaponFunctionInstance* secondary,
                   Array<Counted<AIWeaponInterface>>& weapons) = nullptr;
    int32_t (*mWeaponSlot)(const AIWeaponInterface* weapon) = nullptr;
    void (*mCreateInterfaces)(WeaponFunctionService* primary, WeaponFunctionService* secondary,
                              Array<Counted<CoreObject>>& interfaces) = nullptr;
    WeaponFunctionService* (*mFireModeOf)(CoreObject* interface) = nullptr;
};

// Installs the hooks (a record of nulls removes them).
void Install(const Hooks& hooks);
// Whether any hook is installed.
bool IsInstalled();

void Build(Actor* actor, WeaponFunctionInstance* primary, WeaponFunctionInstance* secondary,
           Array<Counted<AIWeaponInterface>>& weapons);
int32_t GetWeaponSlot(const AIWeaponInterface* weapon);
void CreateInterfaces(WeaponFunctionService* primary, WeaponFunctionService* secondary,
                      Array<Counted<CoreObject>>& interfaces);
WeaponFunctionService* GetFireMode(CoreObject* interface);

} // namespace AIGameWeapons
