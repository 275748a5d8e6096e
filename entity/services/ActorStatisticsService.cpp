/*
 * Defines the abstract class record of ActorStatisticsService under CoreObject, with an empty
 * body.
 */
#include "entity/services/ActorStatisticsService.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(ActorStatisticsService, CoreObject) {}
