#include "tests/game/GameTestEntity.h"

DROVMARK_DEFINE_CLASS(GameTestEntity, Entity) {}
