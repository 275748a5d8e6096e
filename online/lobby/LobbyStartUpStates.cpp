#include "online/lobby/LobbyStartUpStates.h"

#include "host/talvex/TalvexLobby.h"
#include "online/lobby/ChatStates.h"
#include "online/session/NetworkSystem.h"

void LobbyStartUpState::Start()
{
    Touch();
    NetworkSystem* system = NetworkSystem::GetInstance();
    if (!system || !system->StartSessionComponent())
    {
        mStatus = RequestFailed;
        return;
    }
    TalvexLobbyInitParams params{};
    params.mChatCallback = &OnLobbyChatMessage;
    int32_t result = 0;
    if (!MapKitResult(TalvexInitialize(&params, &result)))
    {
        return;
    }
    mStatus = MapKitResult(result) ? RequestDone : RequestFailed;
}

void LobbyStartUpState::OnDone()
{
    mListener->OnLobbyStarted();
}

void LobbyStartUpState::OnFailed()
{
    mListener->OnLobbyStartFailed();
}

void LobbyStartUpState::OnTimedOut()
{
    mListener->OnLobbyStartFailed();
}

void LobbyShutDownState::Start()
{
    Touch();
    if (MapKitResult(TalvexClose()))
    {
        mStatus = RequestPending;
    }
}

void LobbyShutDownState::OnDone()
{
    mListener->OnLobbyClosed();
}

void LobbyShutDownState::OnFailed()
{
    mListener->OnLobbyCloseFailed();
}

void LobbyShutDownState::OnTimedOut()
{
    mListener->OnLobbyCloseFailed();
}
