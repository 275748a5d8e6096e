/*
 * Looks around for a drawn time, either following a threat in sight or turning to a chosen heading
 * and glancing about it. Init picks the mode from what is known of threats, and for a turn also
 * picks the base heading through a ladder of choices. Update moves a turning mode to its looking
 * mode once the body is on the heading, and ends the step early when the threat picture no longer
 * fits the mode. Both goals, aim-at and look-at, go into the main slot through PostGlanceGoal,
 * which decides between them on each call. Heading choices rest on the per-sector distances and
 * watch times in the threat knowledge.
 */
#include "ai/agents/actions/AIActionScan.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AIRandom.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/AIIndividualFacts.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIWeaponInterface.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "entity/services/AIMarker.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(AIActionScan, AIIndividualAction) {}

namespace
{

// Without a manager the draws come from a generator kept in this function. It is static so that
// successive draws continue one sequence instead of starting afresh on each call.
AIRandom& Generator()
{
    static AIRandom standIn;
    AIManager* manager = AIManager::Get();
    return manager != nullptr ? manager->GetRandom() : standIn;
}

AIBodyInterface* BodyOf(AIAgent& agent)
{
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    return container != nullptr ? container->GetBody() : nullptr;
}

bool IsArmed(AIAgent& agent)
{
    const AIBodyInterface* body = BodyOf(agent);
    const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
    return weapons != nullptr && weapons->GetCurrentWeapon() != nullptr;
}

// An individual without threat knowledge counts as not alerted, which leads to the look-at goal
// and the longer glance times.
bool IsAlerted(AIAgent& agent)
{
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    return threats != nullptr && threats->GetAlertLevel() >= AIThreatKnowledge::kLevelConfirmed;
}

Vector3 EyeOf(AIAgent& agent)
{
    const AIObjectRef own = agent.GetOwnObject();
    return own.Answers().GetViewPosition(own.mObject);
}

// Without threat knowledge the distance reads as 0, so no point lies nearer than it.
float ClearDistanceAt(AIAgent& agent, float heading)
{
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    return threats != nullptr ? threats->GetSector(AIThreatKnowledge::GetHeadingSector(heading)).mClearDistance : 0.0f;
}

// The eyes reach the point at the distance in the heading's sector.
bool EyesReach(AIAgent& agent, float distance, float heading)
{
    // A sector clear beyond kFarEnough passes for a point at any distance; otherwise the point
    // must lie nearer than the sector's clear distance.
    const float clear = ClearDistanceAt(agent, heading);
    return distance < clear || clear > AIActionScan::kFarEnough;
}

// The bearings to the squad neighbours that bound the individual's outward side. Squads keep no members yet, so every
// individual stands as the one member of its squad, whose outward side is the whole turn.
void GetSquadScanSector(AIAgent& agent, float& a, float& b)
{
    (void)agent;
    // With these bounds IsInOutwardArc takes a heading of a quarter turn by its offset from a, and
    // one of three quarters by its offset from b.
    a = 0.0f;
    b = AIAngles::kTwoPi;
}

// The position of a watch order's point: its marker's waypoint. A marker without a waypoint, or one the level does not
// hold, gives none, and the choice goes on with the squad's outward side.
bool WatchPointPosition(const CoreObject* object, Vector3& position)
{
    // The cast away from const only serves RttiCast; the marker is read and not changed.
    const auto* marker = object != nullptr ? RttiCast<AIMarker>(const_cast<CoreObject*>(object)) : nullptr;
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointGrid* grid = terrain != nullptr ? terrain->GetGrid() : nullptr;
    if (marker == nullptr || marker->mWaypoint == AIActionScan::kNoWaypoint || grid == nullptr ||
        marker->mWaypoint >= grid->GetCount())
    {
        return false;
    }
    position = grid->Get(marker->mWaypoint).GetPosition();
    return true;
}

} // namespace

float AIActionScan::Draw(const char* site)
{
    return Generator().Float(site);
}

uint32_t AIActionScan::DrawTopByte(const char* site)
{
    // Shifting a 32-bit value right by 24 leaves 0 to 255, so a test for 16 or more passes for 240
    // of 256 values.
    return Generator().Raw(site) >> 24;
}

uint32_t AIActionScan::DrawTopBit(const char* site)
{
    return Generator().TopBit(site);
}

