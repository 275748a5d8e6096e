/*
 * Registers the config's attributes under their categories, and answers which move context, alert
 * level time, friendly-fire flag and cover time apply at the moment. The answers come from two
 * kinds of key: the exact class name of a goal, or an alert level number. The lookups change
 * nothing and keep no state, so they may be called in any order, and a new goal or level shows in
 * the next call. The goal lookups share one name test, which also settles the case of no goal.
 */
#include "ai/agents/config/AIIndividualConfig.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AIGoal.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ReferenceAttributes.h"

#include <cstring>

DROVMARK_DEFINE_CLASS(AIIndividualConfig, Resource)
{
    DROVMARK_CLASS_FLAGS(AIIndividualConfig::kClassFlags);
    // A category heads the attributes after it, and several names recur: "Wait Time" stands under
    // Pursue, Search and Wander, and "Move Context" under seven categories. Moving a line past a
    // category therefore changes which setting it appears to be. The default values repeat the
    // member initialisers in the class, so change both together.
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("Avoid Friendly LOA", mAvoidFriendlyLineOfAttack, true);
    DROVMARK_FLOAT_ATTRIBUTE("Cover Time", mCoverTime, -1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Collect");
    DROVMARK_FLOAT_ATTRIBUTE("Health", mCollectHealth, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Ammunition", mCollectAmmunition, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Eliminate");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Move Context", AIContextResource, DROVMARK_MEMBER(mEliminateContext));
    DROVMARK_FLOAT_ATTRIBUTE("Lost Time", mLostTime, 5.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Near Distance", mNearDistance, 10.0f);
    // Equal ends count as no fighting distance in HasFightingDistance: 10 to 10 sets none, while
    // 10 to 20 does.
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "Fighting Distance", DROVMARK_MEMBER(mFightingDistance), FloatRange());
    DROVMARK_FLOAT_ATTRIBUTE("Sidestep Time", mSidestepTime, -1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Close Combat");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Move Context", AIContextResource, DROVMARK_MEMBER(mCloseCombatContext));
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mCloseCombatDuration, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Timeout", mCloseCombatTimeout, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Scare Distance", mScareDistance, 8.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Panic Distance", mPanicDistance, 4.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Lose Distance A", mLoseDistanceA, 5.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Lose Distance B", mLoseDistanceB, 12.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Flee");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Move Context", AIContextResource, DROVMARK_MEMBER(mFleeContext));
    // Read for the danger area goal alone, although the flee context above serves three goals.
    DROVMARK_BOOL_ATTRIBUTE("Avoid Friendly LOA", mFleeAvoidFriendlyLineOfAttack, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Heal");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Move Context", AIContextResource, DROVMARK_MEMBER(mHealContext));
    DROVMARK_FLOAT_ATTRIBUTE("Start Health", mHealStartHealth, 0.25f);
    DROVMARK_FLOAT_ATTRIBUTE("Start Replenishable", mHealStartReplenishable, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Stop Replenishable", mHealStopReplenishable, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Cover Time", mHealCoverTime, -1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Reload");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Move Context", AIContextResource, DROVMARK_MEMBER(mReloadContext));
    DROVMARK_FLOAT_ATTRIBUTE("Low Ammo", mLowAmmo, 0.5f);
    DROVMARK_ATTRIBUTE_CATEGORY("Pursue");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Move Context", AIContextResource, DROVMARK_MEMBER(mPursueContext));
    DROVMARK_FLOAT_ATTRIBUTE("Wait Time", mPursueWaitTime, 1.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Pursue Time", mPursueTime, 5.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Relocate");
    DROVMARK_FLOAT_ATTRIBUTE("Time Out", mRelocateTimeOut, 20.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Scan");
    DROVMARK_FLOAT_ATTRIBUTE("Long Scan Time", mLongScanTime, 6.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Long Scan Time Range", mLongScanTimeRange, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Long Sub Scan Time", mLongSubScanTime, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Long Sub Scan Time Range", mLongSubScanTimeRange, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Short Scan Time", mShortScanTime, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Short Scan Time Range", mShortScanTimeRange, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Short Sub Scan Time", mShortSubScanTime, 0.3f);
    DROVMARK_FLOAT_ATTRIBUTE("Short Sub Scan Time Range", mShortSubScanTimeRange, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Idle");
    DROVMARK_FLOAT_ATTRIBUTE("Long Idle Time", mLongIdleTime, 6.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Long Idle Time Range", mLongIdleTimeRange, 0.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Short Idle Time", mShortIdleTime, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Short Idle Time Range", mShortIdleTimeRange, 0.0f);
    DROVMARK_BOOL_ATTRIBUTE("Stow Weapon", mStowWeapon, false);
    DROVMARK_ATTRIBUTE_CATEGORY("Search");
    DROVMARK_FLOAT_ATTRIBUTE("Wait Time", mSearchWaitTime, 5.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Search Time", mSearchTime, 30.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Take Cover");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Move Context", AIContextResource, DROVMARK_MEMBER(mTakeCoverContext));
    DROVMARK_FLOAT_ATTRIBUTE("Exposed Delay", mExposedDelay, 10.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Under Attack Delay", mUnderAttackDelay, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Getting Hit Delay", mGettingHitDelay, 0.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Cover Time", mTakeCoverTime, 2.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Stand Distance", mStandDistance, 7.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Crouch Distance", mCrouchDistance, 15.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Wander");
    DROVMARK_FLOAT_ATTRIBUTE("Wait Time", mWanderWaitTime, -1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Alert Levels");
    // With the defaults, an individual at level 6 that nothing alarms again falls to level 2 after
    // 5 + 3 + 10 + 50 = 68 seconds.
    DROVMARK_FLOAT_ATTRIBUTE("Getting Hit", mGettingHitTime, 5.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Under Attack", mUnderAttackTime, 3.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Combat", mCombatTime, 10.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Threats Confirmed", mThreatsConfirmedTime, 50.0f);
    // The default equals kNoFallBack, so level 2 does not drop to level 1 unless the data gives a
    // time here.
    DROVMARK_FLOAT_ATTRIBUTE("Threats Suspected", mThreatsSuspectedTime, -1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Default Move Contexts");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Getting Hit", AIContextResource, DROVMARK_MEMBER(mGettingHitContext));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Under Attack", AIContextResource, DROVMARK_MEMBER(mUnderAttackContext));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Combat", AIContextResource, DROVMARK_MEMBER(mCombatContext));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Threats Confirmed", AIContextResource,
                                          DROVMARK_MEMBER(mThreatsConfirmedContext));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Threats Suspected", AIContextResource,
                                          DROVMARK_MEMBER(mThreatsSuspectedContext));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("No Threats", AIContextResource, DROVMARK_MEMBER(mNoThreatsContext));
}

namespace
{

// Whether the goal is an object of exactly the named class: the goal classes come with the goals, and a subclass of
// one of them does not count.
bool IsExactly(const AIGoal* goal, const char* className)
{
    // The null test must come first, since the name is read through the goal. The match is on the
    // text of the class name: renaming a goal class still compiles, but the goal then silently
    // stops matching here and falls to the callers' general case.
    return goal != nullptr && std::strcmp(goal->GetClassDescriptor()->GetName().GetText(), className) == 0;
}

} // namespace

AIContextResource* AIIndividualConfig::GetMoveContextForGoal(const AIGoal* goal) const
{
    struct Entry
    {
        const char* mGoal;
        // A pointer to member rather than to an object, so that one shared table serves every
        // config; the config asked is applied at the lookup.
        const Counted<AIContextResource> AIIndividualConfig::*mContext;
    };
    // The names are distinct and matched whole, so the order of the rows does not affect the
    // result. A subclass of a listed goal needs a row of its own to get a context.
    static const Entry kEntries[] = {
        {"AIGoalCloseCombatAttack", &AIIndividualConfig::mCloseCombatContext},
        {"AIGoalEliminateThreats", &AIIndividualConfig::mEliminateContext},
        {"AIGoalFleeDangerArea", &AIIndividualConfig::mFleeContext},
        {"AIGoalFleeSquad", &AIIndividualConfig::mFleeContext},
        {"AIGoalFlee", &AIIndividualConfig::mFleeContext},
        {"AIGoalHealSelf", &AIIndividualConfig::mHealContext},
        {"AIGoalKeepWeaponReady", &AIIndividualConfig::mReloadContext},
        {"AIGoalSurvival", &AIIndividualConfig::mTakeCoverContext},
        {"AIGoalPursueThreat", &AIIndividualConfig::mPursueContext},
    };
    for (const Entry& entry : kEntries)
    {
        if (IsExactly(goal, entry.mGoal))
        {
            // Null here means that the goal is listed but its context is not set, which the caller
            // can't tell from an unlisted goal. The plain pointer adds no count; the config's own
            // reference is what holds the resource.
            return (this->*entry.mContext).Get();
        }
    }
    return nullptr;
}

AIContextResource* AIIndividualConfig::GetDefaultMoveContext(int32_t alertLevel) const
{
    // Levels count upwards from the calmest, while the members are declared from the most alarmed
    // down, so the cases spell out the pairing. Level 4, for example, gives the "Combat" context,
    // and 0 or 7 gives null.
    switch (alertLevel)
    {
        case 1:
            return mNoThreatsContext.Get();
        case 2:
            return mThreatsSuspectedContext.Get();
        case 3:
            return mThreatsConfirmedContext.Get();
        case 4:
            return mCombatContext.Get();
        case 5:
            return mUnderAttackContext.Get();
        case 6:
            return mGettingHitContext.Get();
        default:
            return nullptr;
    }
}

float AIIndividualConfig::GetAlertLevelTime(int32_t alertLevel) const
{
    // Level 1 has no case because there is no level below it to fall to. Callers have to compare
    // the result with kNoFallBack before using it as a duration: taken as seconds, -1 would count
    // as already over.
    switch (alertLevel)
    {
        case 2:
            return mThreatsSuspectedTime;
        case 3:
            return mThreatsConfirmedTime;
        case 4:
            return mCombatTime;
        case 5:
            return mUnderAttackTime;
        case 6:
            return mGettingHitTime;
        default:
            return kNoFallBack;
    }
}

bool AIIndividualConfig::AvoidsFriendlyLineOfAttack(const AIAgent& individual) const
{
    // The other two flee goals, AIGoalFlee and AIGoalFleeSquad, take the general flag. With the
    // defaults the answer is false while fleeing a danger area and true otherwise, including when
    // there is no goal.
    return IsExactly(individual.GetCurrentGoal(), "AIGoalFleeDangerArea") ? mFleeAvoidFriendlyLineOfAttack
                                                                          : mAvoidFriendlyLineOfAttack;
}

float AIIndividualConfig::GetCoverDuration(const AIAgent& individual) const
{
    const AIGoal* goal = individual.GetCurrentGoal();
    // With the defaults this gives -1 while healing, 2 seconds for AIGoalSurvival and -1 for the
    // rest.
    if (IsExactly(goal, "AIGoalHealSelf"))
    {
        return mHealCoverTime;
    }
    if (IsExactly(goal, "AIGoalSurvival"))
    {
        return mTakeCoverTime;
    }
    // A null goal also ends here, as it fails both name tests above.
    return mCoverTime;
}
