#pragma once

#include "ai/bodies/skills/AISkillBase.h"

// Known to the class registry by name only, so that a skill resource naming it finds a class; made by name it gives
// nothing, and no skill derives from it (the on-the-spot skills embed the turn record instead).
class AISkillTurnOnSpot : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(AISkillTurnOnSpot)

protected:
    AISkillTurnOnSpot() = default;
};
