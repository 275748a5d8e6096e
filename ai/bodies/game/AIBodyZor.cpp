/*
 * Holds the control state that skills write their requests into, and answers position, heading and
 * reference from the driven actor. BeginUpdate has to run before the skills do, because it wipes
 * the last update's requests and sets the weapon index afresh. Without an actor the queries give
 * default values.
 */
#include "ai/bodies/game/AIBodyZor.h"

#include "ai/bodies/AIAimProfile.h"
#include "ai/bodies/game/AIGameWeapons.h"
#include "entity/actor/Actor.h"
#include "entity/services/WeaponInstanceService.h"

DROVMARK_DEFINE_CLASS(AIBodyZor, AIBodyInterface) {}

namespace
{

// The weapon type code of the hand grenade.
constexpr int32_t kHandGrenadeType = 13;

} // namespace

AIBodyZor::AIBodyZor()
{
    // Resets the whole state once; later updates clear only the per-update part, so lasting
    // requests such as the stance survive.
    mControl.Reset();
}

void AIBodyZor::ClearUpdateRequests(ControlState& control)
{
    control.mMoving.Clear();
    control.mForward = 0.0f;
    control.mStrafe = 0.0f;
    control.mMoveAux = 0.0f;
    control.mTurn = 0.0f;
    control.mTurnToHeading = 0;
    control.mPrimaryFire.Clear();
    control.mSecondaryFire.Clear();
    control.mReload.Clear();
    control.mSecondaryReload.Clear();
    control.mAuxButton.Clear();
    control.mAuxPairA.Clear();
    control.mAltTurnActive.Clear();
    control.mAltTurn = 0.0f;
    control.mAuxPairB.Clear();
    control.mSpeechName = String();
    control.mSubtitleText = String();
    control.mAbsoluteAim = 0;
    control.mYawInput = 0.0f;
    control.mPitchInput = 0.0f;
    control.mTargetSlot = ControlState::kNoTargetSlot;
}

void AIBodyZor::BeginUpdate(const AIFrameTime&)
{
    ClearUpdateRequests(mControl);
    int32_t selection = 0;
    const AIBodyWeaponFacet* weapons = GetWeaponFacet();
    const AIWeaponInterface* current = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    if (mActor != nullptr && current != nullptr)
    {
        selection = AIGameWeapons::GetWeaponSlot(current);
        WeaponInstanceService* first = mActor->GetWeaponCount() > 0 ? mActor->GetWeapon(0) : nullptr;
        // The grenade test overrides the slot found above. With a hand grenade first and a gun
        // second, index 1 is asked for whatever slot the AI weapon answered.
        if (first != nullptr && first->GetWeaponType() == kHandGrenadeType && mActor->GetWeaponCount() >= 2)
        {
            selection = 1;
        }
    }
    mControl.mWeaponIndex = selection;
}

void AIBodyZor::SetActor(Actor* actor)
{
    AIBodyWeaponFacet* weapons = GetWeaponFacet();
    if (actor != nullptr && weapons != nullptr)
    {
        // The profile goes to the facet only when the actor's object really is an AIAimProfile; a
        // null actor skips this and just unbinds the body.
        if (auto* profile = RttiCast<AIAimProfile>(actor->GetAIAimProfile()))
        {
            weapons->SetAimProfile(profile);
        }
    }
    mActor = actor;
}

Vector3 AIBodyZor::GetPosition() const
{
    return mActor != nullptr ? mActor->GetPosition() : Vector3();
}

float AIBodyZor::GetHeading() const
{
    return mActor != nullptr ? mActor->GetYaw() : 0.0f;
}

AIObjectRef AIBodyZor::GetObjectRef() const
{
    return mActor != nullptr ? mActor->GetAIObjectRef() : AIObjectRef();
}
