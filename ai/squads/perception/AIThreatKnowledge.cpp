/*
 * Keeps what one perceiver knows of its threats: a fixed table of records, a ranking of pointers
 * into it by score, and an alert level. Update drives it all: the level settles first, then
 * perception feeds the records, then they age, move their estimates and are ranked again, and last
 * the owner's exposure and watched sectors follow from them. Events such as hits or reports from
 * others come in between updates and change the requested level or the table at once. A record
 * counts only while its in-use flag is set, and whatever changes that flag has to rank again. Part
 * of the state goes through a checkpoint.
 */
#include "ai/squads/perception/AIThreatKnowledge.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "core/object/CheckpointStream.h"

#include <cmath>

namespace
{

// Indexed by alert level, for parsing and for printing, so the order has to follow the level
// constants and there must be a name up to kHighestLevel.
const char* const kLevelNames[] = {
    "invalid", "no threats", "threats suspected", "threats confirmed", "combat", "under attack", "getting hit",
};

// Starting value of both sight clocks. It lies above the limits that Exposure and Predict set on
// the time out of sight, so a record never seen gets neither the grace nor a prediction.
constexpr float kNeverSeen = 1000.0f;
constexpr float kSuspicionDecay = 0.05f;

// (heading, speed) of a velocity: the heading of its horizontal part, normalised when it has a length.
void HeadingAndSpeed(const Vector3& velocity, float& heading, float& speed)
{
    Vector3 flat(velocity.x, velocity.y, 0.0f);
    const float length = flat.Length();
    if (length >= 1e-12f)
    {
        flat = flat * (1.0f / length);
    }
    // Heading 0 looks along y and grows towards negative x: velocity (-3, 0, 4) has a heading of a
    // quarter turn and, as the height counts for the speed, a speed of 5. Predict and
    // ScanSurroundings turn headings back with (-sin, cos).
    heading = AIAngles::WrapHeading(std::atan2(-flat.x, flat.y));
    speed = velocity.Length();
}

// Unit, or the unit x axis when it has no length to speak of.
Vector3 NormalisedOrX(const Vector3& v)
{
    const float length = v.Length();
    // Written as a negated test so that a NaN length also gives the x axis.
    if (!(length >= 0x1p-79f))
    {
        return Vector3(1.0f, 0.0f, 0.0f);
    }
    return v * (1.0f / length);
}

// A posture the body reports; null when it reports none.
const AIPosture* ReportedPosture(const AIBodyInterface* body)
{
    const AIBodyPostureFacet* facet = body != nullptr ? body->GetPostureFacet() : nullptr;
    if (facet == nullptr)
    {
        return nullptr;
    }
    const AIPosture& posture = facet->GetPosture();
    return posture.mId == AIPosture::kAny ? nullptr : &posture;
}

} // namespace

AIThreatKnowledge::AIThreatKnowledge() = default;

AIThreatKnowledge::~AIThreatKnowledge()
{
    mKnownDangerAreas.Clear(false);
}

void AIThreatKnowledge::Init(AIPerception* perception, const AIObjectRef& owner, const AIBodyLookFacet* sensor)
{
    SetPerception(perception);
    mOwner = owner;
    mSensor = sensor;
    for (Sector& sector : mSectors)
    {
        sector = Sector();
    }
    for (AIThreat*& entry : mRanking)
    {
        entry = nullptr;
    }
    // Made once and kept when Init runs again: a sound, the kind 2 of the stimuli, at combat level
    // for neutral and hostile alike.
    if (!mHasOwnStimulus)
    {
        mOwnStimulus = AIStimulus();
        mOwnStimulus.mKind = 2;
        mOwnStimulus.mType = kLevelCombat;
        mOwnStimulus.mSubtype = kLevelCombat;
        mOwnStimulus.mFlags = 0;
        mHasOwnStimulus = true;
    }
}

void AIThreatKnowledge::SetPerception(AIPerception* perception)
{
    // A resource names no perception for a state by default ("Idle" is null): the pass needs one, so a perceiver
    // given none sees and hears through the built-in one.
    if (perception == nullptr)
    {
        // Repeated calls with null keep the built-in perception already held. If making it failed,
        // the pointer is still null and the next such call tries again.
        if (mPerception == nullptr || !mHoldsBuiltIn)
        {
            mPerception = MakeDefaultPerception();
            mHoldsBuiltIn = true;
        }
        return;
    }
    mPerception.Reset(perception);
    mHoldsBuiltIn = false;
}