// Heading 0 points along +y and a quarter turn along -x: the direction (-1, 0) gives atan2(1, 0),
// half of pi. The velocity built in Update uses the same convention, so the two must change
// together.
float AIActionScan::HeadingOfDirection(const Vector3& direction)
{
    Vector3 flat(direction.x, direction.y, 0.0f);
    const float length = flat.Length();
    // A direction straight up or down has no flat length, and the guard keeps it from dividing by
    // zero.
    if (length >= 1e-12f)
    {
        flat = flat * (1.0f / length);
    }
    return AIAngles::WrapHeading(std::atan2(-flat.x, flat.y));
}

// An index outside the grid or the visibility data, or a level without either, gives 3, the grade
// that ChooseScanHeading turns down.
int32_t AIActionScan::GetWaypointGrade(uint16_t from, uint16_t to, bool strict)
{
    const AITerrainManager* terrain = AITerrainManager::GetCurrent();
    const AIWaypointGrid* grid = terrain != nullptr ? terrain->GetGrid() : nullptr;
    const AIWaypointVisibility* visibility = terrain != nullptr ? terrain->GetVisibility() : nullptr;
    if (grid == nullptr || visibility == nullptr || from >= grid->GetCount() || to >= grid->GetCount() ||
        from >= visibility->GetCount() || to >= visibility->GetCount())
    {
        return 3;
    }
    return visibility->IsVisible(*grid, from, to, strict);
}

// Returns the first threat in NextThreat order with a positive sight level, not the nearest or the
// best seen.
AIThreat* AIActionScan::FindSeenThreat(const AIThreatKnowledge& threats)
{
    for (AIThreat* threat = threats.NextThreat(nullptr); threat != nullptr; threat = threats.NextThreat(threat))
    {
        if (threat->mSightLevel > 0.0f)
        {
            return threat;
        }
    }
    return nullptr;
}

AIThreat* AIActionScan::FindRecentThreat(const AIThreatKnowledge& threats)
{
    for (AIThreat* threat = threats.NextThreat(nullptr); threat != nullptr; threat = threats.NextThreat(threat))
    {
        // A threat out of sight still counts until kRecentTime has passed, so this also finds
        // threats that FindSeenThreat does not.
        if (threat->IsInSight() || threat->mTimeOutOfSight < kRecentTime)
        {
            return threat;
        }
    }
    return nullptr;
}

// Decides whether the body can bring its eyes, and its weapons if it has a weapon facet, to the
// heading at level pitch. An agent without a body can face nothing.
bool AIActionScan::CanFaceHeading(AIAgent& agent, float heading)
{
    const AIBodyInterface* body = BodyOf(agent);
    if (body == nullptr)
    {
        return false;
    }
    const AIBodyMoveFacet* move = body->GetMoveFacet();
    // A body that moves on the ground can turn as a whole, so its look and aim ranges set no
    // limit.
    if (move != nullptr && move->MovesOnGround())
    {
        return true;
    }
    const AIBodyLookFacet* look = body->GetLookFacet();
    if (look == nullptr || !look->IsInLookRange(heading, 0.0f))
    {
        return false;
    }
    const AIBodyWeaponFacet* weapons = body->GetWeaponFacet();
    return weapons == nullptr || weapons->IsInAimRange(heading, 0.0f);
}

bool AIActionScan::IsOpenScanSector(AIAgent& agent, float heading)
{
    return CanFaceHeading(agent, heading) && ClearDistanceAt(agent, heading) >= kOpenDistance;
}

// The heading is written even when the result is false, so a caller may use it only after true. It
// leads to where the threat was last seen, which need not be where it is now.
bool AIActionScan::ThreatScanHeading(AIAgent& agent, const AIThreat& threat, float& heading)
{
    const Vector3 d = threat.mLastSeenPosition - EyeOf(agent);
    heading = HeadingOfDirection(d);
    return CanFaceHeading(agent, heading) && EyesReach(agent, d.Length(), heading);
}

