/*
 * Writes and reads the checkpoint records of the test entities. Each holder handles the base
 * entity's record first and its carried object's after it, in the same order both ways, and a
 * failed read ends the load before the carried object is touched.
 */
#include "tests/game/GameTestEntity.h"

#include "core/object/CheckpointStream.h"

DROVMARK_DEFINE_CLASS(GameTestEntity, Entity) {}

DROVMARK_DEFINE_CLASS(GameTestHumanoid, HumanoidActor) {}

DROVMARK_DEFINE_CLASS(GameTestChargeHolder, GameTestEntity) {}

void GameTestChargeHolder::SaveState(CheckpointStream& stream)
{
    GameTestEntity::SaveState(stream);
    // Nothing in the record tells whether a charge follows, so the loading entity must hold one
    // exactly when the saving entity did.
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

DROVMARK_DEFINE_CLASS(GameTestAgentHolder, GameTestEntity) {}

void GameTestAgentHolder::SaveState(CheckpointStream& stream)
{
    GameTestEntity::SaveState(stream);
    stream.RegisterObject(mAgent.Get());
}

void GameTestAgentHolder::LoadState(CheckpointStream& stream)
{
    GameTestEntity::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    // Taken before the id is read, so the failure report gives the byte where the id starts.
    const int position = stream.GetReadPosition();
    CoreObject* agent = stream.ReadObjectId();
    if (stream.HasReadFailed())
    {
        return;
    }
    if (agent != mAgent.Get())
    {
        (void)stream.FailRead("Corrupt save game, the agent's record of \"%s\" (byte %d) names another object",
                              GetName().GetText(), position);
        return;
    }
    if (mAgent != nullptr)
    {
        mAgent->LoadState(stream);
    }
}