void AIThreatKnowledge::Update(const AIBodyInterface* body, const AIIndividualConfig* configuration, float dt,
                               float sightFactor, float hearingFactor)
{
    AIManager* manager = AIManager::Get();
    UpdateAlertLevels(configuration, dt);
    // Falls by a fixed amount per call, whatever dt is: the 0.5 of a hit is gone after 13 updates,
    // a full surprise after 25.
    mSurprise = mSurprise - 0.04f > 0.0f ? mSurprise - 0.04f : 0.0f;
    UpdateDangerAreas(manager);
    // Messages last from one update to the next; whoever wants them has to read them before this
    // point comes round again.
    mMessages.Clear(false);
    PerceptionPass(manager, dt, sightFactor, hearingFactor);
    mNearMissCount = 0;
    UpdateRecords(dt);
    // Has to follow UpdateRecords, which refreshes the exposure flags and estimated waypoints it
    // reads.
    mExposed = Exposure(body);
    WatchSectors(body, dt);
    const Vector3 position = mOwner.Answers().GetPosition(mOwner.mObject);
    // Measured from the anchor and not from the last position, so slow creeping adds up and resets
    // the clock once it leads more than 1 away.
    if ((position - mAnchorPosition).LengthSquared() > 1.0f)
    {
        mAnchorPosition = position;
        mStationaryTime = 0.0f;
    }
    else
    {
        mStationaryTime += dt;
    }
}

// Called at each update, so it also holds a level: raising to the level already requested restarts
// its clock. Unconfirmed records hold the suspected level this way and confirmed ones the
// confirmed level. Combat and above are out of their reach and run out on their own.
void AIThreatKnowledge::RaiseAlertLevelFromRecords()
{
    bool suspected = false;
    bool confirmed = false;
    for (const AIThreat& record : mThreats)
    {
        if (record.IsInUse())
        {
            (record.IsConfirmed() ? confirmed : suspected) = true;
        }
    }
    if (suspected)
    {
        (void)RaiseAlertLevel(kLevelSuspected);
    }
    if (confirmed)
    {
        (void)RaiseAlertLevel(kLevelConfirmed);
    }
}

void AIThreatKnowledge::UpdateAlertLevels(const AIIndividualConfig* configuration, float dt)
{
    RaiseAlertLevelFromRecords();
    // The requested level takes effect here only, so a change made between updates is seen from
    // the next one on.
    if (mAlertLevel != mRequestedLevel)
    {
        mAlertLevel = mRequestedLevel;
        mTimeInLevel = 0.0f;
    }
    mTimeInLevel += dt;
    const float time =
        configuration != nullptr ? configuration->GetAlertLevelTime(mAlertLevel) : AIIndividualConfig::kNoFallBack;
    // Levels without a fall-back time, and perceivers without a configuration, stay where they are
    // until someone sets the level.
    if (time == AIIndividualConfig::kNoFallBack)
    {
        return;
    }
    // Levels fall one step at a time, and SetAlertLevel only files the request, so the lower level
    // holds from the next update. With a combat time of 5, combat turns to confirmed once its
    // clock has passed 5, and the confirmed level then runs by its own time.
    switch (mAlertLevel)
    {
        case kLevelSuspected:
            if (time < mTimeInLevel)
            {
                SetAlertLevel(kLevelNoThreats);
            }
            break;
        case kLevelConfirmed:
            // Without a confirmed record the level goes at once, whatever time is left.
            if (time < mTimeInLevel || CountConfirmed() == 0)
            {
                SetAlertLevel(kLevelSuspected);
            }
            break;
        case kLevelCombat:
            if (time < mTimeInLevel)
            {
                SetAlertLevel(kLevelConfirmed);
            }
            break;
        case kLevelUnderAttack:
            // Waits for the surprise as well, which Update lowers after this call, so the last bit
            // of surprise holds the level for one more update.
            if (mSurprise <= 0.0f && time <= mTimeInLevel)
            {
                SetAlertLevel(kLevelCombat);
            }
            break;
        case kLevelGettingHit:
            if (time <= mTimeInLevel)
            {
                SetAlertLevel(kLevelUnderAttack);
            }
            break;
        default:
            break;
    }
}

int32_t AIThreatKnowledge::CountConfirmed() const
{
    int32_t count = 0;
    for (const AIThreat& record : mThreats)
    {
        count += record.IsInUse() && record.IsConfirmed() ? 1 : 0;
    }
    return count;
}

// Clears the flags first and ranks once at the end, in place of a ranking per record. The pin goes
// with its object so that it does not hold on to a dead one.
void AIThreatKnowledge::DropDeadThreats()
{
    for (AIThreat& record : mThreats)
    {
        if (record.IsInUse() && !record.mObject.IsAlive())
        {
            if (mPinnedThreat == record.mObject)
            {
                mPinnedThreat = AIObjectRef();
            }
            record.mFlags &= ~AIThreat::kInUse;
        }
    }
    Rank();
}

int32_t AIThreatKnowledge::FindThreat(const AIObjectRef& object) const
{
    for (int32_t i = 0; i < kMaxThreats; ++i)
    {
        if (mThreats[i].IsInUse() && mThreats[i].mObject == object)
        {
            return i;
        }
    }
    return -1;
}

namespace
{

// The ranking position after the record (the top for none); the count when the record is not ranked.
int32_t RankAfter(AIThreat* const* ranking, const AIThreat* after)
{
    if (after == nullptr)
    {
        return 0;
    }
    for (int32_t i = 0; ranking[i] != nullptr; ++i)
    {
        if (ranking[i] == after)
        {
            return i + 1;
        }
    }
    return AIThreatKnowledge::kMaxThreats;
}

} // namespace