// Tells whether a heading lies on the larger of the two arcs between bearings a and b. With a at 0
// and b at a quarter turn, a heading of an eighth is turned down and one of three quarters
// accepted. The offsets are corrected by one full turn at most, so all three angles must lie
// within a single turn.
bool AIActionScan::IsInOutwardArc(float a, float b, float heading)
{
    using AIAngles::kPi;
    using AIAngles::kTwoPi;
    const auto longWay = [](float from, float to)
    {
        float arc = to - from;
        if (std::fabs(arc) <= kPi)
        {
            // An arc of half a turn or less is replaced by the way round the other side: from 0 to
            // a quarter turn becomes minus three quarters.
            arc += arc > 0.0f ? -kTwoPi : kTwoPi;
        }
        return arc;
    };
    const auto nearWay = [](float offset)
    {
        if (std::fabs(offset) >= kPi)
        {
            // Brings the offset to the short way round, so that its sign tells on which side of
            // the bearing the heading lies.
            offset += offset > 0.0f ? -kTwoPi : kTwoPi;
        }
        return offset;
    };
    const float l = longWay(a, b);
    const float m = longWay(b, a);
    const float da = nearWay(heading - a);
    const float db = nearWay(heading - b);
    const auto sameSign = [](float x, float y) { return (x > 0.0f) == (y > 0.0f); };
    // One match is enough, since a heading far round from one bearing shows up on its wrong side.
    // In the example with bearings 0 and a quarter, a heading of three eighths fails against a but
    // passes against b.
    return sameSign(da, l) || sameSign(db, m);
}

