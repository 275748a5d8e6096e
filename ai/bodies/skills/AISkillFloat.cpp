/*
 * Splits the move goal's vector into the body's forward, sideways and vertical axes on each update
 * and writes the three parts to its control state.
 */
#include "ai/bodies/skills/AISkillFloat.h"

#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillClassTest.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(AISkillFloat, AISkillBase) {}

void AISkillFloat::SetBody(AIBodyInterface* body)
{
    mBody = RttiCast<AIBodyZor>(body);
}

bool AISkillFloat::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactly<AIBodyGoalMove>(goal);
}

void AISkillFloat::Update(const AIFrameTime&, AIBodyGoalContainer& container)
{
    const AIBodyGoalMove* goal = container.FindGoal<AIBodyGoalMove>();
    if (goal == nullptr || mBody == nullptr)
    {
        // Without a goal or a body the axes are not written at all, not even to zero.
        return;
    }
    const Vector3& move = goal->mMoveVector;
    const AIObjectRef self = mBody->GetObjectRef();
    const float heading = self.Answers().GetHeading(self.mObject);
    // At heading 0 forward is (0, 1, 0) and side is (1, 0, 0), so a move of (3, 4, 2) gives 4
    // along, 3 across and 2 rise. The lengths pass on unscaled.
    const Vector3 forward(-std::sin(heading), std::cos(heading), 0.0f);
    const Vector3 up(0.0f, 0.0f, 1.0f);
    const Vector3 side = Vector3::Cross(forward, up);
    const float along = Vector3::Dot(forward, move);
    const float across = Vector3::Dot(side, move);
    const float rise = Vector3::Dot(up, move);
    // A move vector that is no number moves nothing, rather than sending NaN to the actor's mover.
    if (!std::isfinite(along) || !std::isfinite(across) || !std::isfinite(rise))
    {
        return;
    }
    ControlState& control = mBody->GetControlState();
    control.mForward = along;
    control.mStrafe = across;
    control.mMoveAux = rise;
}
