/*
 * Records the mask passed to each update in mUpdateMask and answers that update with false.
 */
#include "game/GameSystem.h"

void GameSystem::InitTimer() {}
void GameSystem::BeginFrame() {}
bool GameSystem::Update(UpdateMask mask)
{
    mUpdateMask = mask;
    return false;
}
void GameSystem::EndFrame() {}
void GameSystem::PreStream(float, float) {}
void GameSystem::SetupPlayerViewports() {}