// Tries the numbered choices in order and returns at the first that gives a heading, so moving one
// changes its priority. The first three are gated by random draws, so that the same threat does
// not win every time.
float AIActionScan::ChooseScanHeading(AIAgent& agent, AIThreatKnowledge& threats)
{
    float heading = 0.0f;
    // 1: now and then a threat not yet confirmed.
    if (DrawTopByte("AIActionScan unconfirmed") >= 8)
    {
        // The gate above lets 248 of 256 byte values through, so this choice is passed over only
        // for the 8 lowest.
        for (const AIThreat* threat = threats.NextUnconfirmedThreat(nullptr); threat != nullptr;
             threat = threats.NextUnconfirmedThreat(threat))
        {
            if (ThreatScanHeading(agent, *threat, heading))
            {
                return heading;
            }
        }
    }
    // 2: a confirmed threat while one is recent.
    if (DrawTopByte("AIActionScan recent") >= 16 && FindRecentThreat(threats) != nullptr)
    {
        // The draw comes before the search for a recent threat, so it is used up even when no
        // threat is recent.
        for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
             threat = threats.NextConfirmedThreat(threat))
        {
            if (ThreatScanHeading(agent, *threat, heading))
            {
                return heading;
            }
        }
    }
    // 3: a confirmed threat whose believed place is in view, for an individual that goes by waypoints.
    if (DrawTopByte("AIActionScan confirmed") >= 16)
    {
        auto* individual = RttiCast<AIIndividual>(&agent);
        const AIIndividualResource* resource = individual != nullptr ? individual->GetResource() : nullptr;
        const bool waypointBased = resource != nullptr && resource->mIsWaypointBased;
        // An agent that is not an AIIndividual gets no waypoint, but waypointBased is then false
        // and the grade is not asked for.
        const uint16_t own = individual != nullptr ? individual->GetOwnWaypoint() : kNoWaypoint;
        for (const AIThreat* threat = threats.NextConfirmedThreat(nullptr); threat != nullptr;
             threat = threats.NextConfirmedThreat(threat))
        {
            if (!ThreatScanHeading(agent, *threat, heading))
            {
                continue;
            }
            // The visibility grade decides only when the individual goes by waypoints and the
            // threat has an estimated one. In the other cases the heading test alone is enough.
            if (!waypointBased || threat->mEstimatedWaypoint == kNoWaypoint ||
                GetWaypointGrade(own, threat->mEstimatedWaypoint, false) != 3)
            {
                return heading;
            }
        }
    }
    // 4: the points of a watch order in turn.
    auto* directable = RttiCast<AIDirectableAgent>(&agent);
    const AICommand* order = GetFrontCommand(agent);
    if (directable != nullptr && order != nullptr && order->mType == AICommand::kWatch)
    {
        // An order without points gives its own heading, returned without asking whether the body
        // can face it.
        if (order->mObjectCount <= 0)
        {
            return order->mHeading;
        }
        // Caps the count at the size of the order's object array, so that the index below stays
        // inside it.
        const int32_t count =
            order->mObjectCount < AICommand::kMaxObjects ? order->mObjectCount : AICommand::kMaxObjects;
        int32_t index = directable->GetWatchIndex();
        // An index a checkpoint or another order left out of range starts the round again.
        if (index < 0 || index >= count)
        {
            index = 0;
        }
        // The index moves on before the point is tested, so a point that cannot be watched is not
        // tried again next time. With three points and index 2, the third is tried now and the
        // next index is 0. It is kept in the agent and so carries over to the next choice.
        directable->SetWatchIndex((index + 1) % count);
        Vector3 point;
        if (WatchPointPosition(order->mObjects[index], point))
        {
            const Vector3 d = point - EyeOf(agent);
            const float h = HeadingOfDirection(d);
            // A point that fails either test ends this choice for now, and the search goes on with
            // the squad's side.
            if (EyesReach(agent, d.Length(), h) && CanFaceHeading(agent, h))
            {
                return h;
            }
        }
    }
    const int32_t sectors = AIThreatKnowledge::SectorCount();
    // 5: the squad's outward side, the sector unwatched longest.
    if (IsIndividualInSquad(agent))
    {
        float a = 0.0f;
        float b = 0.0f;
        GetSquadScanSector(agent, a, b);
        int32_t best = -1;
        float bestTime = 0.0f;
        for (int32_t s = 0; s < sectors; ++s)
        {
            const float h = AIThreatKnowledge::SectorHeading(s);
            const float unwatched = threats.GetSector(s).mUnwatchedTime;
            // The strict test against a best time of 0 leaves out sectors with no unwatched time;
            // among equals the lowest sector number wins.
            if (IsInOutwardArc(a, b, h) && IsOpenScanSector(agent, h) && unwatched > bestTime)
            {
                best = s;
                bestTime = unwatched;
            }
        }
        if (best >= 0)
        {
            return AIThreatKnowledge::SectorHeading(best);
        }
    }
    // 6: keep looking the way the individual faces while that was watched only briefly.
    const AIObjectRef own = agent.GetOwnObject();
    // The answer is the heading of the sector the individual faces, not its exact own heading.
    const int32_t facing = AIThreatKnowledge::GetHeadingSector(own.Answers().GetHeading(own.mObject));
    const AIThreatKnowledge::Sector& ahead = threats.GetSector(facing);
    const AIConfigurationInForce configuration(agent);
    if (ahead.mUnwatchedTime >= 0.0f && ahead.mWatchedTime < configuration.Get().mShortScanTime &&
        CanFaceHeading(agent, AIThreatKnowledge::SectorHeading(facing)))
    {
        return AIThreatKnowledge::SectorHeading(facing);
    }
    // 7: among the more open half of the sectors, the one unwatched longest.
    float widest = -1.0f;
    // The widest distance has to be known before the second pass can compare with half of it. With
    // a widest of 40, only sectors clear beyond 20 are considered.
    for (int32_t s = 0; s < sectors; ++s)
    {
        widest = std::fmax(widest, threats.GetSector(s).mClearDistance);
    }
    int32_t best = -1;
    float bestTime = 0.0f;
    for (int32_t s = 0; s < sectors; ++s)
    {
        const AIThreatKnowledge::Sector& sector = threats.GetSector(s);
        if (sector.mClearDistance > 0.5f * widest && CanFaceHeading(agent, AIThreatKnowledge::SectorHeading(s)) &&
            sector.mUnwatchedTime > bestTime)
        {
            best = s;
            bestTime = sector.mUnwatchedTime;
        }
    }
    if (best >= 0)
    {
        return AIThreatKnowledge::SectorHeading(best);
    }
    // 8: the most open sector, faceable or not.
    best = -1;
    float bestDistance = 0.0f;
    for (int32_t s = 0; s < sectors; ++s)
    {
        if (threats.GetSector(s).mClearDistance > bestDistance)
        {
            best = s;
            bestDistance = threats.GetSector(s).mClearDistance;
        }
    }
    return AIThreatKnowledge::SectorHeading(best);
}

