#pragma once

#include "ai/agents/AIContextResource.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FloatRange.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AIAgent;
class AIGoal;

// One set of an individual's timings, distances and move contexts, from the level's files: the individual resource
// lists its candidates and chooses one each think, and the goals and actions read the one in force. Durations are in
// seconds and distances in metres; a value whose name ends in "Range" is the random extra of the one before it. The
// thirteen move contexts are counted references, null by default. Main thread only.
class AIIndividualConfig : public Resource
{
    DROVMARK_DECLARE_CLASS(AIIndividualConfig)

public:
    static constexpr uint32_t kClassFlags = 13;
    // An "Alert Levels" time that never lets the level fall back.
    static constexpr float kNoFallBack = -1.0f;

    uint32_t GetMemorySize() override { return sizeof(*this); }

    // The move context of the goal's class, tested by exact class (a subclass of a listed goal gives null): close
    // combat, eliminate, the three flee goals, heal, reload, take cover and pursue; null for any other goal and for no
    // goal.
    AIContextResource* GetMoveContextForGoal(const AIGoal* goal) const;
    // The "Default Move Contexts" entry of alert levels 1 ("No Threats") to 6 ("Getting Hit"); null for any other.
    AIContextResource* GetDefaultMoveContext(int32_t alertLevel) const;
    // The flee flag while the individual's current goal is exactly the flee-from-danger-area goal, else the general
    // one.
    bool AvoidsFriendlyLineOfAttack(const AIAgent& individual) const;
    // The heal or take-cover time while those goals run, else (also without a goal) the general one.
    float GetCoverDuration(const AIAgent& individual) const;
    // A "Fighting Distance" whose ends are equal sets no range.
    bool HasFightingDistance() const { return mFightingDistance.mMinimum != mFightingDistance.mMaximum; }
    // The "Alert Levels" time of levels 2 to 6; kNoFallBack for any other.
    float GetAlertLevelTime(int32_t alertLevel) const;

    // "General"
    bool mAvoidFriendlyLineOfAttack = true;
    float mCoverTime = -1.0f;
    // "Collect"
    float mCollectHealth = 0.0f;
    float mCollectAmmunition = 0.0f;
    // "Eliminate"
    Counted<AIContextResource> mEliminateContext;
    float mLostTime = 5.0f;
    float mNearDistance = 10.0f;
    FloatRange mFightingDistance;
    float mSidestepTime = -1.0f;
    // "Close Combat"
    Counted<AIContextResource> mCloseCombatContext;
    float mCloseCombatDuration = 3.0f;
    float mCloseCombatTimeout = 3.0f;
    float mScareDistance = 8.0f;
    float mPanicDistance = 4.0f;
    float mLoseDistanceA = 5.0f;
    float mLoseDistanceB = 12.0f;
    // "Flee"
    Counted<AIContextResource> mFleeContext;
    bool mFleeAvoidFriendlyLineOfAttack = false;
    // "Heal"
    Counted<AIContextResource> mHealContext;
    float mHealStartHealth = 0.25f;
    float mHealStartReplenishable = 1.0f;
    float mHealStopReplenishable = 0.0f;
    float mHealCoverTime = -1.0f;
    // "Reload"
    Counted<AIContextResource> mReloadContext;
    float mLowAmmo = 0.5f;
    // "Pursue"
    Counted<AIContextResource> mPursueContext;
    float mPursueWaitTime = 1.5f;
    float mPursueTime = 5.0f;
    // "Relocate"
    float mRelocateTimeOut = 20.0f;
    // "Scan"
    float mLongScanTime = 6.0f;
    float mLongScanTimeRange = 0.0f;
    float mLongSubScanTime = 1.0f;
    float mLongSubScanTimeRange = 0.0f;
    float mShortScanTime = 3.0f;
    float mShortScanTimeRange = 0.0f;
    float mShortSubScanTime = 0.3f;
    float mShortSubScanTimeRange = 0.0f;
    // "Idle"
    float mLongIdleTime = 6.0f;
    float mLongIdleTimeRange = 0.0f;
    float mShortIdleTime = 3.0f;
    float mShortIdleTimeRange = 0.0f;
    bool mStowWeapon = false;
    // "Search"
    float mSearchWaitTime = 5.0f;
    float mSearchTime = 30.0f;
    // "Take Cover"
    Counted<AIContextResource> mTakeCoverContext;
    float mExposedDelay = 10.0f;
    float mUnderAttackDelay = 3.0f;
    float mGettingHitDelay = 0.5f;
    float mTakeCoverTime = 2.0f;
    float mStandDistance = 7.0f;
    float mCrouchDistance = 15.0f;
    // "Wander"
    float mWanderWaitTime = -1.0f;
    // "Alert Levels": the seconds each level lasts before it falls to the one below.
    float mGettingHitTime = 5.0f;
    float mUnderAttackTime = 3.0f;
    float mCombatTime = 10.0f;
    float mThreatsConfirmedTime = 50.0f;
    float mThreatsSuspectedTime = -1.0f;
    // "Default Move Contexts"
    Counted<AIContextResource> mGettingHitContext;
    Counted<AIContextResource> mUnderAttackContext;
    Counted<AIContextResource> mCombatContext;
    Counted<AIContextResource> mThreatsConfirmedContext;
    Counted<AIContextResource> mThreatsSuspectedContext;
    Counted<AIContextResource> mNoThreatsContext;
};
