/*
 * Drives one reload through three phases: request, reloading and finished. OnStart either ends at
 * once on a full clip or leaves the request phase to Update, which presses the reload button until
 * the weapon's fire mode reports a reload, then waits for that report to stop. Both phases share
 * one time limit, counted from the skill's start.
 */
#include "ai/bodies/skills/AISkillLoadWeapon.h"

#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillAimRates.h"
#include "ai/bodies/skills/AISkillClassTest.h"
#include "ai/bodies/weapons/AIWeaponInterfaceZor.h"
#include "weapons/WeaponFunctionInstance.h"

#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillLoadWeapon, AISkillBase) {}

DROVMARK_DEFINE_CLASS(AISkillLoadWeaponZor, AISkillLoadWeapon) {}

namespace
{

// A clip fraction this close to 1 is full.
const float kFullTolerance = std::ldexp(1.0f, -79);

AIWeaponInterface* CurrentWeaponOf(AIBodyInterface* body)
{
    AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    return weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
}

bool IsClipFull(const AIWeaponInterface* weapon)
{
    // No weapon counts as not full, so the request phase then waits for its time limit.
    return weapon != nullptr && std::fabs(weapon->GetClipFraction() - 1.0f) <= kFullTolerance;
}

bool IsReloading(const AIWeaponInterface* weapon)
{
    const auto* game = RttiCast<const AIWeaponInterfaceZor>(weapon);
    WeaponFunctionInstance* fireMode = game != nullptr ? game->GetFireMode() : nullptr;
    return fireMode != nullptr && fireMode->IsReloading();
}

} // namespace

bool AISkillLoadWeapon::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactly<AIBodyGoalWeaponLoad>(goal);
}

// Leaves the goal uncompleted; only the skill itself is reset.
void AISkillLoadWeaponZor::Finish()
{
    mPhase = kFinished;
    (void)Reset();
}

void AISkillLoadWeaponZor::OnStart(AIBodyGoalContainer&, AIBodyGoal*)
{
    // Set before the clip test, because Finish moves the phase on to finished.
    mPhase = kRequest;
    if (IsClipFull(CurrentWeaponOf(mBody)))
    {
        Finish();
    }
}

void AISkillLoadWeaponZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    AIWeaponInterface* weapon = CurrentWeaponOf(mBody);
    // A skill started at 10 s gives up on the first update after 16 s, whichever phase it is in.
    const bool timedOut = frameTime.mTime - GetStartTime() > kGiveUpSeconds;
    switch (mPhase)
    {
        case kRequest:
        {
            AIBodyZor* body = GameBodyOf(container);
            const auto* game = RttiCast<const AIWeaponInterfaceZor>(weapon);
            if (body != nullptr && game != nullptr)
            {
                ControlState& control = body->GetControlState();
                // Pressed again on each update of this phase. A weapon with neither fire button
                // gets no press.
                if (game->GetFireButton() == AIWeaponInterfaceZor::kPrimaryButton)
                {
                    control.mReload.Write(true);
                }
                else if (game->GetFireButton() == AIWeaponInterfaceZor::kSecondaryButton)
                {
                    control.mSecondaryReload.Write(true);
                }
            }
            // Comes before the clip and time tests, so a reload that has begun is followed even if
            // the clip still reads full.
            if (IsReloading(weapon))
            {
                mPhase = kReloading;
            }
            else if (IsClipFull(weapon) || timedOut)
            {
                Finish();
            }
            break;
        }
        case kReloading:
            // The clip is not looked at here: a reload that breaks off, or a weapon that is gone,
            // ends the skill too.
            if (!IsReloading(weapon) || timedOut)
            {
                Finish();
            }
            break;
        default:
            break;
    }
}
