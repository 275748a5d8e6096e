#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class Entity;
class MuzzleFlashInstance;
class PostProcessPreset;
class SoundResource;
struct Matrix4x4;

// The kick of a fire mode's last shots: how far it throws the aim (heading, pitch, radians) and how much of that is
// still left (0 to 1 on each axis).
struct FireModeRecoil
{
    float mKickHeading = 0.0f;
    float mKickPitch = 0.0f;
    float mProgressHeading = 0.0f;
    float mProgressPitch = 0.0f;
};

// The zoom of a scoped fire mode, as its resource gives it: the reflex-scope flag, the factor it starts at and the
// factor it grows to in the seconds of its duration, and the sound a sniper scope makes when it is raised.
struct FireModeZoom
{
    bool mReflexScope = false;
    float mStart = 1.5f;
    float mMax = 3.0f;
    float mDuration = 0.0f;
    SoundResource* mSound = nullptr;
};

// One fire mode of a carried weapon as the actor's weapon list and weapon use see it: its resource's values (type,
// clip size, whether it shares the primary's ammunition, whether it is the primary one or must be armed, its grab,
// stow and cock sounds, the spare capacity for its owner's kind), its clip and spare counts, its trigger, reloads and
// queued shots, and the resets the list applies. weapons/ implements it (WeaponFunctionInstance, which
// derives from it); the entity tests use a fake. Counted like every object; main thread only.
class WeaponFunctionService : public CoreObject
{
    DROVMARK_DECLARE_CLASS(WeaponFunctionService)

public:
    // The fire mode's type number (the weapon type table's id; 13 is the hand grenade).
    virtual int32_t GetType() = 0;
    virtual int32_t GetClipSize() = 0;
    // How far its shots reach, metres; 0 for a fire mode that keeps no range.
    virtual float GetRange() { return 0.0f; }
    // A secondary fire mode that draws on the primary's clip and spare pool.
    virtual bool SharesPrimaryAmmo() = 0;
    // The spare pool's limit for the owner: its number of clips for the owner's kind times the clip size.
    virtual int32_t GetSpareCapacity() = 0;
    virtual SoundResource* GetGrabSound() = 0;
    virtual SoundResource* GetStowSound() = 0;
    virtual SoundResource* GetCockGunSound() = 0;
    // The fire mode on the primary buttons (fire and reload); any other uses the secondary ones.
    virtual bool IsPrimary() = 0;
    // It must be armed (made ready) before it fires.
    virtual bool RequiresArming() = 0;

    virtual int32_t GetClipCount() = 0;
    virtual void SetClipCount(int32_t rounds) = 0;
    virtual int32_t GetSpareAmmo() = 0;
    // Fills the clip up to its size first, then the spare pool up to its capacity; the rounds taken.
    virtual int32_t AddAmmo(int32_t rounds) = 0;
    // Adds up to that many rounds to the spare pool within its capacity; the rounds taken (0 for a negative request).
    virtual int32_t AddSpareAmmo(int32_t rounds) = 0;

    virtual bool IsReloading() = 0;
    // A shot is in progress (the trigger engaged with rounds in the clip, or the last shot not over): no reload
    // starts meanwhile.
    virtual bool IsFiring() = 0;
    virtual bool IsArmed() = 0;
    virtual bool IsBlocked() = 0;
    // Where its shots leave the weapon, in the holder's space.
    virtual Vector3 GetMuzzlePoint() = 0;
    // The holder's fire input, every frame: fires while pressed and allowed and not busy; a release ends a burst.
    virtual void SetTrigger(bool pressed, bool allowed) = 0;
    // Into the reloading state; nothing when it reloads already.
    virtual void StartReload() = 0;
    // A shot for its next update, as an animation's fire event asks; a non-zero entry reloads first on an empty clip.
    virtual void QueueShot(uint8_t entry) = 0;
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
    // How fast the holder moves with the fire mode in hand, for a playable character (1 to 4; 0 none): 1 here.
    virtual float GetMovementFactor(int) { return 1.0f; }
    // The first-person view's hold on the muzzle: placed at the matrix in world space (rows right, direction, up,
    // position), with placed set the fire mode counts as placed from the view; and its muzzle-flash instance, null
    // without one.
    virtual void SetMuzzleTransform(bool placed, const Matrix4x4& matrix)
    {
        (void)placed;
        (void)matrix;
    }
    virtual MuzzleFlashInstance* GetMuzzleFlash() { return nullptr; }
    // The muzzle transform its shots leave from (rows right, direction, up, position): read by the online game from
    // an owner's weapon and written into a remote copy's, so that remote shots leave where the owner's did. False
    // and nothing for a fire mode that keeps none.
    virtual bool GetMuzzleMatrix(Matrix4x4& matrix)
    {
        (void)matrix;
        return false;
    }
    virtual void SetMuzzleMatrix(const Matrix4x4& matrix) { (void)matrix; }

    // What the first-person view reads and sets: the resource's weapon class number (the hands lag behind the view
    // by it), the recoil of the last shots, the zoom settings, whether shots leave from the camera rather than the
    // muzzle ("FireFromCamera"), and the transform the view aims the fire mode by.
    virtual int32_t GetWeaponClass() { return 0; }
    virtual FireModeRecoil GetRecoil() { return FireModeRecoil(); }
    virtual FireModeZoom GetZoom() { return FireModeZoom(); }
    virtual bool FiresFromCamera() { return false; }
    virtual void SetTransform(const Matrix4x4&) {}
    // The frame its shots leave by (rows side, forward, up, origin), which a vehicle's or turret's weapon nodes turn
    // along the aim; the identity and nothing kept here.
    virtual Matrix4x4 GetFireTransform() { return Matrix4x4::Identity; }
    virtual void SetFireTransform(const Matrix4x4&) {}

    // What the first-person view's firing, reloading and grenades read and set: a reload exchanges the whole clip
    // ("Clip based reload"; otherwise rounds go in one by one and the reload may stop early), two reload animations
    // alternate by the clips left ("Double trouble clip"), a semi-automatic fire mode ("Single shot"), the sound a
    // cooked grenade beeps with (null: silent), the fuse time of its projectile (0 without one), the fuse a thrown
    // projectile takes, and the round-by-round reload step (rounds from the spare pool into the clip).
    virtual bool ReloadsWholeClip() { return true; }
    virtual bool AlternatesReloads() { return false; }
    virtual bool IsSingleShot() { return false; }
    virtual SoundResource* GetCountdownSound() { return nullptr; }
    virtual float GetProjectileFuseTime() { return 0.0f; }
    virtual void SetThrowFuse(float seconds) { (void)seconds; }
    virtual void InsertRounds(int32_t rounds) { (void)rounds; }
    // The ammunition type of the rounds it fires (1 bullets, 2 heavy bullets, 3 grenades, 4 missiles, ...); 0 none.
    virtual int32_t GetAmmunitionType() { return 0; }
    // What the player's HUD state and screen effects take from the fire mode: the icon the HUD shows for the weapon,
    // the state word the HUD reads, and the screen filters of its first-person filter and of its zoom; null or 0
    // where it has none.
    virtual CoreObject* GetHudIcon() { return nullptr; }
    virtual uint32_t GetHudStateWord() { return 0; }
    virtual PostProcessPreset* GetFilterOverlay() { return nullptr; }
    virtual PostProcessPreset* GetZoomOverlay() { return nullptr; }
};
