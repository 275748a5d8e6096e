/*
 * Picks one weapon of a body to fire, to reload or to obey an order with, by walking the body's
 * weapon list and keeping the best candidate. SharedInputs fills the condition inputs that stay
 * the same for a whole choice; Score then adds each weapon's own distance and idle time and asks
 * the individual's resource for a rating. The choosing functions differ in which weapons they pass
 * over and in the distance they rate at. An order that names a weapon skips the rating altogether.
 * Nothing is remembered between calls.
 */
#include "ai/agents/actions/AIWeaponChoice.h"

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/squads/perception/AIConditional.h"

namespace
{

// Serves both as the rating of a weapon that cannot be rated and as the score a candidate has to
// beat. A weapon rated exactly -1 is therefore not chosen for firing, while one rated 0 can be.
constexpr float kRuledOut = -1.0f;

float Flag(bool set)
{
    return set ? 1.0f : 0.0f;
}

// The inputs every weapon of one choice shares, in the order the conditions expect them.
AIConditionContext SharedInputs(const AIWeaponSituation& situation, const AIWeaponPurpose& purpose)
{
    AIConditionContext inputs;
    inputs.Set(AIConditionContext::kHealth, situation.mHealth);
    inputs.Set(AIConditionContext::kSuppress, Flag(purpose.mSuppress));
    inputs.Set(AIConditionContext::kScan, Flag(purpose.mScan));
    inputs.Set(AIConditionContext::kCloseCombat, Flag(purpose.mCloseCombat));
    inputs.Set(AIConditionContext::kMove, Flag(purpose.mMove));
    return inputs;
}

// Halfway between the two: 10 and 30 give 10 + 20 * 0.5 = 20.
float RangeMiddle(float minimum, float maximum)
{
    return minimum + (maximum - minimum) * 0.5f;
}

// The weapon's rating at the distance; -1 (ruled out) without preferences.
float Score(const AIWeaponSituation& situation, AIConditionContext& inputs, const AIWeaponInterface& weapon,
            float distance)
{
    // The same inputs object serves the whole weapon list, so distance and time must be set again
    // before every rating; otherwise a weapon would be judged by the values of the one before it.
    inputs.Set(AIConditionContext::kDistance, distance);
    // The condition sees the time since this weapon's last burst, not the game time: at 12.0 with
    // a last burst at 9.5 it gets 2.5.
    inputs.Set(AIConditionContext::kTime, situation.mTime - weapon.GetLastBurstTime());
    // Without a resource every weapon rates -1, so ChooseBestWeapon finds none, while
    // ChooseReloadWeapon still answers its first candidate.
    if (situation.mResource == nullptr)
    {
        return kRuledOut;
    }
    return situation.mResource->EvaluateWeaponPreference(weapon.GetName(), inputs);
}

} // namespace

bool IsTargetSet(const AIObjectRef& target)
{
    return target.Answers().GetKind(target.mObject) != 0;
}

AIWeaponInterface* ChooseBestWeapon(const AIWeaponSituation& situation, const AIWeaponPurpose& purpose, float distance)
{
    if (situation.mWeapons == nullptr)
    {
        return nullptr;
    }
    AIConditionContext inputs = SharedInputs(situation, purpose);
    const bool hasTarget = IsTargetSet(situation.mTarget);
    AIWeaponInterface* best = nullptr;
    float bestScore = kRuledOut;
    const int32_t count = situation.mWeapons->GetWeaponCount();
    for (int32_t index = 0; index < count; ++index)
    {
        AIWeaponInterface* weapon = situation.mWeapons->GetWeapon(index);
        // Only a weapon that can fire at once qualifies: an empty clip rules it out here even with
        // spare ammunition, unlike in ChooseOrderedWeapon.
        if (weapon == nullptr || weapon->IsOutOfAmmo() || !(weapon->GetClipFraction() > 0.0f))
        {
            continue;
        }
        // Starts again from the parameter for each weapon, so a distance worked out for one weapon
        // never carries over to the next.
        float d = distance;
        if (d < 0.0f)
        {
            d = hasTarget ? weapon->GetDistanceTo(situation.mTarget)
                          : RangeMiddle(weapon->GetMinRange(), weapon->GetMaxRange());
        }
        if (!weapon->IsInRange(d))
        {
            continue;
        }
        const float score = Score(situation, inputs, *weapon, d);
        // Strictly greater keeps the earlier of equals: ratings of 0.4, 0.7 and 0.7 choose the
        // second weapon.
        if (score > kRuledOut && score > bestScore)
        {
            best = weapon;
            bestScore = score;
        }
    }
    return best;
}

