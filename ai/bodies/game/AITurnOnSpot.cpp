/*
 * Runs an in-place turn as a small state machine: RequestTurn stores the heading, and repeated
 * Update calls go from requested to turning to idle by watching the humanoid actor. Its only
 * output is the heading request in the body's control state. IsHeadingAimable stands apart and
 * uses none of that state.
 */
#include "ai/bodies/game/AITurnOnSpot.h"

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

namespace
{

const ThirdPersonHumanoidActor* HumanoidOf(const AIBodyZor& body)
{
    return RttiCast<const ThirdPersonHumanoidActor>(static_cast<const Actor*>(body.GetActor()));
}

bool IsTurningOnSpot(const AIBodyZor& body)
{
    const ThirdPersonHumanoidActor* humanoid = HumanoidOf(body);
    return humanoid != nullptr && humanoid->IsTurning();
}

bool IsInOnSpotMovement(const AIBodyZor& body)
{
    // A body without a humanoid actor counts as still, so it does not block a request.
    const ThirdPersonHumanoidActor* humanoid = HumanoidOf(body);
    if (humanoid == nullptr)
    {
        return false;
    }
    constexpr uint32_t kOnSpot = ThirdPersonHumanoidActor::kMoveTurnWanted | ThirdPersonHumanoidActor::kMoveTurning |
                                 ThirdPersonHumanoidActor::kMoveGesture | ThirdPersonHumanoidActor::kMoveReloading;
    return (humanoid->GetMovementBits() & kOnSpot) != 0;
}

} // namespace

void AITurnOnSpot::RequestTurn(AIBodyZor& body, float yaw)
{
    if (mState != kIdle || IsInOnSpotMovement(body))
    {
        return;
    }
    mTargetYaw = yaw;
    mState = kRequested;
}

void AITurnOnSpot::Update(AIBodyZor& body)
{
    switch (mState)
    {
        case kRequested:
            if (IsTurningOnSpot(body))
            {
                // This separate state is needed because the actor may not be turning yet just
                // after a request; testing only for the end of a turn would drop the request at
                // once.
                mState = kTurning;
            }
            else
            {
                ControlState& control = body.GetControlState();
                control.mTurnToHeading = 1;
                control.mTargetHeading = mTargetYaw;
            }
            break;
        case kTurning:
            if (!IsTurningOnSpot(body))
            {
                mState = kIdle;
            }
            break;
        default:
            break;
    }
}

bool AITurnOnSpot::IsHeadingAimable(const AIBodyInterface& body, float yaw)
{
    const AIBodyWeaponFacet* weapons = body.GetWeaponFacet();
    if (weapons == nullptr)
    {
        return true;
    }
    FloatRange heading;
    FloatRange pitch;
    weapons->GetAimRanges(heading, pitch);
    if (heading.mMinimum == heading.mMaximum ||
        (heading.mMinimum <= -AIAngles::kPi && heading.mMaximum >= AIAngles::kPi))
    {
        return true;
    }
    // The range holds offsets from the body's heading in radians. With -0.5 to 0.5 and a heading
    // of 1.0, a yaw of 1.4 differs by 0.4 and passes, while 1.8 differs by 0.8 and fails.
    const float difference = AIAngles::WrapDifference(yaw - body.GetHeading());
    return heading.mMinimum <= difference && difference <= heading.mMaximum;
}
