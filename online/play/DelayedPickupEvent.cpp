/*
 * Carries out or takes back a pickup that was predicted on a client. Every record keeps the pickup
 * and the actor, and each method casts or tests them again when it runs, since either may read as
 * null by then; it then does nothing. Execute touches the pickup alone, while Apply gives the
 * actor its share. Grenades inherit the ammunition record's Execute and replace only Apply.
 */
#include "online/play/DelayedPickupEvent.h"

#include "entity/actor/Actor.h"
#include "render/texture/Texture.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/PickupResource.h"
#include "weapons/pickups/WeaponPickup.h"

DelayedPickupEvent::DelayedPickupEvent(float dueTime, Entity* pickup, Actor* actor)
    : DelayedAction(dueTime), mPickup(pickup), mActor(actor)
{
}

DelayedPickupEvent::~DelayedPickupEvent() = default;

DelayedHealthPickup::DelayedHealthPickup(float dueTime, Entity* pickup, Actor* actor, float amount)
    : DelayedPickupEvent(dueTime, pickup, actor), mValue(amount)
{
}

void DelayedHealthPickup::Execute()
{
    if (auto* pickup = RttiCast<PickupHealth>(mPickup.Get()))
    {
        pickup->Respawn();
    }
}

void DelayedHealthPickup::Apply()
{
    if (Actor* actor = mActor.Get())
    {
        actor->SetHealth(mValue);
    }
}

DelayedAmmoPickup::DelayedAmmoPickup(float dueTime, Entity* pickup, Actor* actor, int32_t amount)
    : DelayedPickupEvent(dueTime, pickup, actor), mValue(amount)
{
}

void DelayedAmmoPickup::Execute()
{
    auto* pickup = RttiCast<Pickup>(mPickup.Get());
    if (pickup == nullptr)
    {
        return;
    }
    pickup->Respawn();
    // The amount is written after Respawn, so the recorded one is what remains: a pickup taken
    // with 7 rounds offers 7 again.
    if (auto* ammo = RttiCast<PickupAmmo>(pickup))
    {
        ammo->SetAmount(mValue);
    }
    else if (auto* grenades = RttiCast<PickupHandGrenades>(pickup))
    {
        grenades->SetAmount(mValue);
    }
}

void DelayedAmmoPickup::Apply()
{
    auto* pickup = RttiCast<PickupAmmo>(mPickup.Get());
    if (pickup != nullptr && mActor)
    {
        PickupResource* resource = pickup->GetResource();
        // A pickup without a resource still gives its rounds, only with no HUD texture.
        mActor->TakeAmmo(pickup->GetWeaponType(), mValue, resource != nullptr ? resource->mHudTexture.Get() : nullptr);
    }
}

void DelayedGrenadePickup::Apply()
{
    auto* pickup = RttiCast<PickupHandGrenades>(mPickup.Get());
    if (pickup != nullptr && mActor)
    {
        PickupResource* resource = pickup->GetResource();
        mActor->TakeHandGrenades(mValue, resource != nullptr ? resource->mHudTexture.Get() : nullptr);
    }
}

DelayedWeaponPickup::DelayedWeaponPickup(float dueTime, WeaponPickupInstance* pickup, Actor* actor, int32_t mode)
    : DelayedPickupEvent(dueTime, pickup, actor), mMode(mode)
{
    // A negative mode records no offer. Execute and Apply both refuse such a record by its mode.
    if (mode >= 0 && pickup != nullptr)
    {
        mResource.Reset(pickup->GetResource());
        mAmmo = pickup->GetAmmo();
    }
}

DelayedWeaponPickup::~DelayedWeaponPickup() = default;

WeaponPickupInstance* DelayedWeaponPickup::GetWeaponPickup() const
{
    return RttiCast<WeaponPickupInstance>(mPickup.Get());
}

void DelayedWeaponPickup::Execute()
{
    if (WeaponPickupInstance* pickup = GetWeaponPickup(); pickup != nullptr && mMode >= 0 && mMode <= 2)
    {
        pickup->RestoreOffer(mResource.Get(), mAmmo);
    }
}

void DelayedWeaponPickup::Apply()
{
    // The pickup offers again what the actor took, and gives it as the host decided: the weapon, its rounds or the
    // exchange, with the pickup left as the give leaves it.
    WeaponPickupInstance* pickup = GetWeaponPickup();
    if (pickup == nullptr || !mActor || mMode < 0 || mMode > 2 || !mResource)
    {
        return;
    }
    // The touch has changed the pickup, so the recorded offer goes back before GiveTo works on it.
    pickup->RestoreOffer(mResource.Get(), mAmmo);
    pickup->GiveTo(mActor.Get(), mMode);
}
