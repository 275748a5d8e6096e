/*
 * Registers ActorStatisticsService as an abstract class under CoreObject, without attributes or
 * handlers.
 */
#include "entity/ActorStatisticsService.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(ActorStatisticsService, CoreObject) {}
