#pragma once

#include "ai/agents/actions/AIIndividualAction.h"
#include "core/object/ClassRegistration.h"
#include "entity/services/AIObjectRef.h"

class AIThreatKnowledge;
struct AICommand;
struct AIThreat;

// Whom the individual fights. An order with a target decides alone; otherwise, among the confirmed threats in rank
// order that may be engaged, the first is weighed against the first one seen now and aimable: a body that cannot move
// takes the seen one whenever there is one, one that can takes it unless the first scores more than 1.2 times as
// much. Reads only; the default reference when there is nobody.
AIObjectRef ChooseTarget(AIAgent& agent);

// What the target choice reads: the front order (may be null), the threat knowledge (may be null), whether the body
// can move, and the aim test of the individual for a threat.
struct AITargetSituation
{
    const AICommand* mOrder = nullptr;
    const AIThreatKnowledge* mThreats = nullptr;
    bool mCanMove = false;
    bool (*mCanAimAt)(void* context, const AIThreat& threat) = nullptr;
    void* mContext = nullptr;
};
AIObjectRef ChooseTarget(const AITargetSituation& situation);
// Whom to search for: the first suspected threat in rank order, else the first confirmed one out of sight.
AIObjectRef ChooseSearchTarget(AIAgent& agent);

// Both steps store their choice as the current target (kDone) or clear it when there is none (kFailed).
class AIActionSelectTarget : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionSelectTarget)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};

class AIActionSelectSearchTarget : public AIIndividualAction
{
    DROVMARK_DECLARE_CLASS(AIActionSelectSearchTarget)

public:
    int32_t Init(AIAgent& agent, float time) override;
    int32_t Update(AIAgent& agent, const AITimeSlice& slice) override;
};
