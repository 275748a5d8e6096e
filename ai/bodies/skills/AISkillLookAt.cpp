/*
 * Scores look and listen goals by whether the target can be reached by the look, and steers the
 * game body's aim towards it. UpdateLook does the shared work: it leads the target, notes the
 * heading wanted, clamps to the look limits and writes the aim inputs. The on-spot skill calls it
 * first and then feeds the unclamped heading to its turn, whose state lasts from one update to the
 * next.
 */
#include "ai/bodies/skills/AISkillLookAt.h"

#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/bodies/skills/AISkillAimAt.h"
#include "ai/bodies/skills/AISkillAimRates.h"
#include "ai/bodies/skills/AISkillClassTest.h"

#include <cmath>

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillLookAt, AISkillBase) {}

DROVMARK_DEFINE_CLASS(AISkillLookAtZor, AISkillLookAt) {}

DROVMARK_DEFINE_CLASS(AISkillLookOnSpotZor, AISkillLookAtZor) {}

bool AISkillLookAt::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactly<AIBodyGoalLookAt>(goal) || IsExactly<AIBodyGoalListen>(goal);
}

int32_t AISkillLookAt::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    const int32_t score = AISkillBase::Score(goal, container);
    const AIBodyInterface* body = container.GetBody();
    const AIBodyLookFacet* look = body != nullptr ? body->GetLookFacet() : nullptr;
    // A refused goal must leave here: the cast below relies on a positive score, which only look
    // and listen goals get.
    if (score <= 0 || look == nullptr)
    {
        return score;
    }
    Vector3 direction = static_cast<const AIBodyGoalTarget*>(goal)->mTargetPosition - look->GetEyePosition();
    // Also keeps a zero vector from being normalised when the target is at the eye.
    if (!(direction.LengthSquared() > 0.0f))
    {
        return score;
    }
    direction.Normalise();
    // A reachable new goal in context scores 220 and so beats the skill's own goal out of reach,
    // at 210. The target's present position is tested, not the led one.
    return look->IsInLookRange(AIAngles::HeadingOf(direction), AIAngles::PitchOf(direction)) ? score + kReachBonus
                                                                                             : score;
}

// Has a result for any target, since the fallback covers a zero, NaN or overflowing distance; that
// is why it returns true on both paths.
bool AISkillLookAt::ComputeLook(const AIFrameTime& frameTime, const AIBodyGoalTarget& goal, const AIBodyLookFacet& look,
                                float& heading, float& pitch, Vector3& direction)
{
    direction = AISkillAimAt::PredictTarget(frameTime, goal) - look.GetEyePosition();
    // A target led onto the eye gives no direction: keep looking where the head looks.
    if (!(direction.LengthSquared() > 0.0f) || !std::isfinite(direction.LengthSquared()))
    {
        direction = look.GetLookDirection();
    }
    else
    {
        direction.Normalise();
    }
    heading = AIAngles::HeadingOf(direction);
    pitch = AIAngles::PitchOf(direction);
    return true;
}

bool AISkillLookAtZor::UpdateLook(const AIFrameTime& frameTime, AIBodyGoalContainer& container, float& wantedHeading)
{
    using namespace AIAimRateMath;
    AIBodyZor* body = GameBodyOf(container);
    const AIBodyLookFacet* look = body != nullptr ? body->GetLookFacet() : nullptr;
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    const auto* goal = RttiCast<AIBodyGoalTarget>(GetGoal());
    // Returns before anything is written, so on false the control state is as it was.
    if (look == nullptr || weapons == nullptr || goal == nullptr)
    {
        return false;
    }
    float heading = 0.0f;
    float pitch = 0.0f;
    Vector3 direction;
    (void)ComputeLook(frameTime, *goal, *look, heading, pitch, direction);
    // Stored before the clamp. With the body at 0, limits of -1 and 1 and a target at 1.5, the aim
    // stops at 1 while the caller still sees 1.5 and can turn the actor.
    wantedHeading = heading;
    ControlState& control = body->GetControlState();
    if (container.GetContext() != 1)
    {
        control.mPosture = ControlState::kPostureTactical;
    }
    FloatRange headingRange;
    FloatRange pitchRange;
    look->GetLookRanges(headingRange, pitchRange);
    heading = ClampHeading(heading, body->GetHeading(), headingRange);
    pitch = ClampPitch(pitch, pitchRange);
    // The errors are taken from the weapon's aim, not from the look facet, after both angles are
    // clamped.
    const AIAimRates rates = RatesForError(AIAngles::WrapDifference(heading - weapons->GetAimHeading()),
                                           AIAngles::WrapDifference(pitch - weapons->GetAbsoluteAimPitch()),
                                           ContextCap(container.GetContext()), *weapons, frameTime.mStep);
    WriteAimInputs(*body, rates);
    return true;
}

void AISkillLookAtZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    float wanted = 0.0f;
    (void)UpdateLook(frameTime, container, wanted);
}

int32_t AISkillLookOnSpotZor::Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const
{
    return AddOnSpotBonus(AISkillLookAt::Score(goal, container));
}

void AISkillLookOnSpotZor::OnStart(AIBodyGoalContainer&, AIBodyGoal*)
{
    // A turn left over from an earlier goal must not carry on into this one.
    mTurn.Reset();
}

void AISkillLookOnSpotZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container)
{
    float wanted = 0.0f;
    if (!UpdateLook(frameTime, container, wanted))
    {
        return;
    }
    // Needs no null test: UpdateLook returns true only when this same lookup gave a body.
    AIBodyZor& body = *GameBodyOf(container);
    TurnOnSpotTowards(mTurn, body, wanted);
    // Written last, so it replaces the posture from UpdateLook, and in context 1 sets idle where
    // the plain skill leaves the posture alone.
    body.GetControlState().mPosture =
        container.GetContext() != 1 ? ControlState::kPostureTactical : ControlState::kPostureIdle;
}
