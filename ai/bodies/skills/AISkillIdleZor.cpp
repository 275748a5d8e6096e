/*
 * Runs a small timed state machine for an idling body: each update counts down the state timer,
 * chooses a new state when it expires, writes that state's animation values and then steers the
 * look. The look has a timer of its own, which the state changes also set: standing clears it to
 * force a new target, a blend stretches it to hold the present one. Steering compares the target
 * with the look facet's angles and writes yaw and pitch rates, not angles.
 */
#include "ai/bodies/skills/AISkillIdleZor.h"

#include "ai/agents/AIManager.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/skills/AISkillAimRates.h"
#include "ai/bodies/skills/AISkillClassTest.h"
#include "base/math/Random.h"
#include "entity/actor/Actor.h"
#include "weapons/WeaponResource.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(AISkillIdleZor, AISkillIdle) {}

namespace
{

// The AI manager's generator; without a manager the skill draws from one of its own, so that it stays defined.
AIRandom& RandomOf()
{
    static AIRandom fallback;
    AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetRandom() : fallback;
}

float Draw(const char* site)
{
    return RandomOf().Float(site);
}

// The blend climbs by 10 a second and is held under 30 times the seconds left. A blend of 10 s
// therefore peaks near 75 after about 7.5 s; one of 20 s reaches 100 after about 10 s and falls in
// its last 3.3 s.
constexpr float kBlendRise = 10.0f;
constexpr float kBlendFall = 30.0f;
constexpr float kBlendMaximum = 100.0f;

// min(wanted speed, the speed that closes the error in one step), as a fraction of the maximum; 0 for a body that
// cannot aim.
float RateCap(float speed, float error, float step, float maximum)
{
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // values, before the divisions below.
    if (!(maximum > 0.0f) || !(step > 0.0f))
    {
        return 0.0f;
    }
    // With speed 0.2, error 0.01, step 0.1 and maximum 2, closing the error takes 0.1 a second, or
    // 0.05 of the maximum, so 0.05 is the cap.
    return std::min(speed, std::fabs(error / step) / maximum);
}

} // namespace

void AISkillIdleZor::SetBody(AIBodyInterface* body)
{
    mBody = RttiCast<AIBodyZor>(body);
}

bool AISkillIdleZor::CanExecute(const AIBodyGoal* goal) const
{
    return IsExactly<AIBodyGoalIdle>(goal);
}

void AISkillIdleZor::OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal)
{
    AISkillBase::OnStart(container, goal);
    StartStanding();
}

void AISkillIdleZor::StartStanding()
{
    mIdleState = kStanding;
    mStateTimer = Draw("AISkillIdleZor stand") * 15.0f + 10.0f;
    // An expired look timer makes LookAround pick a new target the next time it runs.
    mLookTimer = 0.0f;
}

float AISkillIdleZor::GestureDuration() const
{
    const Actor* actor = mBody != nullptr ? mBody->GetActor() : nullptr;
    WeaponInstanceService* weapon = actor != nullptr ? actor->GetCurrentWeapon() : nullptr;
    const auto* resource = weapon != nullptr ? RttiCast<WeaponResource>(weapon->GetResource()) : nullptr;
    const WeaponModelSetResource* set = resource != nullptr ? resource->GetThirdPersonModelSet() : nullptr;
    // The gesture is used as an index, so the set needs at least seven entries.
    if (set == nullptr || set->mGestureDurations.GetCount() <= kIdleGesture)
    {
        return -1.0f;
    }
    return set->mGestureDurations[kIdleGesture];
}

void AISkillIdleZor::ChooseNext()
{
    const uint32_t choice = RandomOf().Top8Mod10("AISkillIdleZor choose");
    if (choice == 0)
    {
        mIdleState = kGesture;
        mGesture = kIdleGesture;
        // Drawn even if the weapon's duration replaces it below, so the number of draws does not
        // depend on the weapon.
        mStateTimer = Draw("AISkillIdleZor gesture") * 10.0f + 5.0f;
        const float duration = GestureDuration();
        // A duration of zero counts as given: the gesture is then written for one update and the
        // next update chooses again.
        if (duration >= 0.0f)
        {
            mStateTimer = duration;
        }
    }
    else if (choice <= 2)
    {
        mIdleState = kBlend;
        mBlend = 0.0f;
        mStateTimer = Draw("AISkillIdleZor blend") * 10.0f + 10.0f;
        // Keeps the current look target until the blend is about over.
        mLookTimer = mStateTimer;
    }
    else
    {
        StartStanding();
    }
}

