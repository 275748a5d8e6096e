// The individual's reactions to what its threat knowledge learns: the threat events and their lines, the sharing of
// a new threat with friends near by, the corpse scan, the lines said when hit and when removed, the exchange of threat
// records, target orders and the alert operations of the script methods.
#include "ai/agents/individual/AIIndividual.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualResource.h"

#include <cmath>

namespace
{

const char* const kEventLines[] = {
    "msg_in_position", "msg_enemy_spotted", "msg_enemy_lost", "msg_enemy_down", "msg_death",
};
constexpr int32_t kEventCount = static_cast<int32_t>(sizeof(kEventLines) / sizeof(kEventLines[0]));

// The AI-object kind of grenades: spotting one is shared but not announced.
constexpr int kGrenadeKind = 3;

// A time the threat knowledge reset this update: the update leaves it 0, or so near it that it was meant as 0.
bool IsZeroTime(float time)
{
    return std::fabs(time) < std::ldexp(1.0f, -79);
}

} // namespace

const char* AIIndividual::ThreatEventLine(int32_t kind)
{
    return kind >= 0 && kind < kEventCount ? kEventLines[kind] : "invalid";
}

void AIIndividual::DetectThreatEvents()
{
    for (AIThreat* threat = mThreats.NextConfirmedThreat(nullptr); threat != nullptr;
         threat = mThreats.NextConfirmedThreat(threat))
    {
        // A copy: an event's handlers may drop the record.
        const AIObjectRef object = threat->mObject;
        const bool alive = object.IsAlive();
        const bool inSight = threat->IsInSight();
        const bool spotted = alive && inSight && IsZeroTime(threat->mTimeInSight);
        const bool lost = alive && !inSight && IsZeroTime(threat->mTimeOutOfSight);
        const bool down = !alive && threat->mSightLevel > 0.0f && inSight && IsZeroTime(threat->mTimeInSight);
        if (spotted)
        {
            OnThreatEvent(kEventEnemySpotted, object);
        }
        if (lost)
        {
            OnThreatEvent(kEventEnemyLost, object);
        }
        if (down)
        {
            OnThreatEvent(kEventEnemyDown, object);
        }
    }
}

void AIIndividual::OnThreatEvent(int32_t kind, const AIObjectRef& threat)
{
    // The squad's own handling of its members' events comes with the squads.
    AIManager* manager = AIManager::Get();
    if (manager != nullptr && kind != kEventDeath)
    {
        Array<AIAgent*> near;
        manager->FindAgentsInRadius(GetPosition(), near, kShareRadius);
        CoreObject* myFaction = mObjectRef.Answers().GetFaction(mObjectRef.mObject);
        CoreObject* threatFaction = threat.Answers().GetFaction(threat.mObject);
        for (AIAgent* agent : near)
        {
            auto* other = RttiCast<AIIndividual>(agent);
            if (other == nullptr || other == this)
            {
                continue;
            }
            CoreObject* theirFaction = other->mObjectRef.Answers().GetFaction(other->mObjectRef.mObject);
            if (manager->IsHostileTo(theirFaction, myFaction) || !manager->IsHostileTo(theirFaction, threatFaction) ||
                (mSquad != nullptr && other->mSquad == mSquad))
            {
                continue;
            }
            if (kind == kEventEnemySpotted)
            {
                const int32_t index = mThreats.FindThreat(threat);
                if (index >= 0)
                {
                    CommunicateThreatTo(other, &mThreats.EditThreat(index));
                }
            }
            else if (kind == kEventEnemyDown)
            {
                other->DropThreat(threat);
            }
        }
    }
    if (kind == kEventEnemySpotted && threat.Answers().GetKind(threat.mObject) == kGrenadeKind)
    {
        return;
    }
    const char* line = ThreatEventLine(kind);
    if (String(line) != String("invalid"))
    {
        Say(String(line), AIObjectRef(), threat);
    }
}

void AIIndividual::ScanForCorpses(float step)
{
    if (mResource == nullptr || !mResource->mIsWaypointBased)
    {
        return;
    }
    if (mCorpseScanTimer > 0.0f)
    {
        mCorpseScanTimer -= step;
        return;
    }
    AIManager* manager = AIManager::Get();
    if (manager == nullptr)
    {
        return;
    }
    mCorpseScanTimer = 30.0f + 50.0f * manager->Random("corpse scan");
    // Only below combat would the individual look; the game's manager knows of no corpses, so there is nothing to see
    // and the "imp_corpse_spotted" line is never said.
}

