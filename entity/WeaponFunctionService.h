#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class Entity;
class SoundResource;

// One fire mode of a carried weapon as the actor's weapon list uses it: its resource's values (type, clip size,
// whether it shares the primary's ammunition, its grab and stow sounds, the spare capacity for its owner's kind),
// its clip and spare counts, and the resets the list applies. weapons/ implements it (WeaponFunctionInstance, which
// derives from it); the entity tests use a fake. Counted like every object; main thread only.
class WeaponFunctionService : public CoreObject
{
    DROVMARK_DECLARE_CLASS(WeaponFunctionService)

public:
    // The fire mode's type number (the weapon type table's id; 13 is the hand grenade).
    virtual int32_t GetType() = 0;
    virtual int32_t GetClipSize() = 0;
    // A secondary fire mode that draws on the primary's clip and spare pool.
    virtual bool SharesPrimaryAmmo() = 0;
    // The spare pool's limit for the owner: its number of clips for the owner's kind times the clip size.
    virtual int32_t GetSpareCapacity() = 0;
    virtual SoundResource* GetGrabSound() = 0;
    virtual SoundResource* GetStowSound() = 0;

    virtual int32_t GetClipCount() = 0;
    virtual void SetClipCount(int32_t rounds) = 0;
    virtual int32_t GetSpareAmmo() = 0;
    // Fills the clip up to its size first, then the spare pool up to its capacity; the rounds taken.
    virtual int32_t AddAmmo(int32_t rounds) = 0;
    // Adds up to that many rounds to the spare pool within its capacity; the rounds taken (0 for a negative request).
    virtual int32_t AddSpareAmmo(int32_t rounds) = 0;

    virtual bool IsReloading() = 0;
    virtual bool IsFiring() = 0;
    // Shots fired since the fire mode was made; the pad rumbles when it moves.
    virtual int32_t GetShotCount() = 0;
    // Ready to fire again; with finish set a pending reload completes at once.
    virtual void Activate(bool finish) = 0;
    virtual void FinishReload() = 0;
    virtual void StopFiring() = 0;
    // Back to the initial state, as when its weapon enters a list.
    virtual void Reset() = 0;
    virtual void SetOwner(Entity* owner) = 0;
    // What the AI hears of its shots: the game time of the last shot (far in the past before the first), the
    // loudness and the inner and outer radius of the sound.
    virtual float GetLastFireTime() { return -1e30f; }
    virtual float GetSoundSignature() { return 0.0f; }
    virtual float GetSoundInnerRadius() { return 0.0f; }
    virtual float GetSoundOuterRadius() { return 0.0f; }
};