// A step of a walk: null starts at the top, the last result goes on from there. The place is
// looked up in the ranking each time, so ranking again between steps can skip or repeat records,
// and a record that dropped out ends the walk.
AIThreat* AIThreatKnowledge::NextConfirmedThreat(const AIThreat* after) const
{
    for (int32_t i = RankAfter(mRanking, after); i < kMaxThreats && mRanking[i] != nullptr; ++i)
    {
        if (mRanking[i]->IsConfirmed())
        {
            return mRanking[i];
        }
    }
    return nullptr;
}

AIThreat* AIThreatKnowledge::NextUnconfirmedThreat(const AIThreat* after) const
{
    for (int32_t i = RankAfter(mRanking, after); i < kMaxThreats && mRanking[i] != nullptr; ++i)
    {
        if (!mRanking[i]->IsConfirmed())
        {
            return mRanking[i];
        }
    }
    return nullptr;
}

AIThreat* AIThreatKnowledge::NextThreat(const AIThreat* after) const
{
    const int32_t i = RankAfter(mRanking, after);
    return i < kMaxThreats ? mRanking[i] : nullptr;
}

AIThreat* AIThreatKnowledge::FindConfirmedThreatByName(const String& name) const
{
    for (AIThreat* record = NextConfirmedThreat(nullptr); record != nullptr; record = NextConfirmedThreat(record))
    {
        if (record->mObject.Answers().GetName(record->mObject.mObject) == name)
        {
            return record;
        }
    }
    return nullptr;
}

// Measured to where the threats are believed to be, not to where they are. Without a confirmed
// threat the answer is kNothingHit.
float AIThreatKnowledge::GetNearestConfirmedDistanceSquared(const Vector3& position) const
{
    float best = kNothingHit;
    for (const AIThreat& record : mThreats)
    {
        if (record.IsInUse() && record.IsConfirmed())
        {
            const float d = (record.mEstimatedPosition - position).LengthSquared();
            best = d < best ? d : best;
        }
    }
    return best;
}

// Three distance bands whose scores stay apart as long as the capabilities lie between 0 and 1:
// 0.9 to 1 below distance 8, 0.6 to 0.9 below 20, at most 0.6 beyond. A nearer band therefore
// outranks a farther one however strong the threat is.
float AIThreatKnowledge::GetThreatScore(const AIObjectRef& object) const
{
    const AIObjectInterface& threat = object.Answers();
    const AIObjectInterface& owner = mOwner.Answers();
    const float d = (threat.GetPosition(object.mObject) - owner.GetPosition(mOwner.mObject)).Length();
    float base = 0.0f;
    float weight = 0.0f;
    if (d < 8.0f)
    {
        base = 0.9f + 0.05f * (1.0f - std::fmin(1.0f, d / 8.0f));
        weight = 0.05f;
    }
    else if (d < 20.0f)
    {
        // At distance 14 the base is 0.6 + 0.2 * 0.5 = 0.7.
        base = 0.6f + 0.2f * (1.0f - std::fmin(1.0f, (d - 8.0f) / 12.0f));
        weight = 0.1f;
    }
    else
    {
        base = 0.2f * (1.0f - std::fmin(1.0f, (d - 20.0f) / 50.0f));
        weight = 0.4f;
    }
    // Strength counts only when the owner is within the threat's attack range. With a defence of
    // 0.5 and an offence of 0.8, the 0.7 from distance 14 becomes 0.7 + 0.1 * 0.5 * 0.8 = 0.74.
    if (threat.GetAttackRangeMin(object.mObject) <= d && d <= threat.GetWeaponRange(object.mObject))
    {
        return base + weight * (1.0f - owner.GetDefensiveCapability(mOwner.mObject)) *
                          threat.GetOffensiveCapability(object.mObject);
    }
    return base;
}

bool AIThreatKnowledge::IsHostile(const AIObjectRef& object) const
{
    // The enmity asked for is that of the object towards the owner. An object of kind 0 and the
    // owner itself are never hostile.
    return object.Answers().GetKind(object.mObject) != 0 && !(object == mOwner) && object.IsEnemyOf(mOwner);
}

// Rebuilds the whole ranking by insertion, with the scores kept in step beside it. Entries past
// the last record stay null, which is what ends the walks over the ranking.
void AIThreatKnowledge::Rank()
{
    mLastRankedScoreValid = false;
    float scores[kMaxThreats] = {};
    int32_t count = 0;
    for (AIThreat*& entry : mRanking)
    {
        entry = nullptr;
    }
    for (AIThreat& record : mThreats)
    {
        if (!record.IsInUse())
        {
            continue;
        }
        const float score = GetThreatScore(record.mObject);
        // Before the first entry whose score is not above this one's: of equal scores the later slot goes first.
        int32_t at = 0;
        while (at < count && scores[at] > score)
        {
            ++at;
        }
        for (int32_t i = count; i > at; --i)
        {
            mRanking[i] = mRanking[i - 1];
            scores[i] = scores[i - 1];
        }
        mRanking[at] = &record;
        scores[at] = score;
        ++count;
    }
}

