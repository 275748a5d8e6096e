#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/humanoid/HumanoidActor.h"

#include <cstdint>

class FirstPerson;
class WorldNode;
struct SpeedMapping;

// The humanoid placed in levels: every AI soldier and every player's body. It turns the control state's walk input
// into what drives its animation (a speed through the current weapon's speed mapping, a direction, posture modes,
// turns on the spot, gestures) and sets how fast the animation plays; the walk animation's root motion moves it. The
// modes are entered from the control state and left by the animation ("Done"); the posture changes only when the
// animation asks "Idle", "Tactical" or "Combat". A turn the animation never acknowledges or ends is abandoned after
// 3 s.
//
// It also answers the pickups (health, ammunition, grenades, weapon slots), works out which usable objects it can
// use from its weapon's animation sets (mCanUse) and offers itself for close combat (mUsableAs 2), throws grenades
// and starts melee strikes from its controls, sets the detail thresholds of its bone groups by distance and carries
// linked objects along. Without a weapon speed mapping its speed variable is 0 in every mode and the AI's speed
// queries answer their defaults.
//
// Registered as "ThirdPersonHumanoidActor"; a HumanoidActorResource makes it. Main thread only.
class ThirdPersonHumanoidActor : public HumanoidActor
{
    DROVMARK_DECLARE_CLASS(ThirdPersonHumanoidActor)

public:
    // mMovementBits.
    static constexpr const char* kAIBodyClassName = "AIBodyHumanoidZor";
    static constexpr uint32_t kMoveReloading = 0x1;
    static constexpr uint32_t kMoveTurnWanted = 0x2;
    static constexpr uint32_t kMoveTurning = 0x4;
    static constexpr uint32_t kMoveForwardActive = 0x8;
    static constexpr uint32_t kMoveForwardMode = 0x10;
    static constexpr uint32_t kMoveStrafeActive = 0x20;
    static constexpr uint32_t kMoveStrafeMode = 0x40;
    static constexpr uint32_t kMoveGesture = 0x80;
    // Posture (alert) modes.
    static constexpr int32_t kAlertIdle = 0;
    static constexpr int32_t kAlertTactical = 1;
    static constexpr int32_t kAlertCombat = 2;
    // A turn the animation never ends stops after this; a finished one waits this long before the next.
    static constexpr float kTurnGiveUpTime = 3.0f;
    static constexpr float kTurnCooldown = 0.5f;
    // The strafe direction that means walking backward.
    static constexpr float kBackwardCode = 2.0f;
    // Animation variables the third-person body writes (the game's ids).
    static constexpr int kAimHeadingNormalizingVariable = 3;
    static constexpr int kAimHeadingMovingVariable = 13;
    static constexpr int kSpecialAttackVariantVariable = 18;
    static constexpr int kGestureVariantVariable = 27;
    static constexpr int kScanVariable = 28;
    // The use kind it offers others, and the use kinds of what it may use.
    static constexpr uint32_t kUsableAsHumanoid = 2;
    static constexpr uint32_t kUseFlag = 0x1;
    static constexpr uint32_t kUseWeaponPickup = 0x4;
    static constexpr uint32_t kUseRope = 0x8;
    static constexpr uint32_t kUseLadder = 0x10;
    static constexpr uint32_t kUsePeek = 0x200;
    // The animation signal of a special attack (the grenade throw).
    static constexpr uint32_t kSignalSpecialAttack = 0x80000;

    ThirdPersonHumanoidActor();
    // Leaves its view's buddy list, lets go of the linked objects; then the humanoid.
    ~ThirdPersonHumanoidActor() override;

