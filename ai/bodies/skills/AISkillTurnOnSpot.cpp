/*
 * Defines the abstract class for the registry and adds no behaviour.
 */
#include "ai/bodies/skills/AISkillTurnOnSpot.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AISkillTurnOnSpot, AISkillBase) {}