// Copies the object's true state, so it belongs where the perceiver may know it: on adding, on
// confirming and while in sight.
void AIThreatKnowledge::TrackFromObject(AIThreat& record)
{
    const AIObjectInterface& object = record.mObject.Answers();
    record.mLastSeenPosition = object.GetPosition(record.mObject.mObject);
    record.mLastSeenWaypoint = object.GetWaypoint(record.mObject.mObject);
    HeadingAndSpeed(object.GetVelocity(record.mObject.mObject), record.mHeading, record.mSpeed);
}

// Does not look for a record the object already has; callers ask FindThreat first, or the object
// would take two slots. Null when the object is the owner or the table has no room for it.
AIThreat* AIThreatKnowledge::AddThreat(const AIObjectRef& object)
{
    if (object == mOwner)
    {
        return nullptr;
    }
    AIThreat* slot = nullptr;
    for (AIThreat& record : mThreats)
    {
        if (!record.IsInUse())
        {
            slot = &record;
            break;
        }
    }
    if (slot == nullptr)
    {
        // With the table full, the lowest score makes room. The start value lies above what
        // GetThreatScore is built to give, and the pinned threat is passed over, so it cannot be
        // pushed out here.
        float lowest = 1000.0f;
        for (AIThreat& record : mThreats)
        {
            if (mPinnedThreat.mInterface != nullptr && record.mObject == mPinnedThreat)
            {
                continue;
            }
            const float score = GetThreatScore(record.mObject);
            if (score < lowest)
            {
                lowest = score;
                slot = &record;
            }
        }
        const bool pinned = mPinnedThreat.mInterface != nullptr && object == mPinnedThreat;
        // The newcomer has to score strictly higher than the record it replaces, so equal threats
        // do not keep displacing each other. The pinned object gets in whatever its score.
        if (slot == nullptr || !(lowest < GetThreatScore(object) || pinned))
        {
            return nullptr;
        }
    }
    AIThreat& record = *slot;
    // The slot may hold the values of its last threat, so levels and clocks start over. The
    // estimate begins at the true position but with the greatest uncertainty.
    record.mSmoothedPerception = 0.0f;
    record.mTimeInSight = kNeverSeen;
    record.mTimeOutOfSight = kNeverSeen;
    record.mSightLevel = 0.0f;
    record.mHearingLevel = 0.0f;
    record.mTargetPointIndex = 0;
    record.mObject = object;
    TrackFromObject(record);
    record.mUncertainty = mMaxUncertainty;
    record.mEstimatedWaypoint = record.mLastSeenWaypoint;
    record.mEstimatedPosition = record.mLastSeenPosition;
    record.mSuspicion = 0.0f;
    record.mConfirmation = 0.0f;
    record.mFlags = (record.mFlags | AIThreat::kInUse) & ~AIThreat::kExposureMask;
    Rank();
    return &record;
}

void AIThreatKnowledge::RemoveThreat(const AIObjectRef& object)
{
    if (mPinnedThreat == object)
    {
        mPinnedThreat = AIObjectRef();
    }
    const int32_t index = FindThreat(object);
    if (index >= 0)
    {
        // Only the flag is cleared; the rest of the record stays in its slot until the slot is
        // taken again.
        mThreats[index].mFlags &= ~AIThreat::kInUse;
    }
    Rank();
}

void AIThreatKnowledge::ConfirmThreat(const AIObjectRef& object)
{
    (void)RaiseAlertLevel(kLevelConfirmed);
    // The alert has gone up by now, so it stays raised even when the table refuses the object.
    const int32_t index = FindThreat(object);
    AIThreat* record = index >= 0 ? &mThreats[index] : AddThreat(object);
    if (record == nullptr)
    {
        return;
    }
    // The mark lasts only while perception backs it. Otherwise UpdateRecords takes it away and
    // restarts the time out of sight, from which point Predict has its full time.
    record->mFlags |= AIThreat::kInSight;
    record->mTimeInSight = 0.0f;
    record->mTimeOutOfSight = 0.0f;
    record->mSuspicion = 1.0f;
    record->mConfirmation = 1.0f;
    TrackFromObject(*record);
}

void AIThreatKnowledge::ReceiveThreat(const AIThreat& sent)
{
    // Own knowledge goes first: a report about a threat already on record changes nothing.
    if (FindThreat(sent.mObject) >= 0)
    {
        return;
    }
    AIThreat* record = AddThreat(sent.mObject);
    if (record == nullptr)
    {
        return;
    }
    // Replaces the true state AddThreat has just copied with what the sender last saw.
    record->mSuspicion = sent.mSuspicion;
    record->mConfirmation = sent.mConfirmation;
    record->mLastSeenPosition = sent.mLastSeenPosition;
    record->mLastSeenWaypoint = sent.mLastSeenWaypoint;
    record->mSpeed = sent.mSpeed;
    record->mHeading = sent.mHeading;
    record->mFlags |= AIThreat::kInSight;
    record->mTimeInSight = 0.0f;
    record->mTimeOutOfSight = 0.0f;
    Rank();
}

void AIThreatKnowledge::ForgetIfNotHostile(const AIObjectRef& object)
{
    if (!IsHostile(object))
    {
        RemoveThreat(object);
    }
}

