#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "entity/actor/ActorAction.h"

#include <memory>

class Actor;
class Entity;
class FirstPerson;

// The blow a soldier strikes with its weapon when a takedown is not possible: while it runs the victim is held where
// it stood, and at the animation's "Melee Damage" the nearest third-person humanoid in range in front of the
// attacker's eyes takes the current weapon's close-combat damage (PerformMeleeStrike), which ends the action. Only
// an attacker that is not the local player may be interrupted. Holds attacker, victim and the attacker's view
// counted; Create marks the special-attack state of the attacker and of its view, End (also run by the destructor)
// clears it. Main thread only.
class MeleeStrikeAction : public ActorAction
{
public:
    // The weapon data the strike uses when the weapon's resource gives none.
    static constexpr float kDefaultDamage = 40.0f;
    static constexpr float kDefaultRange = 1.8f;
    // The attacker's animation state bit while a special attack runs, and the variable the blow's variant sits in.
    static constexpr uint32_t kStateSpecialAttack = 0x40000;
    static constexpr int kSpecialAttackVariantVariable = 18;

    static std::unique_ptr<MeleeStrikeAction> Create(Actor* attacker, Entity* victim);
    ~MeleeStrikeAction() override;

    // Holds the victim at its starting place and points the view's aim at it; answers whether the action still runs.
    bool Update(float dt) override;
    bool AllowsFiring(int) override { return false; }
    // "Melee Damage" (in any letter case) strikes and ends the action.
    bool HandleAnimationEvent(const String& name, bool fromHands) override;
    bool IsInterruptible(Entity* by) override;
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    void End() override;

    Actor* GetAttacker() const { return mAttacker.Get(); }
    Entity* GetVictim() const { return mVictim.Get(); }

private:
    MeleeStrikeAction() = default;

    Counted<Actor> mAttacker;
    Counted<Entity> mVictim;
    Counted<FirstPerson> mAttackerView;
    int mWeaponIndex = -1;
    Vector3 mVictimPosition;
};

// Strikes the nearest ThirdPersonHumanoidActor (that class exactly) whose body the line from the attacker's eyes
// towards it, range long, touches: a head-zone hit of the damage is queued for the frame's hit processing. Nothing
// when none is found, or while no entity manager or hit queue is installed. Answers the entity struck, or null.
Entity* PerformMeleeStrike(Actor* attacker, float range, float damage);