// Posts the aim-at goal for an alerted, armed individual and the look-at goal otherwise, and tells
// the caller through aiming which type came back. The choice is made anew on each call, so a
// change of alert or weapon switches goals in mid-scan. The agent must have a container. If the
// wanted goal is absent the result is null, even when the other exists.
AIBodyGoalTarget* AIActionScan::PostGlanceGoal(AIAgent& agent, bool& aiming)
{
    AIBodyGoalContainer& container = *agent.GetBodyGoalContainer();
    aiming = IsAlerted(agent) && IsArmed(agent);
    AIBodyGoalTarget* goal = aiming ? static_cast<AIBodyGoalTarget*>(container.FindGoal<AIBodyGoalAimAt>())
                                    : static_cast<AIBodyGoalTarget*>(container.FindGoal<AIBodyGoalLookAt>());
    if (goal == nullptr)
    {
        return nullptr;
    }
    if (aiming)
    {
        container.SetGoal<AIBodyGoalAimAt>(kMainSlot);
    }
    else
    {
        container.SetGoal<AIBodyGoalLookAt>(kMainSlot);
    }
    return goal;
}

// False means either that the goal is absent or that the body is still turning; Update rules out
// the first before it calls.
bool AIActionScan::LookTowardHeading(AIAgent& agent)
{
    bool aiming = false;
    AIBodyGoalTarget* goal = PostGlanceGoal(agent, aiming);
    if (goal == nullptr)
    {
        return false;
    }
    goal->SetDirection(mBaseHeading, 0.0f, kGlanceDistance, kGlanceCone);
    // The casts are valid because aiming says which of the two types PostGlanceGoal returned.
    return aiming ? static_cast<AIBodyGoalAimAt*>(goal)->IsOnTarget()
                  : static_cast<AIBodyGoalLookAt*>(goal)->IsLookingAt();
}

int32_t AIActionScan::Init(AIAgent& agent, float time)
{
    (void)time;
    auto* individual = RttiCast<AIIndividual>(&agent);
    AIBodyGoalContainer* container = agent.GetBodyGoalContainer();
    // A body with neither goal cannot be turned to look anywhere.
    if (individual == nullptr || container == nullptr ||
        (container->FindGoal<AIBodyGoalAimAt>() == nullptr && container->FindGoal<AIBodyGoalLookAt>() == nullptr))
    {
        return kFailed;
    }
    const Vector3 position = individual->GetPosition();
    // The surroundings are probed again only after a move of more than kProbeDistance since the
    // last probe, and before a heading is chosen.
    if ((position - mLastProbePosition).Length() > kProbeDistance)
    {
        individual->ScanSurroundings();
        mLastProbePosition = position;
    }
    AIThreatKnowledge& threats = individual->GetThreats();
    const AIConfigurationInForce configuration(agent);
    const AIIndividualConfig& config = configuration.Get();
    // A threat in sight needs no base heading, so tracking skips the choice and its draws and
    // takes the short scan time.
    if (FindSeenThreat(threats) != nullptr)
    {
        mMode = kTracking;
        mRemainingTime = config.mShortScanTime + Draw("AIActionScan time") * config.mShortScanTimeRange;
    }
    else
    {
        // The mode records whether a threat was recent at the start, which Update needs to tell a
        // new one from one already known.
        mMode = FindRecentThreat(threats) != nullptr ? kTurningRecent : kTurningCalm;
        mSubScanTimer = 0.0f;
        mBaseHeading = ChooseScanHeading(agent, threats);
        // With a long scan time of 6, a range of 4 and a draw of 0.25, the scan lasts 7.
        mRemainingTime = config.mLongScanTime + Draw("AIActionScan time") * config.mLongScanTimeRange;
    }
    mLookHeading = 0.0f;
    mLookPitch = 0.0f;
    return kRunning;
}