void AIThreatKnowledge::OnHit(const AIObjectRef& attacker)
{
    (void)RaiseAlertLevel(kLevelGettingHit);
    // Two hits in quick succession fill the surprise. Like the alert, it rises whoever the
    // attacker is; only a hostile one gets a record.
    AddSurprise(0.5f);
    if (IsHostile(attacker) && FindThreat(attacker) < 0)
    {
        (void)AddThreat(attacker);
    }
}

// Files a request that may also lower the level. The clock restarts now and not only when the
// level takes effect.
void AIThreatKnowledge::SetAlertLevel(int32_t level)
{
    mRequestedLevel = level;
    mTimeInLevel = 0.0f;
}

// True only when the request really went up. Asking for the level already requested restarts its
// clock and answers false; a lower one is ignored.
bool AIThreatKnowledge::RaiseAlertLevel(int32_t level)
{
    if (level < mRequestedLevel)
    {
        return false;
    }
    const bool wasBelow = mRequestedLevel < level;
    SetAlertLevel(level);
    return wasBelow;
}

void AIThreatKnowledge::RaiseAlertLevelByName(const String& name)
{
    // An unknown name parses as no threats, which cannot lower anything here; the name "invalid"
    // is dropped below.
    const int32_t level = ParseAlertLevel(name);
    if (level != kLevelInvalid)
    {
        (void)RaiseAlertLevel(level);
    }
}

int32_t AIThreatKnowledge::ParseAlertLevel(const String& name)
{
    for (int32_t level = 0; level <= kHighestLevel; ++level)
    {
        if (name.EqualsNoCase(kLevelNames[level]))
        {
            return level;
        }
    }
    return kLevelNoThreats;
}

const char* AIThreatKnowledge::AlertLevelName(int32_t level)
{
    return level >= 0 && level <= kHighestLevel ? kLevelNames[level] : nullptr;
}

void AIThreatKnowledge::AddSurprise(float amount)
{
    mSurprise = std::fmin(1.0f, mSurprise + amount);
}

void AIThreatKnowledge::AddMessage(const char* name)
{
    mMessages.Add(String(name));
}

// Says how far the record has come: suspicion 0.4 gives "threat_suspected", full suspicion with
// confirmation 0.3 gives "threat_confirmed", and both full are left to Identified. The first two
// stay unsaid once the alert is at confirmed or above.
void AIThreatKnowledge::Announce(AIThreat& record)
{
    if (record.mSuspicion < 1.0f)
    {
        if (mAlertLevel < kLevelConfirmed)
        {
            AddMessage("threat_suspected");
        }
    }
    else if (record.mConfirmation < 1.0f)
    {
        if (mAlertLevel < kLevelConfirmed)
        {
            AddMessage("threat_confirmed");
        }
    }
    else
    {
        Identified(record);
    }
}

void AIThreatKnowledge::Identified(const AIThreat& record)
{
    const AIObjectInterface& object = record.mObject.Answers();
    // Comes before the count of threats, so a spotted grenade is called out in any situation.
    if (object.GetKind(record.mObject.mObject) == 3)
    {
        AddMessage("msg_grenade_spotted");
        return;
    }
    const int32_t confirmed = CountConfirmed();
    // Once alerted, only the single confirmed threat is worth a message: with two confirmed in
    // combat nothing is said. Below the confirmed level it is announced however many there are.
    if ((confirmed > 1 || confirmed == 0) && mAlertLevel >= kLevelConfirmed)
    {
        return;
    }
    const float distance =
        (object.GetPosition(record.mObject.mObject) - mOwner.Answers().GetPosition(mOwner.mObject)).Length();
    AddMessage(distance < 10.0f ? "threat_identified_near" : "threat_identified");
}

void AIThreatKnowledge::AddToLevels(AIThreat& record, float suspicion, float confirmation, bool announceCrossing)
{
    // Both states are taken before the levels change, so that the crossing of a limit can be told
    // from having been past it already.
    const bool wasSuspicious = record.mSuspicion >= 1.0f;
    const bool wasConfirmed = record.IsConfirmed();
    // Leaves out zero, negative and NaN rates, so levels only rise here, up to 1: 0.9 and 0.3 make
    // 1.
    if (suspicion >= 0x1p-79f)
    {
        record.mSuspicion = std::fmin(1.0f, record.mSuspicion + suspicion);
    }
    if (confirmation >= 0x1p-79f)
    {
        record.mConfirmation = std::fmin(1.0f, record.mConfirmation + confirmation);
    }
    if (!announceCrossing)
    {
        return;
    }
    // Confirmation goes first, so a record that passes both limits in one step gives one message
    // and not two.
    if (!wasConfirmed && record.IsConfirmed())
    {
        Identified(record);
    }
    else if (!wasSuspicious && record.mSuspicion >= 1.0f && mAlertLevel < kLevelConfirmed)
    {
        AddMessage("threat_confirmed");
    }
}

