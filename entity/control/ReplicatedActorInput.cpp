#include "entity/control/ReplicatedActorInput.h"

#include "entity/control/ControlState.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPi = 3.1415927f;

// A replicated float held to its range; what is not a number counts as no input.
float Held(float value, float limit)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, -limit, limit);
}

// The index of the one bit set among the three from the shift, or -1 when not exactly one is.
int OneOfThree(uint32_t word, int shift)
{
    switch ((word >> shift) & 7u)
    {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return -1;
    }
}

} // namespace

void ReplicatedActorInput::ApplyTo(ControlState& state) const
{
    const bool absolute = (mButtons & kAbsoluteAim) != 0;
    state.mAbsoluteAim = absolute ? 1 : 0;
    const float aimLimit = absolute ? kPi : 1.0f;
    state.mYawInput = Held(mYawInput, aimLimit);
    state.mPitchInput = Held(mPitchInput, aimLimit);
    state.mPrimaryFire.Write((mButtons & kPrimaryFire) != 0);
    state.mSecondaryFire.Write((mButtons & kSecondaryFire) != 0);
    state.mReload.Write((mButtons & kReload) != 0);
    state.mSecondaryReload.Write((mButtons & kSecondaryReload) != 0);
    state.mGrenadeThrow.Write(false);
    state.mMoving.Write((mButtons & kMoving) != 0);
    state.mSprint.Write((mButtons & kSprint) != 0);
    state.mUseButton.Write((mButtons & kUse) != 0);
    state.mSelectHeld.Write((mButtons & kSelectHeld) != 0);
    static constexpr int32_t kStances[3] = {ControlState::kStanceProne, ControlState::kStanceCrouched,
                                            ControlState::kStanceStanding};
    if (const int stance = OneOfThree(mButtons, kStanceShift); stance >= 0)
    {
        state.mWantedStance = kStances[stance];
    }
    if (const int posture = OneOfThree(mButtons, kPostureShift); posture >= 0)
    {
        state.mPosture = posture;
    }
    state.mForward = Held(mForward, 1.0f);
    state.mStrafe = Held(mStrafe, 1.0f);
    state.mMoveAux = Held(mMoveAux, 1.0f);
    state.mTurn = Held(mTurn, 1.0f);
    // The actor clamps the index to its weapon list when it selects.
    state.mWeaponIndex = mWeaponIndex;
}
