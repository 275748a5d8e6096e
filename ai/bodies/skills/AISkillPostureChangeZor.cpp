/*
 * Compares the posture the goal asks for with the one the body's posture facet reports, and writes
 * one stance request into the body's control state. No progress is stored here: a two-step change
 * comes from comparing afresh on the next update. Update calls Stop when nothing is left to do or
 * when the goal, body or facet is missing.
 */
#include "ai/bodies/skills/AISkillPostureChangeZor.h"

#include "ai/bodies/AIPosture.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillClassTest.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

DROVMARK_DEFINE_CLASS(AISkillPostureChangeZor, AISkillBase) {}

bool AISkillPostureChangeZor::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactClass(goal, AIBodyGoalPosture::StaticClassDescriptor);
}

void AISkillPostureChangeZor::Update(const AIFrameTime&, AIBodyGoalContainer& container)
{
    const auto* goal = static_cast<const AIBodyGoalPosture*>(mGoal);
    AIBodyZor* body = RttiCast<AIBodyZor>(mBody);
    const AIBodyPostureFacet* posture = body != nullptr ? body->GetPostureFacet() : nullptr;
    // A body of another class leaves posture null, so this test also guards the uses of body
    // below.
    if (goal == nullptr || posture == nullptr)
    {
        Stop(container);
        return;
    }
    const int32_t wanted = goal->GetPosture().mId;
    const int32_t current = posture->GetPosture().mId;
    if (wanted == current || wanted == AIPosture::kAny)
    {
        Stop(container);
        return;
    }
    ControlState& control = body->GetControlState();
    // An actor that is not a ThirdPersonHumanoidActor counts as not idle, so only its stance is
    // written.
    const auto* humanoid = RttiCast<ThirdPersonHumanoidActor>(body->GetActor());
    // Getting down from idle goes alert.
    const bool idle = humanoid != nullptr && humanoid->GetAlertMode() == ThirdPersonHumanoidActor::kAlertIdle;
    switch (wanted)
    {
        case AIPosture::kStanding:
            // Prone to standing requests crouched until the facet no longer reports prone, then
            // standing.
            control.mWantedStance =
                current == AIPosture::kProne ? ControlState::kStanceCrouched : ControlState::kStanceStanding;
            break;
        case AIPosture::kCrouched:
            control.mWantedStance = ControlState::kStanceCrouched;
            if (idle)
            {
                control.mPosture = ControlState::kPostureTactical;
            }
            break;
        case AIPosture::kProne:
            // Any posture but crouched goes through crouched first.
            control.mWantedStance =
                current == AIPosture::kCrouched ? ControlState::kStanceProne : ControlState::kStanceCrouched;
            if (idle)
            {
                control.mPosture = ControlState::kPostureTactical;
            }
            break;
        default:
            // An unlisted posture id requests standing.
            control.mWantedStance = ControlState::kStanceStanding;
            break;
    }
}
