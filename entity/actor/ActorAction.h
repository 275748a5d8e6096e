#pragma once

#include "base/containers/String.h"

class Entity;
struct Vector3;

// What a humanoid does for a while in place of its ordinary behaviour (a close-combat blow, manning a gun, using a
// level object): the humanoid holds at most one, advances it every frame and deletes it when Update answers false,
// and asks its gates before firing, moving, turning, changing stance, taking damage and playing hit reactions. The
// controllers ask the input gates while they fill the control state. Each gate's default is written here; a
// concrete action answers Update, AllowsFiring, GetWantedWeaponIndex and End itself. Not a registered class; owned by
// whoever holds it. An action that overrides no gate blocks the move stick, the buttons, weapon selection, stance
// changes and turning, and allows control, damage and both hit reactions. Main thread only.
class ActorAction
{
public:
    virtual ~ActorAction() = default;

    // Advances the action; false once it has ended.
    virtual bool Update(float dt) = 0;
    // The animation set the actor uses while the action runs; empty for its own.
    virtual String GetAnimationSetName() { return String(); }
    virtual bool AllowsFiring(int fireMode) = 0;
    // True when the action took the event.
    virtual bool HandleAnimationEvent(const String&, bool) { return false; }
    // May change the movement of the frame; nothing here.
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
    virtual bool IsInterruptible(Entity*) { return false; }
    virtual float GetSpeedFactor() { return 1.0f; }
    // The weapon the actor holds while the action runs.
    virtual int GetWantedWeaponIndex() = 0;
    virtual bool UsesAnimationSet() { return true; }
    virtual void End() = 0;

    bool IsActive() const { return mActive; }

protected:
    ActorAction() = default;

    bool mActive = true;
};
