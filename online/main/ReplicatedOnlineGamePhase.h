#pragma once

#include "base/containers/String.h"
#include "online/main/OnlineGameHost.h"

#include <functional>
#include <memory>

class InGameNotifications;
class ReplicatedGamePhase;

// The online game loop's phase over the replicated phase object and ready flags of the game world: a fresh pair for
// every game (the host's phase object, this console's ready flag under its player's name), the session's game time
// from the game start the phase object carries. Main thread only.
class ReplicatedOnlineGamePhase : public OnlineGamePhase
{
public:
    ReplicatedOnlineGamePhase(InGameNotifications& network, std::function<String()> playerName);
    ~ReplicatedOnlineGamePhase() override;

    void Create(bool host) override;
    int32_t Negotiate() override;
    bool HasPhase() override;
    int32_t GetPhase() override;
    void SetPhase(int32_t phase) override;
    void PublishReady(int32_t ready) override;
    bool ReadyRuleHolds() override;
    float GetSessionGameTime() override;
    void Release() override;

private:
    InGameNotifications& mNetwork;
    std::function<String()> mPlayerName;
    std::unique_ptr<ReplicatedGamePhase> mPhase;
};
