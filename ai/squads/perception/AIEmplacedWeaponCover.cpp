/*
 * Decides whether an individual can man an emplaced gun against a target and which of its weapons
 * to use. Claims, waypoint and danger areas are tested first, then distance and direction, and
 * last the weapons are ranked by the individual's resource.
 */
#include "ai/squads/perception/AIEmplacedWeaponCover.h"

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/squads/perception/AIConditional.h"
#include "base/math/Quaternion.h"
#include "entity/services/AIDangerArea.h"
#include "entity/services/AIEmplacedWeapon.h"

#include <cmath>

bool CanCover(AIEmplacedWeapon& gun, const AICoverBody& body, const AICoverUser& user, const AIObjectRef& target,
              float gameTime, CoreObject*& weapon)
{
    // Cleared first, so each early return, including the successful one without a weapon, hands
    // back null.
    weapon = nullptr;
    CoreObject* agent = user.GetAgent();
    // A claim held by this same individual does not stand in the way.
    if (gun.IsClaimed() && !gun.IsClaimedBy(agent))
    {
        return false;
    }
    if (!user.MayUseWaypoint(gun.GetNearestWaypoint(String())))
    {
        return false;
    }
    const Vector3 position = body.GetPosition();
    Array<AIDangerArea*> areas;
    user.GetKnownDangerAreas(areas);
    for (const AIDangerArea* area : areas)
    {
        if (area != nullptr && (position - area->mPosition).LengthSquared() <= area->mRadius * area->mRadius)
        {
            return false;
        }
    }
    // This returns before the distance, direction and weapon tests, so success does not imply a
    // weapon.
    if (target.Answers().GetKind(target.mObject) == 0)
    {
        return true;
    }
    Vector3 aim;
    // The individual's own estimate goes before the real position, so it aims where it believes
    // the threat to be.
    if (!user.GetThreatEstimate(target, aim))
    {
        aim = target.Answers().GetPosition(target.mObject);
    }
    const Vector3 offset = aim - position;
    const float distance = offset.Length();
    const AIIndividualConfig* config = user.GetConfiguration();
    if (config != nullptr && config->HasFightingDistance() &&
        (distance < config->mFightingDistance.mMinimum || distance > config->mFightingDistance.mMaximum))
    {
        return false;
    }
    // A target exactly at the gun gives a zero vector instead of a division by zero.
    const Vector3 unit = distance > 0.0f ? offset * (1.0f / distance) : Vector3();
    const float heading = WrapAngle(std::atan2(-unit.x, unit.y));
    // Rounding can push z slightly past 1, where asin would return NaN.
    const float elevation = std::asin(std::fmax(-1.0f, std::fmin(1.0f, unit.z)));
    if (!body.AcceptsDirection(heading, elevation))
    {
        return false;
    }
    AIConditionContext inputs;
    inputs.Set(AIConditionContext::kHealth, user.GetHealth());
    inputs.Set(AIConditionContext::kDistance, distance);
    inputs.Set(AIConditionContext::kSuppress, 0.0f);
    inputs.Set(AIConditionContext::kCloseCombat, 0.0f);
    inputs.Set(AIConditionContext::kScan, 0.0f);
    inputs.Set(AIConditionContext::kMove, 0.0f);
    const AIIndividualResource* resource = user.GetResource();
    // A preference must exceed -1 to count, so without a resource no weapon is chosen and the
    // result is false.
    float best = -1.0f;
    bool chosen = false;
    for (int32_t i = 0; i < body.GetWeaponCount(); ++i)
    {
        const AICoverWeapon candidate = body.GetWeapon(i);
        if (candidate.mReloading || candidate.mSpent || !body.CanReach(i, distance))
        {
            continue;
        }
        // Replaces the previous weapon's time; the other inputs hold for the whole loop.
        inputs.Set(AIConditionContext::kTime, gameTime - candidate.mLastUseTime);
        const float preference =
            resource != nullptr ? resource->EvaluateWeaponPreference(candidate.mId, inputs) : -1.0f;
        // Strictly greater keeps the first of equals: 0.4, 0.7, 0.7 picks the second weapon.
        if (preference > best)
        {
            best = preference;
            weapon = candidate.mWeapon;
            chosen = true;
        }
    }
    return chosen;
}
