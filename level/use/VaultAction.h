#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "entity/actor/ActorAction.h"
#include "level/use/TimedBlend.h"

#include <cstdint>

class Actor;
class FirstPerson;

// One vault over a vault area's obstacle: turns the player to face straight across and levels the view (0.5 s each),
// pushes it across by the distance to the obstacle's centre plane less the hands' own forward travel, raised 0.05 m
// and pulled halfway to the centre line (0.5 s, applied step by step so the steps sum to the whole push), and runs
// for 0.8 of the hands' "Vault" state. Control comes back once the progress is above 0.8 or on "Gravity On", firing
// only on "Gravity On". An actor without a first-person view, or hands without "Vault", gets an action that ends at
// its first update. Main thread only.
class VaultAction : public ActorAction
{
public:
    static constexpr float kBlendSeconds = 0.5f;
    static constexpr float kLandingProgress = 0.8f;
    static constexpr float kLift = 0.05f;
    // The hands' variable the vault sets to 0 before it plays.
    static constexpr int kVaultVariable = 4;
    // The view's event bit that starts the hands' vault.
    static constexpr uint32_t kVaultEvent = 0x20;

    // forward: the entry's forward axis (across the obstacle); areaPosition: the area's position.
    VaultAction(Actor* actor, const Vector3& forward, const Vector3& areaPosition, int32_t kind);
    ~VaultAction() override;

    bool Update(float dt) override;
    bool AllowsFiring(int) override { return mCanFire; }
    bool HandleAnimationEvent(const String& name, bool fromFirstPersonModel) override;
    bool AllowsControl() override { return mLanding; }
    bool AllowsTurning() override { return mFinished; }
    int GetWantedWeaponIndex() override { return mWeaponIndex; }
    void End() override;

    bool IsRunning() const { return mRunning; }
    bool IsLanding() const { return mLanding; }
    bool IsFinished() const { return mFinished; }
    int32_t GetKind() const { return mKind; }
    const FloatBlend& GetProgress() const { return mProgress; }
    const Vector3Blend& GetMove() const { return mMove; }

private:
    void Place(const Vector3& position, const Quaternion& rotation);

    bool mRunning = false;
    Counted<Actor> mActor;
    Counted<FirstPerson> mView;
    int32_t mKind = 0;
    bool mLanding = false;
    bool mFinished = false;
    int mWeaponIndex = -1;
    bool mCanFire = false;
    Vector3 mForward;
    Vector3 mAreaPosition;
    AngleBlend mTurn;
    FloatBlend mViewPitch;
    Vector3Blend mMove;
    FloatBlend mProgress;
};