void AIThreatKnowledge::UpdateRecords(float dt)
{
    for (AIThreat& record : mThreats)
    {
        if (!record.IsInUse())
        {
            continue;
        }
        // Both clocks run all the time; gaining sight resets the one, losing it the other.
        record.mTimeInSight += dt;
        record.mTimeOutOfSight += dt;
        // Full suspicion no longer fades, so such a record stays until it is removed or displaced.
        // Anything less loses 0.05 per unit of time, and a record still at 0 goes at the first
        // update that finds nothing to feed it.
        if (record.mSuspicion < 1.0f)
        {
            record.mSuspicion -= kSuspicionDecay * dt;
            if (record.mSuspicion < 0.0f)
            {
                // Ranks again in the middle of the loop, which does no harm to it because it walks
                // the slots and not the ranking.
                RemoveThreat(record.mObject);
                if (mAlertLevel < kLevelConfirmed)
                {
                    AddMessage("threat_lost_interest");
                }
                continue;
            }
        }
        const float p = std::fmin(1.0f, record.mSightLevel + record.mHearingLevel);
        // Weighted per update, not by dt. With a smoothing of 0.9, say, a perception that stops
        // dead takes the value from 1 to 0.9 and then 0.81.
        record.mSmoothedPerception = mSmoothing * record.mSmoothedPerception + (1.0f - mSmoothing) * p;
        // Sight is gained on the raw perception but lost on the smoothed one, so a threat is
        // noticed at once and a brief gap does not drop it. Hearing counts as well, so a loud
        // enough threat is in sight without being seen.
        if (!record.IsInSight() && p > mInSightThreshold)
        {
            record.mFlags |= AIThreat::kInSight;
            record.mTimeInSight = 0.0f;
        }
        else if (record.IsInSight() && record.mSmoothedPerception < mOutOfSightThreshold)
        {
            record.mFlags &= ~AIThreat::kInSight;
            record.mTimeOutOfSight = 0.0f;
        }
        const AIObjectInterface& object = record.mObject.Answers();
        CoreObject* const target = record.mObject.mObject;
        if (record.IsInSight())
        {
            TrackFromObject(record);
            record.mEstimatedWaypoint = record.mLastSeenWaypoint;
            record.mEstimatedPosition = record.mLastSeenPosition;
            record.mFlags &= ~AIThreat::kPredictionEnded;
            // The better the perception, the faster the position grows certain.
            record.mUncertainty =
                std::fmax(0.0f, record.mUncertainty - mUncertaintyShrinkRate * record.mSmoothedPerception * dt);
        }
        else
        {
            // Objects of kind 2 are guessed at from their last motion; the others are taken to be
            // where they really are.
            if (object.GetKind(target) == 2)
            {
                Predict(record, dt);
            }
            else
            {
                record.mEstimatedPosition = object.GetPosition(target);
            }
            record.mUncertainty = std::fmin(mMaxUncertainty, record.mUncertainty + mUncertaintyGrowRate * dt);
        }
        // Worked out afresh from what the threat knows of the owner. When the owner sees it, the
        // threat is asked directly. When not, the owner counts as fully exposed if it can be seen
        // from the threat's last known waypoint, and else the threat is merely aware.
        record.mFlags &= ~AIThreat::kExposureMask;
        if (object.KnowsOf(target, mOwner))
        {
            if (record.mSightLevel > 0.0f)
            {
                if (!object.HasConfirmed(target, mOwner))
                {
                    record.mFlags |= AIThreat::kExposureAware;
                }
                else
                {
                    record.mFlags |=
                        object.IsPerceiving(target, mOwner) ? AIThreat::kExposureMask : AIThreat::kExposureHasSeen;
                }
            }
            else
            {
                const bool reaches = record.mLastSeenWaypoint != AIThreat::kNoWaypoint &&
                                     mOwner.Answers().IsVisibleFromWaypoint(mOwner.mObject, record.mLastSeenWaypoint);
                record.mFlags |= reaches ? AIThreat::kExposureMask : AIThreat::kExposureAware;
            }
        }
    }
    Rank();
}

