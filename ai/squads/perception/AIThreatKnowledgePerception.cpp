// The threat knowledge's share of each think that reads the level: the danger areas it knows of and the perception
// pass that turns the live stimuli into threat records, alert levels and radio lines.

#include "ai/agents/AIManager.h"
#include "ai/squads/perception/AIThreatKnowledge.h"

#include <cmath>

// Rebuilds the known areas from nothing on each call, so an area that is gone or no longer known
// drops out by itself. The reset comes before the null check, so without a manager the list is
// empty and the inside flag false.
void AIThreatKnowledge::UpdateDangerAreas(AIManager* manager)
{
    mInsideDangerArea = false;
    mKnownDangerAreas.Clear(false);
    if (manager == nullptr)
    {
        return;
    }
    const Vector3 position = mOwner.Answers().GetPosition(mOwner.mObject);
    for (const Counted<AIDangerArea>& area : manager->GetDangerAreas())
    {
        if (area == nullptr)
        {
            continue;
        }
        const AIObjectRef& creator = area->mSource;
        const int32_t index = FindThreat(creator);
        // An area counts as known when its creator has no kind, is not hostile, or is an already
        // confirmed threat. One laid by a hostile that is missing from the records or merely
        // suspected is passed over, so it raises no alert even with the owner standing in it.
        const bool known = creator.Answers().GetKind(creator.mObject) == 0 || !IsHostile(creator) ||
                           (index >= 0 && mThreats[index].IsConfirmed());
        if (!known)
        {
            continue;
        }
        mKnownDangerAreas.Add(area);
        // Squared lengths avoid a root. The test is strict: with radius 4, a squared distance of
        // 15.9 is inside and 16 is not.
        if ((position - area->mPosition).LengthSquared() < area->mRadius * area->mRadius)
        {
            mInsideDangerArea = true;
        }
    }
    if (mInsideDangerArea)
    {
        (void)RaiseAlertLevel(kLevelUnderAttack);
    }
}

// The level to ask for travels in the stimulus: the subtype for a hostile source, the type for
// gunfire of anyone else. Zero asks for nothing, and RaiseAlertLevel ignores a level below the one
// already requested.
void AIThreatKnowledge::OnStimulusPerceived(const AIStimulus& stimulus, bool hostile)
{
    if (hostile)
    {
        if (stimulus.mSubtype != 0)
        {
            (void)RaiseAlertLevel(stimulus.mSubtype);
        }
    }
    else if ((stimulus.mFlags & AIStimulus::kFlagGunfire) != 0 && stimulus.mType != 0)
    {
        (void)RaiseAlertLevel(stimulus.mType);
    }
}

// Handles one visible stimulus. For a threat already on record it only sums rates into the
// caller's arrays, which PerceptionPass scales by dt after the walk; a newly seen hostile gets its
// record and first levels here.
void AIThreatKnowledge::PerceiveSight(AIManager& manager, const AIStimulus& stimulus, float (&suspicion)[kMaxThreats],
                                      float (&confirmation)[kMaxThreats], float sightFactor)
{
    const AIObjectRef& source = stimulus.mSource;
    const bool hostile = IsHostile(source);
    if (!hostile && (stimulus.mFlags & AIStimulus::kFlagGunfire) == 0)
    {
        return;
    }
    const int32_t index = hostile ? FindThreat(source) : -1;
    // With all four ranks taken, a source without a record must outscore the last ranked threat
    // before the sight test is run. This also holds for gunfire of non-hostiles, whose index is
    // always -1.
    if (index < 0 && mRanking[kMaxThreats - 1] != nullptr)
    {
        // Nothing moves during a pass: the last ranked score holds until the ranking changes.
        if (!mLastRankedScoreValid)
        {
            mLastRankedScore = GetThreatScore(mRanking[kMaxThreats - 1]->mObject);
            mLastRankedScoreValid = true;
        }
        // Written as a negated greater-than, so a tie or a NaN score is turned away too.
        if (!(GetThreatScore(source) > mLastRankedScore))
        {
            return;
        }
    }
    AIThreat* record = index >= 0 ? &mThreats[index] : nullptr;
    const AISightRates rates =
        mPerception->SeeStimulus(*mSensor, stimulus, record, sightFactor, manager.GetStimuli(), manager.GetRandom());
    const bool seen = rates.mSuspicion > 0.0f || rates.mConfirmation > 0.0f;
    if (hostile && record != nullptr)
    {
        suspicion[index] += rates.mSuspicion;
        confirmation[index] += rates.mConfirmation;
    }
    else if (hostile && seen && source.IsAlive())
    {
        if (AIThreat* added = AddThreat(source))
        {
            added->mTimeInSight = 0.0f;
            AddToLevels(*added, rates.mSuspicion, rates.mConfirmation, false);
            Announce(*added);
        }
    }
    if (seen)
    {
        OnStimulusPerceived(stimulus, hostile);
    }
}