void AIIndividual::OnHit(const AIObjectRef& attacker)
{
    const AIObjectInterface& answers = attacker.Answers();
    if (answers.GetKind(attacker.mObject) != 0 && answers.IsPlayer(attacker.mObject) && !attacker.IsEnemyOf(mObjectRef))
    {
        Say(String("msg_hit_by_friendly_fire"), AIObjectRef(), AIObjectRef());
    }
    const float health = GetHealthRatio();
    const char* line = health > 0.75f  ? "msg_hit_by_enemy_high_health"
                       : health > 0.5f ? "msg_hit_by_enemy_medium_health"
                                       : "msg_hit_by_enemy_low_health";
    Say(String(line), AIObjectRef(), AIObjectRef());
}

void AIIndividual::OnDeath()
{
    OnThreatEvent(kEventDeath, AIObjectRef());
    // Leaving the squad comes with the squads.
}

void AIIndividual::CommunicateThreatsTo(AIAgent* agent)
{
    if (agent == nullptr)
    {
        return;
    }
    for (AIThreat* threat = mThreats.NextThreat(nullptr); threat != nullptr; threat = mThreats.NextThreat(threat))
    {
        agent->ReceiveThreat(threat);
    }
}

void AIIndividual::CommunicateThreatTo(AIAgent* agent, AIThreat* threat)
{
    if (agent != nullptr && threat != nullptr)
    {
        agent->ReceiveThreat(threat);
    }
}

void AIIndividual::ReceiveThreat(AIThreat* threat)
{
    if (threat != nullptr)
    {
        mThreats.ReceiveThreat(*threat);
    }
}

bool AIIndividual::StartCommand(AICommand& command, float time)
{
    if (command.mType == AICommand::kSay)
    {
        AISignal line = command.mSignal;
        line.mTime = time;
        Say(line);
        return true;
    }
    if (command.IsTargetOrder())
    {
        mThreats.SetPinnedThreat(command.mTarget);
        ConfirmThreatFrom(command.mTarget);
    }
    return AIDirectableAgent::StartCommand(command, time);
}

void AIIndividual::CheckCommandTimeout(const AITimeSlice& slice)
{
    const AICommand* current = GetCurrentCommand();
    if (current != nullptr && current->mType == AICommand::kSay)
    {
        (void)CompleteCurrentCommand();
    }
    AIDirectableAgent::CheckCommandTimeout(slice);
}

void AIIndividual::AlertFor(const String& level)
{
    mThreats.RaiseAlertLevelByName(level);
}

void AIIndividual::ForceAlertLevel(const String& level)
{
    const int32_t value = AIThreatKnowledge::ParseAlertLevel(level);
    if (value != AIThreatKnowledge::kLevelInvalid)
    {
        mThreats.SetAlertLevel(value);
    }
}

String AIIndividual::GetAlertLevelName() const
{
    const char* name = AIThreatKnowledge::AlertLevelName(mThreats.GetAlertLevel());
    return String(name != nullptr ? name : "invalid");
}

int32_t AIIndividual::TestAlertLevel(const String& level) const
{
    const int32_t named = AIThreatKnowledge::ParseAlertLevel(level);
    const int32_t current = mThreats.GetAlertLevel();
    return current < named ? -1 : current == named ? 0 : 1;
}

void AIIndividual::AlertForEntity(const String& name)
{
    AIManager* manager = AIManager::Get();
    if (manager == nullptr)
    {
        return;
    }
    const AIObjectRef object = manager->GetObjectRefByName(name);
    if (object.Answers().GetKind(object.mObject) != 0)
    {
        ConfirmThreatFrom(object);
    }
}

void AIIndividual::AlertForSquad(AIAgent* squad)
{
    // A squad's members and escort target come with the squads; no squad confirms nothing.
    (void)squad;
}

bool AIIndividual::HasSpotted(const String& name) const
{
    return mThreats.FindConfirmedThreatByName(name) != nullptr;
}

bool AIIndividual::IsPerceiving(const String& name) const
{
    const AIThreat* threat = mThreats.FindConfirmedThreatByName(name);
    return threat != nullptr && threat->IsInSight();
}
