#pragma once

#include "base/containers/String.h"
#include "base/math/Vector.h"

class Actor;

// What a humanoid does for a while in place of its own behaviour (a close-combat blow, manning an emplaced gun,
// vaulting, using a level object): the actor holds at most one, updates it every frame and deletes it when Update
// answers false, and asks its gates at its decision points (may it fire, move, turn, take damage, react to hits,
// which animation set and speed to use); the controllers ask the input gates while they fill the control state and
// always take the action's wanted weapon index. Every gate has a default; an action that overrides none blocks the
// move stick, the buttons, weapon selection, stance changes and turning, and allows control, damage and both hit
// reactions. Plain objects owned by their actor, not registered. Main thread only.
class ActorAction
{
public:
    virtual ~ActorAction() = default;

    // Runs the action for dt; false once it is over.
    virtual bool Update(float dt) = 0;
    // The animation set the actor uses while the action runs; empty for its own.
    virtual String GetAnimationSetName() { return String(); }
    virtual bool AllowsFiring(int fireMode) = 0;
    // An animation event, from the first-person model or the body; true when the action took it.
    virtual bool HandleAnimationEvent(const String&, bool) { return false; }
    // May change the movement delta the first-person view is about to apply.
    virtual void FilterMovement(Vector3&, float, float, bool, bool) {}
    virtual bool AllowsControl() { return true; }
    virtual bool AllowsMoveStick() { return false; }
    virtual bool AllowsButtons() { return false; }
    virtual bool AllowsFirstPersonButtons() { return AllowsButtons(); }
    virtual bool AllowsWeaponSelect() { return false; }
    virtual bool AllowsStanceChange() { return false; }
    virtual bool AllowsTurning() { return false; }
    virtual bool AllowsDamage(bool) { return true; }
    virtual bool AllowsHitReaction() { return true; }
    virtual bool AllowsHitAnimation() { return true; }
    // Whether a new close-combat attack of the actor may end this action.
    virtual bool IsInterruptible(Actor*) { return false; }
    // Replaces the actor's own speed factor while the action runs.
    virtual float GetSpeedFactor() { return 1.0f; }
    // The weapon index the actor holds while the action runs.
    virtual int GetWantedWeaponIndex() = 0;
    virtual bool UsesAnimationSet() { return true; }
    virtual void End() = 0;

    bool IsActive() const { return mActive; }

protected:
    bool mActive = true;
};
