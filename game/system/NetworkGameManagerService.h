#pragma once

#include "core/world/InstalledService.h"

// The online game as the game system asks it: whether this console is the authority of the game (the host of an
// online game), and the state of the online game loop (0 when no loop runs, 16 while a game is played, 32 once it
// is over). online/ implements it; until then the start-up driver installs a stand-in that answers for a game played
// alone. Main thread only.
class NetworkGameManagerService : public InstalledService<NetworkGameManagerService>
{
public:
    static constexpr int kLoopStateNone = 0;
    static constexpr int kLoopStatePlaying = 16;
    static constexpr int kLoopStateOver = 32;

    virtual ~NetworkGameManagerService() = default;

    // The manager's authority flag.
    virtual bool IsHost() = 0;
    // The online game loop's state.
    virtual int GetGameLoopState() = 0;
    // Keeps the online game's connections alive while a long load holds the frame; nothing for a game played alone.
    virtual void IdleUpdate() {}

protected:
    NetworkGameManagerService() = default;
};
