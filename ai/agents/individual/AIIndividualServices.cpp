// The individual's read-only answers to its goals and actions: whether to reload and whether it may attack (from the
// behaviour context in force), the posture to take, and whether it can aim or fire at a threat and with which weapon.
#include "ai/agents/individual/AIIndividual.h"

#include "ai/agents/AIContextResource.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "core/object/FloatRange.h"

#include <cmath>

namespace
{

using AIAngles::kTwoPi;
// The game sets no range setting of its own for any weapon: every weapon has the default.
constexpr float kDefaultRangeSetting = 1.5f;
constexpr float kShortRangeSetting = 1.4f;
// A clip fraction up to this counts as used up, so the deplete setting does not depend on reaching
// an exact floating-point zero.
constexpr float kEmptyEnough = 0.01f;
// A weapon preference at or below this rules the weapon out.
constexpr float kRuledOut = -1.0f;

// Writes all four flags on each call, so at most one of them is 1. A mode that matches none of the
// four leaves all at 0.
void FillAttackMode(AIConditionContext& inputs, int32_t attackMode)
{
    inputs.Set(AIConditionContext::kSuppress, attackMode == AIIndividual::kAttackSuppressing ? 1.0f : 0.0f);
    inputs.Set(AIConditionContext::kScan, attackMode == AIIndividual::kAttackScanning ? 1.0f : 0.0f);
    inputs.Set(AIConditionContext::kMove, attackMode == AIIndividual::kAttackMoving ? 1.0f : 0.0f);
    inputs.Set(AIConditionContext::kCloseCombat, attackMode == AIIndividual::kAttackCloseCombat ? 1.0f : 0.0f);
}

} // namespace

// A missing context answers no here, whereas MayAttack and MayAttackAtWill take a missing context
// as permission. Spare ammunition is tested before the clip, because without it no setting can ask
// for a reload.
bool AIIndividual::ShouldReload()
{
    const AIContextResource* context = GetCurrentContext();
    if (context == nullptr || context->mReload == AIContextResource::kReloadNever)
    {
        return false;
    }
    const AIWeaponInterface* weapon = GetCurrentWeapon();
    if (weapon == nullptr || !weapon->HasSpareAmmo())
    {
        return false;
    }
    const float ratio = weapon->GetClipFraction();
    // Without a configuration the limit is half a clip. The comparison below includes the limit:
    // 15 rounds of 30 give 0.5 and reload, 16 of 30 do not.
    const float threshold = mConfiguration != nullptr ? mConfiguration->mLowAmmo : 0.5f;
    switch (context->mReload)
    {
        case AIContextResource::kReloadNormal:
            return ratio <= threshold;
        case AIContextResource::kReloadDeplete:
            return ratio <= kEmptyEnough;
        default:
            // kReloadNever has already returned above, so each remaining setting asks for a reload
            // whenever there is spare ammunition, even with a full clip.
            return true;
    }
}

// Only kAttackNever forbids here. A context set to kAttackAim passes this test but fails
// MayAttackAtWill, so the two answers differ for exactly that setting.
bool AIIndividual::MayAttack()
{
    const AIContextResource* context = GetCurrentContext();
    return context == nullptr || context->mAttack != AIContextResource::kAttackNever;
}

bool AIIndividual::MayAttackAtWill()
{
    const AIContextResource* context = GetCurrentContext();
    return context == nullptr ||
           (context->mAttack != AIContextResource::kAttackNever && context->mAttack != AIContextResource::kAttackAim);
}

