#include "tests/game/GameTestEntity.h"

DROVMARK_DEFINE_CLASS(GameTestEntity, Entity) {}

DROVMARK_DEFINE_CLASS(GameTestHumanoid, HumanoidActor) {}
