#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "entity/actor/ActorAction.h"
#include "entity/actor/FloatInterpolator.h"
#include "entity/core/HitInfo.h"

#include <memory>

class Actor;
class FirstPerson;
class HumanoidActor;

// A player's takedown of a humanoid: both are placed one before the other (face to face, or the attacker behind),
// the victim is held while the attacker's first-person hands play "Close Combat", and the one close-combat hit is
// queued on the first update at which the action's progress (over the animation's length plus 0.2 s) exceeds 0.7.
// Once the hit is out the player may move and look again. Made only through CreateUseAction, which falls back to a
// melee strike whenever a takedown cannot kill or cannot be placed. Holds attacker, victim and the attacker's view
// counted; the destructor ends the action (End) and drops a hit never delivered. Main thread only.
class CloseCombatAction : public ActorAction
{
public:
    // The hands' and the victim's variable telling face to face (0) from behind (180); the victim's weapon group.
    static constexpr int kApproachVariable = 16;
    static constexpr int kWeaponGroupVariable = 17;
    static constexpr float kFromBehind = 180.0f;
    static constexpr float kFaceToFace = 0.0f;
    // The share of the progress at which the hit lands, and the time added to the animation's length.
    static constexpr float kHitPoint = 0.7f;
    static constexpr float kExtraTime = 0.2f;
    // The view's mViewFlags bit while the hands use the scene's projection ("FOV 90"), its mFlags2 bit once started,
    // its mFlags bit cleared when the takedown ends, and the victim's animation signal of the "Close Combat" event.
    static constexpr uint32_t kViewWide = 8;
    static constexpr uint32_t kViewEventStarted = 128;
    static constexpr uint32_t kViewFlagCloseCombat = 64;
    static constexpr uint32_t kSignalCloseCombatHit = 0x100;

    CloseCombatAction(Actor* attacker, HumanoidActor* victim);
    ~CloseCombatAction() override;

    // False without a current weapon; true with a type-1 weapon; otherwise whether the close-combat hit, after the
    // damage rules, takes all of the victim's health.
    static bool CanKill(Actor* attacker, Actor* victim);
    // Whether the attacker's hands can play the takedown and both actors can be moved to their places. Writes the
    // approach variable on the hands.
    static bool CanPerform(Actor* attacker, Actor* victim);
    // Whether the victim can move by the distance back towards the attacker and the attacker to where the victim
    // then stands (ResolveMove sliding, each reached to within 0.01 m).
    static bool CanReach(Actor* attacker, Actor* victim, float distance);
    // The approach variable's value: 180 when the victim faces away from the attacker, else 0.
    static float ApproachValue(Actor* attacker, Actor* victim);
    // The takedown's hit on the victim: head, kind 1, the weapon's close-combat damage, attacker and victim counted.
    static void BuildCloseCombatHit(Actor* attacker, Actor* victim, HitInfo& hit);

    bool Update(float dt) override;
    bool AllowsFiring(int) override { return false; }
    // "FOV 60" and "FOV 90" from the hands switch their projection; "Close Combat" tells the victim to take the blow.
    bool HandleAnimationEvent(const String& name, bool fromHands) override;
    // With both flags: the motion counts against the remaining distance and is dropped.
    void FilterMovement(Vector3& motion, float, float, bool applyA, bool applyB) override;
    bool AllowsMoveStick() override { return mHitDelivered2; }
    bool AllowsTurning() override { return mHitDelivered; }
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    void End() override;

    bool IsHitDelivered() const { return mHitDelivered; }
    bool IsFrontal() const { return mFrontal; }
    float GetDuration() const { return mDuration; }
    float GetDistance() const { return mDistance; }
    float GetVictimHeading() const { return mVictimHeading; }
    const FloatInterpolator& GetProgress() const { return mProgress; }

private:
    void DeliverHit();
    void PlaceVictim(const Vector3& position);

    bool mHitDelivered = false;
    bool mHitDelivered2 = false;
    int mWeaponIndex = -1;
    bool mCombatEventSeen = false;
    bool mFrontal = true;
    bool mVictimSettled = false;
    bool mStarted = false;
    Counted<Actor> mAttacker;
    Counted<FirstPerson> mAttackerView;
    Counted<HumanoidActor> mVictim;
    float mVictimHeading = 0.0f;
    Vector3 mVictimPosition;
    Vector3 mAttackerPosition;
    Vector3 mDirection;
    float mDuration = 0.0f;
    float mDistance = 0.0f;
    std::unique_ptr<HitInfo> mPendingHit;
    FloatInterpolator mProgress{1.0f, 1.0f, 0.0f, 0.0f};
    bool mWideView = false;
    int32_t mSavedPushPriority = 0;
    float mSavedCollisionRadius = 0.0f;
    // The actors were placed and the attacker's push values saved: End gives them back.
    bool mPlaced = false;
};

// The action a player's use of a humanoid starts: always a melee strike outside a game played alone; otherwise a
// takedown unless the victim runs an action that may not be cut short, or the takedown cannot kill or be placed.
std::unique_ptr<ActorAction> CreateUseAction(Actor* attacker, HumanoidActor* victim);

// The current weapon's close-combat damage and range (the resource's "CloseCombat" attributes, else 40 and 1.8).
float GetCloseCombatDamage(Actor* attacker);
float GetCloseCombatRange(Actor* attacker);
