// The third-person humanoid's side of the weapon pickups: what a pickup would give it, and taking a weapon, in place
// of the current one when every slot is used.

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"

namespace
{
// The ammunition types whose fired rounds a player's view counts.
constexpr int32_t kAmmunitionBullet = 1;
constexpr int32_t kAmmunitionHeavyBullet = 2;
constexpr int32_t kAmmunitionGrenade = 3;
constexpr int32_t kAmmunitionMissile = 4;

const char kPickedWeaponClassName[] = "ActorWeaponInstance";
const char kPickedWeaponResourceClassName[] = "WeaponResource";
// The sound kinds of the weapon the humanoid holds, cut when it takes another.
constexpr uint32_t kWeaponSoundKinds = 4;

} // namespace

// A carried weapon of the same name settles the answer alone; the free slot and the swap are
// looked at only when no carried weapon matches.
bool ThirdPersonHumanoidActor::EvaluateWeaponPickup(Entity* pickup, const String& weaponName,
                                                    const Array<int32_t>& ammo, const ControlState& control,
                                                    int& reason)
{
    // Leaves before reason is written, so the caller finds its own earlier value in it.
    if (!mUseWeaponPickups)
    {
        return false;
    }
    reason = 3;
    for (int i = 0; i < GetWeaponCount(); ++i)
    {
        WeaponInstanceService* weapon = GetWeapon(i);
        if (weapon == nullptr || !(weapon->GetResourceName() == weaponName))
        {
            continue;
        }
        // A weapon it carries already: the pickup is a source of ammunition.
        for (int k = 0; k < weapon->GetFireModeCount() && k < ammo.GetCount(); ++k)
        {
            WeaponFunctionService* mode = weapon->GetFireMode(k);
            // Rounds on offer and fire modes pair up by index. An offer of {0, 30} skips mode 0
            // and gives reason 0 if mode 1 holds 60 of 90 spare rounds; at 90 of 90 the reason
            // stays 3.
            if (ammo[k] > 0 && mode != nullptr && mode->GetSpareAmmo() < mode->GetSpareCapacity())
            {
                reason = 0;
                break;
            }
        }
        return reason != 3;
    }
    if (HasFreeWeaponSlot())
    {
        reason = 1;
    }
    else if (control.mUseButton.IsPressed() && pickup != nullptr)
    {
        // Only the hook's yes or no counts here; the place it fills in is thrown away.
        UsePlacement placement;
        if (pickup->InteractionHook3(this, placement))
        {
            reason = 2;
        }
    }
    return reason != 3;
}

// Returns the name of the weapon given up, or an empty string when none was displaced or the new
// one could not be made. droppedAmmo is rewritten only in the first case, so the caller must not
// read it after an empty answer.
String ThirdPersonHumanoidActor::TakeWeapon(const String& name, const Array<int32_t>& ammo, Array<int32_t>& droppedAmmo)
{
    CancelSoundsOfKind(kWeaponSoundKinds);
    ObjectDatabase* database = gGlobalContext.mDatabase;
    ClassDescriptor* resourceClass = ClassRegistry::FindClass(String(kPickedWeaponResourceClassName));
    CoreObject* resource = database != nullptr && resourceClass != nullptr
                               ? database->FindObject(resourceClass, name, String(), true)
                               : nullptr;
    ClassDescriptor* weaponClass = ClassRegistry::FindClass(String(kPickedWeaponClassName));
    WeaponInstanceService::EnsureClassRegistered();
    if (resource == nullptr || weaponClass == nullptr ||
        !weaponClass->IsKindOf(&WeaponInstanceService::StaticClassDescriptor))
    {
        return String();
    }
    AddToDatabaseInitCallback callback(database);
    Counted<WeaponInstanceService> weapon(
        RttiCast<WeaponInstanceService>(ClassRegistry::CreateObject(weaponClass, callback)));
    if (weapon == nullptr)
    {
        return String();
    }
    weapon->Setup(resource, this, database);
    weapon->SetName(name);

    String dropped;
    // Read before the insertion, which puts the new weapon one place after this index, so it still
    // names the old weapon when DropWeapon runs.
    const int previous = GetCurrentWeaponIndex();
    if (WeaponInstanceService* displaced = InsertPickedWeapon(weapon.Get()))
    {
        // The name and the rounds must be read before DropWeapon, because displaced is a plain
        // pointer that holds no reference.
        dropped = displaced->GetResourceName();
        droppedAmmo.Clear(true);
        for (int k = 0; k < displaced->GetFireModeCount(); ++k)
        {
            WeaponFunctionService* mode = displaced->GetFireMode(k);
            // A mode that draws on the primary's ammunition reports 0, or the same rounds would be
            // handed over twice. A weapon with 12 in the clip and 48 spare whose second mode
            // shares them gives {60, 0}.
            const bool own = mode != nullptr && (k == 0 || !mode->SharesPrimaryAmmo());
            droppedAmmo.Add(own ? mode->GetClipCount() + mode->GetSpareAmmo() : 0);
        }
        DropWeapon(previous);
        UpdateWeapons(previous);
    }
    // Entries of 0 or less add nothing, and modes beyond the end of the list get nothing from the
    // pickup.
    for (int k = 0; k < weapon->GetFireModeCount() && k < ammo.GetCount(); ++k)
    {
        WeaponFunctionService* mode = weapon->GetFireMode(k);
        if (mode != nullptr && ammo[k] > 0)
        {
            (void)mode->AddAmmo(ammo[k]);
        }
    }
    return dropped;
}

// The weapon returned has lost its owner but has not been taken out of the list here; TakeWeapon
// does that with DropWeapon.
WeaponInstanceService* ThirdPersonHumanoidActor::InsertPickedWeapon(WeaponInstanceService* weapon)
{
    if (weapon == nullptr)
    {
        return nullptr;
    }
    // Asked before the insertion, since the new weapon itself uses up a slot.
    const bool full = !HasFreeWeaponSlot();
    (void)InsertWeapon(weapon, full ? GetCurrentWeaponIndex() + 1 : -1);
    // The hand grenade has a place of its own beside three weapons. With the grenade and three
    // weapons held, the insertion makes 5, which exceeds 4, so the current weapon has to go; with
    // two weapons it makes 4 and nothing is displaced.
    const int limit = HoldsGrenadeSlot() ? 4 : 3;
    const int current = GetCurrentWeaponIndex();
    if (GetWeaponCount() <= limit || current < 0 || current >= GetWeaponCount())
    {
        return nullptr;
    }
    WeaponInstanceService* displaced = GetWeapon(current);
    // A player's view keeps count of the rounds the weapons he gave up had fired, by their first fire mode's
    // ammunition.
    FirstPerson* view = FirstPerson::FindForActor(this);
    WeaponFunctionService* first = displaced->GetFireModeCount() > 0 ? displaced->GetFireMode(0) : nullptr;
    if (view != nullptr && first != nullptr)
    {
        const int32_t fired = first->GetShotCount();
        int32_t bullets = view->GetFiredBullets();
        int32_t grenades = view->GetFiredGrenades();
        int32_t missiles = view->GetFiredMissiles();
        switch (first->GetAmmunitionType())
        {
            case kAmmunitionBullet:
            case kAmmunitionHeavyBullet:
                bullets += fired;
                break;
            case kAmmunitionGrenade:
                grenades += fired;
                break;
            case kAmmunitionMissile:
                missiles += fired;
                break;
            default:
                break;
        }
        // The three counts are written together, so those the switch left alone go back as they
        // were read.
        view->SetFiredRounds(bullets, grenades, missiles);
    }
    displaced->SetOwner(nullptr);
    return displaced;
}
