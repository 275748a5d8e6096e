/*
 * Turns an active move goal into a speed, a turn rate and an aligned flag, and scores how well a
 * way of moving suits that goal. The score compares headings and looks for a lower-ranked target
 * that must stay within the aim ranges; the update reads the path and the derived class's
 * locomotion answers. The update only stores its results in members, so a derived skill must run
 * it before writing them to its body's controls.
 */
#include "ai/bodies/skills/moves/AISkillMove.h"

#include "ai/agents/AIManager.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillClassTest.h"
#include "ai/squads/navigation/AIPath.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillMove, AISkillBase) {}

namespace
{

// Magnitudes below 2^-79 count as zero.
constexpr float kTiny = 1.6543612e-24f;

bool IsZero(float value)
{
    return std::fabs(value) < kTiny;
}

// The AI manager's game time; 0 without a manager.
float Now()
{
    const AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetGameTime() : 0.0f;
}

} // namespace

bool AISkillMove::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactly<AIBodyGoalMove>(goal);
}

float AISkillMove::TravelYaw(const Vector3& moveVector)
{
    // Yaw 0 points along +y and grows toward -x: (0, 1) gives 0 and (-1, 0) gives half pi. A zero
    // vector skips the division and comes out as 0.
    float x = moveVector.x;
    float y = moveVector.y;
    const float squared = x * x + y * y;
    if (squared >= 1e-12f)
    {
        const float length = std::sqrt(squared);
        x /= length;
        y /= length;
    }
    return AIAngles::WrapHeading(std::atan2(-x, y));
}

float AISkillMove::GetBodyHeading() const
{
    if (mBody == nullptr)
    {
        return 0.0f;
    }
    const AIObjectRef self = mBody->GetObjectRef();
    return self.IsValid() ? self.Answers().GetHeading(self.mObject) : mBody->GetHeading();
}

const AIBodyGoalTarget* AISkillMove::FindTargetGoal(const AIBodyGoal* move, const AIBodyGoalContainer& container) const
{
    if (mBody == nullptr)
    {
        return nullptr;
    }
    const int32_t moveRank = container.GetGoalRank(move);
    const AIBodyGoalTarget* candidates[3] = {};
    if (mBody->GetLookFacet() != nullptr)
    {
        candidates[0] = container.FindGoal<AIBodyGoalLookAt>();
    }
    if (mBody->GetWeaponFacet() != nullptr)
    {
        candidates[1] = container.FindGoal<AIBodyGoalAimAt>();
        candidates[2] = container.FindGoal<AIBodyGoalAttack>();
    }
    const AIBodyGoalTarget* best = nullptr;
    int32_t bestRank = 0;
    for (const AIBodyGoalTarget* candidate : candidates)
    {
        if (candidate == nullptr || !candidate->IsActive())
        {
            continue;
        }
        const int32_t rank = container.GetGoalRank(candidate);
        if (rank < moveRank && (best == nullptr || rank > bestRank))
        {
            best = candidate;
            bestRank = rank;
        }
    }
    return best;
}

bool AISkillMove::IsTargetOutOfRange(const AIBodyGoal* move, const AIBodyGoalContainer& container) const
{
    const AIBodyGoalTarget* target = FindTargetGoal(move, container);
    if (target == nullptr)
    {
        // No subordinate target counts as in range, so Score grants the bonus to a gait that has
        // nothing to keep in view.
        return false;
    }
    const auto* goal = static_cast<const AIBodyGoalMove*>(move);
    // The heading the body would have once this gait is lined up with the travel direction, not
    // its present one. With an offset of pi and travel at yaw 0 the body would face pi, and the
    // target is measured from there.
    const float bodyYaw = AIAngles::WrapHeading(TravelYaw(goal->mMoveVector) - GetHeadingOffset());
    const AIObjectRef self = mBody->GetObjectRef();
    const Vector3 eye = self.IsValid() ? self.Answers().GetViewPosition(self.mObject) : mBody->GetPosition();
    const float pitch = self.IsValid() ? self.Answers().GetPitch(self.mObject) : mBody->GetPitch();
    Vector3 n = target->mTargetPosition - eye;
    const float length = n.Length();
    if (length > 0.0f)
    {
        n = n * (1.0f / length);
    }
    const float targetYaw = AIAngles::HeadingOf(n);
    // Rounding can push n.z just past 1, where asin gives NaN, hence the clamp. A target exactly
    // at the eye leaves n zero and yields pitch 0.
    const float targetPitch = std::asin(std::clamp(n.z, -1.0f, 1.0f));
    const float relYaw = AIAngles::WrapDifference(targetYaw - bodyYaw);
    const float relPitch = AIAngles::WrapDifference(targetPitch - pitch);
    FloatRange yawRange;
    FloatRange pitchRange;
    GetAimRanges(yawRange, pitchRange);
    return !IsWithinAIRange(yawRange, relYaw) || !IsWithinAIRange(pitchRange, relPitch);
}