    // Entity and actor.
    void Update(float dt) override;
    void UpdatePhase(int phase, float dt) override;
    // The linked objects are moved to the humanoid's position.
    void LateUpdate(float dt) override;
    // The grenade throw, or a melee strike and the actor's weapon use.
    void PostUpdate(float dt) override;
    // The humanoid's; the movement starts again from standing, tactical posture and no mode.
    void StopAllSounds() override;
    // The detail thresholds of the bone groups "Feet", "Hands", "Bags", "Head" and "Far" by the distance.
    void SetAnimationLodDistance(float distance) override;
    // The humanoid's eye position, looking along the body heading turned by the pointer offset and the aim.
    void ComputeEyeInfo() override;
    // A hand grenade leaves from the right wrist of the body, along the aim; the other fire modes keep the actor's
    // frames.
    void UpdateWeaponAim() override;
    void UpdateUseBits(const String& setName) override;
    void GetAimHeadingRange(float& minimum, float& maximum) override;
    void GetAimPitchRange(float& minimum, float& maximum) override;
    bool WantsHealth() override;
    bool WantsAmmo(int weaponType) override;
    // The first fire mode of the type (any type for 0) or else a second one of it gets clips times its clip size.
    void TakeAmmo(int weaponType, int clips, CoreObject* pickup) override;
    bool WantsHandGrenades() override;
    void TakeHandGrenades(int count, CoreObject* pickup) override;
    bool HasFreeWeaponSlot() override;
    // A carried weapon of the name takes the pickup's ammunition (0) when one of its fire modes with rounds on offer
    // has room; without one the weapon is added (1) while a slot is free, or swapped for the current one (2) on a fresh
    // press of use that the pickup accepts. False (3) while weapon pickups are off or nothing fits.
    bool EvaluateWeaponPickup(Entity* pickup, const String& weaponName, const Array<int32_t>& ammo,
                              const ControlState& control, int& reason) override;
    String TakeWeapon(const String& name, const Array<int32_t>& ammo, Array<int32_t>& droppedAmmo) override;
    // Right after the current weapon without a free slot (which then no longer fits and is let go), else at the end.
    WeaponInstanceService* InsertPickedWeapon(WeaponInstanceService* weapon) override;
    bool SetMounted() override;
    // No search picks a humanoid; a player uses one only by pressing use on it, which gives a takedown or a melee
    // strike (CreateUseAction), after the humanoid's own interruptible action is cut short.
    // A user at its height level (within 0.5 m) that can use humanoids, and not standing on the same spot, is placed
    // in front of it, facing it (use code 6).
    bool InteractionHook3(Entity* user, UsePlacement& placement) override;
    bool InteractionHook4(Entity* user, int kind) override;
    ActorAction* InteractionHook5(Entity* user, int kind, ControlState& state) override;
    // Made on first demand by class name ("AIBodyHumanoidZor") and bound to the actor; null while the AI's classes
    // are not registered.
    CoreObject* GetAIBody() override;
    // The aim profile the AI hands the actor for its bodies to aim with, null for none.
    CoreObject* GetAIAimProfile() const override { return mAIAimProfile.Get(); }
    void SetAIAimProfile(CoreObject* profile) { mAIAimProfile.Reset(profile); }
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;

    // Mode tests (the AI skills use them too).
    bool IsForwardMode() const { return (mMovementBits & (kMoveForwardActive | kMoveForwardMode)) != 0; }
    bool IsStrafeMode() const { return (mMovementBits & (kMoveStrafeActive | kMoveStrafeMode)) != 0; }
    bool IsTurning() const { return (mMovementBits & (kMoveTurnWanted | kMoveTurning)) != 0; }

    // The AI's speed queries, metres per second.
    void GetForwardSpeeds(float& minimum, float& maximum, float& sprint);
    float GetIdleMaxSpeed();
    void GetSidestepSpeeds(float& minimum, float& maximum);
    void GetBackwardSpeeds(float& minimum, float& maximum);
    // The current weapon's speed mapping; null when it has none.
    const SpeedMapping* GetSpeedMapping();

    void GetAIAimRanges(float& heading, float& pitch);
    static void GetStrafeAimRanges(float& heading, float& pitch);
    void AddHealth(float amount) { SetHealth(GetHealth() + amount); }
    // Selects the first weapon that is not the hand grenade.
    void SwitchToFirstWeapon();