int32_t AIActionScan::Update(AIAgent& agent, const AITimeSlice& slice)
{
    // The time is checked first, so a scan that has run out ends as done even if the threat
    // knowledge or the container is gone.
    mRemainingTime -= slice.mPeriod;
    if (mRemainingTime <= 0.0f)
    {
        return kDone;
    }
    const AIThreatKnowledge* threats = GetIndividualThreats(agent);
    if (threats == nullptr || agent.GetBodyGoalContainer() == nullptr)
    {
        return kFailed;
    }
    const AIThreat* seen = FindSeenThreat(*threats);
    const bool calm = mMode == kTurningCalm || mMode == kLookingCalm;
    // A threat coming into sight ends a scan that is not tracking. A merely recent one ends only a
    // calm scan, because the other modes started with one already known. A later Init can then
    // choose the mode again.
    if (mMode != kTracking && (seen != nullptr || (calm && FindRecentThreat(*threats) != nullptr)))
    {
        return kDone;
    }
    bool aiming = false;
    switch (mMode)
    {
        case kTurningCalm:
        case kTurningRecent:
        {
            AIBodyGoalContainer& container = *agent.GetBodyGoalContainer();
            // Makes the same choice as PostGlanceGoal to see that the goal exists, so that a false
            // from LookTowardHeading below means still turning. Without it an absent goal would
            // keep the step running until its time is up.
            const bool wantsAim = IsAlerted(agent) && IsArmed(agent);
            if ((wantsAim ? container.FindGoal<AIBodyGoalAimAt>() == nullptr
                          : container.FindGoal<AIBodyGoalLookAt>() == nullptr))
            {
                return kFailed;
            }
            if (!LookTowardHeading(agent))
            {
                return kRunning;
            }
            // A timer below zero makes the first looking update draw a glance at once.
            mSubScanTimer = -1.0f;
            mMode = mMode == kTurningCalm ? kLookingCalm : kLookingRecent;
            return kRunning;
        }
        case kLookingCalm:
        case kLookingRecent:
        {
            mSubScanTimer -= slice.mPeriod;
            if (mSubScanTimer <= 0.0f)
            {
                const AIConfigurationInForce configuration(agent);
                const AIIndividualConfig& config = configuration.Get();
                const float r = Draw("AIActionScan glance time");
                // A new time is drawn for each glance, and an alerted individual uses the short
                // settings.
                mSubScanTimer = IsAlerted(agent) ? config.mShortSubScanTime + r * config.mShortSubScanTimeRange
                                                 : config.mLongSubScanTime + r * config.mLongSubScanTimeRange;
                // The draw is spread to both sides: 0.75 gives half of kGlanceHeading, 0.25 the
                // same to the other side. Glances start from the base heading, not from the last
                // glance, so they do not drift away.
                mLookHeading = AIAngles::WrapHeading(
                    mBaseHeading + (2.0f * Draw("AIActionScan glance heading") - 1.0f) * kGlanceHeading);
                mLookPitch = (2.0f * Draw("AIActionScan glance pitch") - 1.0f) * kGlancePitch;
            }
            // Posted on every update, also between glances, so that a change between aiming and
            // looking takes effect while the glance direction stays.
            AIBodyGoalTarget* goal = PostGlanceGoal(agent, aiming);
            if (goal == nullptr)
            {
                return kFailed;
            }
            goal->SetDirection(mLookHeading, mLookPitch, kGlanceDistance, kGlanceCone);
            return kRunning;
        }
        case kTracking:
        {
            // The threat is looked up anew on each update, so tracking may pass from one seen
            // threat to another and ends only when none is seen.
            if (seen == nullptr)
            {
                return kDone;
            }
            const AIObjectRef& object = seen->mObject;
            const AIObjectInterface& answers = object.Answers();
            Vector3 point = answers.GetViewPosition(object.mObject);
            float tolerance = kTrackTolerance;
            const AIBodyInterface* body = BodyOf(agent);
            const AIBodyWeaponFacet* weapons = body != nullptr ? body->GetWeaponFacet() : nullptr;
            const AIWeaponInterface* weapon = weapons != nullptr ? weapons->GetCurrentWeapon() : nullptr;
            // With a weapon in hand the point and tolerance follow its attack kind, even when the
            // individual is not alerted and only looks. Without one, the target's view position
            // and kTrackTolerance are used.
            if (weapon != nullptr)
            {
                point = answers.GetPoint(object.mObject, weapon->GetAttackKind(), 0);
                tolerance = answers.GetClearanceRadius(object.mObject, weapon->GetAttackKind());
            }
            // Built from the threat's heading and speed: a heading of a quarter turn at speed 2
            // gives (-2, 0, 0). Vertical movement is left out.
            const Vector3 velocity(-std::sin(seen->mHeading) * seen->mSpeed, std::cos(seen->mHeading) * seen->mSpeed,
                                   0.0f);
            AIBodyGoalTarget* goal = PostGlanceGoal(agent, aiming);
            if (goal == nullptr)
            {
                return kFailed;
            }
            goal->SetTarget(point, velocity, tolerance);
            return kRunning;
        }
        default:
            return kFailed;
    }
}
