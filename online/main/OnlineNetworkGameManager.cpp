/*
 * Answers the game system's questions from the session's live objects at each call and keeps no
 * copy, so the loop state falls back to kLoopStateNone between games.
 */
#include "online/main/OnlineNetworkGameManager.h"

#include "online/lobby/NetworkStateMachine.h"
#include "online/main/OnlineGameLoop.h"
#include "online/main/OnlineSessionLoop.h"
#include "online/play/InGameNotifications.h"

bool OnlineNetworkGameManager::IsHost()
{
    return mNetwork.mIsHost;
}

int OnlineNetworkGameManager::GetGameLoopState()
{
    const OnlineGameLoop* loop = mSession.GetGameLoop();
    return loop != nullptr ? loop->GetState() : kLoopStateNone;
}

void OnlineNetworkGameManager::IdleUpdate()
{
    NetworkStateMachine::KeepAlive();
}