// Maps a wanted posture to standing or crouched. Without a posture facet the result refers to the
// argument itself, so the caller must not keep it longer than the object passed in.
const AIPosture& AIIndividual::ResolvePosture(const AIPosture& posture) const
{
    const AIBodyInterface* body = mBody.GetBody();
    const AIBodyPostureFacet* postures = body != nullptr ? body->GetPostureFacet() : nullptr;
    if (postures == nullptr)
    {
        return posture;
    }
    // The wildcard is replaced by the body's present posture before the mapping, so "any" asked of
    // a body lying prone still comes out as crouched.
    const AIPosture& wanted = posture.mId == AIPosture::kAny ? postures->GetPosture() : posture;
    switch (wanted.mId)
    {
        case AIPosture::kStanding:
            return AIPosture::Get(AIPosture::kStanding);
        case AIPosture::kCrouched:
        case AIPosture::kProne:
            // Lying down is never chosen for an individual: prone asks for crouched.
            return AIPosture::Get(AIPosture::kCrouched);
        default:
            // Also catches a body that itself reports kAny: the wildcard does not leave this
            // function once a posture facet is present.
            return AIPosture::Get(AIPosture::kStanding);
    }
}

// Compares two constants, 1.5 against 1.4, so the answer is false for every weapon as long as
// kDefaultRangeSetting stays above kShortRangeSetting.
bool AIIndividual::IsWeaponShortRange() const
{
    return GetCurrentWeapon() != nullptr && kDefaultRangeSetting <= kShortRangeSetting;
}

// Turns the line from the individual to the object into a heading and a pitch and leaves the
// verdict to the weapon facet. The individual's own heading is not subtracted, so the angles
// passed on are world angles.
bool AIIndividual::CanAimAt(const AIObjectRef& object) const
{
    const AIBodyInterface* body = mBody.GetBody();
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    if (weapons == nullptr)
    {
        return false;
    }
    const Vector3 own = GetPosition();
    const Vector3 offset = object.Answers().GetPosition(object.mObject) - own;
    const float lengthSquared = offset.LengthSquared();
    // The limit is on the squared length, which means a distance below a millionth of a unit. Such
    // an offset has no usable direction and would make the division below blow up.
    if (lengthSquared < 1e-12f)
    {
        return false;
    }
    const Vector3 direction = offset * (1.0f / std::sqrt(lengthSquared));
    // Heading 0 points along +y and grows towards -x: an object at -x gives a quarter turn, one at
    // +x gives minus a quarter turn, which the next step lifts to three quarters.
    float heading = std::atan2(-direction.x, direction.y);
    if (heading < 0.0f)
    {
        heading += kTwoPi;
    }
    // Rounding can leave the normalised z a hair beyond 1, for which asin returns NaN, hence the
    // clamp.
    const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, direction.z)));
    return weapons->IsInAimRange(heading, pitch);
}

// Answers for the current weapon only. With strict set, the threat's real distance must be in
// range and also feeds the preference; without it, distance plays no part in the answer.
bool AIIndividual::CanFireAt(const AIThreat& threat, int32_t attackMode, bool strict) const
{
    const AIWeaponInterface* weapon = GetCurrentWeapon();
    // An empty clip alone is enough to refuse, even while spare ammunition remains.
    if (weapon == nullptr || weapon->IsOutOfAmmo() || weapon->GetClipFraction() <= 0.0f)
    {
        return false;
    }
    const float distance = weapon->GetDistanceTo(threat.mObject);
    if (strict && !weapon->IsInRange(distance))
    {
        return false;
    }
    if (mResource == nullptr)
    {
        // No resource means no preference that could rule the weapon out. CanFireAtWithAnyWeapon
        // answers no in the same situation.
        return true;
    }
    AIConditionContext inputs;
    FillHealthCondition(inputs);
    // The loose question uses the middle of the weapon's range: limits of 10 and 50 give 30,
    // wherever the threat stands.
    inputs.Set(AIConditionContext::kDistance,
               strict ? distance : (weapon->GetMinRange() + weapon->GetMaxRange()) * 0.5f);
    FillAttackMode(inputs, attackMode);
    // The input is the time passed since this weapon's last burst, not the clock itself.
    inputs.Set(AIConditionContext::kTime, GetGameTime() - weapon->GetLastBurstTime());
    return mResource->EvaluateWeaponPreference(weapon->GetName(), inputs) > kRuledOut;
}

