#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "entity/core/Entity.h"
#include "online/session/DelayedAction.h"

#include <cstdint>

class Actor;
class Pickup;
class WeaponPickupInstance;
class WeaponPickupResource;

// A pickup a client's actor took before the host said so: the client hid the pickup at once and keeps what it took
// here until the host's event for the pickup confirms it (Apply gives the effect) or the record falls due (Execute
// undoes the prediction and the pickup comes back). The network system's delayed-action queue owns the records; the
// pickup is the object FindDelayedAction looks for. Main thread only.
class DelayedPickupEvent : public DelayedAction
{
public:
    DelayedPickupEvent(float dueTime, Entity* pickup, Actor* actor);
    ~DelayedPickupEvent() override;

    // Gives the pickup's effect to the actor; the host confirmed the touch.
    virtual void Apply() = 0;
    const void* GetObject() const override { return mPickup.Get(); }
    Entity* GetPickup() const { return mPickup.Get(); }
    Actor* GetActor() const { return mActor.Get(); }

protected:
    Counted<Entity> mPickup;
    Counted<Actor> mActor;
};

// A health pickup's amount, in per cent, when it was taken.
class DelayedHealthPickup : public DelayedPickupEvent
{
public:
    DelayedHealthPickup(float dueTime, Entity* pickup, Actor* actor, float amount);
    // The pickup respawns: full again and shown.
    void Execute() override;
    // The actor's health becomes the amount; the host's event sets its own value right after.
    void Apply() override;

private:
    float mValue;
};

// An ammunition or hand-grenade pickup's amount when it was taken.
class DelayedAmmoPickup : public DelayedPickupEvent
{
public:
    DelayedAmmoPickup(float dueTime, Entity* pickup, Actor* actor, int32_t amount);
    // The pickup is shown again, with the amount it held.
    void Execute() override;
    // The actor takes the rounds for the pickup's weapon type.
    void Apply() override;

protected:
    int32_t mValue;
};

class DelayedGrenadePickup : public DelayedAmmoPickup
{
public:
    using DelayedAmmoPickup::DelayedAmmoPickup;
    void Apply() override;
};

// A weapon pickup's offer when it was taken (its resource and rounds) and what the actor decided (0 ammunition only,
// 1 a new weapon, 2 the exchange for its current weapon). A client's touch changes only the pickup, never the actor's
// weapons, so the undo gives the pickup its offer back; the confirmation gives the actor what the pickup gives.
class DelayedWeaponPickup : public DelayedPickupEvent
{
public:
    DelayedWeaponPickup(float dueTime, WeaponPickupInstance* pickup, Actor* actor, int32_t mode);
    ~DelayedWeaponPickup() override;
    void Execute() override;
    void Apply() override;

private:
    WeaponPickupInstance* GetWeaponPickup() const;

    int32_t mMode;
    Counted<WeaponPickupResource> mResource;
    Array<int32_t> mAmmo;
};
