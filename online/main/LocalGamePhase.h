#pragma once

#include "online/main/OnlineGameHost.h"

#include <functional>

// The game phase of a console that keeps it alone: the host holds the phase record itself, starts the game as soon as
// its own player is ready and stamps the game's start on the clock it is given; a client holds none, so its
// negotiation finds nothing and its game gives up after the loop's wait. Whether this console is the host is asked
// each time (the world names its host after the join). It stands where the replicated phase object and ready flags
// are not there. Main thread only.
class LocalGamePhase : public OnlineGamePhase
{
public:
    LocalGamePhase(std::function<float()> clock, std::function<bool()> isHost)
        : mClock(std::move(clock)), mIsHost(std::move(isHost))
    {
    }

    void Create(bool host) override;
    int32_t Negotiate() override { return HasPhase() ? 0 : kNotAvailable; }
    bool HasPhase() override { return mCreated && mIsHost(); }
    int32_t GetPhase() override { return mPhase; }
    void SetPhase(int32_t phase) override;
    void PublishReady(int32_t ready) override { mReady = ready; }
    bool ReadyRuleHolds() override { return mReady == 1; }
    float GetSessionGameTime() override { return mClock() - mGameStart; }
    void Release() override { mCreated = false; }

private:
    std::function<float()> mClock;
    std::function<bool()> mIsHost;
    bool mCreated = false;
    int32_t mPhase = kPreGame;
    int32_t mReady = 0;
    float mGameStart = 0.0f;
};