// Returns 1 when the sound counts as incoming fire, else 0; the caller sums these into surprise.
int32_t AIThreatKnowledge::PerceiveHeard(const AIStimulus& stimulus, float loudness)
{
    const AIObjectRef& source = stimulus.mSource;
    const bool noKind = source.Answers().GetKind(source.mObject) == 0;
    const bool hostile = IsHostile(source);
    // Without this flag a sound feeds suspicion but not confirmation.
    const bool identifiable = (stimulus.mFlags & AIStimulus::kFlagThird) != 0;
    if (hostile)
    {
        const int32_t index = FindThreat(source);
        AIThreat* record = index >= 0 ? &mThreats[index] : nullptr;
        if (record == nullptr && source.IsAlive())
        {
            record = AddThreat(source);
            if (record != nullptr)
            {
                record->mTimeInSight = 0.0f;
                AddToLevels(*record, loudness, identifiable ? loudness : 0.0f, false);
                Announce(*record);
            }
        }
        if (record != nullptr)
        {
            record->mHearingLevel += loudness;
            AddToLevels(*record, loudness, !record->IsConfirmed() && identifiable ? loudness : 0.0f, true);
        }
    }
    int32_t incoming = 0;
    const Vector3 position = mOwner.Answers().GetPosition(mOwner.mObject);
    const float reach = mOwner.Answers().GetRadius(mOwner.mObject) + 5.0f;
    // A sound without a source kind counts as well, which lets the near-miss stimulus through.
    // With an owner radius of 0.5 the reach is 5.5, so the squared distance must be under 30.25.
    if ((hostile || noKind) && stimulus.mSubtype >= kLevelCombat &&
        (stimulus.mPosition - position).LengthSquared() < reach * reach)
    {
        incoming = 1;
        if (mAlertLevel < kLevelCombat)
        {
            AddMessage("imp_incoming_fire");
        }
        (void)RaiseAlertLevel(kLevelUnderAttack);
    }
    if (hostile || noKind || (stimulus.mFlags & AIStimulus::kFlagGunfire) != 0)
    {
        OnStimulusPerceived(stimulus, hostile);
    }
    return incoming;
}

void AIThreatKnowledge::PerceptionPass(AIManager* manager, float dt, float sightFactor, float hearingFactor)
{
    // Indexed by slot in mThreats, not by rank, so the sums stay with their record if the ranking
    // pointers are reordered.
    float suspicion[kMaxThreats] = {};
    float confirmation[kMaxThreats] = {};
    mHeard.Clear();
    mLastRankedScoreValid = false;
    if (manager == nullptr || mPerception == nullptr || mSensor == nullptr)
    {
        return;
    }
    const AIStimulusManager& stimuli = manager->GetStimuli();
    // The near misses as a sound of no source at the owner's eye: heard as incoming fire, masking quieter sounds.
    if (mHasOwnStimulus)
    {
        mOwnStimulus.mPosition = mOwner.Answers().GetViewPosition(mOwner.mObject);
        mOwnStimulus.mInnerRadius = 0.0f;
        mOwnStimulus.mOuterRadius = 0.5f;
        // Three near misses give a strength of 1.2.
        mOwnStimulus.mStrength = static_cast<float>(mNearMissCount) * 0.4f;
        mPerception->AddToHeardList(*mSensor, mOwnStimulus, mHeard, hearingFactor, stimuli);
    }
    // Sights and hits are handled during the walk. Sounds are only gathered, because masking has
    // to be settled over the whole list before any of them is acted on.
    for (const AIStimulus* stimulus = stimuli.GetLive(); stimulus != nullptr; stimulus = stimulus->mNext)
    {
        switch (stimulus->mKind)
        {
            case 1:
                PerceiveSight(*manager, *stimulus, suspicion, confirmation, sightFactor);
                break;
            case 2:
                mPerception->AddToHeardList(*mSensor, *stimulus, mHeard, hearingFactor, stimuli);
                break;
            case 3:
                if (stimulus->mVictim == mOwner && stimulus->mSubtype >= kLevelCombat)
                {
                    OnHit(stimulus->mSource);
                }
                break;
            default:
                break;
        }
    }
    for (int32_t i = 0; i < kMaxThreats; ++i)
    {
        AIThreat& record = mThreats[i];
        if (!record.IsInUse())
        {
            continue;
        }
        // Builds up while seen and falls to 0 on the first pass without suspicion. For example,
        // 0.9 with a rate of 2 over 0.1 s would be 1.1 and is capped at 1.
        record.mSightLevel = suspicion[i] > 0.0f ? std::fmin(1.0f, record.mSightLevel + suspicion[i] * dt) : 0.0f;
        AddToLevels(record, dt * suspicion[i], dt * confirmation[i], true);
    }
    // Must precede the heard loop, where PerceiveHeard adds up the loudness of each sound from the
    // same source.
    for (AIThreat& record : mThreats)
    {
        record.mHearingLevel = 0.0f;
    }
    int32_t incoming = 0;
    for (int32_t i = 0; i < mHeard.mCount; ++i)
    {
        const AIStimulus& stimulus = *mHeard.mEntries[i].mStimulus;
        if (stimulus.mSource == mOwner)
        {
            continue;
        }
        incoming += PerceiveHeard(stimulus, mHeard.mEntries[i].mLoudness);
    }
    // The root dampens volleys: one incoming sound adds 0.12, four add 0.24, nine add 0.36.
    AddSurprise(0.12f * std::sqrt(static_cast<float>(incoming)));
    // Compares the level in force with the one now requested. A jump from 1 to 3 or more brings
    // the line; a step from 2 to 3 does not.
    if (mAlertLevel < kLevelSuspected && mRequestedLevel >= kLevelConfirmed)
    {
        AddMessage("imp_surprise");
    }
    if (mAlertLevel >= kLevelConfirmed && mRequestedLevel < kLevelConfirmed)
    {
        AddMessage("msg_all_clear");
    }
}