// Walks the body's weapons and stops at the first that passes every test. It reports only that one
// exists, neither naming nor selecting it, and always applies the range test.
bool AIIndividual::CanFireAtWithAnyWeapon(const AIThreat& threat, int32_t attackMode) const
{
    const AIBodyInterface* body = mBody.GetBody();
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    if (weapons == nullptr || mResource == nullptr)
    {
        return false;
    }
    const AIBodyMoveFacet* move = body->GetMoveFacet();
    // A ground mover is taken to be able to turn towards the threat, so its aim limits are
    // skipped. A body without a move facet counts as unable to turn and gets the full test.
    const bool turnsFreely = move != nullptr && move->MovesOnGround();
    const Vector3 own = GetPosition();
    const Vector3 offset = threat.mObject.Answers().GetPosition(threat.mObject.mObject) - own;
    for (int32_t i = 0; i < weapons->GetWeaponCount(); ++i)
    {
        const AIWeaponInterface* weapon = weapons->GetWeapon(i);
        if (weapon == nullptr || weapon->IsOutOfAmmo() || weapon->GetClipFraction() == 0.0f)
        {
            continue;
        }
        if (!turnsFreely)
        {
            const float horizontal = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            const float length = offset.Length();
            // A threat straight above or below has no heading; 0 stands in for it and avoids
            // dividing by zero.
            float heading = horizontal > 0.0f ? std::atan2(-offset.x / horizontal, offset.y / horizontal) : 0.0f;
            if (heading < 0.0f)
            {
                heading += kTwoPi;
            }
            float pitch = length > 0.0f ? std::atan2(offset.z / length, horizontal / length) : 0.0f;
            if (pitch < 0.0f)
            {
                pitch += kTwoPi;
            }
            const AIObjectInterface& me = mObjectRef.Answers();
            // The raw difference misleads near the full turn: heading 0.1 against an own heading
            // of 6.2 gives -6.1, although the turn needed is only about 0.18. It must be wrapped
            // before it meets the limits.
            const float relativeHeading = AIAngles::WrapDifference(heading - me.GetHeading(mObjectRef.mObject));
            const float relativePitch = AIAngles::WrapDifference(pitch - me.GetPitch(mObjectRef.mObject));
            FloatRange headings;
            FloatRange pitches;
            weapons->GetAimRanges(headings, pitches);
            if (relativeHeading < headings.mMinimum || relativeHeading > headings.mMaximum ||
                relativePitch < pitches.mMinimum || relativePitch > pitches.mMaximum)
            {
                continue;
            }
        }
        const float distance = weapon->GetDistanceTo(threat.mObject);
        if (!weapon->IsInRange(distance))
        {
            continue;
        }
        AIConditionContext inputs;
        FillHealthCondition(inputs);
        inputs.Set(AIConditionContext::kDistance, distance);
        FillAttackMode(inputs, attackMode);
        inputs.Set(AIConditionContext::kTime, GetGameTime() - weapon->GetLastBurstTime());
        if (mResource->EvaluateWeaponPreference(weapon->GetName(), inputs) > kRuledOut)
        {
            return true;
        }
    }
    return false;
}

// An empty list allows everything, nameless objects included. Otherwise one matching pattern is
// enough: a pattern holding a star admits any name, and another matches anywhere inside the name
// regardless of case, so "Chair" admits "old_chair_02".
bool AIIndividual::IsIdleObjectAllowed(const String& name) const
{
    if (mAllowedIdleObjects.IsEmpty())
    {
        return true;
    }
    // Comes before the patterns, so once a list exists not even a star admits an object without a
    // name.
    if (name.GetLength() == 0)
    {
        return false;
    }
    const String lowered = name.GetLower();
    for (const String& pattern : mAllowedIdleObjects)
    {
        if (pattern.Find('*') >= 0 || lowered.Find(pattern.GetLower()) >= 0)
        {
            return true;
        }
    }
    return false;
}
