#pragma once

#include "game/system/NetworkGameManagerService.h"

class InGameNotifications;
class OnlineSessionLoop;

// The online game as the game system asks it, while a session runs: the network game manager's authority flag and
// the running game loop's phase (0 between games). Main thread only.
class OnlineNetworkGameManager : public NetworkGameManagerService
{
public:
    OnlineNetworkGameManager(InGameNotifications& network, const OnlineSessionLoop& session)
        : mNetwork(network), mSession(session)
    {
    }

    bool IsHost() override;
    int GetGameLoopState() override;
    void IdleUpdate() override;

private:
    InGameNotifications& mNetwork;
    const OnlineSessionLoop& mSession;
};