// Carries the estimate straight on at the last heading and speed, handing it from waypoint to
// neighbouring waypoint so that it stays on the navigation grid. Without navigation data the
// estimate stays where it is.
void AIThreatKnowledge::Predict(AIThreat& record, float dt)
{
    if (record.mEstimatedWaypoint == AIThreat::kNoWaypoint || record.IsPredictionEnded() || !(record.mSpeed > 0.0f))
    {
        return;
    }
    // After 2 seconds out of sight a straight run is no longer a fair guess.
    if (record.mTimeOutOfSight > 2.0f)
    {
        record.mFlags |= 1;
        return;
    }
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointGrid* grid = terrain != nullptr && terrain->HasNavigation() ? terrain->GetGrid() : nullptr;
    const AIWaypointNeighbors* neighbors = grid != nullptr ? terrain->GetNeighbors() : nullptr;
    if (grid == nullptr || neighbors == nullptr || record.mEstimatedWaypoint >= grid->GetCount())
    {
        return;
    }
    // With a heading of a quarter turn, speed 3 and dt 0.2 the step is (-0.6, 0, 0).
    const Vector3 step = Vector3(-std::sin(record.mHeading), std::cos(record.mHeading), 0.0f) * (record.mSpeed * dt);
    const Vector3 candidate = record.mEstimatedPosition + step;
    const AIWaypoint& w = grid->Get(record.mEstimatedWaypoint);
    const float radius = w.GetRadius();
    // Still within the waypoint's radius, so the step needs no neighbour.
    if ((candidate - w.GetPosition()).LengthSquared() < radius * radius)
    {
        record.mEstimatedPosition = candidate;
        return;
    }
    const Vector3 u = NormalisedOrX(candidate - record.mLastSeenPosition);
    const Vector3 v = NormalisedOrX(step);
    // The cosine between the way from the last seen position and the step, 1 for a straight run. A
    // step that does not lead away from that position is not taken.
    const float c = Vector3::Dot(u, v);
    if (!(c > 0.0f))
    {
        return;
    }
    const float far = (candidate - record.mLastSeenPosition).Length();
    // How far a neighbour's direction may differ from c. With c at 1, a neighbour 45 degrees off
    // differs by 0.29 and qualifies, one 75 degrees off differs by 0.74 and does not.
    float best = 0.7f;
    const uint16_t* ids = nullptr;
    const int count =
        record.mEstimatedWaypoint < neighbors->GetCount() ? neighbors->GetNeighbors(record.mEstimatedWaypoint, ids) : 0;
    for (int i = 0; i < count; ++i)
    {
        if (ids[i] >= grid->GetCount())
        {
            continue;
        }
        const AIWaypoint& n = grid->Get(ids[i]);
        const float diff = std::fabs(Vector3::Dot(NormalisedOrX(n.GetPosition() - w.GetPosition()), v) - c);
        // The closest direction so far wins, provided the neighbour reaches farther from the last
        // seen position than the candidate does. The comparison stays with w, the waypoint the
        // step left, although the record's waypoint changes in the loop.
        if (diff < best && (n.GetPosition() - record.mLastSeenPosition).Length() + n.GetRadius() > far)
        {
            best = diff;
            record.mEstimatedWaypoint = ids[i];
        }
    }
    if (best < 0.7f)
    {
        record.mEstimatedPosition = candidate;
    }
    else
    {
        record.mFlags |= 1;
    }
}

// Goes through the confirmed threats from the highest rank down; the first one that allows a
// verdict decides, and the rest are not asked.
bool AIThreatKnowledge::Exposure(const AIBodyInterface* body) const
{
    if (mAlertLevel == kLevelNoThreats)
    {
        return false;
    }
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointGrid* grid = terrain != nullptr && terrain->HasNavigation() ? terrain->GetGrid() : nullptr;
    const AIWaypointVisibility* visibility = grid != nullptr ? terrain->GetVisibility() : nullptr;
    const uint16_t own = mOwner.Answers().GetWaypoint(mOwner.mObject);
    const AIPosture* posture = ReportedPosture(body);
    for (const AIThreat* record = NextConfirmedThreat(nullptr); record != nullptr; record = NextConfirmedThreat(record))
    {
        // A threat lost for less than a second still counts with its exposure flags, so a short
        // break in sight does not make the owner feel hidden.
        if ((record->IsInSight() || record->mTimeOutOfSight < 1.0f) &&
            (record->mFlags & AIThreat::kExposureMask) == AIThreat::kExposureMask)
        {
            return true;
        }
        // Waypoint ids are checked against both tables before they index them. The test for
        // visibility comes before those that use grid, because a visibility table is only fetched
        // when there is a grid.
        if (record->mEstimatedWaypoint == AIThreat::kNoWaypoint || own == AIThreat::kNoWaypoint ||
            visibility == nullptr || own >= visibility->GetCount() || record->mEstimatedWaypoint >= grid->GetCount() ||
            own >= grid->GetCount() || record->mEstimatedWaypoint >= visibility->GetCount())
        {
            continue;
        }
        // The grades run from 0, exposed in any posture, to 3, hidden in any. At 1 lying prone
        // hides the owner, at 2 standing exposes it.
        switch (visibility->IsVisible(*grid, own, record->mEstimatedWaypoint, false))
        {
            case 0:
                return true;
            case 1:
                return posture != nullptr && posture->mId != AIPosture::kProne;
            case 2:
                return posture == nullptr || posture->mId == AIPosture::kStanding;
            case 3:
                return false;
            default:
                break;
        }
    }
    return false;
}

void AIThreatKnowledge::WatchSectors(const AIBodyInterface* body, float dt)
{
    // While the body is not scanning, both clocks of the sectors stand still.
    if (body == nullptr || !body->IsScanning() || mSensor == nullptr || mPerception == nullptr)
    {
        return;
    }
    const Vector3 view = mSensor->GetLookDirection();
    float heading = 0.0f;
    float speed = 0.0f;
    HeadingAndSpeed(view, heading, speed);
    // Three quarters of the direct angle, in radians: 50 degrees give 37.5 to each side. With
    // headings 22.5 degrees apart, a view along one of them watches that sector and its neighbour
    // on either side.
    const float halfWidth = 0.75f * mPerception->GetDirectAngle() * (AIAngles::kPi / 180.0f);
    for (int32_t s = 0; s < kSectorCount; ++s)
    {
        // Takes the shorter way round. For a sector at 337.5 degrees and a view at 10 the
        // difference is 327.5, which becomes -32.5 and counts as watched.
        float diff = std::fmod(SectorHeading(s) - heading, AIAngles::kTwoPi);
        if (diff > AIAngles::kPi)
        {
            diff -= AIAngles::kTwoPi;
        }
        else if (diff <= -AIAngles::kPi)
        {
            diff += AIAngles::kTwoPi;
        }
        Sector& sector = mSectors[s];
        if (std::fabs(diff) < halfWidth)
        {
            sector.mWatchedTime += dt;
            sector.mUnwatchedTime = 0.0f;
        }
        else
        {
            sector.mUnwatchedTime += dt;
            sector.mWatchedTime = 0.0f;
        }
    }
}