AIWeaponInterface* ChooseReloadWeapon(const AIWeaponSituation& situation, const AIWeaponPurpose& purpose)
{
    if (situation.mWeapons == nullptr)
    {
        return nullptr;
    }
    AIConditionContext inputs = SharedInputs(situation, purpose);
    const bool hasTarget = IsTargetSet(situation.mTarget);
    const AIIndividualConfig* configuration = situation.mConfiguration;
    AIWeaponInterface* best = nullptr;
    float bestScore = 0.0f;
    const int32_t count = situation.mWeapons->GetWeaponCount();
    for (int32_t index = 0; index < count; ++index)
    {
        AIWeaponInterface* weapon = situation.mWeapons->GetWeapon(index);
        if (weapon == nullptr || weapon->IsOutOfAmmo() || !weapon->HasSpareAmmo() ||
            !(weapon->GetClipFraction() < 1.0f))
        {
            continue;
        }
        // The distance comes from the target if there is one, else from the configured fighting
        // distance, which is the same for every weapon, and only then from the weapon's own range.
        float d = 0.0f;
        if (hasTarget)
        {
            d = weapon->GetDistanceTo(situation.mTarget);
        }
        else if (configuration != nullptr && configuration->HasFightingDistance())
        {
            d = RangeMiddle(configuration->mFightingDistance.mMinimum, configuration->mFightingDistance.mMaximum);
        }
        else
        {
            d = RangeMiddle(weapon->GetMinRange(), weapon->GetMaxRange());
        }
        const float score = Score(situation, inputs, *weapon, d);
        // The null test lets the first candidate in even at -1. Ratings of -1, 0.2 and 0.2 take
        // the first weapon, replace it with the second and keep that one.
        if (best == nullptr || score > bestScore)
        {
            best = weapon;
            bestScore = score;
        }
    }
    return best;
}

AIWeaponInterface* ChooseOrderedWeapon(const AIWeaponSituation& situation, const String& weaponId, float distance)
{
    if (situation.mWeapons == nullptr)
    {
        return nullptr;
    }
    const int32_t count = situation.mWeapons->GetWeaponCount();
    if (weaponId.GetLength() != 0)
    {
        for (int32_t index = 0; index < count; ++index)
        {
            AIWeaponInterface* weapon = situation.mWeapons->GetWeapon(index);
            if (weapon != nullptr && weapon->GetName() == weaponId)
            {
                // The first weapon of that name settles the order: if it is out of ammunition the
                // answer is null, and no later weapon is tried. Range and clip are not looked at.
                return weapon->IsOutOfAmmo() ? nullptr : weapon;
            }
        }
        return nullptr;
    }
    // The order's own situation: nothing of the individual's purpose, its health as ever.
    AIConditionContext inputs = SharedInputs(situation, AIWeaponPurpose());
    AIWeaponInterface* best = nullptr;
    float bestScore = kRuledOut;
    for (int32_t index = 0; index < count; ++index)
    {
        AIWeaponInterface* weapon = situation.mWeapons->GetWeapon(index);
        if (weapon == nullptr || weapon->IsOutOfAmmo())
        {
            continue;
        }
        if (!(weapon->GetClipFraction() > 0.0f) && !weapon->HasSpareAmmo())
        {
            continue;
        }
        // The distance is used as given; a negative one is not replaced by a target distance or a
        // range middle as it is in ChooseBestWeapon.
        if (!weapon->IsInRange(distance))
        {
            continue;
        }
        const float score = Score(situation, inputs, *weapon, distance);
        if (score > kRuledOut && score > bestScore)
        {
            best = weapon;
            bestScore = score;
        }
    }
    return best;
}
