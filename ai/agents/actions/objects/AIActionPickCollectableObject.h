#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "base/containers/Array.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

class AICollectableObject;

// Where the collectable search looks: the objects around the individual's area of operation and the positions of
// the waypoints reachable from its centre.
struct AICollectableSearchArea
{
    Array<AICollectableObject*> mCandidates;
    Array<Vector3> mReachable;
};

struct AICollectableChoice
{
    AICollectableObject* mObject = nullptr;
    bool mUrgent = false;
};

// The search area of the individual. The AI manager has no query of collectables around an area of operation yet,
// so the area holds no candidates.
AICollectableSearchArea GatherCollectableSearchArea(AIAgent& agent);
// The collectable the individual most needs, nearest first: health when hurt (urgent when badly hurt), ammunition for
// a weapon it carries (urgent when that weapon can no longer be reloaded and its clip is low), a weapon it rates above
// its own ones (urgent when none of its weapons is rated). Once an urgent object is chosen the others are ignored;
// only objects whose centre lies within 2 m of a reachable waypoint count, and none reserved by another individual.
AICollectableChoice FindCollectableObject(AIAgent& agent, const AICollectableSearchArea& area);

// Picks and reserves the collectable to fetch (that of a cmd_collect_object order, else the search's), and makes its
// middle the move target.
class AIActionPickCollectableObject : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionPickCollectableObject)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;

protected:
    virtual AICollectableSearchArea GatherSearchArea(AIAgent& agent);
};