int32_t AISkillMove::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    int32_t score = AISkillBase::Score(goal, container);
    if (score <= 0 || mBody == nullptr)
    {
        return score;
    }
    const auto* move = static_cast<const AIBodyGoalMove*>(goal);
    const float wanted = TravelYaw(move->mMoveVector);
    const float current = AIAngles::WrapHeading(GetBodyHeading() + GetHeadingOffset());
    const float d = std::fabs(AIAngles::WrapDifference(wanted - current));
    const float f = std::clamp(d / AIAngles::kPi, 0.0f, 1.0f);
    // A quarter turn off gives f = 0.5, int(2.5) = 2 and so 3 points. Less than 36 degrees off
    // keeps all 5; a half turn gives 0.
    score += kFacingPoints - int32_t(f * float(kFacingPoints));
    const float now = Now();
    if (!IsTargetOutOfRange(goal, container))
    {
        score += kInRangePoints;
        mLastInRangeTime = now;
    }
    else if (now - mLastInRangeTime < kInRangeGrace && now - GetStartTime() < kGraceWindow && IsBusy())
    {
        // mLastInRangeTime is not refreshed here, so the bonus lapses once the target has been out
        // of range for a second.
        score += kInRangePoints;
    }
    return score;
}

void AISkillMove::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    const AIBodyGoalMove* goal = container.FindGoal<AIBodyGoalMove>();
    if (goal == nullptr || !goal->IsActive() || mBody == nullptr)
    {
        return;
    }
    const AIPath& path = goal->mPath;
    const Vector3 position = mBody->GetPosition();
    float remaining = 0.0f;
    if (path.GetCount() > 0)
    {
        const Vector3& last = path.GetLastPoint().mPosition;
        const float dx = last.x - position.x;
        const float dy = last.y - position.y;
        const AIPathCursor cursor(&path, position);
        // The straight distance is a floor under the cursor's length, so what remains is never
        // negative nor shorter than the direct way to the last point.
        remaining = std::max(cursor.GetRemainingLength(), std::sqrt(dx * dx + dy * dy));
    }
    const int32_t context = container.GetContext();
    const float limit = GetTurnRate(context);
    float minimum = 0.0f;
    float maximum = 0.0f;
    GetSpeedRange(context, minimum, maximum);
    // The cap applies after the factor, and neither can bring the maximum below the gait's
    // minimum. A cap of 0 or less is ignored.
    maximum = std::max(minimum, maximum * goal->mSpeedFactor);
    if (goal->mSpeedCap > 0.0f && goal->mSpeedCap < maximum)
    {
        maximum = std::max(minimum, goal->mSpeedCap);
    }
    const float deceleration = GetDeceleration();
    if (deceleration > 0.0f)
    {
        const float stopTime = maximum / deceleration;
        // At 3 m/s and a deceleration of 6 the stop takes 0.5 s and 0.75 m. With 0.3 m left, no
        // stop distance and a minimum of 1, the share is 0.4 and the maximum falls to 1.8.
        const float brake = (maximum - 0.5f * deceleration * stopTime) * stopTime;
        if (remaining < brake)
        {
            const float share = std::min(1.0f, std::max(0.0f, remaining - GetStopDistance()) / brake);
            maximum = minimum + (maximum - minimum) * share;
        }
    }
    const float wantedYaw = TravelYaw(goal->mMoveVector);
    const float bodyYaw = AIAngles::WrapHeading(GetHeadingOffset() + GetBodyHeading());
    const float diff = AIAngles::WrapDifference(wantedYaw - bodyYaw);

    const AIObjectRef self = mBody->GetObjectRef();
    const float radius = self.IsValid() ? self.Answers().GetRadius(self.mObject) : 0.0f;
    const Vector3 facing(-std::sin(bodyYaw), std::cos(bodyYaw), 0.0f);
    // Measured along the present direction of travel, not the wanted one. Without a path it is 0,
    // which leads to turning at minimum speed below.
    const float free = path.GetCount() > 0 ? path.GetRayExitDistance(position, facing) - radius : 0.0f;
    mDistanceToGo = std::min(remaining, std::max(0.0f, free));

    if (IsZero(diff))
    {
        mTurnRate = 0.0f;
        mSpeed = maximum;
        mAligned = true;
    }
    else if (IsZero(mDistanceToGo))
    {
        mSpeed = minimum;
        mTurnRate = frameTime.mStep > 0.0f ? std::clamp(diff / frameTime.mStep, -limit, limit) : 0.0f;
        mAligned = false;
    }
    else
    {
        mSpeed = maximum;
        const float stepDown = std::max(5.0f / 36.0f, 0.1f * (maximum - mDistanceToGo));
        // Slower until the turn that reaches the heading within the free distance is one the gait can make.
        for (int32_t tries = 0; tries < 1000 && mDistanceToGo <= mSpeed; ++tries)
        {
            // The turn is given the time it takes to cover half the free distance. With 1 rad to
            // turn, 2 m free and 3 m/s the rate is 3; a limit of 2.5 is met after four cuts of
            // 5/36, at about 2.44 m/s.
            mTurnRate = diff / (0.5f * mDistanceToGo / mSpeed);
            mAligned = std::fabs(mTurnRate) <= limit;
            if (mAligned)
            {
                break;
            }
            mSpeed -= stepDown;
        }
    }
    mSpeed = std::clamp(mSpeed * goal->mMoveVector.Length(), minimum, std::max(minimum, maximum));
    mTurnRate = std::clamp(mTurnRate, -limit, limit);
    // Comes after the clamp because this stop has to go below the minimum. A stop distance of 0
    // never triggers it.
    if (remaining < GetStopDistance())
    {
        mSpeed = 0.0f;
    }
}