// Uses mBody without a test, so it may only be called after Update has checked it.
void AISkillIdleZor::LookAround(float step)
{
    const AIBodyLookFacet* look = mBody->GetLookFacet();
    const AIBodyWeaponFacet* weapons = mBody->GetWeaponFacet();
    if (look == nullptr || weapons == nullptr)
    {
        return;
    }
    mLookTimer -= step;
    if (mLookTimer <= 0.0f)
    {
        mLookTimer = Draw("AISkillIdleZor look time") * 10.0f + 5.0f;
        FloatRange heading;
        FloatRange pitch;
        look->GetLookRanges(heading, pitch);
        const float across = RandomFloat();
        const float down = RandomFloat();
        // Half of a random point in the look range, taken relative to the body. With limits -1 and
        // 1 and a draw of 0.75 the offset is 0.25.
        mLookHeadingTarget = AIAngles::WrapHeading(
            (heading.mMinimum + (heading.mMaximum - heading.mMinimum) * across) * 0.5f + mBody->GetHeading());
        // Spans only the minimum to zero; the maximum is not used. With a minimum of -0.8 and a
        // draw of 0.5 the target is -0.3.
        mLookPitchTarget = AIAngles::WrapDifference((pitch.mMinimum + (0.0f - pitch.mMinimum) * down) * 0.75f);
        mLookSpeed = Draw("AISkillIdleZor look speed") * 0.15f + 0.05f;
    }
    const float headingError = AIAngles::WrapDifference(mLookHeadingTarget - look->GetLookHeading());
    const float pitchError = AIAngles::WrapDifference(mLookPitchTarget - look->GetLookPitch());
    const float headingCap = RateCap(mLookSpeed, headingError, step, weapons->GetMaxAimHeadingSpeed());
    const float pitchCap = RateCap(mLookSpeed, pitchError, step, weapons->GetMaxAimPitchSpeed());
    // The rate shrinks with the error and is capped both ways, so the look eases onto its target
    // rather than swinging past it.
    float headingRate = std::clamp(headingError / AIAimRateMath::kFullSpeedError, -headingCap, headingCap);
    float pitchRate = std::clamp(pitchError / AIAimRateMath::kFullSpeedError, -pitchCap, pitchCap);
    if (mIdleState == kStanding)
    {
        // A slow sway, so that a standing soldier never looks frozen.
        const float sway = mLookSpeed * 0.25f * std::sin(mLookHeadingTarget + 1.7f * mLookTimer);
        // Added after the clamps, so the sway goes on when the target is reached. The falling look
        // timer moves its phase.
        pitchRate += sway;
        headingRate += sway * std::sin(mLookPitchTarget + 1.5f * mLookTimer);
    }
    ControlState& control = mBody->GetControlState();
    control.mYawInput = headingRate;
    control.mPitchInput = pitchRate;
    control.mAbsoluteAim = 0;
}

void AISkillIdleZor::Update(const AIFrameTime& frameTime, AIBodyGoalContainer&)
{
    if (mBody == nullptr)
    {
        return;
    }
    const float step = frameTime.mStep;
    ControlState& control = mBody->GetControlState();
    control.mWantedStance = ControlState::kStanceStanding;
    control.mPosture = ControlState::kPostureIdle;
    mStateTimer -= step;
    // Runs before the state is used, so a new state takes effect in this same update.
    if (mStateTimer <= 0.0f)
    {
        ChooseNext();
    }
    if (mIdleState == kBlend)
    {
        // An expired timer was replaced above, so the falling bound stays positive here.
        mBlend = std::min(mBlend + kBlendRise * step, std::min(kBlendMaximum, kBlendFall * mStateTimer));
        control.mAnimValue = mBlend;
    }
    else if (mIdleState == kGesture)
    {
        control.mTargetSlot = mGesture;
    }
    LookAround(step);
}
