/*
 * Defines the body goals and how they decide that they are finished. Some report a stored flag
 * that Activate clears; move, posture and weapon loading ignore it and compare the body's present
 * state with the wanted one, so their answer can change back. Weapon selection uses both. Goals
 * that read the body need SetBody before IsDone, since without a body they count as done.
 */
#include "ai/bodies/goals/AIBodyGoal.h"

#include "ai/agents/AIManager.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"

#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AIBodyGoal, CoreObject) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalCollectObject, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalGesture, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalIdle, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalMountObject, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalMove, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalPlayAnimation, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalPosture, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalSelectWeapon, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalTalk, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalUnmountObject, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalUseIdleObject, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalUseOrderedObject, AIBodyGoal) {}

DROVMARK_DEFINE_CLASS(AIBodyGoalWeaponLoad, AIBodyGoal) {}

// Without a manager the clock reads 0, so a goal can still be activated.
float GetAIGameTime()
{
    const AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetGameTime() : 0.0f;
}

void AIBodyGoal::SetBody(AIBodyInterface*) {}

void AIBodyGoal::Activate()
{
    mDone = false;
}

bool AIBodyGoal::IsDone() const
{
    return mDone;
}

void AIBodyGoalGesture::Activate()
{
    // The base Activate is not called, so the flag is cleared here too; otherwise a finished
    // gesture would still count as done when used again.
    mDone = false;
    mStartTime = GetAIGameTime();
}

bool AIBodyGoalMountObject::IsDone() const
{
    return mDone || mObject == nullptr;
}

void AIBodyGoalMove::SetBody(AIBodyInterface* body)
{
    mBody = body;
}

bool AIBodyGoalMove::IsDone() const
{
    const AIBodyMoveFacet* move = mBody != nullptr ? mBody->GetMoveFacet() : nullptr;
    if (move == nullptr)
    {
        return true;
    }
    // An empty path has no last point to reach: nothing is left to walk.
    return mPath.GetCount() == 0 || move->IsAtPosition(mPath.GetLastPoint().mPosition);
}

void AIBodyGoalPosture::SetBody(AIBodyInterface* body)
{
    mBody = body;
}

bool AIBodyGoalPosture::IsDone() const
{
    // The any posture is met by whatever the body does, so it is settled before the body is looked
    // at. mPosture has to be set by then.
    if (mPosture->mId == AIPosture::kAny)
    {
        return true;
    }
    const AIBodyPostureFacet* posture = mBody != nullptr ? mBody->GetPostureFacet() : nullptr;
    return posture == nullptr || posture->GetPosture().mId == mPosture->mId;
}

void AIBodyGoalSelectWeapon::SetBody(AIBodyInterface* body)
{
    mBody = body;
}

bool AIBodyGoalSelectWeapon::IsDone() const
{
    if (mDone)
    {
        return true;
    }
    const AIBodyWeaponFacet* weapons = mBody != nullptr ? mBody->GetWeaponFacet() : nullptr;
    if (weapons == nullptr)
    {
        return true;
    }
    const AIWeaponInterface* current = weapons->GetCurrentWeapon();
    // Two nulls match as well: no weapon is wanted and none is in hand. Past this test a single
    // null means the change is still to come.
    if (current == mWeapon)
    {
        return true;
    }
    if (current == nullptr || mWeapon == nullptr)
    {
        return false;
    }
    // Another object can stand for the same weapon, and it must also be ready to fire; the
    // identical object has already passed above without that test.
    return mWeapon->IsSameWeapon(current) && current->IsReadyToFire();
}

void AIBodyGoalTalk::Activate()
{
    mDone = false;
    mStartTime = GetAIGameTime();
}

bool AIBodyGoalTalk::HasSignalTarget() const
{
    return mSignal.mAbout1.Answers().GetKind(mSignal.mAbout1.mObject) != 0;
}

void AIBodyGoalWeaponLoad::SetBody(AIBodyInterface* body)
{
    mBody = body;
}

// With a clip at 0.5 the goal stays open while there is spare ammunition and ends once there is
// none.
bool AIBodyGoalWeaponLoad::IsDone() const
{
    const AIBodyWeaponFacet* weapons = mBody != nullptr ? mBody->GetWeaponFacet() : nullptr;
    const AIWeaponInterface* current = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
    // One null stands for no body, no weapon facet or no current weapon; in each case there is
    // nothing to load.
    if (current == nullptr)
    {
        return true;
    }
    // A full clip, within the precision of the clip's own arithmetic.
    return std::fabs(current->GetClipFraction() - 1.0f) < 0x1p-79f || !current->HasSpareAmmo();
}
