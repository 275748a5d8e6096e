#pragma once

#include "base/containers/Counted.h"
#include "level/climbs/ClimbAction.h"

#include <cstdint>

class Rope;

// One climb of a rope by Kovra: the hands stow the weapon while she glides onto the rope's axis at the nearest whole
// unit (placed by the measured offset of the hands' motion bone, facing the rope), the hands switch to "Rope.", she
// mounts ("Mount Top" from 1.0 above the bottom, else "Mount Bottom"), climbs by the hands' root motion held on the
// axis and turning about it, leaves at the bottom towards the rope's origin or, facing the rope's back within 5
// degrees (turned there first), at the top 2.0 below it, on "System Switch", and ends once the hands have left
// "Rope.". After 1 s without vertical input "Arm" is raised once. Never fires. The weapon's view limits widen to
// +-7pi/6 in heading and +-pi in pitch while she hangs on. Each wait on the hands gives up after the safety time-out
// and ends the climb. Main thread only.
class RopeClimbAction : public ClimbAction
{
public:
    enum State : int32_t
    {
        kStart = 0,
        kApproach = 1,
        kSwitchHands = 2,
        kMount = 3,
        kClimb = 4,
        kDismount = 5,
        kSwitchBack = 6,
    };
    // The hands variable "Mount Stance".
    static constexpr int kMountStanceVariable = 23;
    static constexpr float kArmAfterSeconds = 1.0f;
    static constexpr float kHeadingLimit = 3.665192f;

    RopeClimbAction(HumanoidActor* actor, Rope* rope);
    ~RopeClimbAction() override;

    String GetAnimationSetName() override;
    bool AllowsFiring(int) override { return false; }
    bool AllowsControl() override { return mState == kClimb; }
    bool AllowsMoveStick() override { return mState == kClimb; }
    bool AllowsButtons() override { return false; }
    bool AllowsTurning() override { return mAllowTurn; }
    void Stop() override;

    bool IsFromAbove() const { return mFromAbove; }
    float GetFacing() const { return mFacing; }

private:
    bool HasClimbable() const override;
    void Begin() override;
    float GetApproachHeading() const override { return mFacing; }
    void Mount() override;
    void Climb(float dt) override;
    void Dismounting(float dt) override;
    void Leave() override;
    void SetWeaponLimits(const float heading[2], const float pitch[2]);

    Counted<Rope> mRope;
    bool mAllowTurn = false;
    bool mFromAbove = false;
    float mFacing = 0.0f;
    float mSavedHeadingLimits[2] = {};
    float mSavedPitchLimits[2] = {};
    bool mLimitsChanged = false;
    Vector3 mHandsOffset;
    float mIdleTime = 0.0f;
};