int32_t AIThreatKnowledge::GetHeadingSector(float heading)
{
    // Half a sector is added so that sectors are centred on their headings: 10 degrees falls into
    // sector 0, 12 into sector 1, and 355 wraps round to 0.
    const float wrapped = AIAngles::WrapHeading(heading + AIAngles::kPi / 16.0f);
    const float sector = std::floor(wrapped * 8.0f / AIAngles::kPi);
    // A heading a rounding short of 2 pi, or no number at all, still names a sector; the test comes before the
    // conversion, which is undefined for a value no integer holds.
    return sector >= 0.0f && sector < static_cast<float>(kSectorCount) ? static_cast<int32_t>(sector) : 0;
}

float AIThreatKnowledge::SectorHeading(int32_t sector)
{
    return static_cast<float>(sector) * (AIAngles::kPi / 8.0f);
}

// Sends one level ray of length 8 from the eye along the heading of each sector. A call goes once
// round the circle, so the cursor ends where it began.
void AIThreatKnowledge::ScanSurroundings()
{
    if (mSensor == nullptr)
    {
        return;
    }
    const Vector3 eye = mSensor->GetEyePosition();
    for (int32_t n = 0; n < kSectorCount; ++n)
    {
        const float a = SectorHeading(mScanCursor);
        const Vector3 end = eye + Vector3(-std::sin(a), std::cos(a), 0.0f) * 8.0f;
        AILineHit hit;
        int32_t queries = 0;
        // The distance to the obstacle, or kNothingHit when the ray runs its whole length.
        mSectors[mScanCursor].mClearDistance =
            mSensor->IsLineBlocked(eye, &hit, end, queries) ? (hit.mPoint - eye).Length() : kNothingHit;
        mScanCursor = mScanCursor + 1 >= kSectorCount ? 0 : mScanCursor + 1;
    }
}

// Writes 33 bytes in the order in which Load reads them; the two have to change together. Threat
// records, ranking and sectors are not among them.
void AIThreatKnowledge::Save(CheckpointStream& stream) const
{
    stream.WriteBytes(&mAlertLevel, 4);
    stream.WriteBytes(&mRequestedLevel, 4);
    stream.WriteBytes(&mTimeInLevel, 4);
    stream.WriteBytes(&mSurprise, 4);
    const float anchor[3] = {mAnchorPosition.x, mAnchorPosition.y, mAnchorPosition.z};
    stream.WriteBytes(anchor, 12);
    stream.WriteBytes(&mStationaryTime, 4);
    const uint8_t exposed = mExposed ? 1 : 0;
    stream.WriteBytes(&exposed, 1);
}

bool AIThreatKnowledge::Load(CheckpointStream& stream)
{
    // Everything is read into locals and checked before a member changes, so a failed load leaves
    // the object as it was.
    int32_t alert = 0;
    int32_t requested = 0;
    float timeInLevel = 0.0f;
    float surprise = 0.0f;
    float anchor[3] = {};
    float stationary = 0.0f;
    uint8_t exposed = 0;
    if (!stream.ReadBytes(&alert, 4) || !stream.ReadBytes(&requested, 4) || !stream.ReadBytes(&timeInLevel, 4) ||
        !stream.ReadBytes(&surprise, 4) || !stream.ReadBytes(anchor, 12) || !stream.ReadBytes(&stationary, 4) ||
        !stream.ReadBytes(&exposed, 1))
    {
        return false;
    }
    // The levels index the table of names, so they have to lie within it. A NaN time would never
    // pass a comparison, and its level would not fall until the clock was reset.
    const bool levels = alert >= 0 && alert <= kHighestLevel && requested >= 0 && requested <= kHighestLevel;
    const bool numbers = std::isfinite(timeInLevel) && std::isfinite(surprise) && std::isfinite(anchor[0]) &&
                         std::isfinite(anchor[1]) && std::isfinite(anchor[2]) && std::isfinite(stationary);
    if (!levels || !numbers || exposed > 1)
    {
        return stream.FailRead("Corrupt save game, threat knowledge of alert level %d (asked %d)", alert, requested);
    }
    mAlertLevel = alert;
    mRequestedLevel = requested;
    mTimeInLevel = timeInLevel;
    mSurprise = surprise;
    mAnchorPosition = Vector3(anchor[0], anchor[1], anchor[2]);
    mStationaryTime = stationary;
    mExposed = exposed != 0;
    return true;
}
