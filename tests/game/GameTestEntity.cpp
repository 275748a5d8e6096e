#include "tests/game/GameTestEntity.h"

#include "core/object/CheckpointStream.h"

DROVMARK_DEFINE_CLASS(GameTestEntity, Entity) {}

DROVMARK_DEFINE_CLASS(GameTestHumanoid, HumanoidActor) {}

DROVMARK_DEFINE_CLASS(GameTestChargeHolder, GameTestEntity) {}

void GameTestChargeHolder::SaveState(CheckpointStream& stream)
{
    GameTestEntity::SaveState(stream);
    if (mCharge != nullptr)
    {
        mCharge->SaveState(stream);
    }
}

void GameTestChargeHolder::LoadState(CheckpointStream& stream)
{
    GameTestEntity::LoadState(stream);
    if (mCharge != nullptr && !stream.HasReadFailed())
    {
        mCharge->LoadState(stream);
    }
}
