#pragma once

#include "core/world/InstalledService.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class Actor;
class CoreObject;

// One threat record of a player's threat knowledge as the player's view reads it: the threat, the flag word and how
// long since the player last perceived it (seconds; 0 in the update that perceived or confirmed it).
struct AIThreatReport
{
    static constexpr uint32_t kValid = 0x100;
    static constexpr uint32_t kConfirmed = 0x800;

    AIObjectRef mObject;
    uint32_t mFlags = 0;
    float mTimeSincePerceived = 1000.0f;
};

// The AI's threat knowledge of the local players, as their views keep it up to date: the AI keeps one knowledge per
// view (its four threat records, perceived through the player's actor), squads take reports of threats seen, and the
// terrain's area tracker learns where the player stands. ai/ implements it and the start-up table installs it; while
// none is, a player knows of no threat and the views skip every step of it. Main thread only.
class AIThreatService : public InstalledService<AIThreatService>
{
public:
    virtual ~AIThreatService() = default;

    // One perception and threat step of the view's knowledge, through its owner, made on first use.
    virtual void UpdateThreats(CoreObject* view, Actor* owner, float dt) = 0;
    // The alert state from the view's records after the update.
    virtual void UpdateAlertLevel(CoreObject* view) = 0;
    // The index of the view's next record after `previous` (-1 for the first) that is valid and whose confirmation
    // has reached 1.0, with the record written; -1 when there is none.
    virtual int NextConfirmedThreat(CoreObject* view, int previous, AIThreatReport& report) = 0;
    // The view's record of the entity is dropped.
    virtual void RemoveThreat(CoreObject* view, CoreObject* entity) = 0;
    // The view is gone: its knowledge with it.
    virtual void ForgetView(CoreObject* view) = 0;
    virtual bool IsAlive(const AIObjectRef& object) = 0;
    // The squad of the agent, null when it has none.
    virtual CoreObject* GetSquad(CoreObject* agent) = 0;
    // The agent's threat record of the object: whether it holds one, with the record's confirmed flag and its
    // perception value. None where the AI keeps no threat knowledge for agents.
    virtual bool FindAgentThreat(CoreObject* agent, const AIObjectRef& object, bool& confirmed, float& perception)
    {
        (void)agent;
        (void)object;
        confirmed = false;
        perception = 0.0f;
        return false;
    }
    // The index of the agent's next threat record after `previous` (-1 for the first) that is valid with its confirmed
    // flag set, with the record written; -1 when there is none, and always where the AI keeps no threat knowledge for
    // agents.
    virtual int NextConfirmedAgentThreat(CoreObject* agent, int previous, AIThreatReport& report)
    {
        (void)agent;
        (void)previous;
        (void)report;
        return -1;
    }
    // How surprised the agent is (0 when calm).
    virtual float GetSurprise(CoreObject* agent)
    {
        (void)agent;
        return 0.0f;
    }
    // The score the view's knowledge gives its record at the index (as NextConfirmedThreat numbers them), with whether
    // the view perceives that threat now (its perception above 0). 0 where no knowledge is kept.
    virtual float ScoreThreat(CoreObject* view, int index, bool& perceived)
    {
        (void)view;
        (void)index;
        perceived = false;
        return 0.0f;
    }
    // The score the view's knowledge gives the agent's record at the index.
    virtual float ScoreAgentThreat(CoreObject* view, CoreObject* agent, int index)
    {
        (void)view;
        (void)agent;
        (void)index;
        return 0.0f;
    }
    // Kind 1 (threat seen) with no sender: every member confirms the threat.
    virtual void ReportThreatSeen(CoreObject* squad, const AIObjectRef& threat) = 0;
    // The object stands at the waypoint.
    virtual void RegisterAtWaypoint(const AIObjectRef& object, uint16_t waypoint, float value) = 0;

protected:
    AIThreatService() = default;
};
