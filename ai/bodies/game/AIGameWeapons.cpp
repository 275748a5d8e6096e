/*
 * Forwards each question about AI weapons through a function pointer in one shared record, so the
 * bodies need no knowledge of the weapon classes behind it.
 */
#include "ai/bodies/game/AIGameWeapons.h"

namespace AIGameWeapons
{

namespace
{

Hooks sHooks;

} // namespace

void Install(const Hooks& hooks)
{
    // Replaces the whole record, so a hook left null in the new one is removed.
    sHooks = hooks;
}

bool IsInstalled()
{
    // One hook is enough for true, which is why each call below still tests its own pointer.
    return sHooks.mBuild != nullptr || sHooks.mWeaponSlot != nullptr || sHooks.mCreateInterfaces != nullptr ||
           sHooks.mFireModeOf != nullptr;
}

void Build(Actor* actor, WeaponFunctionInstance* primary, WeaponFunctionInstance* secondary,
           Array<Counted<AIWeaponInterface>>& weapons)
{
    // Without the hook the caller's array is left untouched, not emptied.
    if (sHooks.mBuild != nullptr)
    {
        sHooks.mBuild(actor, primary, secondary, weapons);
    }
}

int32_t GetWeaponSlot(const AIWeaponInterface* weapon)
{
    return sHooks.mWeaponSlot != nullptr && weapon != nullptr ? sHooks.mWeaponSlot(weapon) : -1;
}

void CreateInterfaces(WeaponFunctionService* primary, WeaponFunctionService* secondary,
                      Array<Counted<CoreObject>>& interfaces)
{
    if (sHooks.mCreateInterfaces != nullptr)
    {
        sHooks.mCreateInterfaces(primary, secondary, interfaces);
    }
}

WeaponFunctionService* GetFireMode(CoreObject* interface)
{
    return sHooks.mFireModeOf != nullptr && interface != nullptr ? sHooks.mFireModeOf(interface) : nullptr;
}

} // namespace AIGameWeapons
