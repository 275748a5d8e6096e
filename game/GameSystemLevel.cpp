/*
 * Keeps the level-finished flag and answers questions about the level's state. The end of a fade
 * is not stored as a flag of its own but read from the mLevelFade reference.
 */
#include "game/GameSystem.h"

#include "entity/Entity.h"
#include "game/DeadObject.h"

void GameSystem::StartLevel() {}
void GameSystem::SetLevelFinished(bool finished)
{
    mLevelFinished = finished;
}
void GameSystem::EndLevel() {}
void GameSystem::UpdateLevelScripts() {}
void GameSystem::QueueMenu(int, int, int) {}
void GameSystem::RunQueuedMenus() {}
void GameSystem::SetFading(CoreObject*) {}
void GameSystem::UpdateFading(float) {}
// Done means that mLevelFade refers to no object, so having no fade at all also counts as done.
bool GameSystem::IsFadingDone() const
{
    return mLevelFade.Get() == nullptr;
}
void GameSystem::CreateResourcePools() {}
void GameSystem::AddSpawnedObject(CoreObject*) {}
void GameSystem::RemoveSpawnedObject(Entity*) {}
void GameSystem::ActivateSpawnedObjects() {}
void GameSystem::CacheActor(const String&) {}
void GameSystem::CacheWeapon(const String&) {}
void GameSystem::TakeCheckpoint(CoreObject*) {}

bool GameSystem::IsInCheckpoint(CoreObject*)
{
    return false;
}

bool GameSystem::IsCheckpointClass(CoreObject*)
{
    return false;
}

// Shares the path of spawned objects, so a change to RemoveSpawnedObject also reaches parked
// entities.
void GameSystem::ForgetParkedEntity(Entity* entity)
{
    RemoveSpawnedObject(entity);
}

CoreScript* GameSystem::GetGameModeScript()
{
    return nullptr;
}

CoreScript* GameSystem::GetMissionScript()
{
    return nullptr;
}

void RemoveFromDatabase(CoreObject*) {}
