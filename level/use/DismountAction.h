#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "entity/actor/ActorAction.h"

#include <cstdint>

class DismountAreaInstance;
class HumanoidActor;

// One soldier's way out through a dismount area: waits until the soldier wears the "Dismount." model set, starts
// with the area's opening (in step with the area's model when it has one), raises the dismount state on "Start",
// puts the soldier on the animation's "Dismount_Point" on "System Switch", and ends once the soldier's model set has
// switched back. A soldier who dies meanwhile is let go at the next switch point. Never fires; takes damage only as
// the area's "Allow damage" says. Main thread only.
class DismountAction : public ActorAction
{
public:
    enum State : int32_t
    {
        kNone = 0,
        kWaiting = 1,
        kEntering = 2,
        kDismounting = 3,
        kLeaving = 4,
        kEnded = 5,
    };
    // The bit of the soldier's animation state (dismounting) and of its signals (the area has no model to follow).
    static constexpr uint32_t kDismountBit = 0x20000;
    static constexpr float kUnlimitedRate = -1.0f;

    DismountAction(HumanoidActor* actor, DismountAreaInstance* area, bool allowDamage);
    ~DismountAction() override;

    // Names the soldier's dismount model set and enters it into the soldier's entity resource when it is new; false
    // when it cannot.
    bool BuildModelSet();
    // Begins the use of a built model set: the mover, the saved animation rate, the soldier on the area's spot.
    void Begin();

    bool Update(float dt) override;
    String GetAnimationSetName() override;
    bool AllowsFiring(int) override { return false; }
    bool HandleAnimationEvent(const String& name, bool fromFirstPersonModel) override;
    bool AllowsTurning() override;
    bool AllowsDamage(bool) override { return mAllowDamage; }
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    bool UsesAnimationSet() override { return !InUse(); }
    void End() override { Stop(); }
    void Stop();

    int32_t GetState() const { return mState; }
    void SetState(int32_t state);
    bool IsRunning() const { return mRunning; }
    bool IsMovePending() const { return mMovePending; }
    const String& GetModelSetName() const { return mModelSetName; }
    HumanoidActor* GetActor() const { return mActor.Get(); }
    // A hit passed on after the carrier's destruction: the soldier is no longer spared.
    void AllowDamage() { mAllowDamage = true; }

private:
    bool InUse() const { return mState >= kWaiting && mState <= kDismounting; }
    bool WearsModelSet() const;
    void MoveToDismountPoint();

    bool mRunning = false;
    Counted<DismountAreaInstance> mArea;
    int32_t mState = kNone;
    float mStateTime = 0.0f;
    Counted<HumanoidActor> mActor;
    String mModelSetName;
    int mWeaponIndex = -1;
    float mSavedAnimationRate = 0.0f;
    bool mAreaAnimated = false;
    bool mStartSeen = false;
    bool mSwitchSeen = false;
    bool mMovePending = true;
    bool mAllowDamage = true;
    Matrix4x4 mDismountPoint = Matrix4x4::Identity;
};
