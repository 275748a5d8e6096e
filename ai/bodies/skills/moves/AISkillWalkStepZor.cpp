/*
 * Moves a standing body backward or sideways by giving the shared walking code a heading offset,
 * so that travel and facing differ by a half or a quarter turn. The update runs in a fixed order:
 * alert posture, speed and turn from the move skill, the walking controls, and last the held
 * button and the sideways axis that mark the direction of the step.
 */
#include "ai/bodies/skills/moves/AISkillWalkStepZor.h"

#include "ai/agents/AIContextResource.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillWalkStepZor, AISkillWalkZor) {}
DROVMARK_DEFINE_CLASS(AISkillWalkBackwardZor, AISkillWalkStepZor) {}
DROVMARK_DEFINE_CLASS(AISkillWalkLeftZor, AISkillWalkStepZor) {}
DROVMARK_DEFINE_CLASS(AISkillWalkRightZor, AISkillWalkStepZor) {}

bool AISkillWalkStepZor::CanRun(const AIBodyGoalContainer&) const
{
    const AIBodyPostureFacet* posture = mBody != nullptr ? mBody->GetPostureFacet() : nullptr;
    // A body without a posture facet is not held back.
    return posture == nullptr || posture->GetPosture().mId == AIPosture::kStanding;
}

bool AISkillWalkStepZor::AcceptsContext(int32_t context) const
{
    return context == AIContextResource::kSkillCautious || context == AIContextResource::kSkillAggressive;
}

void AISkillWalkStepZor::GetSpeedRange(int32_t, float& minimum, float& maximum) const
{
    minimum = 1.0f;
    maximum = 3.0f;
    if (ThirdPersonHumanoidActor* humanoid = GetHumanoid())
    {
        humanoid->GetSidestepSpeeds(minimum, maximum);
    }
}

void AISkillWalkStepZor::GetAimRanges(FloatRange& heading, FloatRange& pitch) const
{
    heading = FloatRange(-0.5f * AIAngles::kPi, 0.5f * AIAngles::kPi);
    pitch = FloatRange(-0.25f * AIAngles::kPi, 0.25f * AIAngles::kPi);
}

int32_t AISkillWalkStepZor::ScoreSideStep(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    const int32_t score = AISkillMove::Score(goal, container);
    if (score <= 0)
    {
        return score;
    }
    const auto* move = static_cast<const AIBodyGoalMove*>(goal);
    // The backward step does not come through here, so it has no length limit. At exactly 4 a side
    // step already scores 0.
    return move->mPath.GetLength() >= kLongestSideStep ? 0 : score;
}

void AISkillWalkStepZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    const AIBodyGoalMove* goal = container.FindGoal<AIBodyGoalMove>();
    if (goal == nullptr || !goal->IsActive() || mGameBody == nullptr)
    {
        return;
    }
    ControlState& control = mGameBody->GetControlState();
    MakeAlert(control);
    AISkillMove::Update(frameTime, container);
    float minimum = 0.0f;
    float maximum = 0.0f;
    GetSpeedRange(container.GetContext(), minimum, maximum);
    // The sharp-turn speed is a fifth of the gait's own maximum, before the goal's factor, cap and
    // braking: 0.6 for the default maximum of 3. With pressMove false, ApplyWalk leaves mMoving
    // untouched.
    ApplyWalk(frameTime, container, 0.2f * maximum, false);
    control.mAuxPairA.Write(true);
    const float offset = GetHeadingOffset();
    // Offsets of pi, half pi and minus half pi give 2, -1 and 1; the threshold of 0.75 pi lies
    // between backward and left.
    control.mStrafe = offset > 0.75f * AIAngles::kPi ? 2.0f : (offset > 0.0f ? -1.0f : 1.0f);
}

float AISkillWalkBackwardZor::GetHeadingOffset() const
{
    return AIAngles::kPi;
}

void AISkillWalkBackwardZor::GetSpeedRange(int32_t, float& minimum, float& maximum) const
{
    minimum = 1.0f;
    maximum = 3.0f;
    if (ThirdPersonHumanoidActor* humanoid = GetHumanoid())
    {
        humanoid->GetBackwardSpeeds(minimum, maximum);
    }
}

float AISkillWalkLeftZor::GetHeadingOffset() const
{
    return 0.5f * AIAngles::kPi;
}

float AISkillWalkRightZor::GetHeadingOffset() const
{
    return -0.5f * AIAngles::kPi;
}
