#pragma once

#include "ai/squads/perception/AIThreatKnowledge.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "entity/services/AIThreatService.h"

#include <memory>
#include <vector>

class AIIndividualConfig;
class AIPerception;

// The threat knowledge of the players' first-person views: one AIThreatKnowledge per view, made at the view's first
// threat update with the built-in perception and a configuration of the registered defaults, perceiving through the
// eye of the view's AI body, and dropped when the view goes. A view's records are read in record order, and what
// the view reports as its time since perceived is the record's time in sight (0 in the update the threat came into
// sight or was confirmed). Until squads and the terrain's area tracker exist, a player's buddies have no squad to
// tell and the waypoint registration is kept only as the player's last waypoint. The start-up table installs the one
// instance. Main thread only.
class AIViewThreats : public AIThreatService
{
public:
    static AIViewThreats& Instance();

    AIViewThreats();
    ~AIViewThreats() override;

    void UpdateThreats(CoreObject* view, Actor* owner, float dt) override;
    void UpdateAlertLevel(CoreObject* view) override;
    int NextConfirmedThreat(CoreObject* view, int previous, AIThreatReport& report) override;
    float ScoreThreat(CoreObject* view, int index, bool& perceived) override;
    void RemoveThreat(CoreObject* view, CoreObject* entity) override;
    void ForgetView(CoreObject* view) override;
    bool IsAlive(const AIObjectRef& object) override;
    CoreObject* GetSquad(CoreObject* agent) override;
    void ReportThreatSeen(CoreObject* squad, const AIObjectRef& threat) override;
    void RegisterAtWaypoint(const AIObjectRef& object, uint16_t waypoint, float value) override;

    // The view's knowledge; null before its first update and after it goes.
    AIThreatKnowledge* FindKnowledge(CoreObject* view) const;
    // The view's knowledge, made for the owner and its eye when there is none, and perceiving through them.
    AIThreatKnowledge& Knowledge(CoreObject* view, const AIObjectRef& owner, const AIBodyLookFacet* sensor);
    int GetViewCount() const { return static_cast<int>(mViews.size()); }
    uint16_t GetLastWaypoint() const { return mLastWaypoint; }

private:
    struct View
    {
        CoreObject* mView = nullptr;
        Counted<AIPerception> mPerception;
        Counted<AIIndividualConfig> mConfiguration;
        AIThreatKnowledge mKnowledge;
    };

    View* Find(CoreObject* view) const;
    View& Make(CoreObject* view, const AIObjectRef& owner, const AIBodyLookFacet* sensor);
    View& Entry(CoreObject* view, const AIObjectRef& owner, const AIBodyLookFacet* sensor);

    std::vector<std::unique_ptr<View>> mViews;
    uint16_t mLastWaypoint = AIThreat::kNoWaypoint;
};