    // Script methods.
    void AddLinkedObject(WorldNode* node);
    bool IsCorwell() { return GetCharacter() == 1; }
    bool IsKovra() { return GetCharacter() == 2; }
    bool IsYrsel() { return GetCharacter() == 4; }
    bool IsVelnir() { return GetCharacter() == 3; }
    bool HasWeapon(const String& name);
    void SetUseAmmoPickups(bool use) { mUseAmmoPickups = use; }
    void SetUseHandGrenadePickups(bool use) { mUseHandGrenadePickups = use; }
    void SetUseHealthPickups(bool use) { mUseHealthPickups = use; }
    void SetUseWeaponPickups(bool use);
    // Records the pickup class name count times for later; nothing for a count below 1 or a class the program lacks.
    // The ammunition pickup's request is handed on as "AddAmmoPickup" of "General", which no weapon type has, so it
    // records nothing.
    void AddPickup(const String& className, int count);

    // Accessors.
    float GetMappedSpeed() const { return mMappedSpeed; }
    float GetMoveDirectionCode() const { return mMoveDirectionCode; }
    int32_t GetAlertMode() const { return mAlertMode; }
    void SetAlertMode(int32_t mode) { mAlertMode = mode; }
    int32_t GetRequestedAlertMode() const { return mRequestedAlertMode; }
    void SetRequestedAlertMode(int32_t mode) { mRequestedAlertMode = mode; }
    float GetSmoothedSpeed() const { return mSmoothedSpeed; }
    float GetTurnCooldown() const { return mTurnCooldown; }
    float GetTurnTime() const { return mTurnTime; }
    float GetTurnAngle() const { return mTurnAngle; }
    float GetPointerHeadingOffset() const { return mPointerHeadingOffset; }
    uint32_t GetMovementBits() const { return mMovementBits; }
    void SetMovementBits(uint32_t bits) { mMovementBits = bits; }
    float GetMoveSpeedMult() const { return mMoveSpeedMult; }
    float GetMaxMoveSpeedChange() const { return mMaxMoveSpeedChange; }
    FirstPerson* GetBuddyOf() const { return mBuddyOf; }
    void SetBuddyOf(FirstPerson* view) { mBuddyOf = view; }
    int GetLinkedObjectCount() const { return mLinkedObjects.GetCount(); }

protected:
    void OnInit(MsgInit& message);
    void UpdateForwardMovement(ControlState& control, float dt);
    void UpdateStrafeMovement(ControlState& control, float dt);
    void UpdateTurn(ControlState& control, float dt);
    void UpdateGesture(ControlState& control);
    void UpdateAnimationRate();
    // mSmoothedSpeed toward the target by at most mMaxMoveSpeedChange * dt.
    void SmoothSpeed(float target, float dt);
    // The first weapon is the hand grenade.
    bool HoldsGrenadeSlot();

    float mMappedSpeed = 0.0f;
    float mMoveDirectionCode = 0.0f;
    int32_t mAlertMode = kAlertTactical;
    int32_t mRequestedAlertMode = kAlertTactical;
    float mSmoothedSpeed = 0.0f;
    float mTurnCooldown = 0.0f;
    float mTurnTime = 0.0f;
    float mTurnAngle = 0.0f;
    float mPointerHeadingOffset = 0.0f;
    bool mUseAmmoPickups = false;
    bool mUseHandGrenadePickups = false;
    bool mUseHealthPickups = false;
    bool mUseWeaponPickups = false;
    float mDefaultSpeedMult = 1.0f;
    float mMoveSpeedMult = 1.0f;
    float mReloadSpeedMult = 1.4f;
    float mMinTurnSpeedMult = 1.0f;
    float mMaxTurnSpeedMult = 4.0f;
    float mMaxMoveSpeedChange = 6.0f;
    uint32_t mMovementBits = 0;
    Counted<CoreObject> mAIBody;
    Counted<CoreObject> mAIAimProfile;
    FirstPerson* mBuddyOf = nullptr;
    Array<Counted<WorldNode>> mLinkedObjects;
};
